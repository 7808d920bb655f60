// The channel window: channel records, tabs on two pages, their views and
// the text diverted into them.
#include "kess_channel_window.h"

#include <algorithm>
#include <cstring>

#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_images.h"

namespace {

// Copies at most kess_channel_name_max bytes and terminates the copy, so names that share that
// many leading bytes find the same channel.
void cut_channel_name(const char* name, char (&out)[kess_channel_name_max + 1]) {
  int i = 0;
  for (; i < kess_channel_name_max && name[i]; i++) out[i] = name[i];
  out[i] = 0;
}

const kess_color grey(128, 128, 128), light_grey(192, 192, 192);

// Acts on a left button press only; every other mouse event is swallowed.
bool left_press(const wxMouseEvent& event) { return event.GetEventType() == wxEVT_LEFT_DOWN; }

}  // namespace

// ------------------------------------------------------------- page buttons

kess_channel_paging_button::kess_channel_paging_button(wxWindow* parent, int id, kess_channel_window* window)
    : kess_button(parent, id), channel(nullptr), channel_window(window) {
  kess_bind_mouse_events(this, &kess_channel_paging_button::clicked_handler);
}

// The window's own page button has no channel, so its click flips the page; a tab's toggle carries
// its channel, which then moves to the other page.
void kess_channel_paging_button::clicked_handler(wxMouseEvent& event) {
  if (!left_press(event) || !channel_window) return;
  channel_window->page_toggle_clicked(channel);
}

// Up images use theme slot 3 with white lines and a diagonal falling to the right. Pressed and
// disabled images share slot 18, light grey lines and the opposite diagonal.
void kess_channel_paging_button::redraw_bitmaps() {
  int w = 0, h = 0;
  GetSize(&w, &h);
  kess_bitmap b(std::max(w, 1), std::max(h, 1));
  b.Clear(button_theme_color(3));
  draw_thin_border(b, kess_WHITE, w, h);
  b.DrawLine(3, 3, w - 4, h - 4, kess_WHITE);
  set_image_default(b);
  set_image_default_hover(b);
  b.Clear(button_theme_color(18));
  draw_thin_border(b, light_grey, w, h);
  b.DrawLine(3, h - 4, w - 4, 3, light_grey);
  set_image_clicked(b);
  set_image_clicked_hover(b);
  set_image_disabled(b);
}

// ------------------------------------------------------------- tabs

kess_channel_button::kess_channel_button(kess_channel_window* window, wxWindow* parent, int id)
    : kess_button(parent, id), channel_window(window), page_toggle(nullptr), channel(nullptr), notify(0), active(0) {
  // The toggle is a child of the tab, so SetSize places it in the tab's own coordinates.
  page_toggle = new kess_channel_paging_button(this, wxID_ANY, window);
  kess_bind_mouse_events(this, &kess_channel_button::clicked_handler);
}

// Active tabs show their up images, tabs with unseen text show their pressed images, and all other
// tabs show their disabled images; the toggle follows the same state.
void kess_channel_button::apply_state() {
  const int state = active ? 0 : notify ? 1 : 2;
  set_button_state(state);
  page_toggle->set_button_state(state);
}

void kess_channel_button::set_notify(int on) {
  if (on == notify) return;
  notify = on;
  apply_state();
}

void kess_channel_button::set_active(int on) {
  if (on == active) return;
  active = on;
  apply_state();
}

// The toggle sits at the tab's right end: for a 100 by 18 tab it starts at x 84, y 3 and is 15
// pixels square, while the two-argument form makes it 12.
void kess_channel_button::SetSize(int x, int y, int w, int h) {
  kess_button::SetSize(x, y, w, h);
  page_toggle->SetSize(w + 2 - h, 3, h - 3, h - 3);
}

void kess_channel_button::SetSize(int w, int h) {
  kess_button::SetSize(w, h);
  page_toggle->SetSize(w + 2 - h, 3, h - 6, h - 6);
}

