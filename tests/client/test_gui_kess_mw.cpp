// The main frame in a real wx application: construction, layout, the tick,
// the stream parser's outputs, closing and focus hand-over.
#include <gtest/gtest.h>

#include <wx/button.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_boot.h"
#include "kess_config_dir.h"
#include "kess_mw.h"
#include "socket_queue.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

// Collects what the process writes to its standard error from construction
// to text() (the toolkit's warnings and criticals go there).
class stderr_capture {
 public:
  stderr_capture() {
    std::fflush(stderr);
    saved = ::dup(2);
    file = std::tmpfile();
    if (file) ::dup2(::fileno(file), 2);
  }
  ~stderr_capture() { text(); }
  std::string text() {
    if (!file) return collected;
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::rewind(file);
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) collected.append(block, n);
    std::fclose(file);
    file = nullptr;
    return collected;
  }

 private:
  int saved = -1;
  std::FILE* file = nullptr;
  std::string collected;
};

class MainFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // Connects go to a port where nothing listens.
    kess_test::use_test_game_server(1);
    frame = new kess_mw("Embermoor", wxDefaultPosition, wxSize(984, 728));
    frame->Show();
    kess_test::pump_events(50);
  }
  void TearDown() override {
    kess_test::close_test_frame(frame);
  }
  std::string shown() { return frame->main_display->text->get_all_text(); }
  // One tick by hand, with the timer stopped so that only these ticks run.
  void tick() {
    frame->update_timer.Stop();
    kess_test::frame_tick(frame);
  }
  kess_mw* frame = nullptr;
};

TEST_F(MainFrame, DeferredMessageFirstThenTheBrowserApologyOnTheNextTick) {
  tick();
  frame->delayed_write("queued note\n");
  frame->open_url("-not-an-address");  // refused by the opener
  tick();
  EXPECT_NE(shown().find("queued note\n"), std::string::npos) << shown();
  EXPECT_EQ(shown().find("Sorry"), std::string::npos);
  tick();
  EXPECT_NE(shown().find("Sorry, but I can't seem open your browser.\n\n-not-an-address\n"), std::string::npos)
      << shown();
  EXPECT_EQ(frame->deferred_message_pending, 0);
}

TEST_F(MainFrame, PartialLineIsForcedOutOnTheThirdTick) {
  tick();
  frame->display_write("prompt> ");
  ASSERT_TRUE(frame->main_display->trigger_pending());
  tick();
  tick();
  EXPECT_TRUE(frame->main_display->trigger_pending());
  // A tick that finds the line completed starts the count again.
  frame->display_write("done\n");
  tick();
  frame->display_write("next> ");
  tick();
  tick();
  EXPECT_TRUE(frame->main_display->trigger_pending());
  tick();
  EXPECT_FALSE(frame->main_display->trigger_pending());
}

TEST_F(MainFrame, ConstructionSetsGlobalsTimersAndLayout) {
  EXPECT_EQ(main_window, frame);
  EXPECT_EQ(mw_constructor_finished, 1);
  EXPECT_EQ(frame->current_display, frame->main_display);
  EXPECT_TRUE(frame->update_timer.IsRunning());
  EXPECT_EQ(frame->update_timer.GetInterval(), 20);
  EXPECT_EQ(frame->ping_timer.GetInterval(), 15000);
  EXPECT_EQ(frame->save_timer.GetInterval(), 300000);
  EXPECT_EQ(frame->group_display->GetName(), "main group display");
  EXPECT_EQ(global_automap_display, frame->automap_display);
  EXPECT_EQ(frame->pgm_exit_dialog->GetTitle(), "Logoff Warning");

  // The panels sit where the layout arithmetic puts them.
  frame->SetClientSize(900, 650);
  kess_test::pump_until([&] { return frame->last_client_width == 900; }, 20000);
  const kess_layout l = kess_compute_layout(frame->read_layout_settings());
  EXPECT_EQ(frame->input_window->GetRect(), wxRect(l.input_window.x, l.input_window.y, l.input_window.width,
                                                   l.input_window.height));
  EXPECT_EQ(frame->main_display->GetRect(), wxRect(l.main_display.x, l.main_display.y, l.main_display.width,
                                                   l.main_display.height));
  EXPECT_EQ(l.width, 900);
}

