// The script language of the local game server: one step per line.
//
//   # a comment; blank lines are skipped
//   send TEXT                      send TEXT in one write
//   send_split SIZES DELAY TEXT    send TEXT in pieces of SIZES (e.g. 3,5,1) bytes,
//                                  DELAY ms apart
//   send_bytewise DELAY TEXT       send TEXT one byte at a time, DELAY ms apart
//   pause MS                       wait
//   expect TEXT                    wait until the client has sent TEXT
//   close                          orderly close (TLS close_notify, then FIN)
//   close_abrupt                   FIN without close_notify
//   drop                           abort the connection (TCP reset)
//   answer LINE TEXT               from then on, send TEXT whenever the client sends
//                                  the line LINE (one word; \x20 for a blank in it),
//                                  while holding
//   answer_close LINE TEXT         the same, then close the connection (a log-off)
//   hold                           keep the connection open until the client leaves
//   room, area, enter              a small area to walk in: see game_server_area.h
//   flood TEXT                     send TEXT over and over until the client leaves,
//                                  answering its lines as hold does (a server whose
//                                  stream never lets up)
//
// TEXT runs to the end of the line; the escapes \n \r \t \e (ESC) \\ and \xHH
// give any byte, so telnet bytes and ANSI colour codes can be written.
#pragma once

#include <string>

#include "game_server_area.h"
#include "kess_test_net.h"

// Decodes the escapes of TEXT; false (and a message in *error) on a bad escape.
bool game_server_unescape(const std::string& text, std::string* out, std::string* error);

// Parses a whole script; false with "line N: ..." in *error on a bad line.
bool game_server_parse_script(const std::string& source, kess_test::script* out, std::string* error);
