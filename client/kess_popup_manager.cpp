// The popup manager, its bar buttons and the frame's "&Popups" menu.
#include "kess_popup_manager.h"

#include <wx/menu.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "buffer.h"
#include "character_config.h"
#include "kess_ansi_display.h"
#include "kess_boot.h"
#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_mw.h"
#include "kess_popup_window.h"
#include "tconfig.h"

// Cuts the name with kess_popup_cut_name, then builds a menu label byte by byte: control bytes and
// 127 become spaces, and each '&' is doubled so the menu shows it literally instead of taking it
// as a mnemonic marker. For example, "a&b" becomes "a&&b". From8BitData maps each byte to one
// character.
wxString kess_popup_menu_label(const char* name) {
  char cut[kess_popup_name_max + 1];
  kess_popup_cut_name(name, cut);
  std::string label;
  for (const char* p = cut; *p; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '&')
      label += "&&";
    else
      label += c < 32 || c == 127 ? ' ' : char(c);
  }
  return wxString::From8BitData(label.c_str());
}

namespace {

// "tqlwindow open NAME" or "tqlwindow close NAME" to the server; the name is
// the server's, so the line is never a client command.
void send_window_line(const char* verb, const char* name) {
  if (!main_window) return;
  Buffer line("tqlwindow ");
  line.add(verb);
  line.add(" ");
  line.add(name);
  main_window->handle_async_control_command(line.get_text(), 0, kess_line_origin::server);
}

}  // namespace

// ------------------------------------------------------------- button

kess_popup_button::kess_popup_button(wxWindow* parent, kess_popup_window* w)
    : kess_button(parent, wxID_ANY), window(w), next(nullptr), menu_id(0) {
  toggle_mode = 1;
  Bind(wxEVT_BUTTON, &kess_popup_button::clicked_handler, this);
}

kess_popup_button::~kess_popup_button() {
  // The window's destructor unlinks it from this button.
  delete window;
}

void kess_popup_button::clicked_handler(wxCommandEvent& event) {
  // Button events that reach this handler from other objects are skipped so they keep propagating;
  // only a click on this button toggles.
  if (event.GetEventObject() != this) {
    event.Skip();
    return;
  }
  toggle_state();
}

// Closes the window if it is shown. Otherwise it checks the menu item, presses the button, tells
// the server, refreshes and shows the window, then pulls it back if it sits off screen. X resets
// to 48 when more than about half the window would leave the display: with w = 200 and a width of
// 1920, px must lie in -99..1819. Y resets when it is negative or within 20 pixels of the bottom.
void kess_popup_button::toggle_state() {
  if (!window) {
    KESS_LOG(2, "Error in kess_popup_button::toggle_state(), no target?\n");
    return;
  }
  if (window->IsShown()) {
    close_window();
  } else {
    if (main_window) main_window->check_popup_menu_item(this, 1);
    set_button_state(1);
    send_window_line("open", label);
    window->cmd_refresh();
    window->Show();
    int px = 0, py = 0, w = 0, h = 0;
    window->GetPosition(&px, &py);
    window->GetSize(&w, &h);
    KESS_LOG(2, "kess_popup_button::toggle_state(), position %d, %d.\n", px, py);
    if (px < 1 - w / 2 || px >= global_display_xsize - w / 2) {
      KESS_LOG(2, "Warning in kess_popup_button::toggle_state(), X value %d too near display edge %d, resetting.\n",
               px, global_display_xsize);
      px = 48;
    }
    if (py < 0 || py >= global_display_ysize - 20) {
      KESS_LOG(2, "Warning in kess_popup_button::toggle_state(), Y value %d too near display edge %d, resetting.\n",
               py, global_display_ysize);
      py = 48;
    }
    window->Move(px, py);
  }
  // Runs on both branches, so the click never leaves keyboard focus on the button.
  transfer_focus_main(this);
}

// The server line and the menu update still happen after the window has been unlinked; only the
// Hide is skipped.
void kess_popup_button::close_window() {
  send_window_line("close", label);
  if (main_window) main_window->check_popup_menu_item(this, 0);
  set_button_state(0);
  if (window) window->Hide();
}

