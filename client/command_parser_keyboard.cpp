// The client's keyboard map: every key pressed in the command line goes
// through kess_line_edit::keyDownEvent. Also the keyboard help text.
//
// The Control key stands for the Command key everywhere. The keypad walks with
// NumLock on or off: both sets of keypad codes reach the same walk.
#include <cstdio>

#include "buffer.h"
#include "kess_images.h"
#include "kess_lineedit.h"
#include "kess_mw.h"
#include "kess_terminal_prefs.h"
#include "kess_wx_unicode.h"

namespace {

// Maps a key code to the text sent to the server when walking.
struct walk_key {
  int code;
  const char* command;
};

// Keypad digits with NumLock on, then the same keys with NumLock off.
constexpr walk_key walk_table[] = {
    {WXK_NUMPAD1, "southwest"},     {WXK_NUMPAD2, "south"},       {WXK_NUMPAD3, "southeast"},
    {WXK_NUMPAD4, "west"},          {WXK_NUMPAD5, "scan -tq"},    {WXK_NUMPAD6, "east"},
    {WXK_NUMPAD7, "northwest"},     {WXK_NUMPAD8, "north"},       {WXK_NUMPAD9, "northeast"},
    {WXK_NUMPAD_END, "southwest"},  {WXK_NUMPAD_DOWN, "south"},   {WXK_NUMPAD_PAGEDOWN, "southeast"},
    {WXK_NUMPAD_LEFT, "west"},      {WXK_NUMPAD_BEGIN, "scan -tq"}, {WXK_NUMPAD_RIGHT, "east"},
    {WXK_NUMPAD_HOME, "northwest"}, {WXK_NUMPAD_UP, "north"},     {WXK_NUMPAD_PAGEUP, "northeast"},
    {WXK_NUMPAD_ENTER, "down"},     {WXK_NUMPAD_ADD, "up"},       {WXK_NUMPAD_SUBTRACT, "down"},
};

// The shifted symbols of the US layout, for toolkits that report them in
// place of the key's own character.
int unshifted(int code) {
  // Index d holds the symbol that Shift gives on digit d. For example, '!' at index 1 gives '1'
  // and ')' at index 0 gives '0'.
  static const char shifted[] = ")!@#$%^&*(";
  for (int d = 0; d < 10; d++)
    if (code == shifted[d]) return '0' + d;
  switch (code) {
    case '+': return '=';
    case '_': return '-';
    case '{': return '[';
    case '}': return ']';
    case '|': return '\\';
    default: return code;
  }
}

// The panel toggles go through the settings' setters, as the menu items do:
// they tick the item, show or hide the panel and lay the frame out.
void ctrl_shift_digit(kess_mw& mw, int digit) {
  // Digit 6 and any digit not listed do nothing.
  switch (digit) {
    case 1: mw.toggle_automap_display(); break;
    // Off from either orientation; vertical from off.
    case 2: TConfig::SetGroupStatus(TConfig::GetGroupStatus() == 0 ? 1 : 0); break;
    case 3: toggle_pref(TConfig::GetHpbarEnable, TConfig::SetHpbarEnable); break;
    case 4: toggle_pref(TConfig::GetEnemyHpbarEnable, TConfig::SetEnemyHpbarEnable); break;
    case 5: toggle_pref(TConfig::GetExpDisplay, TConfig::SetExpDisplay); break;
    case 7: toggle_pref(TConfig::GetFkeyButton, TConfig::SetFkeyButton); break;
    case 8: toggle_pref(TConfig::GetPopupDisplay, TConfig::SetPopupDisplay); break;
    case 9: toggle_pref(TConfig::GetMwScrollbar, TConfig::SetMwScrollbar); break;
    default: break;
  }
}

}  // namespace

// A linear search that returns the first match. Both NumLock sets give the same commands, and
// nullptr is returned for any other key.
const char* kess_line_edit::get_keypad_command_string(wxKeyEvent& event) {
  const int code = event.GetKeyCode();
  for (const walk_key& k : walk_table)
    if (k.code == code) return k.command;
  return nullptr;
}

