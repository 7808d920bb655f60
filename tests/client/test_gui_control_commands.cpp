// The frame's line entry point on a real frame: what reaches the scripted TLS
// game server, the local echo, and the client commands' output.
#include <gtest/gtest.h>

#include <string>

#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_debug_log.h"
#include "kess_mw.h"
#include "kess_ssl.h"
#include "kess_test_net.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

// Fixture with one frame per test; after each test the frame is closed and the config store reset,
// so later tests start from defaults.
class ControlCommands : public ::testing::Test {
 protected:
  // Runs once for the suite: the test CA is trusted before the TLS layer starts, and the start
  // must return 1.
  static void SetUpTestSuite() {
    kess_test::trust_test_ca();
    ASSERT_EQ(kess_ssl_startup(), 1);
  }
  void SetUp() override { TConfig::setup_default_config(""); }
  // A frame whose tick is driven by hand, connecting to `port`.
  void open_frame(int port) {
    frame = kess_test::open_test_frame(port);
  }
  // The frame stays null when a test never opened one, so only an opened frame is closed.
  void TearDown() override {
    if (frame) kess_test::close_test_frame(frame);
    TConfig::reset_store();
  }
  void tick() { kess_test::frame_tick(frame); }
  // Ticks until the server has received text ending in `tail`.
  bool tick_until_received(kess_test::script_server& server, const std::string& tail) {
    return kess_test::tick_until_received(frame, server, tail);
  }
  std::string shown() { return frame->main_display->text->get_all_text(); }

  kess_test::temp_home home;
  kess_mw* frame = nullptr;
};

kess_test::server_options tls_options() {
  kess_test::server_options o;
  o.tls = true;
  return o;
}

// Typed game lines and server-defined lines (even ones that look like client
// commands) reach the server byte for byte; only the typed "//" line runs.
TEST_F(ControlCommands, LinesReachTheServerUnchangedAndServerLinesRunNothing) {
  kess_test::script s;
  // The server waits for the identification line, greets, then holds the connection open so that
  // later lines can arrive.
  s.expect("\n").send("Welcome\r\n").hold();
  kess_test::script_server server(s, tls_options());
  open_frame(server.port());
  tick();
  // The bytes received so far are kept so that only the lines sent after them are compared.
  ASSERT_TRUE(tick_until_received(server, " 1.096-mac-rc4\n"));
  const std::string before = server.received();

  // This text shows whether the server-origin //clear wiped the display; it must still be there
  // afterwards.
  frame->display_write("keep this\n");
  frame->handle_async_control_command("look", 1, kess_line_origin::typed);
  // Server-origin lines are sent, not run: //clear and //quit reach the server, and
  // shutdown_countdown stays 0.
  frame->handle_async_control_command("//clear", 1, kess_line_origin::server);
  frame->handle_async_control_command("//quit", 0, kess_line_origin::server);
  // A typed //d is expected to reach the server too, so the wait ends on it.
  frame->handle_async_control_command("//d", 1, kess_line_origin::typed);
  ASSERT_TRUE(tick_until_received(server, "//d\n"));
  EXPECT_EQ(server.received().substr(before.size()), "look\n//clear\n//quit\n//d\n");
  EXPECT_NE(shown().find("keep this"), std::string::npos);
  EXPECT_EQ(frame->shutdown_countdown, 0);

  // Only a typed //clear runs, erasing the earlier text.
  frame->handle_async_control_command("//clear", 1, kess_line_origin::typed);
  EXPECT_EQ(shown().find("keep this"), std::string::npos) << shown();
}

// The rest work offline: a frame whose connect goes nowhere.
class OfflineCommands : public ControlCommands {
 protected:
  // The connect to an unused port fails on the first tick; the failure text is then cleared and
  // "x" written, so every expected display starts with it.
  void SetUp() override {
    ControlCommands::SetUp();
    open_frame(kess_test::unused_port());
    tick();
    frame->main_display->clear_scrollback();
    frame->display_write("x");
  }
  void run(const char* line, int echo = 1) { frame->handle_async_control_command(line, echo, kess_line_origin::typed); }
};

