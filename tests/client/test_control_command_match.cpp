// Which control command a line runs, by connection state and origin.
#include <gtest/gtest.h>

#include <string>

#include "control_commands.h"

namespace {

using A = kess_control_action;
using O = kess_line_origin;

// One table row: a line, the connection and log-in state it is matched in, and the action, rest
// and port the match must report.
struct match_case {
  const char* line;
  int connected;
  int logged_in;
  A action;
  const char* rest;  // null: no rest expected
  // Expected port: 0 when the line names none or a non-number, so "c abc" gives 0 while "st 99"
  // gives 99.
  int port;
};

TEST(ControlCommandMatch, AbbreviationOrderAndOfflineCommands) {
  // Rows show that exact spellings can win over prefix order: "//exit" quits but "//exi" is sent,
  // and "//debugfill" runs debug_fill while "//debugfil" picks debug_filename.
  const match_case cases[] = {
      // Short abbreviations run the first command they abbreviate.
      {"//c", 1, 1, A::command_help, nullptr, 0},
      {"//co", 0, 0, A::command_help, nullptr, 0},
      {"//cl", 1, 0, A::clear_scrollback, nullptr, 0},
      {"//ch", 1, 0, A::clear_channels, nullptr, 0},
      {"//cc", 0, 0, A::clear_channels, nullptr, 0},
      {"//e", 1, 0, A::echo, nullptr, 0},
      {"//ec hello  there", 1, 0, A::echo, "hello  there", 0},
      {"//exit", 1, 0, A::quit, nullptr, 0},
      {"//exi", 1, 0, A::send, nullptr, 0},
      {"//deb", 0, 0, A::debug_level, nullptr, 0},
      {"//Debug 2", 0, 0, A::debug_level, "2", 0},
      {"//debugf /tmp/x.log", 0, 0, A::debug_filename, "/tmp/x.log", 0},
      {"//debugfill", 0, 0, A::debug_fill, nullptr, 0},
      {"//debugfil", 1, 0, A::debug_filename, nullptr, 0},
      {"//d", 1, 0, A::send, nullptr, 0},
      {"//d", 0, 0, A::drop, nullptr, 0},
      {"//disc", 1, 0, A::disconnect, nullptr, 0},
      {"//HELP", 0, 0, A::keyboard_help, nullptr, 0},
      {"//ver", 1, 0, A::version, nullptr, 0},
      {"//bre", 1, 0, A::control_break, nullptr, 0},
      {"//his", 0, 0, A::history, nullptr, 0},
      {"//icons 10100", 0, 0, A::icons, "10100", 0},
      {"//soundtest bump", 1, 1, A::sound_test, "bump", 0},
      {"//nosuch", 1, 0, A::send, nullptr, 0},
      // The ping runs only while logged in; otherwise "tqping" is a game line.
      {"tqping", 1, 1, A::ping, nullptr, 0},
      {"//pin", 1, 1, A::ping, nullptr, 0},
      {"tqping", 1, 0, A::send, nullptr, 0},
      {"//ping", 1, 0, A::send, nullptr, 0},
      // Connected, everything else goes to the server.
      {"connect", 1, 0, A::send, nullptr, 0},
      {"look", 1, 1, A::send, nullptr, 0},
      {"", 1, 1, A::send, nullptr, 0},
      // Offline commands.
      {"co 4000", 0, 0, A::connect, "4000", 4000},
      {"connect", 0, 0, A::connect, nullptr, 0},
      {"c abc", 0, 0, A::connect, "abc", 0},
      {"re", 0, 0, A::connect, nullptr, 0},
      {"st 99", 0, 0, A::connect, "99", 99},
      {"log", 0, 0, A::drop, nullptr, 0},
      {"logi", 0, 0, A::connect, nullptr, 0},
      {"qu", 0, 0, A::drop, nullptr, 0},
      {"qui", 0, 0, A::offline_quit, nullptr, 0},
      {"e", 0, 0, A::drop, nullptr, 0},
      {"ex", 0, 0, A::offline_quit, nullptr, 0},
      {"look", 0, 0, A::drop, nullptr, 0},
      {"", 0, 0, A::drop, nullptr, 0},
  };
  // Every row is matched as a typed line; the trace names the line and the connection state, since
  // several lines appear in both states.
  for (const match_case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.line + "' connected " + std::to_string(c.connected));
    const kess_control_match m = kess_match_control_command(c.line, c.connected, c.logged_in, O::typed);
    EXPECT_EQ(m.action, c.action);
    // A given rest must match exactly, including the double space kept inside "hello  there".
    if (c.rest) {
      EXPECT_STREQ(m.rest, c.rest);
    } else if (m.action != A::send && m.action != A::drop) {
      // Without an expected rest, a command's rest must be null rather than empty; rest is left
      // unchecked for send and drop.
      EXPECT_EQ(m.rest, nullptr);
    }
    EXPECT_EQ(m.port, c.port);
    // Table rows never flag an out-of-range port, not even the non-numeric "abc".
    EXPECT_EQ(m.port_out_of_range, 0);
  }
}

// A port that cannot exist connects on the default port, and says so.
TEST(ControlCommandMatch, ImpossiblePortsFallBackToTheDefault) {
  // Ports above 65535, below zero and beyond a 64-bit integer all still connect, with port 0 and
  // the flag set.
  for (const char* line : {"connect 70000", "connect -5", "connect 99999999999999"}) {
    SCOPED_TRACE(line);
    const kess_control_match m = kess_match_control_command(line, 0, 0, O::typed);
    EXPECT_EQ(m.action, A::connect);
    EXPECT_EQ(m.port, 0);
    EXPECT_EQ(m.port_out_of_range, 1);
  }
  // 65535 is the largest port taken as given.
  EXPECT_EQ(kess_match_control_command("connect 65535", 0, 0, O::typed).port, 65535);
}

// Client controls run commands like typed lines; server-defined lines never do.
TEST(ControlCommandMatch, ServerDefinedLinesNeverRunClientCommands) {
  // With server origin and a connected client, every line, even a "//" command or "tqping", is
  // sent unchanged.
  for (const char* line : {"//quit", "//clear", "//debugfilename /etc/x", "//c", "tqping", "look"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(kess_match_control_command(line, 1, 1, O::server).action, A::send);
  }
  // Offline, server lines that a typed line would run are dropped instead.
  for (const char* line : {"connect", "quit", "ex", "//quit"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(kess_match_control_command(line, 0, 0, O::server).action, A::drop);
  }
  // Client origin runs commands exactly as typed lines do, both connected and offline.
  EXPECT_EQ(kess_match_control_command("//quit", 1, 1, O::client).action, A::quit);
  EXPECT_EQ(kess_match_control_command("connect", 0, 0, O::client).action, A::connect);
  // A null line offline is dropped, as the empty line is.
  EXPECT_EQ(kess_match_control_command(nullptr, 0, 0, O::typed).action, A::drop);
}

}  // namespace