// Only the linked window is cleared; a mismatch is logged and the current link kept.
void kess_popup_button::unlink_window(kess_popup_window* w) {
  if (w == window)
    window = nullptr;
  else
    KESS_LOG(2, "Error in kess_popup_button::unlink_window(), bad target?\n");
}

void kess_popup_button::change_window_font(kess_font* font) {
  if (window)
    window->change_font(font);
  else
    KESS_LOG(2, "Error in kess_popup_button::change_font(), no target?\n");
}

void kess_popup_button::change_theme() {
  redraw_bitmaps();
  if (window)
    window->Refresh(true);
  else
    KESS_LOG(2, "Error in kess_popup_button::change_theme(), no target?\n");
}

// ------------------------------------------------------------- manager

kess_popup_manager::kess_popup_manager(wxWindow* parent, int id)
    : kess_transparent_window(parent), bar_buttons(nullptr), menu_buttons(nullptr), count(0) {
  (void)id;
  // Slots start null, so menu_item_button gives null for any id not yet handed out.
  std::fill(std::begin(menu_item_buttons), std::end(menu_item_buttons), nullptr);
}

kess_popup_manager::~kess_popup_manager() {
  delete_list(&bar_buttons);
  delete_list(&menu_buttons);
}

// Each button deletes its window; both leave the animation list as they go.
void kess_popup_manager::delete_list(kess_popup_button** head) {
  // The head moves past the button before it is deleted, so the list never holds a freed node.
  while (kess_popup_button* b = *head) {
    *head = b->next;
    delete b;
  }
}

// The name is cut the same way as for menu labels, then compared exactly with each label, bar
// buttons first. Buttons whose window has been unlinked are passed over, so such a name counts as
// free.
kess_popup_button* kess_popup_manager::find_button(const char* name) {
  char cut[kess_popup_name_max + 1];
  kess_popup_cut_name(name, cut);
  for (kess_popup_button* list : {bar_buttons, menu_buttons})
    for (kess_popup_button* b = list; b; b = b->next)
      if (b->window && std::strcmp(b->label, cut) == 0) return b;
  return nullptr;
}

kess_popup_window* kess_popup_manager::find_window(const char* name) {
  kess_popup_button* b = find_button(name);
  return b ? b->window : nullptr;
}

kess_ansi_display* kess_popup_manager::find_display(const char* name) {
  kess_popup_window* w = find_window(name);
  return w ? w->display : nullptr;
}

// Maps a menu id to its slot: kess_popup_menu_first_id + 3 gives slot 3. Ids outside the table
// give null.
kess_popup_button* kess_popup_manager::menu_item_button(int id) const {
  const int k = id - kess_popup_menu_first_id;
  return k >= 0 && k < kess_popup_menu_items ? menu_item_buttons[k] : nullptr;
}

// Parse errors are logged, duplicate names ignored, and windows past max_popups refused. A stored
// outer size wins over the server's columns and rows. Those columns and rows are still saved with
// the record for reset_positions.
void kess_popup_manager::create_window(const char* data) {
  kess_window_create_data d;
  const kess_window_create_error e = kess_parse_window_create(data, &d);
  if (e != kess_window_create_error::none) {
    KESS_LOG(2, "%s", kess_window_create_error_text(e));
    return;
  }
  if (find_button(d.name)) return;
  if (count >= max_popups) {
    if (kess_client_debug_log_level.load(std::memory_order_relaxed) >= 2) {
      kess_log_text shown;
      kess_client_debug_log_function(
          "Warning in kess_popup_manager::create_window(), %d popups already, '%s' refused.\n", max_popups,
          kess_log_escape(shown, d.name));
    }
    return;
  }

  kess_popup_window* window = new kess_popup_window(parent, wxID_ANY, wxString::From8BitData(d.title.get_text()));
  popup_data r = TConfig::GetPopupData(d.name);
  r.text_columns = d.columns;
  r.text_rows = d.rows;
  if (r.width != 0)
    window->set_outer_size(r.width, r.height);
  else
    window->set_text_size(d.columns, d.rows);
  window->set_refresh_command(d.command);
  window->setup_popup_display();
  window->Move(r.x, r.y);
  TConfig::SavePopupData(r);
  if (d.noscroll) window->display->set_scrollbar_enable(0);
  if (d.nowrap) window->display->set_line_wrap_enable(0);

  kess_popup_button* button = new kess_popup_button(parent, window);
  window->controller = button;
  button->set_name(d.name);
  count++;
  if (main_window) main_window->add_popup_menu_item(button);
  // Bar buttons are pushed at the head of the list, so resize puts the newest leftmost. Menu-only
  // buttons stay hidden and are reachable only through the frame's menu.
  if (!d.menuonly) {
    button->next = bar_buttons;
    bar_buttons = button;
    button->Show(shown != 0);
    resize();
  } else {
    button->next = menu_buttons;
    menu_buttons = button;
    button->Hide();
  }
}

