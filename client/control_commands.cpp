// The frame's entry point for every line: local echo, then the client's own
// control commands or the server. The decision is kess_match_control_command;
// this file carries it out and holds the texts the commands print.
#include <cstdlib>
#include <ctime>

#include "buffer.h"
#include "control_commands.h"
#include "kess_debug_log.h"
#include "kess_mw.h"
#include "kess_string.h"
#include "kess_terminal_prefs.h"

namespace {

// Only this bit of the connection status word decides whether a line counts as connected; any
// other bits set in the status are ignored.
constexpr int state_connected = 8;

// A typed line's echo: ">line<" between bright yellow brackets, with a blank
// line before and a dashed rule after it when the separator setting is on.
void echo_line(kess_mw& frame, const char* line) {
  kess_ansi_display& d = *frame.main_display;
  // The blank line and the dashed rule need both the separator setting and a non-empty line, so an
  // empty line echoes as just "><" with no frame.
  const bool framed = terminal_pref(&character_config::cmd_separator, 1) && line[0];
  d.reset_colors();
  d.write("\n");
  if (framed) d.write("\n");
  d.set_color(1, 51);
  d.write(">");
  d.reset_colors();
  d.write(line);
  d.set_color(1, 51);
  d.write("<");
  if (framed) {
    d.set_color(1, 55);
    d.write("\n-------------------------------------------------------------------------");
  }
  // Resetting after the rule keeps later text from inheriting the bracket or rule colour.
  d.reset_colors();
  d.refresh_text();
}

}  // namespace

// The line is timestamped and echoed before it is matched, so control commands, server-origin
// lines and dropped lines are all recorded and echoed alike; kess_match_control_command only
// decides, and this switch carries the result out.
void kess_mw::handle_async_control_command(const char* line, int echo, kess_line_origin origin) {
  last_command_time = int(std::time(nullptr));
  if (!line) line = "";
  // Echo needs all three at once: the caller's flag, local echo enabled on the input line, and the
  // character's local echo setting.
  if (echo && input_window->line_edit.local_echo_enabled() && terminal_pref(&character_config::local_echo, 1))
    echo_line(*this, line);

  const int connected = (connection.get_connection_status() & state_connected) != 0;
  // Only login_state 2 counts as logged in, and that is what allows "//ping" and "tqping" to
  // match.
  const kess_control_match m = kess_match_control_command(line, connected, login_state == 2, origin);
  switch (m.action) {
    case kess_control_action::command_help:
      send_command_help();
      break;
    case kess_control_action::keyboard_help: {
      // The menu handlers take an event argument, so a default-constructed event is passed.
      wxCommandEvent unused;
      menu_help_kb_shortcuts(unused);
      break;
    }
    case kess_control_action::version: {
      wxCommandEvent unused;
      menu_help_about(unused);
      break;
    }
    case kess_control_action::control_break:
      handle_async_control_break();
      break;
    case kess_control_action::history:
      history_display();
      break;
    case kess_control_action::quit:
    case kess_control_action::offline_quit:
      system_shutdown_handler();
      break;
    case kess_control_action::disconnect:
      socket_disconnect("Disconnecting.");
      break;
    case kess_control_action::clear_scrollback:
      main_display->clear_scrollback();
      main_display->refresh_text();
      break;
    case kess_control_action::clear_channels:
      channel_window->clear();
      main_display->refresh_text();
      break;
    case kess_control_action::ping: {
      // A timer event built from ping_timer runs the same handler a timer tick would, so a ping
      // goes out at once.
      wxTimerEvent unused(ping_timer);
      PingTimer(unused);
      break;
    }
    case kess_control_action::echo:
      display_write("\n");
      // rest is null when "//echo" has no text after it, and then only the newline is written.
      if (m.rest) display_write(m.rest);
      main_display->refresh_text();
      break;
    case kess_control_action::debug_level:
      handle_debug_level_command(m.rest);
      break;
    case kess_control_action::debug_filename:
      handle_debug_filename_command(m.rest);
      break;
    case kess_control_action::debug_fill:
      main_display->generate_debug_fill_data();
      main_display->refresh_text();
      break;
    case kess_control_action::icons:
      // A missing argument is passed as an empty string, never as null.
      process_tagged_data("icons", m.rest ? m.rest : "", 1);
      main_display->refresh_text();
      break;
    case kess_control_action::sound_test:
      process_tagged_data("sound", m.rest ? m.rest : "", 1);
      main_display->refresh_text();
      break;
    case kess_control_action::send:
      // The whole original line is sent, not m.rest, so the server sees exactly what was entered.
      socket_send_command(line);
      break;
    case kess_control_action::connect:
      // For example, "connect 70000" sets port_out_of_range and leaves port at 0, so this notice
      // is shown and socket_connect uses the default port.
      if (m.port_out_of_range) {
        display_set_default_colors();
        display_write("There is no such port; connecting on the default port.\n");
      }
      socket_connect(m.port);
      break;
    // A dropped line has still been timestamped and possibly echoed; nothing else happens.
    case kess_control_action::drop:
      break;
  }
}