// However small the player makes the window, the main display keeps a few
// lines and the input line its height; no widget is given less room than
// it needs, from the start on (the toolkit would complain on stderr).
TEST_F(MainFrame, SmallestWindowKeepsTheTextAndTheInputLine) {
  stderr_capture errors;
  kess_test::close_test_frame(frame);
  kess_test::temp_home home;
  kess_test::use_new_character_record();  // with the shared fonts
  connect_port = 1;
  frame = new kess_mw("Embermoor", wxDefaultPosition, wxSize(984, 728));
  frame->Show();
  kess_test::pump_events(100);

  int line = 0;
  frame->main_display->text->get_character_pixel_sizes(nullptr, &line);
  ASSERT_GT(line, 0);
  const kess_layout_input settings = frame->read_layout_settings();
  const kess_size min = frame->minimum_client_size(settings);
  for (const wxSize asked : {wxSize(60, 60), wxSize(447, 200), wxSize(300, 100), wxSize(2000, 1)}) {
    SCOPED_TRACE(std::to_string(asked.x) + "x" + std::to_string(asked.y));
    frame->SetClientSize(asked);
    kess_test::pump_events(150);
    const wxSize client = frame->GetClientSize();
    EXPECT_GE(client.x, min.width);
    EXPECT_GE(client.y, min.height);
    EXPECT_GE(frame->main_display->GetSize().y, 4 * line + 4);
    EXPECT_EQ(frame->input_window->GetSize().y, settings.input_height);
    EXPECT_TRUE(frame->input_window->IsShownOnScreen());
    EXPECT_GE(frame->input_window->GetPosition().y,
              frame->main_display->GetPosition().y + frame->main_display->GetSize().y);
  }

  // A text view may be shorter than its scroll bar (a popup window, a small
  // channel window): the bar keeps its own height.
  auto* view = new kess_ansi_display(frame, wxID_ANY, "short view");
  view->SetSize(0, 0, 200, 6);
  kess_test::pump_events(100);
  view->Destroy();
  kess_test::pump_events(20);
  EXPECT_EQ(errors.text().find("Gtk-"), std::string::npos) << errors.text();
  TConfig::reset_store();
}

// No TLS start-up has run in this process, so the connect cannot make its TLS
// object: that must fail the connect, not leave it hanging.
TEST_F(MainFrame, FirstTickConnectsByItselfAndReportsFailure) {
  EXPECT_TRUE(kess_test::pump_until(
      [&] { return shown().find("Unable to connect to server.") != std::string::npos; }, 8000))
      << shown();
  EXPECT_NE(shown().find("Connecting to server..."), std::string::npos);
  EXPECT_NE(shown().find("To log in again, type 'connect' or use the File / Connect menu option.\n"),
            std::string::npos);
  EXPECT_EQ(frame->input_window->line_edit.history_set, 0);
  EXPECT_EQ(frame->login_state, 0);
}

TEST_F(MainFrame, LayoutFollowsTheCurrentCharactersSettings) {
  kess_test::temp_home home;
  TConfig::setup_default_config("");
  character_config* c = TConfig::current();
  ASSERT_NE(c, nullptr);
  c->hint_button_enable = 0;
  c->direction_button_enable = 0;
  c->current_layout = KESS_LAYOUT_EMBEDDED;
  frame->resize();
  int w = 0, h = 0;
  frame->GetClientSize(&w, &h);
  EXPECT_EQ(frame->main_display->GetRect().GetLeft(), 0);
  EXPECT_EQ(frame->main_display->GetRect().GetWidth(), w);
  EXPECT_FALSE(frame->hint_buttons->shown);
  for (kess_command_button* b : frame->hint_buttons->buttons) EXPECT_FALSE(b->IsShown());
  TConfig::reset_store();
}

TEST_F(MainFrame, ResetScrollbarsFollowsTheSettingAndTheNewestText) {
  kess_test::temp_home home;
  TConfig::setup_default_config("");
  character_config* c = TConfig::current();
  ASSERT_NE(c, nullptr);
  const int wide = frame->main_display->text->GetClientSize().GetWidth();

  c->mw_scrollbar_enable = 0;
  frame->main_display->disable_scrolling();
  frame->reset_scrollbars();
  EXPECT_EQ(frame->main_display->get_scrollbar_width(), 0);
  EXPECT_FALSE(frame->main_display->is_scroll_locked());
  EXPECT_GT(frame->main_display->text->GetClientSize().GetWidth(), wide) << "the text takes the scroll bar's place";

  c->mw_scrollbar_enable = 1;
  frame->reset_scrollbars();
  EXPECT_GT(frame->main_display->get_scrollbar_width(), 0);
  EXPECT_EQ(frame->main_display->text->GetClientSize().GetWidth(), wide);
  TConfig::reset_store();
}

