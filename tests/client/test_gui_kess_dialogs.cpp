// The exit and disconnect dialogs on a real frame: which dialog each quit or
// disconnect request raises in each connection state, and what each button
// sends to the scripted TLS game server.
#include <gtest/gtest.h>

#include <wx/button.h>

#include <memory>
#include <string>
#include <utility>

#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_mw.h"
#include "kess_ssl.h"
#include "kess_test_net.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

// Fixture for one frame and, in the connected tests, one scripted TLS server; sent_before is the
// length of what the server had received when the version line arrived, so later checks compare
// only bytes sent after the greeting exchange.
class ExitDialogs : public ::testing::Test {
 protected:
  // The test authority is trusted before the TLS context starts, and any startup result other than
  // 1 stops the suite.
  static void SetUpTestSuite() {
    kess_test::trust_test_ca();
    ASSERT_EQ(kess_ssl_startup(), 1);
  }
  void SetUp() override { TConfig::setup_default_config(""); }
  // Port 1 is used where a test wants a frame that stays offline.
  void open_frame(int port) { frame = kess_test::open_test_frame(port); }
  // A frame connected to a server that answers nothing after the greeting.
  void open_connected_frame() {
    kess_test::script s;
    // The server waits for a bare newline, answers with one greeting line and then stays silent,
    // so any later dialog traffic is the only thing it receives.
    s.expect("\n").send("Welcome\r\n").hold();
    server = kess_test::start_tls_game_server(s);
    open_frame(server->port());
    tick();
    // The client's line ending in its version string marks the end of its handshake; until it
    // arrives, sent_before would cut the comparison in the wrong place.
    ASSERT_TRUE(tick_until_received(" 1.096-mac-rc4\n"));
    sent_before = server->received().size();
  }
  void TearDown() override {
    // Tests that reset the frame themselves leave it null, so it is never closed twice.
    if (frame) kess_test::close_test_frame(frame);
    kess_test::use_built_game_host();
    TConfig::reset_store();
  }
  void tick() { kess_test::frame_tick(frame); }
  bool tick_until_received(const std::string& tail) { return kess_test::tick_until_received(frame, *server, tail); }
  // What the server received since the greeting, once it ends in `tail`.
  std::string sent_ending_in(const std::string& tail) {
    // EXPECT rather than ASSERT, so the substring is still returned and a timeout prints
    // everything the server got.
    EXPECT_TRUE(tick_until_received(tail)) << server->received();
    return server->received().substr(sent_before);
  }
  // Delivers a button event with the button as its source straight to the button's handler, so the
  // dialog reacts without a modal loop; a missing id fails and returns early.
  static void press(wxDialog* d, int id) {
    wxWindow* button = d->FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  // Returns the single shown dialog among the five, or null if none is shown, and fails the test
  // if two are shown at once.
  wxDialog* shown_dialog() {
    wxDialog* all[] = {frame->newbie_quit_dialog, frame->save_quit_dialog, frame->pgm_exit_dialog,
                       frame->newbie_disconnect_dialog, frame->disconnect_dialog};
    wxDialog* found = nullptr;
    for (wxDialog* d : all)
      if (d->IsShown()) {
        EXPECT_EQ(found, nullptr) << "two dialogs shown";
        found = d;
      }
    return found;
  }
  void hide_all() {
    // The casts give the braced list one element type.
    for (wxDialog* d : {static_cast<wxDialog*>(frame->newbie_quit_dialog), static_cast<wxDialog*>(frame->save_quit_dialog),
                        static_cast<wxDialog*>(frame->pgm_exit_dialog),
                        static_cast<wxDialog*>(frame->newbie_disconnect_dialog),
                        static_cast<wxDialog*>(frame->disconnect_dialog)})
      d->Hide();
  }
  std::string shown() { return frame->main_display->text->get_all_text(); }

  kess_test::temp_home home;
  std::unique_ptr<kess_test::script_server> server;
  size_t sent_before = 0;
  kess_mw* frame = nullptr;
};

struct dialog_texts {
  const char* title;
  const char* ok;
  const char* no;  // null: no such button
};

// Each dialog is hidden at first, has OK and Cancel, and has a wxID_NO button only where the table
// names a third label.
TEST_F(ExitDialogs, EachDialogCarriesItsTitleAndButtons) {
  open_frame(1);
  const std::pair<wxDialog*, dialog_texts> cases[] = {
      {frame->save_quit_dialog, {"Save and Leave Embermoor?", "&Save and Quit", nullptr}},
      {frame->pgm_exit_dialog, {"Logoff Warning", "&Logoff", "&Exit Program"}},
      {frame->disconnect_dialog, {"Disconnect Warning", "&Logoff", "&Disconnect"}},
      {frame->newbie_disconnect_dialog, {"Disconnect Warning", "&Disconnect", nullptr}},
      {frame->newbie_quit_dialog, {"Quit Embermoor?", "&Quit", nullptr}},
  };
  for (const auto& [d, t] : cases) {
    SCOPED_TRACE(t.title);
    EXPECT_EQ(d->GetTitle(), t.title);
    EXPECT_FALSE(d->IsShown());
    EXPECT_EQ(d->FindWindow(wxID_OK)->GetLabel(), t.ok);
    EXPECT_EQ(d->FindWindow(wxID_CANCEL)->GetLabel(), "&Cancel");
    wxWindow* no = d->FindWindow(wxID_NO);
    if (t.no)
      EXPECT_TRUE(no && no->GetLabel() == t.no);
    else
      EXPECT_EQ(no, nullptr);
  }
}

// Offline every way out is immediate and nothing asks; "Disconnect" only says so.
TEST_F(ExitDialogs, OfflineQuitExitsAtOnceAndDisconnectOnlyExplains) {
  open_frame(1);
  frame->login_state = 2;  // a stale state from before the link dropped
  wxCommandEvent unused;
  // While offline, Disconnect only prints a message and starts no countdown.
  frame->menu_file_disconnect(unused);
  EXPECT_NE(shown().find("\nYou are not connected to the server.\n"), std::string::npos) << shown();
  // Save-and-quit offline starts the shutdown countdown at 10 directly; it is reset to 0 so the
  // close check below sees its own result.
  frame->menu_file_save_and_quit(unused);
  EXPECT_EQ(frame->shutdown_countdown, 10);
  frame->shutdown_countdown = 0;
  wxCloseEvent close(wxEVT_CLOSE_WINDOW);
  close.SetCanVeto(true);
  // OnClose vetoes the window close and starts the countdown instead of closing at once.
  frame->OnClose(close);
  EXPECT_TRUE(close.GetVeto());
  EXPECT_EQ(frame->shutdown_countdown, 10);
  EXPECT_EQ(shown_dialog(), nullptr);
  frame->shutdown_countdown = 0;

  // A disconnect warning raised before the link dropped: Logoff just closes it.
  frame->raise_dialog(frame->disconnect_dialog);
  // Logoff on a stale warning hides it and leaves the countdown at 0.
  press(frame->disconnect_dialog, wxID_OK);
  EXPECT_FALSE(frame->disconnect_dialog->IsShown());
  EXPECT_EQ(frame->shutdown_countdown, 0);
}

// Connected: which request raises which dialog in each login state, and
// what is sent before any button is pressed.
TEST_F(ExitDialogs, ConnectedRequestsRaiseTheDialogOfTheLoginState) {
  open_connected_frame();
  struct row {
    const char* request;
    int login_state;
    wxDialog* dialog;  // null: no dialog
    int shutdown;
  };
  // In state 2 a dialog asks; in state 1 the newbie dialog asks; in states 0 and 3 a close or
  // save-quit goes straight to countdown 10.
  const row rows[] = {
      {"close", 2, frame->pgm_exit_dialog, 0},
      {"close", 1, frame->newbie_quit_dialog, 0},
      {"close", 0, nullptr, 10},
      {"close", 3, nullptr, 10},
      {"save_quit", 2, frame->save_quit_dialog, 0},
      {"save_quit", 1, frame->newbie_quit_dialog, 0},
      {"save_quit", 0, nullptr, 10},
      {"disconnect", 2, frame->disconnect_dialog, 0},
      {"disconnect", 1, frame->newbie_disconnect_dialog, 0},
  };
  wxCommandEvent unused;
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.request) + " in state " + std::to_string(r.login_state));
    frame->login_state = r.login_state;
    const std::string request = r.request;
    if (request == "close") {
      wxCloseEvent close(wxEVT_CLOSE_WINDOW);
      close.SetCanVeto(true);
      frame->OnClose(close);
    } else if (request == "save_quit") {
      frame->menu_file_save_and_quit(unused);
    } else {
      frame->menu_file_disconnect(unused);
    }
    EXPECT_EQ(shown_dialog(), r.dialog);
    EXPECT_EQ(frame->shutdown_countdown, r.shutdown);
    // Reset after each row so the next row starts with no dialog shown and no countdown.
    frame->shutdown_countdown = 0;
    hide_all();
  }
  // Only the close box while logged in asks the server first.
  frame->handle_async_control_command("marker", 0, kess_line_origin::client);
  EXPECT_EQ(sent_ending_in("marker\n"), "quit -check\nmarker\n");
}