TEST_F(OfflineCommands, EchoFramesTheLineWithAndWithoutTheSeparator) {
  // An echoed line is followed by 73 dashes when the separator setting is on.
  const std::string dashes(73, '-');
  struct {
    int separator;
    const char* line;
    int echo;
    std::string shown;
  } cases[] = {
      {1, "look", 1, "x\n\n>look<\n" + dashes},
      {1, "", 1, "x\n><"},
      {0, "look", 1, "x\n>look<"},
      {1, "look", 0, "x"},
  };
  // Each case restarts from "x". With echo, the line is wrapped in > and <, and the separator adds
  // a blank line before it and the dashes after it: "look" gives "x\n\n>look<\n" plus dashes. Echo
  // 0 shows nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    frame->main_display->clear_scrollback();
    frame->display_write("x");
    TConfig::current()->cmd_separator = c.separator;
    run(c.line, c.echo);
    EXPECT_EQ(shown(), c.shown);
  }
  // Nothing is echoed while the server hides typing, or with local echo off.
  frame->main_display->clear_scrollback();
  frame->display_write("x");
  // The typed "secret" must not appear while local echo is disabled, and re-enabling it is not
  // enough when the local_echo setting is 0.
  frame->disable_local_echo();
  run("secret");
  frame->enable_local_echo();
  TConfig::current()->local_echo = 0;
  run("look");
  EXPECT_EQ(shown(), "x");
}

TEST_F(OfflineCommands, DebugEchoAndHelpTexts) {
  // Local echo off keeps the echoed command lines out of the texts searched below.
  TConfig::current()->local_echo = 0;
  // The global level is restored at the end so that other tests see the original.
  const int level = kess_client_debug_log_level;
  kess_client_debug_log_level = 3;
  // The test expects "//Debug", "//debuglevel" and "//deb" all to reach the debug command.
  run("//Debug 2");
  EXPECT_NE(shown().find("\nDebug level changed from 3 to 2.\n\n"), std::string::npos) << shown();
  // The value 99 is stored as given, even though the help text asks for 0 to 3.
  run("//debuglevel 99");
  EXPECT_EQ(kess_client_debug_log_level, 99);
  // Without a number, the command reports the current level and the allowed range.
  run("//deb");
  EXPECT_NE(shown().find("The current debug level is:     99\n"), std::string::npos) << shown();
  EXPECT_NE(shown().find("To change the debug level, you must give a number between 0 and 3.\n"), std::string::npos);
  kess_client_debug_log_level = level;

  frame->main_display->clear_scrollback();
  // A bare //echo shows nothing; "//ec hello there" writes the rest of the line after a newline.
  run("//echo");
  run("//ec hello there");
  EXPECT_EQ(shown(), "\nhello there");

  run("//c");
  EXPECT_NE(shown().find("\n\nTessary Control Commands -------------------------------\n\n//commands   "),
            std::string::npos)
      << shown();
  EXPECT_NE(shown().find("\n\nquit                     - quick program exit\n"), std::string::npos);

  run("//help");
  EXPECT_NE(shown().find("=-=-=\nKeyboard controls you can use with this client:\n\nPgUp/PgDn"), std::string::npos);
  EXPECT_NE(shown().find("\nControl \\         - (abort)"), std::string::npos);
  EXPECT_EQ(shown().find("F1-F12"), std::string::npos) << "only while logged in";
  // A login_state of 2 counts as logged in for the F1-F12 help; it is set back to 0 afterwards.
  frame->login_state = 2;
  run("//help");
  EXPECT_NE(shown().find("\nF1-F12            - trigger aliases 'f01' through 'f12'\nUp/Down"), std::string::npos);
  frame->login_state = 0;
}

TEST_F(OfflineCommands, DebugFileChangesAndFailures) {
  const std::string good = home.path() + "/debug-one.txt";
  run(("//debugf " + good).c_str());
  EXPECT_NE(shown().find("\nDebug logfile changed.\n\n"), std::string::npos) << shown();
  EXPECT_STREQ(kess_client_get_debug_logfile_name(), good.c_str());
  // A path in a missing directory cannot be opened, so the earlier logfile name must remain.
  run("//debugfilename /nonexistent-dir/log.txt");
  EXPECT_NE(shown().find("Unable to open new logfile, old logfile not changed.\n"), std::string::npos) << shown();
  EXPECT_STREQ(kess_client_get_debug_logfile_name(), good.c_str());
  run("//debugfilename");
  EXPECT_NE(shown().find("You must give a filename to change the debug file.\n"), std::string::npos);
}

TEST_F(OfflineCommands, OfflineLinesConnectQuitOrAreDropped) {
  // Offline, game lines such as "look" and "log" are dropped without output.
  TConfig::current()->local_echo = 0;
  run("look");
  run("log");
  EXPECT_EQ(shown(), "x");
  // 70000 is above the highest TCP port, so the default port is used, and the connect still fails.
  run("connect 70000");
  EXPECT_NE(shown().find("There is no such port; connecting on the default port.\n"), std::string::npos) << shown();
  EXPECT_NE(shown().find("Unable to connect to server."), std::string::npos);
  EXPECT_EQ(frame->shutdown_countdown, 0);
  // "qu" does not start a quit, while "qui" sets the shutdown countdown to 10.
  run("qu");
  EXPECT_EQ(frame->shutdown_countdown, 0);
  run("qui");
  EXPECT_EQ(frame->shutdown_countdown, 10);
}

}  // namespace
