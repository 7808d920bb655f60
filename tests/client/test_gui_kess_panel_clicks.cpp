// Button clicks on the real main frame connected to the scripted TLS game
// server: what reaches the server, and what never runs in the client.
#include <gtest/gtest.h>

#include <string>

#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_mw.h"
#include "kess_ssl.h"
#include "kess_test_net.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

class PanelClicks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kess_test::trust_test_ca();
    ASSERT_EQ(kess_ssl_startup(), 1);
  }
  // A connected frame whose tick is driven by hand; the identification line is sent.
  void connect(kess_test::script_server& server) {
    frame = kess_test::open_test_frame(server.port());
    tick();
    tick();
    ASSERT_TRUE(server.wait_received("\n", 20000));
    sent_before = server.received();
  }
  void TearDown() override {
    if (frame) kess_test::close_test_frame(frame);
  }
  void tick() { kess_test::frame_tick(frame); }
  void click(kess_image_button* b) { kess_test::click_and_tick(frame, b); }
  static kess_test::server_options tls() { return kess_test::tls_server_options(); }

  kess_test::temp_home home;
  kess_mw* frame = nullptr;
  std::string sent_before;
};

TEST_F(PanelClicks, ServerDefinedHintCommandGoesToTheServerUnchanged) {
  kess_test::script s;
  s.expect("\n").hold();
  kess_test::script_server server(s, tls());
  connect(server);
  frame->hint_buttons->Show(1);
  frame->hint_buttons->setup_button("b1", "Quit\n//quit");
  frame->hint_buttons->setup_button("b2", "Say\nsay  two  blanks;and more");
  ASSERT_TRUE(frame->hint_buttons->buttons[0]->IsShown());

  click(frame->hint_buttons->buttons[0]);
  click(frame->hint_buttons->buttons[1]);
  EXPECT_TRUE(server.wait_received(sent_before + "//quit\nsay  two  blanks;and more\n", 2000)) << server.received();
  // The client itself did not quit.
  EXPECT_EQ(frame->shutdown_countdown, 0);
  EXPECT_TRUE(frame->connection.get_connection_status() & 8);
}

TEST_F(PanelClicks, DisabledButtonsSendNothing) {
  kess_test::script s;
  s.expect("\n").hold();
  kess_test::script_server server(s, tls());
  connect(server);
  frame->hint_buttons->Show(1);
  frame->hint_buttons->setup_button("b1", "Look\nlook");
  frame->hint_buttons->setup_button("b1", "Look");  // no command: emptied
  click(frame->hint_buttons->buttons[0]);
  // A disabled compass ignores clicks; enabled, it walks.
  frame->direction_buttons->enable(1);
  click(frame->direction_buttons->buttons[1]);
  // Function keys send nothing before login, with or without a label.
  click(frame->fkey_manager->buttons[2]);
  kess_test::pump_events(200);
  EXPECT_EQ(server.received(), sent_before);

  frame->direction_buttons->enable();
  click(frame->direction_buttons->buttons[1]);
  frame->login_state = 2;
  click(frame->fkey_manager->buttons[2]);
  EXPECT_TRUE(server.wait_received(sent_before + "north\nf03\n", 20000)) << server.received();
}

}  // namespace
