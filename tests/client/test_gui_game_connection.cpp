// The real main frame against the scripted TLS game server on 127.0.0.1:
// connecting on the first tick, the identification line, what the server
// sends, and every way the connection ends.
#include <dirent.h>
#include <netdb.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame_ticks.h"
#include "gui_test.h"
#include "control_commands.h"
#include "flash_watch.h"
#include "kess_atomic_file.h"
#include "kess_button.h"
#include "kess_config_dir.h"
#include "kess_gui_app.h"
#include "kess_hint_buttons.h"
#include "kess_mw.h"
#include "kess_ssl.h"
#include "kess_thread.h"
#include "kess_test_net.h"
#include "log_capture.h"
#include "socket_queue.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

const char* const identification_suffix = " 1.096-mac-rc4\n";

class GameConnection : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kess_test::trust_test_ca();
    ASSERT_EQ(kess_ssl_startup(), 1);
  }

  // A frame whose tick is driven by hand, connecting to `port`.
  void open_frame(int port) {
    frame = kess_test::open_test_frame(port);
  }
  void TearDown() override {
    if (frame) kess_test::close_test_frame(frame);
  }
  // The settings as the program loads them at its start, from the test's home.
  static void load_settings() {
    TConfig::reset_store();
    kess_client_set_up_config_directory("Embermoor");
    load_system_config();
  }
  void tick() { kess_test::frame_tick(frame); }
  // Ticks until the main display shows text, or about two seconds pass.
  bool tick_until_shown(const std::string& text) {
    for (int i = 0; i < 100; i++) {
      if (shown().find(text) != std::string::npos) return true;
      tick();
      kess_test::pump_events(20);
    }
    return shown().find(text) != std::string::npos;
  }
  std::string shown() { return frame->main_display->text->get_all_text(); }
  // Ticks until the main display shows text after a long stream (a minute at most).
  bool tick_until_streamed(const std::string& text) {
    const long long end = kess_test::now_ms() + 60000;
    while (kess_test::now_ms() < end) {
      tick();
      kess_test::pump_events(5);
      if (shown().find(text) != std::string::npos) return true;
    }
    return false;
  }
  // With the given read budget, ticks until a turn of reading is cut short
  // (30 s at most).
  bool tick_until_cut_short(int budget_ms) {
    frame->socket_read_budget_ms = budget_ms;
    const long long end = kess_test::now_ms() + 30000;
    while (!frame->socket_read_unfinished && kess_test::now_ms() < end) tick();
    return frame->socket_read_unfinished != 0;
  }
  std::string identification() { return std::string("_Tessary ") + global_uuid + identification_suffix; }

  kess_test::temp_home home;
  kess_mw* frame = nullptr;
};

// Idle events offered as in the client: only to windows that ask.
struct client_idle_mode {
  client_idle_mode() { wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED); }
  ~client_idle_mode() { wxIdleEvent::SetMode(wxIDLE_PROCESS_ALL); }
};

kess_test::server_options tls_options(kess_test::test_cert cert = kess_test::test_cert::good) {
  kess_test::server_options o;
  o.tls = true;
  o.cert = cert;
  return o;
}

TEST_F(GameConnection, FirstTickConnectsAndTheNextSendsTheIdentificationLine) {
  kess_test::script s;
  s.expect("\n").send("Welcome \x1b[1mtraveller\x1b[0m;shp;1 2 3;ehp;;tpong;\r\n").hold();
  kess_test::script_server server(s, tls_options());
  open_frame(server.port());

  tick();  // connects and sees the connection up; reads and writes nothing yet
  EXPECT_NE(shown().find("Connecting to server...\n"), std::string::npos);
  EXPECT_EQ(frame->input_window->line_edit.history_set, 1);
  ASSERT_TRUE(server.wait_accepted(1, 20000));
  kess_test::pump_events(100);
  EXPECT_EQ(server.received(), "");
  EXPECT_EQ(std::string(global_uuid).rfind("DFLT", 0), 0u);

  tick();
  ASSERT_TRUE(server.wait_received("\n", 20000));
  EXPECT_EQ(server.received(), identification());

  // Text runs reach the display; tags are taken out of the text.
  EXPECT_TRUE(tick_until_shown("Welcome traveller\n")) << shown();

  // The ping is not sent before login.
  wxTimerEvent ping(frame->ping_timer);
  frame->PingTimer(ping);
  tick();
  kess_test::pump_events(100);
  EXPECT_EQ(server.received(), identification());
}

