// Hint buttons: the server's suggested commands, and Connect and Quit offline.
//
// Tag "b<N>" with data "<label>\n<command>": N in 1..12; a 't' right after
// the digits marks a tag that is ignored; an empty command empties the button.
#include "kess_hint_buttons.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kess_debug_log.h"

// "b3" gives button 3, "b3t" gives ignored, and "b0", "b13" or "bx" give bogus. The label is the
// text up to the first newline, and the command is everything after it, including any further
// lines.
kess_hint_tag kess_parse_hint_tag(const char* tag, const char* data) {
  kess_hint_tag t;
  t.kind = kess_hint_tag::bogus;
  t.label[0] = t.command[0] = 0;
  const char* digits = (tag && tag[0]) ? tag + 1 : "";
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(digits, &end, 10);
  // An out-of-range number saturates at INT_MIN or INT_MAX, so it fails the 1..12 test below.
  t.number = (errno == ERANGE || n > INT_MAX || n < INT_MIN) ? (n < 0 ? INT_MIN : INT_MAX) : static_cast<int>(n);
  if (t.number < 1 || t.number > 12) return t;
  if (*end == 't') {
    t.kind = kess_hint_tag::ignored;
    return t;
  }
  t.kind = kess_hint_tag::button;
  if (!data) data = "";
  const char* newline = std::strchr(data, '\n');
  const size_t label_length = newline ? static_cast<size_t>(newline - data) : std::strlen(data);
  std::snprintf(t.label, sizeof t.label, "%.*s", static_cast<int>(label_length < 5999 ? label_length : 5999), data);
  if (newline) std::snprintf(t.command, sizeof t.command, "%s", newline + 1);
  return t;
}

// Buttons are 97 by 26 and placed every 33 pixels, and each run of present buttons starts 16
// pixels lower. For example, with buttons 1, 2 and 4 present and y=0, they land at 16, 49 and 98;
// absent buttons get an empty rectangle.
void kess_hint_layout(const int present[12], int x, int y, kess_rect out[12]) {
  int previous_present = 0;
  for (int i = 0; i < 12; i++) {
    out[i] = kess_rect{};
    if (!present[i]) {
      previous_present = 0;
      continue;
    }
    if (!previous_present) y += 16;
    out[i] = {x, y, 97, 26};
    y += 33;
    previous_present = 1;
  }
}

kess_hint_buttons::kess_hint_buttons(wxWindow* parent, int id) : kess_transparent_window(parent) {
  (void)id;
  for (kess_command_button*& b : buttons) b = new kess_command_button(parent);
}

void kess_hint_buttons::setup_button(const char* tag, const char* data) {
  const kess_hint_tag t = kess_parse_hint_tag(tag, data);
  if (t.kind == kess_hint_tag::bogus) {
    KESS_LOG(2, "Warning in kess_hint_buttons::setup_button(), requested button number %d is bogus.  Ignoring.\n",
             t.number);
    return;
  }
  if (t.kind == kess_hint_tag::ignored) return;
  kess_command_button* b = buttons[t.number - 1];
  // Without a command (no newline or nothing after it) the button is emptied and unhighlighted,
  // whatever its label.
  if (t.command[0]) {
    b->setup(t.label, t.command, 1, kess_command_button::origin_server);
    b->highlight(1);
  } else {
    b->setup("", nullptr, 0);
    b->highlight(0);
  }
  // Layout is redone only while the group is shown; show_handler lays it out when it appears.
  if (shown) resize();
}

void kess_hint_buttons::clear() {
  for (kess_command_button* b : buttons) b->clear();
  resize();
}

void kess_hint_buttons::disable_cmd_buttons() {
  for (kess_command_button* b : buttons) b->setup("", nullptr, 0);
}

void kess_hint_buttons::enable_disconnected_buttons() {
  // Offline, slot 1 becomes Connect and slot 12 becomes Quit.
  buttons[0]->setup("Connect", "connect", 1, kess_command_button::origin_client);
  buttons[0]->highlight(1);
  buttons[11]->setup("Quit", "quit", 1, kess_command_button::origin_client);
  buttons[11]->highlight(1);
}

void kess_hint_buttons::resize() {
  if (!shown) return;
  int present[count];
  // A button in state 2 counts as absent: it is hidden and leaves a gap that starts a new run.
  for (int i = 0; i < count; i++) present[i] = buttons[i]->button_state != 2;
  kess_rect places[count];
  kess_hint_layout(present, x, y, places);
  for (int i = 0; i < count; i++) {
    buttons[i]->Show(present[i] != 0);
    if (!present[i]) continue;
    buttons[i]->SetSize(places[i].x, places[i].y, places[i].width, places[i].height);
    buttons[i]->repaint();
  }
}

void kess_hint_buttons::show_handler(int on) {
  // On 1, resize shows present buttons and hides the rest; any other non-zero value shows all
  // buttons, and 0 hides them.
  if (on == 1) {
    resize();
    return;
  }
  for (kess_command_button* b : buttons) b->Show(on != 0);
}

void kess_hint_buttons::change_theme() {
  for (kess_command_button* b : buttons) b->redraw_bitmaps();
}

void kess_hint_buttons::start_newbie_demo_mode_flashing() {
  for (kess_command_button* b : buttons) b->start_newbie_demo_mode_flashing();
}
