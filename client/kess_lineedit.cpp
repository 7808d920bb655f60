// The command line and its panel: creation, colours, the three command
// histories, Enter, pasting and the mouse wheel. The key map is in
// command_parser_keyboard.cpp.
#include "kess_lineedit.h"

#include <wx/clipbrd.h>

#include <cstdio>
#include <cstring>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_images.h"
#include "kess_mw.h"
#include "kess_wx_unicode.h"
#include "kess_terminal_prefs.h"
#include "kess_text_selection.h"

namespace {

const wxColour line_background(64, 64, 64);
const wxColour line_text(255, 255, 255);

wxFont line_font() { return global_font ? global_font->wx_font() : wxNullFont; }

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(kess_line_edit, wxTextCtrl)
  EVT_KEY_UP(kess_line_edit::keyUpEvent)
  EVT_KEY_DOWN(kess_line_edit::keyDownEvent)
  EVT_MOUSEWHEEL(kess_line_edit::mouseWheelEvent)
  EVT_TEXT_PASTE(wxID_ANY, kess_line_edit::pasteEvent)
  EVT_TEXT_COPY(wxID_ANY, kess_line_edit::copyEvent)
  EVT_TEXT_CUT(wxID_ANY, kess_line_edit::copyEvent)
  EVT_KILL_FOCUS(kess_line_edit::focusLostEvent)
  EVT_UPDATE_UI(wxID_ANY, kess_line_edit::updateUIEvent)
wxEND_EVENT_TABLE()
// clang-format on

kess_line_edit::kess_line_edit()
    : history_saved_position{1, 1, 1},
      history_position(1),
      history_set(0),
      echo_disabled(0),
      key_held(0),
      last_key_control(-1),
      last_key_code(-1),
      wheel_rotation(0) {
  for (auto& set : history) {
    set[0] = std::make_unique<wxString>();
    set[1] = std::make_unique<wxString>();
  }
  history[0][2] = std::make_unique<wxString>("connect");
}

kess_line_edit::kess_line_edit(wxWindow* parent, int id, const wxString& name) : kess_line_edit() {
  create(parent, id, name);
}

// The toolkit takes the offer away itself as the control goes: it must find it.
kess_line_edit::~kess_line_edit() { offer_primary(true); }

void kess_line_edit::create(wxWindow* parent, int id, const wxString& name) {
  Create(parent, id, "", wxDefaultPosition, wxDefaultSize,
         wxBORDER_NONE | wxTE_NOHIDESEL | wxTE_PROCESS_ENTER | wxTE_RICH | wxTE_MULTILINE, wxDefaultValidator,
         name);
  // The application offers update-UI events only to windows that ask: this
  // one needs them while typing is hidden (see updateUIEvent).
  SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
}

// ---------------------------------------------------------------- colours

void kess_line_edit::force_set_color() {
  // While typing is hidden the text has the background's colour.
  const wxColour& fg = echo_disabled ? line_background : line_text;
  SetBackgroundColour(line_background);
  SetForegroundColour(fg);
  SetDefaultStyle(wxTextAttr(fg, line_background, line_font()));
}

void kess_line_edit::set_initial_font(kess_font* f) { change_font(f); }

void kess_line_edit::change_font(kess_font*) {
  force_set_color();
  if (global_font) SetFont(global_font->wx_font());
  force_set_color();
}

// The server may repeat a toggle any number of times: one that changes
// nothing costs nothing.
void kess_line_edit::enable_echo() {
  if (!echo_disabled) return;
  echo_disabled = 0;
  force_set_color();
  offer_primary(true);
}

void kess_line_edit::disable_echo() {
  if (echo_disabled) return;
  echo_disabled = 1;
  force_set_color();
  offer_primary(false);
}

void kess_line_edit::offer_primary(bool offer) {
  if (offer && primary_withheld) {
    kess_text_offer_primary(*this, true);
    primary_withheld = 0;
  } else if (!offer && !primary_withheld) {
    primary_withheld = kess_text_offer_primary(*this, false);
  }
}

// ---------------------------------------------------------------- Enter

void kess_line_edit::handle_line_input() {
  const wxString converted = wx_unicode_destroy(GetValue());
  Buffer text;
  wx_utf8_buffer_print(converted, text);
  // A longer line is cut to the command line's length.
  char line[kess_command_line_max + 1];
  const size_t length = strnlen(text.get_text(), sizeof line - 1);
  std::memcpy(line, text.get_text(), length);
  line[length] = 0;

  // A hidden line (a password) never stays on the line, selected or not.
  if (main_window && main_window->login_state == 2 && !echo_disabled &&
      terminal_pref(&character_config::cmd_pushthrough, 0))
    SelectAll();
  else
    Clear();
  if (line[0]) history_store(converted);
  if (main_window) main_window->handle_async_control_command(line, 1, kess_line_origin::typed);
  force_set_color();
}

// ---------------------------------------------------------------- history

void kess_line_edit::history_store(const wxString& line) {
  // A typed password is never remembered.
  if (echo_disabled) return;
  auto& set = history[history_set];
  if (!(set[2] && *set[2] == line)) {
    for (int k = kess_history_slots - 1; k > 2; k--) set[k] = std::move(set[k - 1]);
    set[2] = std::make_unique<wxString>(line);
  }
  history_position = 1;
  set[1] = std::make_unique<wxString>();
}

void kess_line_edit::show_history_slot() {
  Clear();
  force_set_color();
  AppendText(*history[history_set][history_position]);
  SetInsertionPointEnd();
  force_set_color();
}

void kess_line_edit::history_up() {
  if (echo_disabled) return;
  const long caret = GetInsertionPoint();
  if (caret != GetLastPosition()) {
    // Inside a text of several lines, Up moves to the end of the line above.
    const wxString value = GetValue();
    const size_t at = caret > 0 ? value.rfind('\n', size_t(caret - 1)) : wxString::npos;
    SetInsertionPoint(at == wxString::npos ? 0 : long(at));
    return;
  }
  auto& set = history[history_set];
  const int p = history_position;
  if (p >= kess_history_slots - 1 || !set[p] || !set[p + 1]) return;
  if (p == 1) set[1] = std::make_unique<wxString>(GetValue());
  history_position = p + 1;
  show_history_slot();
}

void kess_line_edit::history_down() {
  if (echo_disabled) return;
  const long caret = GetInsertionPoint();
  const long end = GetLastPosition();
  if (caret != end) {
    const wxString value = GetValue();
    const size_t at = value.find('\n', size_t(caret + 1));
    SetInsertionPoint(at == wxString::npos ? end : long(at));
    return;
  }
  if (history_position < 1) {
    Clear();
    return;
  }
  auto& set = history[history_set];
  if (!set[history_position]) return;
  if (history_position == 1) set[1] = std::make_unique<wxString>(GetValue());
  history_position--;
  if (set[history_position]) show_history_slot();
}

void kess_line_edit::swap_history(int set) {
  if (set < 0 || set >= kess_history_sets || set == history_set) return;
  history_saved_position[history_set] = history_position;
  history_set = set;
  history_position = history_saved_position[set];
}

void kess_line_edit::history_display() {
  if (!main_window) return;
  main_window->display_set_default_colors();
  main_window->display_write("\nRecent Command History:");
  for (int slot = 20; slot >= 2; slot--) {
    const wxString* text = history[history_set][slot].get();
    if (!text) continue;
    Buffer b;
    b.add_printf("\n%2d - ", slot - 1);
    wx_utf8_buffer_print(*text, b);
    main_window->display_write(b.get_text());
  }
  main_window->display_write("\n");
  main_window->main_display->refresh_text();
}

// ---------------------------------------------------------------- clipboard and wheel

void kess_line_edit::manual_clipboard_paste() {
  KESS_LOG(2, "kess_line_edit::manual_clipboard_paste()\n");
  wxString text;
  if (!get_clipboard_data(text)) text.clear();
  long from = 0, to = 0;
  GetSelection(&from, &to);
  if (from != to)
    Replace(from, to, text);
  else
    WriteText(text);
}

void kess_line_edit::pasteEvent(wxClipboardTextEvent&) {
  KESS_LOG(2, "kess_line_edit::pasteEvent()\n");
  manual_clipboard_paste();
}

// The toolkit's own copy and cut: hidden text never reaches the clipboard.
void kess_line_edit::copyEvent(wxClipboardTextEvent& event) {
  if (!echo_disabled) event.Skip();
}

void kess_line_edit::mouseWheelEvent(wxMouseEvent& event) {
  const int rotation = event.GetWheelRotation();
  if (rotation == 0) return;
  const int old = wheel_rotation;
  wheel_rotation += rotation;
  int delta = event.GetWheelDelta();
  if (delta < 1) delta = 1;
  const int before = old / delta, after = wheel_rotation / delta;
  if (!main_window) return;
  main_window->disable_scrolling();
  if (after > before)
    main_window->scroll_up(3);
  else
    main_window->scroll_down(3);
}

// On X11 the toolkit offers any selection in the control to other programs as
// the PRIMARY selection (middle-click paste), past the copy handlers above.
// While typing is hidden that offer is taken away (offer_primary; here again
// when the control was not yet realized when typing was hidden), and hidden
// text never stays selected either: a selection made by mouse, key or program
// is collapsed at the next idle moment, so it cannot be dragged elsewhere.
void kess_line_edit::updateUIEvent(wxUpdateUIEvent& event) {
  event.Skip();
  if (!echo_disabled) return;
  offer_primary(false);
  long from = 0, to = 0;
  GetSelection(&from, &to);
  if (from != to) SetInsertionPoint(to);
}

void kess_line_edit::focusLostEvent(wxFocusEvent& event) {
  // A key released in another window must not leave the next key taken for a repeat.
  key_held = 0;
  event.Skip();
}

int kess_line_edit::is_selection_empty() {
  Buffer b;
  wx_utf8_buffer_print(GetStringSelection(), b);
  return b.get_length() == 0;
}

// ---------------------------------------------------------------- panel

kess_input_window::kess_input_window(wxWindow* parent, int id, const wxString& name)
    : kess_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE) {
  line_edit.create(this, id, name);
  line_edit.SetName(name + " input window");
}

kess_input_window::~kess_input_window() = default;

void kess_input_window::resize(int) {
  int w = 0, h = 0;
  GetClientSize(&w, &h);
  line_edit.SetSize(2, 1, w - 4 < 1 ? 1 : w - 4, h - 2 < 1 ? 1 : h - 2, wxSIZE_AUTO);
}

void kess_input_window::repaint_dc(kess_bitmap& b) {
  b.Clear(kess_color(0, 0, 0));
  if (frames_remaining > 0) {
    const kess_color c = (frames_remaining & 1) ? kess_color(255, 255, 255) : kess_color(0, 0, 0);
    draw_strong_border(b, b.GetWidth(), b.GetHeight(), 15, &c);
  } else {
    draw_strong_border(b, b.GetWidth(), b.GetHeight(), 15, nullptr);
  }
}

int kess_input_window::animation_callback(int elapsed_ms) { return animation_frame_step(elapsed_ms); }

void kess_input_window::start_newbie_demo_mode_flashing() { start_frame_animation(16, 200); }

void kess_input_window::SetFocus() { line_edit.SetFocus(); }