// The index is 1-based and counts bar buttons (newest first), then menu-only ones; values below 1
// or past the last button do nothing.
void kess_popup_manager::toggle_window(int index) {
  if (index < 1) return;
  int k = 0;
  for (kess_popup_button* list : {bar_buttons, menu_buttons})
    for (kess_popup_button* b = list; b; b = b->next)
      if (++k == index) {
        b->toggle_state();
        return;
      }
}

void kess_popup_manager::clear() {
  // Positions are saved while the windows still exist.
  save_positions();
  // Output that was going to a popup goes back to the main display.
  if (main_window) {
    // If output was aimed at a popup display (or at nothing), it is pointed back at the main
    // display before the popups are deleted, so current_display is not left referring to a deleted
    // display.
    kess_ansi_display* current = main_window->current_display;
    for (kess_popup_button* list : {bar_buttons, menu_buttons})
      for (kess_popup_button* b = list; b; b = b->next)
        if (b->window && current == b->window->display) current = nullptr;
    if (!current) {
      main_window->current_display = main_window->main_display;
      if (main_window->main_display->updates_suspended) main_window->main_display->resume_updates();
    }
  }
  delete_list(&bar_buttons);
  delete_list(&menu_buttons);
  count = 0;
  std::fill(std::begin(menu_item_buttons), std::end(menu_item_buttons), nullptr);
  if (main_window) main_window->clear_popup_menu();
}

// Only position and outer size are overwritten; the stored text columns and rows are kept.
void kess_popup_manager::save_positions() {
  for (kess_popup_button* list : {bar_buttons, menu_buttons})
    for (kess_popup_button* b = list; b; b = b->next) {
      if (!b->window) continue;
      popup_data r = TConfig::GetPopupData(b->label);
      b->window->GetPosition(&r.x, &r.y);
      b->window->GetSize(&r.width, &r.height);
      TConfig::SavePopupData(r);
    }
}

// Zeroing the stored width and height makes the next create_window size the window from text
// columns and rows instead of a saved outer size.
void kess_popup_manager::reset_positions() {
  for (kess_popup_button* list : {bar_buttons, menu_buttons})
    for (kess_popup_button* b = list; b; b = b->next) {
      if (!b->window) continue;
      popup_data r = TConfig::GetPopupData(b->label);
      b->window->Move(48, 48);
      b->window->set_text_size(r.text_columns, r.text_rows);
      r.x = r.y = 48;
      r.width = r.height = 0;
      TConfig::SavePopupData(r);
    }
}

void kess_popup_manager::resize() {
  // Bar buttons are squares 7 pixels smaller than the manager's height, 4 pixels apart. With
  // height 30, side is 23 and button k sits at x + 4 + 27k.
  const int side = std::max(1, height - 7);
  int k = 0;
  for (kess_popup_button* b = bar_buttons; b; b = b->next, k++) b->SetSize(x + 4 + k * (side + 4), y + 4, side, side);
}

void kess_popup_manager::show_handler(int on) {
  // Menu-only buttons are not in this list and stay hidden.
  for (kess_popup_button* b = bar_buttons; b; b = b->next) b->Show(on != 0);
}

void kess_popup_manager::change_theme() {
  for (kess_popup_button* list : {bar_buttons, menu_buttons})
    for (kess_popup_button* b = list; b; b = b->next) b->change_theme();
}