void kess_channel_button::clicked_handler(wxMouseEvent& event) {
  if (!left_press(event) || !channel_window) return;
  channel_window->tab_clicked(channel);
  if (notify) {
    notify = 0;
    apply_state();
  }
}

// Open at the bottom, where the tab joins its view's border.
void kess_channel_button::redraw_bitmaps() {
  int w = 0, h = 0;
  GetSize(&w, &h);
  kess_bitmap b(std::max(w, 1), std::max(h, 1));
  auto paint = [&](const kess_color& face, const kess_color& text, const kess_color& border) {
    draw_button_background(b, face, border, 0);
    draw_button_text(b, label, text);
    draw_strong_border(b, w, h, 11, &border);
    b.DrawPixel(2, 1, border);
    b.DrawPixel(w - 3, 1, border);
    b.DrawPixel(0, 0, kess_BLACK);
    b.DrawPixel(w - 1, 0, kess_BLACK);
  };
  // Up and hover images use slots 3 and 2 with white borders. Pressed images, shown for unseen
  // text, use slots 18 and 17 with red text. The disabled image, shown for other inactive tabs,
  // uses slot 18 with light grey text.
  paint(button_theme_color(3), button_theme_color(4), kess_WHITE);
  set_image_default(b);
  paint(button_theme_color(2), button_theme_color(4), kess_WHITE);
  set_image_default_hover(b);
  paint(button_theme_color(18), kess_RED, grey);
  set_image_clicked(b);
  paint(button_theme_color(17), kess_RED, grey);
  set_image_clicked_hover(b);
  paint(button_theme_color(18), light_grey, grey);
  set_image_disabled(b);
}

// ------------------------------------------------------------- channel views

kess_channel_display::kess_channel_display(kess_channel_button* t, wxWindow* parent, int id, const wxString& name)
    : kess_ansi_display(parent, id, name), tab(t) {}

// Draws a two-pixel frame whose top edge stays open under the tab, with tx and tr the tab's left
// and right in this view's coordinates; with no tab the edge is drawn whole. The frame alternates
// white and black while flashing, turns red while scrolling is locked, and is otherwise grey
// inside white.
void kess_channel_display::repaint_dc(kess_bitmap& b) {
  // The width leaves out the scrollbar so the right edge falls beside it.
  const int w = GetClientSize().GetWidth() - get_scrollbar_width();
  const int h = GetClientSize().GetHeight();
  kess_color inner(128, 128, 128), outer(255, 255, 255);
  if (frames_remaining > 0) {
    inner = outer = (frame_shown & 1) ? kess_WHITE : kess_BLACK;
  } else if (!scrolling_unlocked) {
    inner = kess_color(192, 0, 0);
    outer = kess_color(255, 0, 0);
  }
  int tx = 1, tr = 1;
  if (tab) {
    tx = tab->GetPosition().x - GetPosition().x;
    tr = tx + tab->GetSize().GetWidth();
  }
  b.DrawLine(1, 1, tx + 1, 1, inner);
  b.DrawLine(tr - 1, 1, w - 1, 1, inner);
  b.DrawLine(1, 1, 1, h - 1, inner);
  b.DrawLine(1, h - 2, w - 1, h - 2, inner);
  b.DrawLine(w - 2, 1, w - 2, h - 1, inner);
  b.DrawLine(0, 0, tx + 2, 0, outer);
  b.DrawLine(tr - 2, 0, w, 0, outer);
  b.DrawLine(0, 0, 0, h, outer);
  b.DrawLine(0, h - 1, w, h - 1, outer);
  b.DrawLine(w - 1, 0, w - 1, h, outer);
}

// ------------------------------------------------------------- the window

