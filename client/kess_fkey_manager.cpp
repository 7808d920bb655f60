// Function-key buttons: the server's labels broken into two lines, and the
// f01..f08 words sent when clicked while logged in.
//
// Tag "bf<N>" with data "<label>": N in 1..8 sets button N (9..12 are
// ignored); leading newlines are skipped and the label ends at the next one.
#include "kess_fkey_manager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_images.h"
#include "kess_mw.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Copies count characters of text with tabs and newlines as blanks.
void copy_line(char* out, const char* text, int count) {
  // The caller must give out room for count plus one characters, and text must hold at least count
  // characters, because no terminator is checked inside the loop.
  for (int i = 0; i < count; i++) out[i] = (text[i] == '\t' || text[i] == '\n') ? ' ' : text[i];
  out[count] = 0;
}

// strtol clamped to the int range.
int read_number(const char* text, char** end) {
  errno = 0;
  // strtol saturates at LONG_MAX or LONG_MIN on overflow, and the clamps below fold that into the
  // int range, so a huge button number still falls outside every accepted range instead of
  // wrapping into it.
  const long n = std::strtol(text, end, 10);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

}  // namespace

void kess_fkey_break_label(const char* label, kess_fit_function fit, void* ctx, char line1[256], char line2[256]) {
  line1[0] = line2[0] = 0;
  if (!label || !label[0]) return;
  const int length = static_cast<int>(std::strlen(label));
  // The cap of 254 keeps line1 and its terminator inside its 256 characters.
  const int n = std::min(fit(label, ctx), 254);
  int first_word = 0;
  while (label[first_word] && !is_space(label[first_word])) first_word++;
  const char* rest = "";
  int end1;
  if (first_word > n) {
    end1 = n;
    rest = label + first_word;
  } else if (n == length) {
    end1 = length;
  } else {
    // The first word fits, so a break exists at or before n.
    int at = n;
    while (at > 0 && !is_space(label[at])) at--;
    end1 = at;
    while (end1 > 0 && is_space(label[end1 - 1])) end1--;
    rest = label + at + 1;
  }
  copy_line(line1, label, end1);

  while (is_space(*rest)) rest++;
  // If only blanks remain, line2 stays empty and the label takes one line.
  if (!*rest) return;
  int count = std::min(std::min(fit(rest, ctx), 98), static_cast<int>(std::strlen(rest)));
  copy_line(line2, rest, count);
  // Do not end on a fragment: cut at a blank among the last three places.
  const int from = count >= 4 ? count - 3 : 1;
  for (int p = from; p < count; p++) {
    if (line2[p] == ' ') {
      line2[p] = 0;
      break;
    }
  }
}

// For example, "bf3" gives button 3, "bf10" gives ignored, and "bf0", "bfx" or a tag shorter than
// two characters give number 0, which is bogus.
kess_fkey_tag kess_parse_fkey_tag(const char* tag, const char* data) {
  kess_fkey_tag t;
  t.kind = kess_fkey_tag::bogus;
  t.label[0] = 0;
  char* end = nullptr;
  // Digits are read from the third character on, and the first two characters are not checked.
  t.number = (tag && std::strlen(tag) >= 2) ? read_number(tag + 2, &end) : 0;
  // The ignored kind is set before the range test, so numbers 9 to 12 return as ignored rather
  // than bogus.
  if (t.number >= 9 && t.number <= 12) t.kind = kess_fkey_tag::ignored;
  if (t.number < 1 || t.number > 8) return t;
  t.kind = kess_fkey_tag::button;
  if (!data) data = "";
  while (*data == '\n') data++;
  const size_t length = std::min<size_t>(std::strcspn(data, "\n"), 5999);
  std::snprintf(t.label, sizeof t.label, "%.*s", static_cast<int>(length), data);
  return t;
}

// Lays out eight square buttons of side height-5 (at least 1) with 3-pixel gaps. With height 30,
// the side is 25 and button i starts at x+3+28i.
void kess_fkey_layout(int x, int y, int height, kess_rect out[8]) {
  const int side = std::max(height - 5, 1);
  for (int i = 0; i < 8; i++) out[i] = {x + 3 + i * (side + 3), y + 3, side, side};
}

// ------------------------------------------------------------------ button

kess_fkey_button::kess_fkey_button(wxWindow* parent, int n) : kess_image_button(parent, n), active(0), number(n) {
  label[0] = command[0] = legend[0] = line1[0] = line2[0] = 0;
  Bind(wxEVT_BUTTON, &kess_fkey_button::button_handler, this);
  // Calling setup with no text gives an empty, inactive button that already has its word and
  // legend set.
  setup(nullptr, 0);
}

void kess_fkey_button::setup(const char* text, int on) {
  std::snprintf(label, sizeof label, "%s", text ? text : "");
  // Button 3 sends "f03" and shows "F3"; the % 100 keeps the number to at most two digits.
  std::snprintf(command, sizeof command, "f%02d", number % 100);
  std::snprintf(legend, sizeof legend, "F%d", number % 100);
  active = on;
  // The label must be broken into lines before redrawing, because the bitmaps draw line1 and
  // line2.
  construct_formatted_display_string();
  redraw_bitmaps();
}

void kess_fkey_button::set_enable(int on) {
  active = on;
  redraw_bitmaps();
}