void kess_line_edit::process_keypad_key_press(const char* command) {
  if (!main_window) return;
  // Frozen output is resumed before the walk is sent.
  if (!main_window->scrolling_enabled()) main_window->handle_async_tty_start();
  main_window->handle_async_control_command(command, 1, kess_line_origin::client);
}

// Control, raw Control or Meta gives the prefix "c". Alt alone leaves the key untaken. Shift gives
// "s". For example, Shift+F3 sends "sf03", Control+F12 sends "cf12" and plain F1 sends "f01".
int kess_line_edit::process_function_key_press(wxKeyEvent& event) {
  const char* prefix = "";
  if (event.ControlDown() || event.RawControlDown() || event.MetaDown())
    prefix = "c";
  else if (event.AltDown())
    return 0;
  else if (event.ShiftDown())
    prefix = "s";
  const int code = event.GetKeyCode();
  // Keys other than F1..F12 are not taken, and neither is any key without a main window.
  if (code < WXK_F1 || code > WXK_F12 || !main_window) return 0;
  char word[16];
  std::snprintf(word, sizeof word, "%sf%02d", prefix, code - WXK_F1 + 1);
  main_window->handle_async_control_command(word, 0, kess_line_origin::client);
  // Scrolling is enabled after the alias is sent.
  main_window->enable_scrolling();
  return 1;
}

void kess_line_edit::caret_to_start() { SetInsertionPoint(0); }

void kess_line_edit::caret_to_end() { SetInsertionPointEnd(); }

void kess_line_edit::clear_line() { SetValue(""); }

int kess_line_edit::whole_line_selected() {
  long from = 0, to = 0;
  GetSelection(&from, &to);
  // True only for a non-empty selection running from 0 to the end. An empty line, where to equals
  // from, gives false.
  return from == 0 && to > from && to == GetLastPosition();
}

// Acts by state: frozen output is resumed; otherwise, if channel window scrolling is on, the line
// and both selections are cleared; otherwise channel window scrolling is switched on. The caller
// has already checked main_window for null.
void kess_line_edit::escape_key() {
  kess_mw& mw = *main_window;
  if (!mw.scrolling_enabled()) {
    mw.handle_async_tty_start();
  } else if (mw.channel_window_scrolling_enabled()) {
    clear_line();
    mw.clear_mouse_selection();
    mw.clear_channel_window_selection();
  } else {
    mw.set_channel_window_scrolling(1);
  }
}

// Control C: copies the line's selection, or clears the line and then drops
// the main display's selection or sends the break.
void kess_line_edit::copy_selection_or_break() {
  Buffer selected;
  wx_utf8_buffer_print(GetStringSelection(), selected);
  // With text selected, it is copied and the selection is collapsed at the caret; the line itself
  // is kept.
  if (selected.get_length() > 0) {
    const long caret = GetInsertionPoint();
    // Hidden typing is never copied.
    if (!echo_disabled) {
      wxString text(selected.get_text());
      set_clipboard_data(text);
    }
    SetSelection(caret, caret);
    SetInsertionPoint(caret);
    return;
  }
  // With nothing selected, the line is cleared first. A mouse selection in the main display is
  // then dropped if there is one; only without one is the break sent.
  clear_line();
  if (main_window->has_mouse_selection())
    main_window->clear_mouse_selection();
  else
    main_window->handle_async_control_break();
}