kess_channel_window::kess_channel_window(wxWindow* parent_window)
    : kess_transparent_window(parent_window),
      channels(nullptr),
      current(nullptr),
      placeholder_tab(nullptr),
      placeholder_display(nullptr),
      divert(nullptr),
      all_channel(nullptr),
      other_current(nullptr),
      page(0),
      page_button(nullptr),
      divert_to_all_only(0),
      count(0),
      cap_noted(0) {
  // The window starts hidden. The page button and placeholders are children of parent, beside the
  // channel tabs and views, and they appear only through show_handler.
  shown = 0;
  page_button = new kess_channel_paging_button(parent, wxID_ANY, this);
  page_button->Hide();
  page_button->redraw_bitmaps();

  placeholder_tab = new kess_channel_button(this, parent, wxID_ANY);
  placeholder_tab->set_active(1);
  placeholder_tab->set_button_state(0);
  placeholder_tab->Hide();
  placeholder_tab->set_name("(no channel)");
  placeholder_tab->SetToolTip(
      "There are no channels to display yet. When there are,\nuse the buttons here to switch between channels.");
  placeholder_tab->page_toggle->Hide();

  placeholder_display = new kess_ansi_display(parent, wxID_ANY, "Blank Channel Tab");
  placeholder_display->Hide();
  placeholder_display->set_initial_font(global_font);
  placeholder_display->write(" \n(Tabbed channel window - messages from other players will appear here.)\n");
  placeholder_display->SetToolTip("There are no channels to display yet. When\nthere are, they will be displayed here.");
}

// Current pointers are cleared before the items they point into are freed, so show_handler finds
// no channel and handles only the placeholders and the page button.
kess_channel_window::~kess_channel_window() {
  current = other_current = nullptr;
  delete_channels();
  divert = all_channel = nullptr;
  show_handler(shown);
  delete placeholder_tab;
  delete placeholder_display;
  delete page_button;
}

// Each item is unlinked before its tab, view and record are deleted.
void kess_channel_window::delete_channels() {
  while (channel_item* c = channels) {
    channels = c->next;
    delete c->tab;
    delete c->display;
    delete c;
  }
  count = 0;
}

channel_item* kess_channel_window::find_channel(const char* name) {
  if (!name) return nullptr;
  char cut[kess_channel_name_max + 1];
  cut_channel_name(name, cut);
  for (channel_item* c = channels; c; c = c->next)
    if (std::strcmp(c->name, cut) == 0) return c;
  return nullptr;
}

// Null names, and a full list (count at kess_channel_max), give null. A new channel joins the page
// now shown, gets a hidden tab and view with a greeting line, and becomes current if there was
// none.
channel_item* kess_channel_window::find_or_create_channel(const char* name, int is_all) {
  if (!name) return nullptr;
  if (channel_item* found = find_channel(name)) return found;
  if (count >= kess_channel_max) return nullptr;

  channel_item* c = new channel_item;
  cut_channel_name(name, c->name);
  c->page = page;
  c->next = nullptr;
  c->tab = new kess_channel_button(this, parent, wxID_ANY);
  c->tab->Hide();
  c->tab->set_name(c->name);
  c->tab->channel = c;
  c->tab->page_toggle->channel = c;
  c->tab->page_toggle->redraw_bitmaps();
  const wxString shown_name = wxString::From8BitData(c->name);
  c->display = new kess_channel_display(c->tab, parent, wxID_ANY, shown_name);
  c->display->Hide();
  c->display->set_initial_font(global_font);
  if (is_all) {
    c->tab->SetToolTip("Display of all channels combined.");
    c->display->SetToolTip("Display of all channels combined.");
    c->display->write(" \nTabbed display for all channels combined.\n");
  } else {
    const wxString tip = "Tabbed display for channel '" + shown_name + "'.";
    c->tab->SetToolTip(tip);
    c->display->SetToolTip(tip);
    c->display->write(" \nTabbed display for channel '");
    c->display->write(c->name);
    c->display->write("'\n");
  }

  // Keeps the list in strcmp order, so "(all)" sorts before names that start with letters or
  // digits. find_channel ran first, so a name never appears twice.
  channel_item** at = &channels;
  while (*at && std::strcmp((*at)->name, c->name) < 0) at = &(*at)->next;
  c->next = *at;
  *at = c;
  count++;

  if (!current) {
    current = c;
    c->tab->set_active(1);
  }
  // Tab widths depend on how many channels share the page, so layout and visibility are redone.
  resize();
  show_handler(shown);
  return c;
}