TEST_F(MainFrame, StreamOutputsReachDisplayAndCommandLine) {
  frame->main_display->clear_scrollback();
  const std::string wire = "Hello;;world;tping;\xff\xfe\x01" "secret";
  frame->process_socket_data(wire.data(), int(wire.size()));
  EXPECT_EQ(shown(), "Hello;world\nsecret");
  EXPECT_EQ(frame->input_window->line_edit.echo_disabled, 1);
  const std::string again = "\xff\xfd\x01";
  frame->process_socket_data(again.data(), int(again.size()));
  EXPECT_EQ(frame->input_window->line_edit.echo_disabled, 0);

  // A client message between two reads leaves a half-read tag intact.
  frame->main_display->clear_scrollback();
  frame->process_socket_data(";sopen;ha", 9);
  frame->display_set_default_colors();
  frame->display_write("client note");
  EXPECT_EQ(frame->parser.parse_state, kess_stream_parser::state_tag_data);
  EXPECT_STREQ(frame->parser.start_tag_name, "open");
  frame->process_socket_data("lf;eopen;after", 14);
  EXPECT_EQ(shown(), "client noteafter");
  EXPECT_EQ(frame->parser.parse_state, kess_stream_parser::state_text);
}

TEST_F(MainFrame, PingOnlyWhenLoggedIn) {
  socket_queue_clear();
  wxTimerEvent tick(frame->ping_timer);
  frame->PingTimer(tick);
  EXPECT_EQ(socket_write_offset, 0);
  frame->login_state = 2;
  frame->PingTimer(tick);
  EXPECT_EQ(std::string(socket_write_buffer, size_t(socket_write_offset)), "tqping\n");
  EXPECT_GT(frame->ping_send_time, 0);
  frame->login_state = 0;
  socket_queue_clear();
}

TEST_F(MainFrame, CloseBoxStartsTheOrderlyExit) {
  wxCloseEvent close(wxEVT_CLOSE_WINDOW);
  close.SetCanVeto(true);
  frame->OnClose(close);
  EXPECT_TRUE(close.GetVeto());
  EXPECT_EQ(frame->shutdown_countdown, 10);
  // A second request starts the count again.
  frame->shutdown_countdown = 4;
  frame->system_shutdown_handler();
  EXPECT_EQ(frame->shutdown_countdown, 10);
}

// A termination signal only sets a flag; the next tick starts the orderly
// exit, and a second signal does not postpone an exit under way. The end of
// the desktop session saves at once and starts the exit too.
TEST_F(MainFrame, TerminationSignalsAndTheSessionEndStartTheOrderlyExit) {
  kess_install_termination_handlers();
  tick();
  ASSERT_EQ(frame->shutdown_countdown, 0);
  for (int number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(number);
    frame->shutdown_countdown = 0;
    ASSERT_EQ(::raise(number), 0);
    EXPECT_EQ(frame->shutdown_countdown, 0);
    tick();
    EXPECT_EQ(frame->shutdown_countdown, 9);
    tick();
    ASSERT_EQ(::raise(number), 0);
    tick();
    EXPECT_EQ(frame->shutdown_countdown, 7);
    EXPECT_EQ(kess_take_termination_request(), 0);
  }
  frame->shutdown_countdown = 0;

  kess_test::temp_home home;
  ASSERT_TRUE(kess_client_set_up_config_directory("Embermoor"));
  TConfig::reset_store();
  load_system_config();
  const std::string system_file = home.path() + "/.config/Embermoor/embermoor.cfg";
  ASSERT_EQ(kess_test::read_file(system_file), "");
  wxCloseEvent end(wxEVT_END_SESSION);
  frame->OnEndSession(end);
  EXPECT_NE(kess_test::read_file(system_file).find(std::string("<uuid>") + global_uuid + "</uuid>"), std::string::npos);
  EXPECT_EQ(frame->shutdown_countdown, 10);
  TConfig::reset_store();
}

TEST_F(MainFrame, FocusHandOver) {
  EXPECT_EQ(transfer_focus_main(nullptr), 0);

  force_transfer_focus = 0;
  EXPECT_EQ(transfer_focus_main(frame->hint_buttons->buttons[0]), 1);
  EXPECT_EQ(force_transfer_focus, 1);
  kess_test::pump_until([] { return force_transfer_focus == 0; }, 20000);
  EXPECT_EQ(force_transfer_focus, 0);

  // A window inside a floating frame keeps the focus.
  wxFrame* popup = new wxFrame(frame, wxID_ANY, "popup", wxDefaultPosition, wxDefaultSize,
                               wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
  wxButton* inner = new wxButton(popup, wxID_ANY, "in");
  EXPECT_EQ(transfer_focus_main(inner), 0);
  popup->Destroy();
}

}  // namespace