// Every failed connect keeps its message and says why on the next line.
TEST_F(GameConnection, FailedConnectsSayWhy) {
  enum target { closed_port, untrusted, refused_handshake, silent, unknown_host };
  const struct row {
    const char* what;
    target to;
    const char* shown;
  } rows[] = {
      {"closed port", closed_port, "Unable to connect to server.\nThe server refused the connection.\n"},
      {"untrusted certificate", untrusted,
       "Unable to connect to server.\nThe server's certificate was not accepted: unable to get local issuer "
       "certificate.\n"},
      {"handshake refused", refused_handshake,
       "Unable to connect to server.\nThe secure connection to the server could not be set up.\n"},
      {"no answer", silent, "Unable to connect to server.\nThe server did not answer within 5 seconds.\n"},
      {"unknown host", unknown_host, nullptr},
  };
  // A name under .invalid never exists; without a reachable name server the
  // lookup cannot even say so.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo("nowhere.invalid", nullptr, &hints, &found);
  if (found) ::freeaddrinfo(found);
  ASSERT_NE(lookup, 0);
  const std::string unknown_host_shown =
      std::string("Unable to look up address for game server.\nThe host name 'nowhere.invalid' ") +
      (lookup == EAI_AGAIN ? "could not be looked up: no name server answered.\n" : "does not exist.\n");
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::unique_ptr<kess_test::script_server> server;
    std::unique_ptr<kess_test::unanswered_listener> quiet;
    kess_test::script s;
    s.hold();
    int port = kess_test::unused_port();
    if (r.to == untrusted || r.to == refused_handshake) {
      kess_test::server_options o = tls_options(r.to == untrusted ? kess_test::test_cert::untrusted_ca
                                                                  : kess_test::test_cert::good);
      o.reject_handshake = r.to == refused_handshake;
      server = std::make_unique<kess_test::script_server>(s, o);
      port = server->port();
    } else if (r.to == silent) {
      quiet = std::make_unique<kess_test::unanswered_listener>();
      port = quiet->port();
    }
    open_frame(port);
    // Closing the frame points the connection back at the build's host.
    if (r.to == unknown_host) connect_address = "nowhere.invalid";
    tick();
    const std::string expected = r.shown ? r.shown : unknown_host_shown;
    EXPECT_NE(shown().find("\n\n" + expected + "\nTo log in again"), std::string::npos) << shown();
    EXPECT_EQ(frame->input_window->line_edit.history_set, 0);
    TearDown();
    frame = nullptr;
  }
}

TEST_F(GameConnection, EndingsShowTheirReasonOnce) {
  struct row {
    const char* what;
    void (*finish)(kess_test::script&);
    const char* reason;
  } rows[] = {
      {"orderly close", [](kess_test::script& s) { s.close(); }, "Connection closed by server."},
      {"dropped connection", [](kess_test::script& s) { s.reset(); }, "Connection to server lost."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    kess_test::script s;
    s.expect("\n").send("bye\r\n");
    r.finish(s);
    kess_test::script_server server(s, tls_options());
    open_frame(server.port());
    EXPECT_TRUE(tick_until_shown(r.reason)) << shown();
    EXPECT_NE(shown().find("bye\n"), std::string::npos);
    EXPECT_EQ(frame->login_state, 0);
    EXPECT_EQ(frame->input_window->line_edit.history_set, 0);
    // No second banner on later ticks.
    for (int i = 0; i < 5; i++) tick();
    EXPECT_EQ(shown().find("To log in again"), shown().rfind("To log in again"));
    TearDown();
    frame = nullptr;
  }
}

TEST_F(GameConnection, DisconnectingByHandShowsOneBannerAndReconnectWorks) {
  kess_test::script s;
  s.expect("\n").hold();
  kess_test::script_server server(s, tls_options());
  open_frame(server.port());
  tick();
  tick();
  ASSERT_TRUE(server.wait_received("\n", 20000));
  frame->socket_disconnect("Disconnecting.");
  for (int i = 0; i < 5; i++) tick();
  EXPECT_EQ(shown().find("Connection to server lost."), std::string::npos) << shown();

  // A requested reconnect connects on the next tick; the line goes out two
  // ticks later, once the handler has seen the new connection up.
  kess_mw::start_reconnect();
  for (int i = 0; i < 3; i++) tick();
  EXPECT_TRUE(server.wait_received(identification() + identification(), 20000)) << server.received();

  // A port above 65535 is no port: the default one is used, not a wrapped one.
  frame->socket_disconnect("Disconnecting.");
  frame->socket_connect(65536 + 1);  // wrapped, it would be port 1
  EXPECT_TRUE(frame->connection.get_connection_status() & 8) << shown();
}

// The hint buttons on screen, by label ("" for a button shown empty).
std::vector<std::string> hint_buttons_on_screen(kess_mw* frame) {
  std::vector<std::string> labels;
  for (kess_command_button* b : frame->hint_buttons->buttons)
    if (b->IsShownOnScreen()) labels.push_back(b->label);
  return labels;
}

// Offline the column offers Connect and Quit; typing "connect" empties it at
// once, with no empty button left on screen until the server fills it.
TEST_F(GameConnection, ReconnectingLeavesNoEmptyHintButtons) {
  kess_test::use_new_character_record()->hint_button_enable = 1;
  kess_test::script s;
  s.expect("\n").hold();
  kess_test::script_server server(s, tls_options());
  frame = kess_test::open_connected_frame(server);
  ASSERT_NE(frame, nullptr);
  frame->socket_disconnect("Disconnecting.");
  kess_test::pump_events(20);
  ASSERT_EQ(hint_buttons_on_screen(frame), (std::vector<std::string>{"Connect", "Quit"}));

  frame->handle_async_control_command("connect", 1, kess_line_origin::typed);
  kess_test::pump_events(20);
  EXPECT_EQ(hint_buttons_on_screen(frame), std::vector<std::string>{});
  for (int i = 0; i < 3; i++) tick();
  EXPECT_TRUE(server.wait_received(identification() + identification(), 2000)) << server.received();
  TConfig::reset_store();
}

}  // namespace