void kess_channel_window::set_divert_channel(const char* name) {
  // "(all)" is made on the first divert and counts toward the cap. When the cap refuses a named
  // channel, divert is null and divert_to_all_only sends text to "(all)" alone. A null name sets
  // neither, and the warning is logged once until clear.
  if (!all_channel) all_channel = find_or_create_channel("(all)", 1);
  divert = find_or_create_channel(name, 0);
  divert_to_all_only = divert == nullptr && name != nullptr;
  if (divert_to_all_only && !cap_noted) {
    cap_noted = 1;
    KESS_LOG(2, "Warning in kess_channel_window::set_divert_channel(), %d channels already; further ones go to (all).\n",
             kess_channel_max);
  }
}

void kess_channel_window::clear_divert_channel() {
  // An error is logged when no divert was set, but both fields are reset either way.
  if (!divert && !divert_to_all_only)
    KESS_LOG(1, "Error in kess_channel_window::clear_divert_channel(), null divert channel?\n");
  divert = nullptr;
  divert_to_all_only = 0;
}

// Text goes to the divert view, then to "(all)", and each of these that is not current gets a
// notice and a highlight. Without "(all)" or any divert, the text is dropped.
void kess_channel_window::display_socket_data(const char* text, int len) {
  if (!all_channel || (!divert && !divert_to_all_only)) {
    KESS_LOG(1, "Error in kess_channel_window::display_socket_data(), null divert channel?\n");
    return;
  }
  for (channel_item* c : {divert, all_channel}) {
    if (!c) continue;
    c->display->display_socket_data(text, len);
    if (c != current) {
      c->tab->set_notify(1);
      if (!c->tab->highlighted) c->tab->highlight(1);
    }
  }
}

void kess_channel_window::clear() {
  delete_channels();
  current = other_current = divert = all_channel = nullptr;
  divert_to_all_only = 0;
  // cap_noted is reset so the cap warning can be logged again.
  cap_noted = 0;
  show_handler(shown);
}

void kess_channel_window::clear_all_displays_changed_flag() {
  for (channel_item* c = channels; c; c = c->next) c->display->display_changed = 0;
}

// Only views flagged since the last clear_all_displays_changed_flag refresh their text.
void kess_channel_window::update_all_displays_changed_flag() {
  for (channel_item* c = channels; c; c = c->next)
    if (c->display->display_changed) c->display->refresh_text();
}

channel_item* kess_channel_window::first_on_page(int p) {
  for (channel_item* c = channels; c; c = c->next)
    if (c->page == p) return c;
  return nullptr;
}

// A tab is as wide as 18 button-font characters plus their height, or as its even share of the
// width left of the page button if that is smaller. With width 400 and a 126 by 14 text box, avail
// is 381: three tabs get 381/3-2 = 125, and one tab gets 140.
void kess_channel_window::resize() {
  int tw = 126, th = 14;
  if (global_button_large_font) global_button_large_font->GetTextSize("123456789012345678", &tw, &th);
  int n = 0;
  for (channel_item* c = channels; c; c = c->next) {
    c->display->refresh();
    if (c->page == page) n++;
  }
  // An empty page counts as one, so the division below is never by zero.
  n = std::max(n, 1);
  const int avail = std::max(width - (th + 4) - 1, 1);
  const int tab_width = std::min(avail / n - 2, tw + th);
  page_button->SetSize(x + avail + 2, 2, th, th);
  placeholder_tab->SetSize(x + 1, y + 1, tab_width, th + 4);
  placeholder_display->SetSize(x, y + th + 5, width, height - th - 5);
  int bx = x + 1;
  for (channel_item* c = channels; c; c = c->next) {
    if (c->page == page) {
      c->tab->SetSize(bx, y + 1, tab_width, th + 4);
      bx += tab_width + 2;
    }
    // Every view on either page fills the area below the tab row.
    c->display->SetSize(x, y + th + 5, width, height - th - 5);
  }
}