// The plain keys; 1 when the key was taken.
int kess_line_edit::handle_plain_key(int code) {
  kess_mw& mw = *main_window;
  switch (code) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      // Frozen output resumes before the line is sent.
      if (!mw.scrolling_enabled()) mw.handle_async_tty_start();
      handle_line_input();
      return 1;
    case WXK_ESCAPE: escape_key(); return 1;
    case WXK_UP: history_up(); return 1;
    case WXK_DOWN: history_down(); return 1;
    case WXK_HOME:
    case WXK_NUMPAD_HOME: caret_to_start(); return 1;
    case WXK_END:
    case WXK_NUMPAD_END: caret_to_end(); return 1;
    case WXK_PAGEUP:
      // PageUp also freezes output; PageDown only scrolls.
      mw.handle_async_tty_stop();
      mw.scroll_up();
      return 1;
    case WXK_PAGEDOWN: mw.scroll_down(); return 1;
    default: return 0;
  }
}

// The keys with Control held; 1 when the key was taken (or passed on here).
int kess_line_edit::handle_ctrl_key(wxKeyEvent& event, int code, int shift) {
  kess_mw& mw = *main_window;
  const int key = unshifted(code);
  if (key >= '1' && key <= '9') {
    if (shift)
      ctrl_shift_digit(mw, key - '0');
    else
      mw.toggle_popup_window(key - '0');
    return 1;
  }
  switch (key) {
    case WXK_RETURN:
    // Skip hands the key to the text control, and returning 1 keeps keyDownEvent from handling it
    // further.
    case WXK_NUMPAD_ENTER: event.Skip(); return 1;
    case WXK_ESCAPE: escape_key(); return 1;
    case '=':
    case WXK_NUMPAD_ADD:
      if (shift)
        mw.incr_chan_window_size();
      else
        mw.zoom_in();
      return 1;
    case '-':
    case WXK_NUMPAD_SUBTRACT:
      if (shift)
        mw.decr_chan_window_size();
      else
        mw.zoom_out();
      return 1;
    case '0':
      // Control+Shift+0, which unshifted() may report as ')', is taken and does nothing.
      if (!shift) mw.toggle_popup_window(10);
      return 1;
    // Letter cases use the upper-case codes the toolkit reports for letter keys.
    case 'C': copy_selection_or_break(); return 1;
    case 'D':
      clear_line();
      mw.handle_async_control_break();
      return 1;
    case 'K': clear_line(); return 1;
    case 'M': mw.toggle_automap_display(); return 1;
    case 'P': toggle_pref(TConfig::GetHpbarEnable, TConfig::SetHpbarEnable); return 1;
    case 'Q':
      if (!mw.scrolling_enabled())
        mw.handle_async_tty_start();
      else if (!mw.channel_window_scrolling_enabled())
        mw.set_channel_window_scrolling(1);
      return 1;
    case 'S':
    // Control+S and Control+Z both freeze output; Control+Q resumes it.
    case 'Z': mw.handle_async_tty_stop(); return 1;
    case 'V': manual_clipboard_paste(); return 1;
    case '[':
      if (shift)
        mw.decr_input_window_size();
      else
        mw.decr_automap_size();
      return 1;
    case ']':
      if (shift)
        mw.incr_input_window_size();
      else
        mw.incr_automap_size();
      return 1;
    case '\\':
      clear_line();
      mw.handle_async_control_abort();
      return 1;
    case WXK_UP:
    case WXK_PAGEUP:
      mw.handle_async_tty_stop();
      mw.scroll_up();
      return 1;
    case WXK_DOWN:
    case WXK_PAGEDOWN: mw.scroll_down(); return 1;
    case WXK_HOME:
    case WXK_NUMPAD_HOME: caret_to_start(); return 1;
    case WXK_END:
    case WXK_NUMPAD_END: caret_to_end(); return 1;
    default: return 0;
  }
}

