// The client's own control commands: which line runs which command.
//
// Every line meant for the server or for the client passes through
// kess_mw::handle_async_control_command with the origin of the line. The
// match below is a plain decision over the line and the connection state;
// the frame carries it out.
#pragma once

// Where a line comes from. Only the player (and the client's own controls)
// may run a client command; a line the server defined is always plain text
// for the server.
enum class kess_line_origin {
  typed,   // typed by the player in the command line
  client,  // a control the client defines: menus, keys, dialogs, its own Connect and Quit buttons
  server,  // defined by the server: hint-button, function-key button and popup refresh commands
};

// What a line asks for, in the order the lines are tried.
enum class kess_control_action {
  command_help,      // "//commands"
  keyboard_help,     // "//help"
  version,           // "//version"
  control_break,     // "//break"
  history,           // "//history"
  quit,              // "//quit", "//exit"
  disconnect,        // "//disconnect"
  clear_scrollback,  // "//clear"
  clear_channels,    // "//chanclear", "//cclear"
  ping,              // "tqping" or "//ping" while logged in
  echo,              // "//echo text"
  debug_level,       // "//debuglevel [n]"
  debug_filename,    // "//debugfilename [name]"
  debug_fill,        // "//debugfill"
  icons,             // "//icons data"
  sound_test,        // "//soundtest data"
  send,              // connected: the line goes to the server unchanged
  connect,           // offline "connect [port]", "restart", "start", "login"
  offline_quit,      // offline "quit", "exit"
  drop,              // offline, anything else: nothing happens
};

struct kess_control_match {
  kess_control_action action;
  // The text after the first word and its blanks, or null when there is none.
  const char* rest;
  // connect: the port asked for, 0 for the default port.
  int port;
  // connect: a port was given but no port can have that number; the default
  // port is used instead.
  int port_out_of_range;
};

kess_control_match kess_match_control_command(const char* line, int connected, int logged_in,
                                              kess_line_origin origin);