// When current is missing or on the other page, the first channel of this page in name order takes
// over. An empty page keeps current as it is and shows the placeholders. Channels on the other
// page are hidden, and only the current view is shown.
void kess_channel_window::show_handler(int on) {
  if (!current || current->page != page)
    if (channel_item* first = first_on_page(page)) current = first;
  int any = 0;
  for (channel_item* c = channels; c; c = c->next) {
    if (c->page != page) {
      c->display->Hide();
      c->tab->Hide();
      continue;
    }
    any = 1;
    c->display->Show(on && c == current);
    c->tab->set_active(c == current);
    c->tab->Show(on != 0);
    c->tab->repaint();
  }
  placeholder_tab->Show(!any && on);
  placeholder_display->Show(!any && on);
  page_button->Show(on != 0);
}

// current and other_current are swapped so each page comes back to the tab it had selected; layout
// and showing are left to the caller.
void kess_channel_window::flip_page() {
  page = 1 - page;
  std::swap(current, other_current);
  if (!current || current->page != page)
    if (channel_item* first = first_on_page(page)) current = first;
  page_button->set_button_state(page == 1 ? 1 : 0);
}

void kess_channel_window::do_page_flip() { flip_page(); }

void kess_channel_window::tab_clicked(channel_item* c) {
  if (c) current = c;
  show_handler(shown);
}

void kess_channel_window::page_toggle_clicked(channel_item* c) {
  // Moving a channel changes the tab count of both pages, so layout is redone. If the moved
  // channel was current, show_handler picks another one for this page.
  if (c)
    c->page = 1 - c->page;
  else
    flip_page();
  resize();
  show_handler(shown);
}

// An unknown name leaves the selection as it was.
void kess_channel_window::switch_tab(const char* name) {
  if (channel_item* c = find_channel(name)) current = c;
  show_handler(shown);
}

// Returns null when no channel exists, and a channel of the other page when this page has none.
channel_item* kess_channel_window::find_default_display_channel() {
  if (!current || current->page != page)
    if (channel_item* first = first_on_page(page)) current = first;
  return current;
}

// Views keep their look; only the tab and toggle images, the placeholder tab and the page button
// are redrawn.
void kess_channel_window::change_theme() {
  for (channel_item* c = channels; c; c = c->next) {
    c->tab->redraw_bitmaps();
    c->tab->page_toggle->redraw_bitmaps();
  }
  placeholder_tab->redraw_bitmaps();
  page_button->redraw_bitmaps();
}

// Tab sizes come from the button font, so a new font needs a new layout.
void kess_channel_window::change_button_font() { resize(); }

void kess_channel_window::change_font(kess_font* font) {
  for (channel_item* c = channels; c; c = c->next) c->display->change_font(font);
  placeholder_display->change_font(font);
}

void kess_channel_window::change_font() { change_font(global_font); }

// With no current channel the placeholder view stands in, and the scrolling and selection calls
// below act on it.
kess_ansi_display* kess_channel_window::current_view() {
  return current ? static_cast<kess_ansi_display*>(current->display) : placeholder_display;
}

int kess_channel_window::current_channel_scrolling_enabled() { return current_view()->scrolling_unlocked; }

void kess_channel_window::set_current_channel_scrolling(int on) {
  if (on)
    current_view()->enable_scrolling();
  else
    current_view()->disable_scrolling();
}

void kess_channel_window::clear_mouse_selection() { current_view()->text->clear_mouse_selection(); }
