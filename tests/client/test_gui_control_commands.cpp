// The frame's line entry point on a real frame: what reaches the scripted TLS
// game server, the local echo, and the client commands' output.
#include <gtest/gtest.h>

#include <string>

#include "gui_test.h"
#include "kess_mw.h"
#include "kess_ssl.h"
#include "kess_test_net.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

class ControlCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kess_test::trust_test_ca();
    ASSERT_EQ(kess_ssl_startup(), 1);
  }
  void SetUp() override { TConfig::setup_default_config(""); }
  // A frame whose tick is driven by hand, connecting to `port`.
  void open_frame(int port) {
    connect_port = port;
    frame = new kess_mw("Embermoor", wxDefaultPosition, wxSize(984, 728));
    frame->update_timer.Stop();
    frame->Show();
  }
  void TearDown() override {
    if (frame) {
      frame->socket_disconnect("test over");
      frame->shutdown_countdown = 0;
      frame->Destroy();
      kess_test::pump_events(20);
    }
    connect_port = 3102;
    TConfig::reset_store();
  }
  void tick() {
    wxTimerEvent event(frame->update_timer);
    frame->OnTimer(event);
  }
  // Ticks until the server has received text ending in `tail`.
  bool tick_until_received(kess_test::script_server& server, const std::string& tail) {
    for (int i = 0; i < 100; i++) {
      const std::string got = server.received();
      if (got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0) return true;
      tick();
      kess_test::pump_events(20);
    }
    return false;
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
  s.expect("\n").send("Welcome\r\n").hold();
  kess_test::script_server server(s, tls_options());
  open_frame(server.port());
  tick();
  ASSERT_TRUE(tick_until_received(server, " 1.096-mac-rc4\n"));
  const std::string before = server.received();

  frame->display_write("keep this\n");
  frame->handle_async_control_command("look", 1, kess_line_origin::typed);
  frame->handle_async_control_command("//clear", 1, kess_line_origin::server);
  frame->handle_async_control_command("//quit", 0, kess_line_origin::server);
  frame->handle_async_control_command("//d", 1, kess_line_origin::typed);
  ASSERT_TRUE(tick_until_received(server, "//d\n"));
  EXPECT_EQ(server.received().substr(before.size()), "look\n//clear\n//quit\n//d\n");
  EXPECT_NE(shown().find("keep this"), std::string::npos);
  EXPECT_EQ(frame->shutdown_countdown, 0);

  frame->handle_async_control_command("//clear", 1, kess_line_origin::typed);
  EXPECT_EQ(shown().find("keep this"), std::string::npos) << shown();
}

}  // namespace