void kess_fkey_button::resize(int changed) {
  (void)changed;
  // Line breaks depend on the button's current width and height, so a resize has to break the
  // label again.
  construct_formatted_display_string();
  redraw_bitmaps();
}

void kess_fkey_button::construct_formatted_display_string() {
  auto fit = [](const char* text, void* self) {
    kess_fkey_button* b = static_cast<kess_fkey_button*>(self);
    // ctx is the button itself, so the fit is measured against its current size in the large font.
    return get_max_char_count(global_button_large_font, text, b->GetSize().GetWidth(), b->GetSize().GetHeight());
  };
  kess_fkey_break_label(label, fit, this, line1, line2);
}

int kess_fkey_button::draw_button_fkey_string(kess_bitmap& b) {
  // Returns the row where the label text begins: just below the F-legend, or row 1 when there is
  // no small font and so no legend.
  if (!global_button_small_font) return 1;
  int w = 0, h = 0;
  global_button_small_font->GetTextSize(legend, &w, &h);
  b.RenderTextTransparent(global_button_small_font, legend, 2, 2, kess_WHITE);
  return h + 1;
}

void kess_fkey_button::draw_button_text(kess_bitmap& b, int y, const kess_color& c) {
  kess_font* font = global_button_large_font;
  if (!font) return;
  int w = 0, h = 0;
  font->GetTextSize(line1, &w, &h);
  b.RenderTextTransparent(font, line1, 2, y, c);
  b.RenderTextTransparent(font, line2, 2, y + h - 1, c);
}

// The bitmap b is painted again before each set_image_* call, so every state receives the picture
// painted just before it. The label appears only on an active button and only when a text slot is
// given; an inactive button shows just its legend.
void kess_fkey_button::redraw_bitmaps() {
  int w = 0, h = 0;
  GetSize(&w, &h);
  kess_bitmap b(std::max(w, 1), std::max(h, 1));
  // face, shading style, border slot (-1 none), label slot (-1 no label)
  auto paint = [&](int face, int style, int border, int text) {
    draw_button_background(b, button_theme_color(face), button_theme_color(face), style);
    if (border >= 0) draw_thin_border(b, button_theme_color(border), w, h);
    const int y = draw_button_fkey_string(b);
    if (active && text >= 0) draw_button_text(b, y, button_theme_color(text));
  };
  paint(15, 2, 14, 16);
  set_image_clicked(b);
  set_image_clicked_hover(b);
  if (active)
    paint(3, 1, -1, 4);
  else
    paint(24, 1, -1, -1);
  set_image_default(b);
  if (active)
    paint(6, 1, 5, 7);
  else
    paint(9, 1, 11, -1);
  set_image_default_hover(b);
  paint(24, 1, -1, 25);
  set_image_disabled(b);
}

// The word goes to the server without echo, with or without a label.
void kess_fkey_button::button_handler(wxCommandEvent& event) {
  if (event.GetEventObject() != this) {
    event.Skip();
    return;
  }
  // The word is sent only in login state 2, but focus still returns to the main window and
  // scrolling is enabled again in every case.
  if (main_window && main_window->login_state == 2)
    kess_button_send_command(command, 0, kess_command_button::origin_client);
  transfer_focus_main(this);
  if (main_window) main_window->enable_scrolling();
}

// ------------------------------------------------------------------- group

kess_fkey_manager::kess_fkey_manager(wxWindow* parent, int id) : kess_transparent_window(parent) {
  (void)id;
  // The buttons are numbered from 1, and each one is created as a child of parent rather than of
  // this window.
  for (int i = 0; i < count; i++) buttons[i] = new kess_fkey_button(parent, i + 1);
}

void kess_fkey_manager::setup_button(const char* tag, const char* data) {
  const kess_fkey_tag t = kess_parse_fkey_tag(tag, data);
  // Bogus tags are logged; ignored tags (9 to 12) return silently on the next line.
  if (t.kind == kess_fkey_tag::bogus)
    KESS_LOG(2, "Warning in kess_fkey_manager::setup_button(), requested button number %d is bogus.  Ignoring.\n",
             t.number);
  if (t.kind != kess_fkey_tag::button) return;
  // A non-empty label makes the button active with that label; an empty label clears it.
  if (t.label[0])
    buttons[t.number - 1]->setup(t.label, 1);
  else
    buttons[t.number - 1]->clear();
}

void kess_fkey_manager::enable_buttons(bool on) {
  for (kess_fkey_button* b : buttons) b->set_enable(on ? 1 : 0);
}

void kess_fkey_manager::clear_buttons() {
  for (kess_fkey_button* b : buttons) b->clear();
}

void kess_fkey_manager::show_handler(int on) {
  for (kess_fkey_button* b : buttons) b->Show(on != 0);
}

void kess_fkey_manager::change_theme() {
  for (kess_fkey_button* b : buttons) b->redraw_bitmaps();
}

void kess_fkey_manager::resize() {
  kess_rect places[count];
  // The places come from kess_fkey_layout at the group's current x, y and height.
  kess_fkey_layout(x, y, height, places);
  for (int i = 0; i < count; i++) buttons[i]->SetSize(places[i].x, places[i].y, places[i].width, places[i].height);
}