void kess_line_edit::keyDownEvent(wxKeyEvent& event) {
  // The previous press's state is saved before it is overwritten. The repeat checks below compare
  // against these saved values.
  const int was_held = key_held, was_control = last_key_control, was_code = last_key_code;
  const int code = event.GetKeyCode();
  const int ctrl = event.ControlDown() || event.RawControlDown();
  const int shift = event.ShiftDown();
  key_held = 1;
  last_key_control = ctrl;
  last_key_code = code;
  if (!main_window) {
    // Without a main window the text control gets the key unchanged.
    event.Skip();
    return;
  }
  kess_mw& mw = *main_window;

  // Walking: one step per press; a repeat, or a second key while one is
  // held, sends nothing.
  if (terminal_pref(&character_config::keypad_walking, 1) && !ctrl && !shift) {
    if (const char* command = get_keypad_command_string(event)) {
      // A key-up from any key clears key_held. So while two keys are held, releasing one lets the
      // next walk press go through. The walk key is consumed even when nothing is sent.
      if (!was_held) process_keypad_key_press(command);
      return;
    }
  }

  // The line left selected after Enter.
  if (whole_line_selected()) {
    // With cmd_pushthrough on, Home or Left moves the caret to the start of the selected line
    // instead of replacing it.
    if ((code == WXK_HOME || code == WXK_LEFT || code == WXK_NUMPAD_HOME) &&
        terminal_pref(&character_config::cmd_pushthrough, 0)) {
      caret_to_start();
      return;
    }
    if (code == WXK_UP && !ctrl && !shift) {
      // The caret moves to the end, and history then steps back two entries rather than one.
      caret_to_end();
      history_up();
      history_up();
      return;
    }
  }

  if (ctrl) {
    // An auto-repeat of the same Control key is ignored, except for Backspace, which repeats.
    if (was_held && was_code == code && was_control && code != WXK_BACK) return;
    if (handle_ctrl_key(event, code, shift)) return;
  } else if (handle_plain_key(code)) {
    return;
  }

  // F-keys are sent only when login_state is 2. Alt+F-key falls through to the lines below.
  if (code >= WXK_F1 && code <= WXK_F12 && mw.login_state == 2 && process_function_key_press(event)) return;

  // Any other key resumes frozen output unless locking scrollback is on; Skip then lets the text
  // control type it.
  if (!mw.scrolling_enabled() && !terminal_pref(&character_config::locking_scrollback_enable, 0))
    mw.handle_async_tty_start();
  event.Skip();
}

void kess_line_edit::keyUpEvent(wxKeyEvent& event) {
  key_held = 0;
  event.Skip();
}

void kess_mw::menu_help_kb_shortcuts(wxCommandEvent& event) {
  (void)event;
  static const char separator[] = "\n=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";
  static const char* const before_fkeys[] = {
      "\nKeyboard controls you can use with this client:",
      "\n",
      "\nPgUp/PgDn         - lock and scroll the screen (any other key to unlock)",
      "\nEscape            - erase current line",
      "\nControl C         - (break) erase current line and stop all aliases",
      "\nControl \\         - (abort) erase current line and stop all aliases",
      "\nControl K         - erase/kill current line",
      "\nControl M         - toggle automap window",
      "\nControl P         - toggle hitpoint display bar",
      "\nControl S         - freeze screen scrolling",
      "\nControl Z         - freeze screen scrolling",
      "\nControl Q         - unfreeze screen scrolling",
      "\nControl -         - decrease font size",
      "\nControl +         - increase font size",
      "\nControl [         - decrease automap size",
      "\nControl ]         - increase automap size",
      "\nControl {         - decrease input window size",
      "\nControl }         - increase input window size",
      "\nControl 1-9       - quick open/close of popup windows",
      "\nControl-Shift 1-9 - quick enable/disable of various features",
  };
  display_set_default_colors();
  display_write("\n");
  main_display->set_color(1, 51);
  display_write(separator);
  main_display->set_color(0, 55);
  for (const char* line : before_fkeys) display_write(line);
  // The F-key line is shown only when login_state is 2, matching when keyDownEvent sends F-keys.
  if (login_state == 2) display_write("\nF1-F12            - trigger aliases 'f01' through 'f12'");
  display_write("\nUp/Down           - look through previous commands");
  main_display->set_color(1, 51);
  display_write(separator);
  main_display->set_color(0, 55);
  display_write("\n");
  // The text written above is shown only after this refresh.
  main_display->refresh_text();
}