namespace {

TEST_F(GameConnection, LoginTagAndAChangedPreferenceReachTheServerAsReports) {
  load_settings();
  global_voting_reminder_enable = 1;
  // Sound off, so that the reports are the same with or without a sound device.
  TConfig::SetSystemAudio(0);
  const std::string first = "tqlstatus 01010111111121101101  1  2  3\n";
  const std::string second = "tqlstatus 01000111111121101101  1  2  3\n";
  kess_test::script s;
  s.expect("\n").send("Hello\r\n;slogin;Arwen\n;elogin;").expect(first).hold();
  kess_test::script_server server(s, tls_options());
  open_frame(server.port());

  // A change before the log-in waits for it.
  TConfig::SetSkyBar(0);
  TConfig::SetSkyBar(1);
  ASSERT_EQ(frame->prefs_dirty, 1);
  ASSERT_TRUE(tick_until_shown("Hello\n")) << shown();
  for (int i = 0; i < 100 && frame->login_state != 2; i++) {
    tick();
    kess_test::pump_events(10);
  }
  EXPECT_EQ(frame->GetTitle(), "Embermoor - Player Arwen");
  ASSERT_NE(TConfig::current(), nullptr);
  EXPECT_STREQ(TConfig::current()->name, "Arwen");
  for (int i = 0; i < 100 && server.received().size() < identification().size() + first.size(); i++) {
    tick();
    kess_test::pump_events(10);
  }
  EXPECT_EQ(server.received(), identification() + first);

  // Several changes within one tick give one report.
  TConfig::SetHintButton(0);
  TConfig::SetDirectionButton(1);
  TConfig::SetDirectionButton(0);
  const std::string expected = identification() + first + second;
  for (int i = 0; i < 100 && server.received().size() < expected.size(); i++) {
    tick();
    kess_test::pump_events(10);
  }
  for (int i = 0; i < 5; i++) tick();
  kess_test::pump_events(50);
  EXPECT_EQ(server.received(), expected);
  EXPECT_EQ(frame->prefs_dirty, 0);
  TConfig::reset_store();
}

// Once a turn of reading has ended on its time budget, the rest of the
// stream is read in the toolkit's idle passes, without waiting for ticks
// (the events are offered as in the client: only to windows that ask).
TEST_F(GameConnection, AStreamLongerThanATurnIsReadOnInTheIdlePasses) {
  std::string stream;
  while (stream.size() < (4u << 20)) stream += "\x1b[32mA long stream of words, read in turns.\x1b[0m\r\n";
  kess_test::script s;
  s.expect("\n").send(stream).send(";slogin;Arwen;elogin;").hold();
  kess_test::script_server server(s, tls_options());
  const client_idle_mode idle;
  open_frame(server.port());
  // A turn far shorter than the stream takes to read on any machine.
  ASSERT_TRUE(tick_until_cut_short(1)) << "no turn of reading was cut short";
  EXPECT_TRUE(kess_test::pump_until([&] { return frame->GetTitle() == "Embermoor - Player Arwen"; }, 60000))
      << std::string(frame->GetTitle().utf8_str());
  TConfig::reset_store();
}

// How often `what` occurs in `text`.
size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
  return n;
}

