// The client's keyboard map: every key pressed in the command line goes
// through kess_line_edit::keyDownEvent here. Also the keyboard help text.
#include "kess_mw.h"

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
  if (login_state == 2) display_write("\nF1-F12            - trigger aliases 'f01' through 'f12'");
  display_write("\nUp/Down           - look through previous commands");
  main_display->set_color(1, 51);
  display_write(separator);
  main_display->set_color(0, 55);
  display_write("\n");
  main_display->refresh_text();
}