// A font change on the bar only redraws the button bitmaps, the same work as a theme change.
void kess_popup_manager::change_button_font() { change_theme(); }

void kess_popup_manager::change_font(kess_font* font) {
  for (kess_popup_button* list : {bar_buttons, menu_buttons})
    for (kess_popup_button* b = list; b; b = b->next) b->change_window_font(font);
}

void kess_popup_manager::change_font() { change_font(global_font); }

void kess_popup_manager::start_newbie_demo_mode_flashing() {
  for (kess_popup_button* b = bar_buttons; b; b = b->next) b->start_newbie_demo_mode_flashing();
}

// ------------------------------------------------------------- the frame's menu

namespace {

// The "&Popups" menu of the frame's menu bar; appended (with its
// placeholder) when the bar has none and create is set.
wxMenu* find_popups_menu(kess_mw* frame, bool create) {
  wxMenuBar* bar = frame->menu_bar;
  if (!bar) return nullptr;
  const int at = bar->FindMenu("&Popups");
  if (at != wxNOT_FOUND) return bar->GetMenu(size_t(at));
  if (!create) return nullptr;
  wxMenu* menu = new wxMenu;
  // A disabled placeholder keeps the menu from being empty until the first popup arrives.
  menu->Append(kess_popup_menu_placeholder_id, "Not Connected")->Enable(false);
  bar->Append(menu, "&Popups");
  return menu;
}

}  // namespace

// The first item removes the placeholder and adds the separator and reset item once. Ids are
// handed out in order and recorded in the manager's slot table. Each new item is inserted at the
// top, so the newest popup is listed first.
void kess_mw::add_popup_menu_item(kess_popup_button* button) {
  wxMenu* menu = find_popups_menu(this, true);
  if (!menu || !button) return;
  if (wxMenuItem* placeholder = menu->FindItem(kess_popup_menu_placeholder_id)) menu->Destroy(placeholder);
  if (!menu->FindItem(kess_popup_menu_reset_id)) {
    menu->AppendSeparator();
    menu->Append(kess_popup_menu_reset_id, "&Reset Window Positions");
  }
  // Past kess_popup_menu_items, the button gets no menu id and stays unreachable from the menu.
  if (popup_menu_count >= kess_popup_menu_items) {
    KESS_LOG(2, "kess_mw::add_popup_menu_item : too many popup windows!\n");
    return;
  }
  button->menu_id = kess_popup_menu_first_id + popup_menu_count;
  popup_manager->menu_item_buttons[popup_menu_count] = button;
  menu->InsertCheckItem(0, button->menu_id, kess_popup_menu_label(button->label));
  popup_menu_count++;
}

void kess_mw::clear_popup_menu() {
  // The count resets even without a menu bar, so ids start again from kess_popup_menu_first_id.
  popup_menu_count = 0;
  wxMenuBar* bar = menu_bar;
  const int at = bar ? bar->FindMenu("&Popups") : wxNOT_FOUND;
  if (at == wxNOT_FOUND) return;
  wxMenu* fresh = new wxMenu;
  fresh->Append(kess_popup_menu_placeholder_id, "Not Connected")->Enable(false);
  // Replace returns the old menu, which is deleted along with its items; the fresh one holds only
  // the placeholder.
  delete bar->Replace(size_t(at), fresh, "&Popups");
}

void kess_mw::check_popup_menu_item(const kess_popup_button* button, int checked) {
  wxMenu* menu = find_popups_menu(this, false);
  // A menu_id of 0 marks a button that never got a menu item. A missing menu is not created here.
  if (!menu || !button || !button->menu_id) return;
  if (wxMenuItem* item = menu->FindItem(button->menu_id)) item->Check(checked != 0);
}

void kess_mw::popup_menu_handler(wxCommandEvent& event) {
  // Ids without a mapped button are ignored.
  if (kess_popup_button* b = popup_manager->menu_item_button(event.GetId())) b->toggle_state();
}

void kess_mw::popup_menu_reset(wxCommandEvent& event) {
  (void)event;
  popup_manager->reset_positions();
}