// A stream of log-ins for one name (each followed by a '+' in the text): a
// turn of reading ends after the tag that spent its budget, in the middle of
// its block, so a typed line goes out between two tags. The repeated log-ins
// redo nothing: only the first sends the preference report.
TEST_F(GameConnection, ATypedLineGoesOutBetweenTheTagsOfALogInStream) {
  load_settings();
  TConfig::SetSystemAudio(0);
  const int logins = 20000;
  std::string stream = ";slogin;Arwen;elogin;";
  for (int i = 0; i < logins; i++) stream += ";slogin;Arwen;elogin;+";
  kess_test::script s;
  s.expect("\n").send(stream + "END\r\n").expect("look\n").send("Seen\r\n").hold();
  kess_test::script_server server(s, tls_options());
  open_frame(server.port());
  auto marks = [&] { return occurrences(shown(), "+"); };
  // Every turn ends after its first tag.
  ASSERT_TRUE(tick_until_cut_short(0)) << "no turn of reading was cut short";
  EXPECT_GT(frame->socket_rest_length, 0) << "the turn ended with its block";
  EXPECT_EQ(frame->GetTitle(), "Embermoor - Player Arwen");
  tick();  // the report of the log-in
  for (int turn = 0; turn < 50; turn++) {
    const size_t before = marks();
    ASSERT_EQ(frame->socket_read_turn(), 1);
    ASSERT_LE(marks(), before + 1) << "one turn took " << marks() - before << " log-ins";
  }
  ASSERT_TRUE(frame->socket_read_unfinished);

  frame->socket_send_command("look");
  tick();
  ASSERT_TRUE(server.wait_received("look\n", 20000)) << server.received().size();
  EXPECT_LT(marks(), size_t(logins)) << "the stream was read before the line went out";

  // The rest at the usual budget: every log-in once, in order.
  frame->socket_read_budget_ms = 200;
  for (int i = 0; i < 3000 && shown().find("Seen\n") == std::string::npos; i++) {
    tick();
    kess_test::pump_events(10);
  }
  const std::string text = shown();
  EXPECT_EQ(marks(), size_t(logins));
  EXPECT_LT(text.rfind('+'), text.find("END\n"));
  EXPECT_LT(text.find("END\n"), text.find("Seen\n"));
  EXPECT_EQ(occurrences(server.received(), "tqlstatus "), 1u) << server.received();
  TConfig::reset_store();
}

// With every tag ending a turn, blocks are cut between any two tags, and a
// tag longer than a read lies across two blocks: everything still arrives
// once and in order, the text around the cuts on the right display, and
// the rests the socket no longer holds are read in the idle passes.
TEST_F(GameConnection, BlocksCutByTheBudgetAreReadWholeAndInOrderAcrossTurns) {
  const int rounds = 300;
  std::string stream = ";swindow_create;notes\nNotes\n40 12\n\n;ewindow_create;", main_lines, note_lines;
  for (int i = 0; i < rounds; i++) {
    const std::string n = std::to_string(i);
    stream += "main " + n + "\r\n;sappend;notes;eappend;note " + n + "\r\n;tunappend;";
    if (i % 20 == 0) stream += ";slong;" + std::string(12000, 'x') + ";elong;";
    main_lines += "main " + n + "\n";
    note_lines += "note " + n + "\n";
  }
  kess_test::script s;
  s.expect("\n").send(stream + "done\r\n").hold();
  kess_test::script_server server(s, tls_options());
  const client_idle_mode idle;
  open_frame(server.port());
  ASSERT_TRUE(tick_until_cut_short(0)) << "no turn of reading was cut short";
  bool rest_seen = false;
  ASSERT_TRUE(kess_test::pump_until(
      [&] {
        if (frame->socket_rest_length > 0) rest_seen = true;
        return shown().find("done\n") != std::string::npos;
      },
      60000))
      << "the idle passes stopped reading";
  EXPECT_TRUE(rest_seen);
  EXPECT_NE(shown().find(main_lines + "done\n"), std::string::npos) << shown();
  kess_ansi_display* notes = frame->popup_manager->find_display("notes");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->text->get_all_text(), note_lines);
  EXPECT_EQ(shown().find("note "), std::string::npos);
}

