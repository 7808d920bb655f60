// Matching a line against the client's control commands. The order of the
// rows matters: a short abbreviation runs the first command it abbreviates
// ("//c" is "//commands", "//cl" is "//clear", "//e" is "//echo").
#include <cstdlib>

#include "control_commands.h"
#include "kess_string.h"

namespace {

struct control_row {
  const char* word;
  int min_len;  // shortest accepted abbreviation; 0 means the whole word only
  kess_control_action action;
};

// Rows that work whether connected or not, in the order they are tried.
constexpr control_row rows_before_ping[] = {
    {"//commands", 3, kess_control_action::command_help},
    {"//help", 3, kess_control_action::keyboard_help},
    {"//version", 3, kess_control_action::version},
    {"//break", 3, kess_control_action::control_break},
    {"//history", 3, kess_control_action::history},
    {"//quit", 6, kess_control_action::quit},
    {"//exit", 6, kess_control_action::quit},
    {"//disconnect", 6, kess_control_action::disconnect},
    {"//clear", 4, kess_control_action::clear_scrollback},
    {"//chanclear", 4, kess_control_action::clear_channels},
    {"//cclear", 4, kess_control_action::clear_channels},
};

constexpr control_row rows_after_ping[] = {
    {"//echo", 3, kess_control_action::echo},
    {"//debuglevel", 5, kess_control_action::debug_level},
    {"//debugfilename", 8, kess_control_action::debug_filename},
    {"//debugfill", 0, kess_control_action::debug_fill},
    {"//icons", 0, kess_control_action::icons},
    {"//soundtest", 0, kess_control_action::sound_test},
};

constexpr control_row offline_rows[] = {
    {"connect", 1, kess_control_action::connect},   {"restart", 2, kess_control_action::connect},
    {"start", 2, kess_control_action::connect},     {"login", 4, kess_control_action::connect},
    {"quit", 3, kess_control_action::offline_quit}, {"exit", 2, kess_control_action::offline_quit},
};

bool row_matches(const char* line, const control_row& row) {
  return row.min_len ? is_abbrev(line, row.word, row.min_len) != 0 : wordcmp(line, row.word) != 0;
}

template <size_t N>
const control_row* find_row(const char* line, const control_row (&rows)[N]) {
  for (const control_row& row : rows)
    if (row_matches(line, row)) return &row;
  return nullptr;
}

kess_control_match result(kess_control_action action, const char* line) {
  return {action, next_arg(line), 0, 0};
}

}  // namespace

kess_control_match kess_match_control_command(const char* line, int connected, int logged_in,
                                              kess_line_origin origin) {
  if (!line) line = "";
  // A line the server defined never runs a client command, online or off.
  if (origin == kess_line_origin::server)
    return {connected ? kess_control_action::send : kess_control_action::drop, nullptr, 0, 0};

  if (const control_row* row = find_row(line, rows_before_ping)) return result(row->action, line);
  if (logged_in && (wordcmp(line, "tqping") || is_abbrev(line, "//ping", 3)))
    return result(kess_control_action::ping, line);
  if (const control_row* row = find_row(line, rows_after_ping)) return result(row->action, line);
  if (connected) return {kess_control_action::send, nullptr, 0, 0};

  const control_row* row = find_row(line, offline_rows);
  if (!row) return {kess_control_action::drop, nullptr, 0, 0};
  kess_control_match m = result(row->action, line);
  if (m.action == kess_control_action::connect && m.rest) {
    const int port = kess_parse_int_clamped(m.rest);
    if (port >= 1 && port <= 65535)
      m.port = port;
    else if (port != 0)
      m.port_out_of_range = 1;
  }
  return m;
}