// Each text starts with its own newline and one more is written before it, so the help rows come
// out with a blank line between them.
void kess_mw::send_command_help() {
  static const char* const control_lines[] = {
      "\nTessary Control Commands -------------------------------",
      "\n//commands               - this help screen",
      "\n//help                   - show keyboard shortcuts",
      "\n//version                - show client/server versions",
      "\n//break                  - send TTY *break*",
      "\n//history                - show recent client history",
      "\n//ping                   - check/update ping time",
      "\n//debug                  - display/change debug level",
      "\n//debugfile              - change name of debug file",
      "\n//cclear                 - quick clear of channel windows",
      "\n//clear                  - quick clear of all backscroll",
      "\n//quit                   - quick program exit",
      "\n//disconnect             - quick disconnect",
  };
  static const char* const offline_lines[] = {
      "\nCommands Used While Disconnected -----------------------",
      "\nconnect <port>           - connect on a specified port",
      "\nquit                     - quick program exit",
  };
  // The help text is written in the default colours, whatever colour the last server text left
  // set.
  main_display->reset_colors();
  display_write("\n");
  for (const char* text : control_lines) {
    display_write("\n");
    display_write(text);
  }
  display_write("\n");
  for (const char* text : offline_lines) {
    display_write("\n");
    display_write(text);
  }
  display_write("\n");
  main_display->refresh_text();
}

void kess_mw::dump_debug_logfile_status() {
  const char* name = kess_client_get_debug_logfile_name();
  // A null name prints as empty text in either branch.
  if (!name) name = "";
  display_write("\n");
  if (kess_client_get_debug_logfile_open_failed()) {
    display_write("\n");
    display_write("Debug logging is currently DISABLED - unable to open debug file.\n");
    display_write("The failed filename is:  ");
    display_write(name);
    display_write("\n");
  } else {
    Buffer b;
    // The level is formatted through a Buffer because display_write takes plain text only.
    b.add_printf("The current debug level is:     %d\n", kess_client_debug_log_level.load());
    display_write(b.get_text());
    display_write("The current debug filename is:  ");
    display_write(name);
  }
  display_write("\n");
}

void kess_mw::handle_debug_level_command(const char* arg) {
  // A non-empty argument is stored as whatever kess_parse_int_clamped returns; no argument shows
  // the current status and a usage line instead.
  if (arg && arg[0]) {
    const int old_level = kess_client_debug_log_level.load();
    const int new_level = kess_parse_int_clamped(arg);
    kess_client_debug_log_level = new_level;
    Buffer b;
    b.add_printf("Debug level changed from %d to %d.\n", old_level, new_level);
    display_write("\n");
    display_write(b.get_text());
  } else {
    dump_debug_logfile_status();
    display_write("\n");
    display_write("To change the debug level, you must give a number between 0 and 3.\n");
  }
  display_write("\n");
  main_display->refresh_text();
}

void kess_mw::handle_debug_filename_command(const char* name) {
  // Without a name nothing is closed or changed; only the current status and a hint are shown.
  if (!name || !name[0]) {
    dump_debug_logfile_status();
    display_write("\n");
    display_write("You must give a filename to change the debug file.\n");
    display_write("\n");
    main_display->refresh_text();
    return;
  }
  Buffer old_name;
  // The current name is copied before it is replaced, so it can be restored if the new file fails.
  if (const char* current = kess_client_get_debug_logfile_name()) old_name.add(current);
  // An open log is closed before its name changes.
  if (kess_client_is_debug_logfile_open()) kess_client_debug_logfile_close();
  kess_client_set_debug_logfile_name(name);
  display_write("\n");
  // The failure flag is read right after each set_debug_logfile_name call, so the outcome of that
  // call picks the message.
  if (!kess_client_get_debug_logfile_open_failed()) {
    display_write("Debug logfile changed.\n");
  } else if (old_name.get_length() > 0) {
    kess_client_set_debug_logfile_name(old_name.get_text());
    if (!kess_client_get_debug_logfile_open_failed())
      display_write("Unable to open new logfile, old logfile not changed.\n");
    else
      display_write("Unable to open new logfile, and could not re-open old logfile.  No logfile currently set.\n");
  } else {
    display_write("Unable to open logfile.  Please try again with a different name/path.\n");
  }
  display_write("\n");
  main_display->refresh_text();
}