// The rest of a block cut short belongs to its connection: a disconnect
// drops it, and the next connection's stream is read from its own start.
TEST_F(GameConnection, ADisconnectDropsTheRestOfACutBlock) {
  kess_test::script s;
  s.expect("\n").send(";tbclear;one\r\n;tbclear;two\r\n;tbclear;three\r\n").hold();
  kess_test::script_server server(s, tls_options());
  open_frame(server.port());
  ASSERT_TRUE(tick_until_cut_short(0));
  ASSERT_GT(frame->socket_rest_length, 0) << "no block was cut short";
  frame->socket_disconnect("Disconnecting.");
  EXPECT_EQ(frame->socket_rest_length, 0);
  EXPECT_EQ(frame->socket_read_unfinished, 0);

  frame->socket_read_budget_ms = 200;
  kess_mw::start_reconnect();
  for (int i = 0; i < 3; i++) tick();
  ASSERT_TRUE(server.wait_received(identification() + identification(), 20000)) << server.received();
  const std::string banner = "Disconnecting.\n";
  for (int i = 0; i < 200 && shown().find("three\n", shown().find(banner)) == std::string::npos; i++) {
    tick();
    kess_test::pump_events(10);
  }
  // Anything after it would show by now.
  for (int i = 0; i < 20; i++) {
    tick();
    kess_test::pump_events(10);
  }
  const std::string after = shown().substr(shown().find(banner));
  EXPECT_NE(after.find("one\ntwo\nthree\n"), std::string::npos) << after;
  EXPECT_EQ(occurrences(after, "two\n"), 1u) << after;
}

// A connected client with nothing arriving has quiet ticks: the toolkit's
// idle pass after them is dropped. A tick that writes or reads is busy.
TEST_F(GameConnection, TicksWithNothingToReadOrWriteAreQuiet) {
  kess_test::script s;
  s.expect("\n").send("Hello\r\n").expect("look\n").send("You see a tree.\r\n").hold();
  kess_test::script_server server(s, tls_options());
  open_frame(server.port());
  ASSERT_TRUE(tick_until_shown("Hello\n")) << shown();
  // Marks are set only under the running timer (slow here, so that only
  // these hand-made ticks run); each tick's mark is taken at once, as the
  // toolkit does after every timer event.
  frame->update_timer.Start(3600000);
  auto tick_was_quiet = [&] {
    tick();
    return !kess_gui_app::idle_wake_wanted();
  };
  for (int i = 0; i < 5; i++) tick_was_quiet();
  EXPECT_TRUE(tick_was_quiet());
  EXPECT_TRUE(tick_was_quiet());

  frame->socket_send_command("look");
  EXPECT_FALSE(tick_was_quiet()) << "the tick that writes";
  ASSERT_TRUE(server.wait_received("look\n", 20000));
  bool busy_read = false;
  for (int i = 0; i < 100 && shown().find("You see a tree.\n") == std::string::npos; i++) {
    kess_test::pump_events(10);
    if (!tick_was_quiet()) busy_read = true;
  }
  EXPECT_NE(shown().find("You see a tree.\n"), std::string::npos) << shown();
  EXPECT_TRUE(busy_read);
  EXPECT_TRUE(tick_was_quiet());
  EXPECT_TRUE(kess_gui_app::quiet_ticks_in_use());
  frame->update_timer.Stop();
}

// Lines of the player's, as typed in the command line: "P01 " and so on,
// filled up to `length` bytes.
std::vector<std::string> numbered_lines(int first, int count, size_t length) {
  std::vector<std::string> lines;
  for (int n = first; n < first + count; n++) {
    std::string line = (n < 10 ? "P0" : "P") + std::to_string(n) + " ";
    line.resize(length, char('a' + n % 26));
    lines.push_back(line);
  }
  return lines;
}

void type_lines(kess_mw* frame, const std::vector<std::string>& lines, std::string* expected) {
  for (const std::string& line : lines) {
    frame->handle_async_control_command(line.c_str(), 1, kess_line_origin::typed);
    *expected += line + "\n";
  }
}

// Ticks, each time as soon as the server has taken more, until it has
// received `size` bytes; false after a minute.
bool tick_until_all_received(kess_mw* frame, kess_test::script_server& server, size_t size) {
  const long long end = kess_test::now_ms() + 60000;
  for (size_t known; (known = server.received().size()) < size;) {
    if (kess_test::now_ms() >= end) return false;
    kess_test::frame_tick(frame);
    kess_test::pump_events_once();
    server.wait_received_more(known, 99, 20);
  }
  return true;
}