TEST_F(ExitDialogs, RaisingAgainKeepsOneWindowCentredOverTheFrame) {
  open_frame(1);
  frame->SetSize(100, 80, 900, 700);
  wxDialog* d = frame->disconnect_dialog;
  frame->raise_dialog(d);
  d->Move(0, 0);
  // Raising an already-shown dialog re-centres it; for a 900x700 frame at (100,80), a dialog of
  // size s goes to (100+(900-s.x)/2, 80+(700-s.y)/2).
  frame->raise_dialog(d);
  EXPECT_TRUE(d->IsShown());
  const wxRect f = frame->GetRect();
  const wxSize s = d->GetSize();
  EXPECT_EQ(d->GetPosition(), wxPoint(f.x + (f.width - s.x) / 2, f.y + (f.height - s.y) / 2));
}

// Each button's lines reach the server; only the disconnect log-off's last
// "quit" is echoed; the buttons that leave the game close their dialog.
TEST_F(ExitDialogs, ButtonsSendTheirLinesAndHide) {
  open_connected_frame();
  frame->login_state = 2;
  // No preference report between the lines the buttons send.
  frame->prefs_dirty = 0;
  // Cleared so the echo checks below see only what these presses printed.
  frame->main_display->clear_scrollback();
  struct row {
    wxDialog* dialog;
    int button;
    const char* sent;
  };
  const row rows[] = {
      {frame->save_quit_dialog, wxID_OK, "\nrecall\nquit -f\nrecall\nquit -f\n"},
      {frame->pgm_exit_dialog, wxID_OK, "\nrecall\nquit -f\nrecall\nquit -f\n"},
      {frame->disconnect_dialog, wxID_OK, "\nrecall\nquit\nrecall\nquit\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.dialog->GetTitle().ToStdString());
    frame->raise_dialog(r.dialog);
    press(r.dialog, r.button);
    EXPECT_FALSE(r.dialog->IsShown());
    // The marker differs per row because sent_before grows, so a marker from an earlier row cannot
    // satisfy this row's wait.
    const std::string end = "end " + std::to_string(r.button + sent_before);
    frame->handle_async_control_command(end.c_str(), 0, kess_line_origin::client);
    EXPECT_EQ(sent_ending_in(end + "\n"), std::string(r.sent) + end + "\n");
    // Moves the baseline so the next row compares only its own lines.
    sent_before = server->received().size();
  }
  EXPECT_EQ(frame->shutdown_countdown, 0);
  const std::string text = shown();
  EXPECT_NE(text.find(">quit<"), std::string::npos) << text;
  EXPECT_EQ(text.find(">recall<"), std::string::npos) << text;
  EXPECT_EQ(text.find(">quit -f<"), std::string::npos) << text;

  // "Exit Program" exits without sending more; Cancel sends nothing either.
  frame->raise_dialog(frame->pgm_exit_dialog);
  // wxID_NO is "Exit Program": it starts the countdown and sends nothing.
  press(frame->pgm_exit_dialog, wxID_NO);
  EXPECT_EQ(frame->shutdown_countdown, 10);
  frame->shutdown_countdown = 0;
  // The newbie quit dialog is raised in state 1, where its Quit starts the countdown.
  frame->login_state = 1;
  frame->raise_dialog(frame->newbie_quit_dialog);
  press(frame->newbie_quit_dialog, wxID_OK);
  EXPECT_EQ(frame->shutdown_countdown, 10);
  frame->shutdown_countdown = 0;

  // The newbie disconnect closes the connection.
  frame->raise_dialog(frame->newbie_disconnect_dialog);
  press(frame->newbie_disconnect_dialog, wxID_OK);
  EXPECT_FALSE(frame->newbie_disconnect_dialog->IsShown());
  // Bit 8 of the status is cleared by the button, and the unchanged received size shows no line
  // was sent first.
  EXPECT_EQ(frame->connection.get_connection_status() & 8, 0);
  EXPECT_EQ(server->received().size(), sent_before);
}

TEST_F(ExitDialogs, DisconnectWarningDisconnectsAndStateZeroDisconnectsWithoutAsking) {
  for (int state : {2, 0}) {
    SCOPED_TRACE(state);
    open_connected_frame();
    frame->login_state = state;
    if (state == 2) {
      frame->raise_dialog(frame->disconnect_dialog);
      // wxID_NO on the disconnect warning is the Disconnect button.
      press(frame->disconnect_dialog, wxID_NO);
    } else {
      wxCommandEvent unused;
      frame->menu_file_disconnect(unused);
      EXPECT_EQ(shown_dialog(), nullptr);
    }
    EXPECT_EQ(frame->connection.get_connection_status() & 8, 0);
    EXPECT_EQ(frame->shutdown_countdown, 0);
    // Each state gets a fresh server and frame; frame is nulled after the manual TearDown so the
    // fixture's own TearDown does not close it a second time.
    TearDown();
    frame = nullptr;
    server.reset();
    SetUp();
  }
}

}  // namespace