// A server that stops taking data (a stalled link): what the player types
// meanwhile waits in the client, far more than the kernel's buffers hold,
// and reaches the server whole and in order once it reads again.
TEST_F(GameConnection, LinesTypedWhileTheServerTakesNothingArriveWholeAndInOrder) {
  kess_test::script s;
  s.expect("\n").wait_for_gate().hold();
  kess_test::server_options options = tls_options();
  options.receive_buffer = 4096;
  kess_test::script_server server(s, options);
  frame = kess_test::open_connected_frame(server);
  ASSERT_NE(frame, nullptr);
  const int small = 4096;
  ASSERT_EQ(setsockopt(frame->connection.get_descriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  std::string expected = identification();

  // Half of a paste of 26 lines, written until the kernel takes no more ...
  type_lines(frame, numbered_lines(1, 13, 4000), &expected);
  ASSERT_EQ(socket_write_offset, 13 * 4001) << "lines were refused";
  int waiting = -1;
  for (int i = 0; i < 200 && socket_write_offset != waiting; i++) {
    waiting = socket_write_offset;
    for (int k = 0; k < 3; k++) tick();
    kess_test::pump_events(10);
  }
  ASSERT_GT(socket_write_offset, 0) << "the kernel took everything: the link never stalled";
  // ... then the other half, while a write is unfinished.
  type_lines(frame, numbered_lines(14, 13, 4000), &expected);
  for (int i = 0; i < 5; i++) tick();
  EXPECT_GT(socket_write_offset, 13 * 4001);
  EXPECT_EQ(shown().find("not sent"), std::string::npos) << "a line was refused";

  server.open_gate();
  ASSERT_TRUE(tick_until_all_received(frame, server, expected.size()))
      << server.received().size() << " of " << expected.size() << " bytes arrived";
  for (int i = 0; i < 5; i++) tick();
  kess_test::pump_events(50);
  const std::string got = server.received();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the lines arrived changed or out of order";
  EXPECT_EQ(socket_write_offset, 0);
}

// Past the queue's limit a line is refused whole, and the player reads that
// it was not sent right below its echo; the lines before and after it go
// out whole.
TEST_F(GameConnection, ALineBeyondTheQueuesLimitIsRefusedWholeAndThePlayerIsTold) {
  kess_test::script s;
  s.expect("\n").wait_for_gate().hold();
  kess_test::script_server server(s, tls_options());
  frame = kess_test::open_connected_frame(server);
  ASSERT_NE(frame, nullptr);
  std::string expected = identification();

  // A paste of more than the limit, all of it typed before the next tick.
  const int fitting = socket_write_queue_limit / 4000;
  type_lines(frame, numbered_lines(1, fitting, 3999), &expected);
  EXPECT_EQ(shown().find("not sent"), std::string::npos) << "a line below the limit was refused";
  const std::string refused = numbered_lines(fitting + 1, 1, 3999)[0];
  frame->handle_async_control_command(refused.c_str(), 1, kess_line_origin::typed);
  const std::string text = shown();
  const size_t echo = text.rfind(">" + refused + "<");
  ASSERT_NE(echo, std::string::npos);
  const std::string note =
      "\nThe line was not sent: the server is not taking what is sent, and the 4 MB kept for it are full.\n";
  EXPECT_NE(text.find(note, echo), std::string::npos)
      << text.substr(echo + refused.size());
  type_lines(frame, {"after"}, &expected);

  server.open_gate();
  ASSERT_TRUE(tick_until_all_received(frame, server, expected.size()))
      << server.received().size() << " of " << expected.size() << " bytes arrived";
  const std::string got = server.received();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the lines arrived changed or out of order";
}

// Settings files written in this process, by path (each save replaces its
// file once).
std::map<std::string, int> settings_writes;
void count_settings_write(const char* path) { settings_writes[path]++; }

// A server that sends many new character names and then many identifiers:
// the connection keeps the settings of the first few names only, nothing is
// written while the tags arrive but the system file (once, or once every few
// seconds), no character file is written for an identifier, and the exit
// save leaves one file per kept name.
TEST_F(GameConnection, NewNamesAndIdentifiersFromTheServerWriteLittle) {
  kess_test::log_capture log(1);
  load_settings();
  TConfig::SetSystemAudio(0);
  const std::string dir = kess_client_get_config_directory_path();
  std::string stream;
  for (int i = 0; i < 100; i++) stream += ";slogin;Name" + std::to_string(i) + ";elogin;";
  for (int i = 0; i < 50; i++) stream += ";suuid;server-id-" + std::to_string(i) + ";euuid;";
  stream += "Done\r\n";
  kess_test::script s;
  s.expect("\n").send(stream).hold();
  kess_test::script_server server(s, tls_options());
  settings_writes.clear();
  kess_atomic_file_before_rename = count_settings_write;
  struct unhook {
    ~unhook() { kess_atomic_file_before_rename = nullptr; }
  } unhook_at_end;
  open_frame(server.port());
  const long long start = kess_test::now_ms();
  ASSERT_TRUE(tick_until_streamed("Done\n")) << shown();
  for (int i = 0; i < 3; i++) tick();
  const long long elapsed = kess_test::now_ms() - start;
  EXPECT_STREQ(global_uuid, "server-id-49");
  const int cap = TConfig::max_new_records_per_connection;
  ASSERT_NE(TConfig::current(), nullptr);
  EXPECT_STREQ(TConfig::current()->name, ("Name" + std::to_string(cap - 1)).c_str());
  // The title names the character whose settings are in use, not a refused one.
  EXPECT_EQ(frame->GetTitle(), "Embermoor - Player Name" + std::to_string(cap - 1));
  EXPECT_EQ(TConfig::records().size(), size_t(cap));

  const std::string system_file = dir + "/embermoor.cfg";
  int system_writes = 0, character_writes = 0;
  for (const auto& w : settings_writes) (w.first == system_file ? system_writes : character_writes) += w.second;
  EXPECT_GE(system_writes, 1);
  EXPECT_LE(system_writes, 1 + elapsed / TConfig::system_save_interval_ms) << elapsed << " ms";
  EXPECT_EQ(character_writes, 0);
  EXPECT_NE(kess_test::read_file(system_file).find("<uuid>server-id-49</uuid>"), std::string::npos);

  // The exit save writes the kept characters' files.
  settings_writes.clear();
  ASSERT_EQ(save_system_config(), 1);
  EXPECT_EQ(settings_writes.size(), size_t(cap) + 1);
  size_t files = 0;
  if (DIR* d = ::opendir((dir + "/char_configs").c_str())) {
    while (const dirent* e = ::readdir(d)) files += e->d_name[0] != '.';
    ::closedir(d);
  }
  EXPECT_EQ(files, size_t(cap));
  const std::string text = log.text();
  size_t notes = 0;
  for (size_t at = text.find("refusing new ones"); at != std::string::npos; at = text.find("refusing new ones", at + 1))
    notes++;
  EXPECT_EQ(notes, 1u) << text;
  TConfig::reset_store();
}

// Identifiers far longer than one, with lines of their own and escape
// sequences inside: whatever the log says of them stays on its own line,
// escaped and short.
TEST_F(GameConnection, LongIdentifiersFromTheServerWriteNoLinesOfTheirOwnIntoTheLog) {
  kess_test::log_capture log(3);
  load_settings();
  TConfig::SetSystemAudio(0);
  const std::string tag = ";suuid;X000000" + std::string(40, 'A') + "\nBOOT START forged line\n\x1b[2J\x1b[31mRED\x1b[0m" +
                          std::string(14000, 'B') + ";euuid;";
  std::string stream;
  for (int i = 0; i < 400; i++) stream += tag;
  stream += "Done\r\n";
  kess_test::script s;
  s.expect("\n").send(stream).hold();
  kess_test::script_server server(s, tls_options());
  open_frame(server.port());
  ASSERT_TRUE(tick_until_streamed("Done\n")) << shown();
  const std::string text = log.text();
  int quoting = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    for (const char* forged : {"BOOT", "RED", "AAAA", "BBBB", "X000000", "\x1b"})
      EXPECT_NE(line.rfind(forged, 0), 0u) << "a line starts with the server's text: " << line.substr(0, 80);
    if (line.find("X000000") == std::string::npos) continue;
    quoting++;
    EXPECT_LE(line.size(), 600u) << line.substr(0, 80);
  }
  EXPECT_GT(quoting, 0) << "the overflowing identifier is noted";
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  TConfig::reset_store();
}

// A log-in name of 200 high bytes (1,200 characters escaped) from the
// server, saved by the frame's exit save: the next start loads the same
// character, and its save keeps the system file's curr_config.
TEST_F(GameConnection, ALongHighByteLogInIsTheCharacterOfTheNextStart) {
  load_settings();
  TConfig::SetSystemAudio(0);
  const std::string name(200, '\xe9');
  kess_test::script s;
  s.expect("\n").send(";slogin;" + name + ";elogin;Done\r\n").hold();
  kess_test::script_server server(s, tls_options());
  open_frame(server.port());
  ASSERT_TRUE(tick_until_shown("Done\n")) << shown();
  ASSERT_NE(TConfig::current(), nullptr);
  EXPECT_EQ(TConfig::current()->is_name(name.c_str()), 1);

  // The orderly exit's last step: the close that cannot be vetoed.
  frame->socket_disconnect("test over");
  wxCloseEvent close(wxEVT_CLOSE_WINDOW);
  close.SetCanVeto(false);
  frame->OnClose(close);
  frame = nullptr;
  kess_test::pump_events(20);
  kess_test::use_built_game_host();
  const std::string system_file = std::string(kess_client_get_config_directory_path()) + "/embermoor.cfg";
  const std::string saved = kess_test::read_file(system_file);
  std::string escaped;
  for (int i = 0; i < 200; i++) escaped += "&#233;";
  EXPECT_NE(saved.find("<curr_config>" + escaped + "</curr_config>"), std::string::npos) << saved;

  kess_test::log_capture log;
  TConfig::reset_store();
  load_system_config();
  ASSERT_NE(TConfig::current(), nullptr);
  EXPECT_EQ(TConfig::current()->is_name(name.c_str()), 1);
  EXPECT_FALSE(log.has("unable to load or find previous config")) << log.text();
  ASSERT_EQ(save_system_config(), 1);
  EXPECT_EQ(kess_test::read_file(system_file), saved);
  TConfig::reset_store();
}

// Ticks until the main display's flashes are busy; then `frames` ticks more,
// each frame's painted background watched from the background before the
// flashes on. Every `every` frames `between` runs, `times` times.
kess_test::flash_watch watch_flashes(kess_mw* frame, int frames, int every = 1, int times = 0,
                                     const std::function<void()>& between = nullptr) {
  kess_textctrl* text = frame->main_display->text;
  kess_test::flash_watch watch;
  watch.frame(kess_test::painted_background(text), text->base_background);
  for (int i = 0; i < 500 && !text->colorflash_busy(); i++) {
    kess_test::frame_tick(frame);
    kess_test::pump_events(5);
  }
  EXPECT_TRUE(text->colorflash_busy());
  watch.frame(kess_test::painted_background(text), text->base_background);
  for (int i = 1; i <= frames; i++) {
    if (i % every == 0 && i / every <= times) between();
    kess_test::frame_tick(frame);
    watch.frame(kess_test::painted_background(text), text->base_background);
  }
  return watch;
}

// The flash tags from the server, read and shown by the frame's own ticks:
// the strobe tag and the 2^31-frame flash.
TEST_F(GameConnection, ColourFlashesFromTheServerKeepToTheLimits) {
  load_settings();
  const int second = kess_test::flash_watch::frames_per_second;
  kess_test::script s;
  s.expect("\n")
      .send(";slogin;Arwen;elogin;;sevent;colorflash " + kess_test::strobe_colorflash() + ";eevent;")
      .expect("long\n")
      .send(";sevent;colorflash ffffff ffffff 2147483647;eevent;")
      .hold();
  kess_test::script_server server(s, tls_options());
  frame = kess_test::open_connected_frame(server);
  ASSERT_NE(frame, nullptr);
  kess_textctrl* text = frame->main_display->text;

  const kess_test::flash_watch strobe = watch_flashes(frame, 70 * second);
  EXPECT_LE(strobe.most_flashes_in_a_second(), 3);
  EXPECT_LE(strobe.longest_run, 10 * second);
  EXPECT_FALSE(text->colorflash_busy());

  frame->socket_send_command("long");
  const kess_test::flash_watch long_flash = watch_flashes(frame, 20 * second);
  EXPECT_GT(long_flash.longest_run, 0);
  EXPECT_LE(long_flash.longest_run, 10 * second);
  EXPECT_EQ(kess_test::painted_background(text), text->base_background);
  TConfig::reset_store();
}

// Several flash tags in one write are read in one turn: however many colours
// their starts and the tick work out, each frame paints one, and what the
// frames paint keeps to the limit. The server sends four strobes together,
// then again each time the client asks, every 1.2 s.
TEST_F(GameConnection, FlashTagsReadTogetherKeepToTheLimitOnThePaintedFrames) {
  load_settings();
  const int second = kess_test::flash_watch::frames_per_second;
  std::string four;
  for (const std::string& tag : kess_test::four_switching_colorflashes()) four += ";sevent;colorflash " + tag + ";eevent;";
  kess_test::script s;
  s.expect("\n").send(";slogin;Arwen;elogin;" + four);
  for (int i = 0; i < 9; i++) s.expect("again\n").send(four);
  s.hold();
  kess_test::script_server server(s, tls_options());
  frame = kess_test::open_connected_frame(server);
  ASSERT_NE(frame, nullptr);
  kess_textctrl* text = frame->main_display->text;

  // The client asks between two frames, and the next frame's tick reads the
  // answer: the frames are counted by ticks, not by the clock.
  const auto ask_again = [&] {
    const size_t known = server.received().size();
    frame->socket_send_command("again");
    frame->socket_write_queued();
    ASSERT_TRUE(server.wait_received_more(known, INT_MAX, 20000));
    kess_sleep_ms(50);
  };
  const kess_test::flash_watch watch = watch_flashes(frame, 30 * second, 60, 9, ask_again);
  EXPECT_LE(watch.most_changes_in_a_second, kess_colorflash_list::max_changes_per_second);
  EXPECT_GE(watch.most_changes_in_a_second, 4);
  EXPECT_LE(watch.longest_run, 10 * second);
  EXPECT_FALSE(text->colorflash_busy());
  EXPECT_EQ(kess_test::painted_background(text), text->base_background);
  TConfig::reset_store();
}

}  // namespace
