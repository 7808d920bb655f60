// The File, Help and web-page commands on a real frame, and the saved logs
// written from the main display's render list.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_ansi_palette.h"
#include "kess_boot.h"
#include "kess_mw.h"
#include "kess_ssl.h"
#include "tconfig.h"
#include "temp_home.h"
#include "url_opener_stand_in.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process's one TLS context, trusting the test servers' authority.
void start_tls_once() {
  static const bool started = [] {
    kess_test::trust_test_ca();
    return kess_ssl_startup() == 1;
  }();
  ASSERT_TRUE(started);
}

class FileCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_tls_once(); }
  void SetUp() override {
    TConfig::setup_default_config("");
    frame = kess_test::open_test_frame(1);  // nothing listens: the frame stays offline
    frame->main_display->clear_scrollback();
  }
  void TearDown() override {
    kess_test::close_test_frame(frame);
    TConfig::reset_store();
  }
  std::string shown() { return frame->main_display->text->get_all_text(); }
  // A short coloured session: bright red with the three HTML specials, the
  // default colour dimmed, then plain text.
  void play_session() {
    const std::string wire = "\x1b[1m\x1b[31m<a&b>\x1b[0m ok\n\x1b[2mfaint\x1b[0m\nplain\n";
    frame->main_display->display_socket_data(wire.data(), int(wire.size()));
  }
  std::string save(const char* name, int html, int* result = nullptr) {
    const std::string path = home.path() + "/" + name;
    const int r = frame->save_logfile(wxString::FromUTF8(path.c_str()), html);
    if (result) *result = r;
    return read_file(path);
  }

  kess_test::temp_home home;
  kess_mw* frame = nullptr;
};

std::string html_of(kess_ansi_display* d) {
  FILE* f = std::tmpfile();
  d->render_html_to_file(f, std::time_t(0));
  std::fseek(f, 0, SEEK_END);
  std::string html(size_t(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(&html[0], 1, html.size(), f), html.size());
  std::fclose(f);
  return html;
}

const char html_head[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
    "<html>\n<head>\n<title>Embermoor Logfile - Thu Jan  1 00:00:00 1970\n</title>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n"
    "<style type=\"text/css\">\n"
    "body     {background-color:#000000}\n"
    ".dwhite  {color:#606060}\n.white   {color:#a0a0a0}\n.bwhite  {color:#ffffff}\n"
    ".dred    {color:#550000}\n.red     {color:#aa0000}\n.bred    {color:#ff5555}\n"
    ".dyellow {color:#774000}\n.yellow  {color:#aa8800}\n.byellow {color:#ffff55}\n"
    ".dgreen  {color:#005500}\n.green   {color:#00aa00}\n.bgreen  {color:#55ff55}\n"
    ".dcyan   {color:#008060}\n.cyan    {color:#0080aa}\n.bcyan   {color:#40ffff}\n"
    ".dblue   {color:#000088}\n.blue    {color:#0000cc}\n.bblue   {color:#5050ff}\n"
    ".dpurple {color:#550088}\n.purple  {color:#aa00cc}\n.bpurple {color:#ff40ff}\n"
    "</style>\n</head>\n<body><pre><tt>\n";
const char html_tail[] = "\n</tt></pre></body>\n</html>\n";

// The style sheet keeps the default palette whatever palette the view uses;
// saving twice gives the same file (the pending run is moved once).
TEST_F(FileCommands, SavedLogsKeepEveryRunAndTheColoursByteForByte) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(html_of(frame->main_display), std::string(html_head) + html_tail);
  const int* palette = ansi_palette;
  ansi_palette = ansi_color_bright;
  play_session();
  const std::string body =
      "<span class=\"bred\">&lt;a&amp;b&gt;</span><span class=\"white\"> ok\n</span>"
      "<span class=\"dwhite\">faint</span><span class=\"white\">\nplain\n</span>";
  EXPECT_EQ(html_of(frame->main_display), std::string(html_head) + body + html_tail);
  EXPECT_EQ(html_of(frame->main_display), std::string(html_head) + body + html_tail);
  ansi_palette = palette;
  EXPECT_EQ(save("log.txt", 0), "<a&b> ok\nfaint\nplain\n");
}

// A run far longer than any line buffer is written whole in both forms, and
// the chosen form decides the format, not the file name.
TEST_F(FileCommands, LongRunsAreWrittenWholeAndTheTypeDecidesTheFormat) {
  const std::string run(20000, 'x');
  frame->main_display->display_socket_data(run.data(), int(run.size()));
  int ok = 0;
  EXPECT_EQ(save("long.html", 0, &ok), run);
  EXPECT_EQ(ok, 1);
  EXPECT_NE(shown().find("Plain text log saved to file '" + home.path() + "/long.html'.\n\n"), std::string::npos);
  const std::string html = save("long.txt", 1, &ok);
  EXPECT_NE(html.find("<span class=\"white\">" + run + "</span>"), std::string::npos);
  EXPECT_NE(shown().find("HTML log saved to file '"), std::string::npos);
}

// A folder with non-ASCII letters works; a folder that is not there and a
// full device fail with a message and are never reported as saved.
TEST_F(FileCommands, SaveReportsOpenAndWriteFailures) {
  play_session();
  const std::string folder = home.path() + "/\xc3\x9c" "bung";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  int ok = 0;
  EXPECT_EQ(save("\xc3\x9c" "bung/log.txt", 0, &ok), "<a&b> ok\nfaint\nplain\n");
  EXPECT_EQ(ok, 1);

  frame->main_display->clear_scrollback();
  const std::string missing = home.path() + "/no-such-folder/log.html";
  EXPECT_EQ(frame->save_logfile(wxString::FromUTF8(missing.c_str()), 1), 0);
  EXPECT_NE(shown().find("Error - unable to open file '" + missing + "'.\nLogfile was not saved!\n\n"),
            std::string::npos)
      << shown();

  frame->main_display->clear_scrollback();
  EXPECT_EQ(frame->save_logfile("/dev/full", 1), 0);
  EXPECT_NE(shown().find("Error - unable to write file '/dev/full'.\nLogfile was not saved!\n\n"),
            std::string::npos)
      << shown();
  EXPECT_EQ(shown().find("saved to file"), std::string::npos);
}

// The save dialog's answer: a name typed without an extension gets the
// chosen type's; a file that already has the longer name is replaced only
// when the player says so (the dialog asked only about the name as typed).
TEST_F(FileCommands, ANameWithoutAnExtensionGetsTheChosenTypes) {
  const std::string plain_log = "<a&b> ok\nfaint\nplain\n";
  const struct {
    const char* typed;
    int html;
    const char* written;
  } rows[] = {
      {"log", 1, "log.html"},
      {"notes", 0, "notes.txt"},
      {"kept.name", 0, "kept.name"},
      {"log.txt", 1, "log.txt"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.typed);
    frame->main_display->clear_scrollback();
    play_session();
    EXPECT_EQ(frame->save_logfile_as(wxString::FromUTF8((home.path() + "/" + r.typed).c_str()), r.html), 1);
    const std::string saved = read_file(home.path() + "/" + r.written);
    if (r.html)
      EXPECT_EQ(saved.rfind("<!DOCTYPE HTML", 0), 0u) << saved;
    else
      EXPECT_EQ(saved, plain_log);
    EXPECT_NE(shown().find(" log saved to file '" + home.path() + "/" + r.written + "'.\n\n"), std::string::npos);
  }
  EXPECT_EQ(::access((home.path() + "/log").c_str(), F_OK), -1);
  EXPECT_EQ(::access((home.path() + "/notes").c_str(), F_OK), -1);

  // "notes.txt" exists now: typing "notes" again asks before replacing it.
  kess_test::write_file(home.path() + "/notes.txt", "keep me");
  const wxString notes = wxString::FromUTF8((home.path() + "/notes").c_str());
  frame->main_display->clear_scrollback();
  play_session();
  {
    wxTEST_DIALOG(EXPECT_EQ(frame->save_logfile_as(notes, 0), 0), wxExpectModal<wxMessageDialog>(wxID_NO));
  }
  EXPECT_EQ(read_file(home.path() + "/notes.txt"), "keep me");
  EXPECT_EQ(shown().find("saved to file"), std::string::npos) << shown();
  {
    wxTEST_DIALOG(EXPECT_EQ(frame->save_logfile_as(notes, 0), 1), wxExpectModal<wxMessageDialog>(wxID_YES));
  }
  EXPECT_EQ(read_file(home.path() + "/notes.txt"), plain_log);
}

// Offline answers of the File and Help commands (a cleared view shows no
// first empty line).
TEST_F(FileCommands, OfflineCommandsAnswerLocally) {
  const std::string rule = "\n=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";
  struct row {
    void (kess_mw::*handler)(wxCommandEvent&);
    std::string expected;
  };
  const row rows[] = {
      {&kess_mw::menu_help_mud_basic_help, "\n" + rule + "\n\nYou must be connected to the server to view the in-game "
                                           "help.\n(The on-line help is the same, you could try there instead.)\n" +
                                           rule + "\n"},
      {&kess_mw::menu_help_mud_more_help, "\n" + rule + "\n\nYou must be connected to the server to view the in-game "
                                          "help.\n(The on-line help is the same, you could try there instead.)\n" +
                                          rule + "\n"},
      {&kess_mw::menu_view_clear_scrollback, "\n\nScrollback cleared.\n\n"},
  };
  for (const row& r : rows) {
    frame->display_write("old text");
    frame->main_display->clear_scrollback();
    wxCommandEvent unused;
    (frame->*r.handler)(unused);
    EXPECT_EQ(shown(), r.expected);
  }

  // About: the launcher line only when there is a launcher version.
  for (const char* launcher : {"", "2.5"}) {
    std::snprintf(bootloader_version, sizeof bootloader_version, "%s", launcher);
    frame->main_display->clear_scrollback();
    wxCommandEvent unused;
    frame->menu_help_about(unused);
    const std::string text = shown();
    EXPECT_NE(text.find(rule + "\nEmbermoor Client Version: 1.096-mac-rc4"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nLauncher Version:          2.5\nClient config directory:   ") != std::string::npos,
              launcher[0] != 0)
        << text;
    const std::string tail = rule + "\n\nUnable to retrieve server version.";
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), tail.size())), tail);
  }
  bootloader_version[0] = 0;

  // Connect while offline tries to connect (nothing listens on the port).
  frame->main_display->clear_scrollback();
  wxCommandEvent unused;
  frame->menu_file_connect(unused);
  EXPECT_NE(shown().find("Connecting to server..."), std::string::npos) << shown();
}

// Every web page's menu id reaches the opener with its address, then the
// confirmation.
TEST_F(FileCommands, WebPagesOpenTheirAddresses) {
  kess_test::url_opener_stand_in opener(home.path());
  const std::string site = "http://" EMBERMOOR_WEB_HOST, pages = site + ":8080";
  const struct {
    int id;
    std::string url;
    const char* confirmation;
  } rows[] = {
      {79, site + "/?tq", "Opening the main Embermoor web page in your browser..."},
      {80, site + "/forum", "Opening the Embermoor Player Forums in your browser..."},
      {81, site + "/guides?tq", "Opening the Embermoor Player Guides page in your browser..."},
      {82, pages + "/help", "Opening the help page search engine in your browser..."},
      {83, site + "/maps?tq", "Opening the Embermoor Maps page in your web browser..."},
      {84, pages + "/shops", "Opening the Embermoor Stores and Shops page in your web browser..."},
      {85, pages + "/spells", "Opening the Embermoor Spells and Skills page in your web browser..."},
      {86, site + "/quests?tq", "Opening the Embermoor Quest Guides in your web browser..."},
      {87, pages + "/areas", "Opening the Embermoor Area list in your web browser..."},
      {88, pages + "/rules", "Opening the Embermoor Rules in your web browser..."},
      {89, pages + "/commands", "Opening the Embermoor Command list in your web browser..."},
      {90, pages + "/socials", "Opening the Embermoor Social list in your web browser..."},
      {91, pages + "/faq", "Opening the Embermoor FAQ in your web browser..."},
      {92, pages + "/changes", "Opening the Embermoor Changelog in your web browser..."},
  };
  std::string urls;
  for (const auto& r : rows) {
    frame->main_display->clear_scrollback();
    wxCommandEvent menu(wxEVT_MENU, r.id);
    frame->ProcessWindowEvent(menu);
    urls += r.url + "\n";
    EXPECT_TRUE(kess_test::pump_until([&] { return opener.urls() == urls; }, 20000)) << r.url;
    EXPECT_EQ(shown(), std::string("\n\n") + r.confirmation + "\n");
  }
}

// The help requests on a frame connected to the game server: asked of the
// server once a character is logged in, explained before that.
class ConnectedHelp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_tls_once(); }
  void SetUp() override {
    TConfig::setup_default_config("");
    kess_test::script s;
    s.expect("\n").send("Welcome\r\n").hold();
    server = kess_test::start_tls_game_server(s);
    frame = kess_test::open_connected_frame(*server);
    ASSERT_NE(frame, nullptr);
  }
  void TearDown() override {
    if (frame) kess_test::close_test_frame(frame);
    kess_test::use_built_game_host();
    TConfig::reset_store();
  }
  void choose(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    ASSERT_TRUE(frame->ProcessWindowEvent(event));
  }

  kess_test::temp_home home;
  std::unique_ptr<kess_test::script_server> server;
  kess_mw* frame = nullptr;
};

TEST_F(ConnectedHelp, AskedOfTheServerOnlyOnceLoggedIn) {
  const size_t greeting = server->received().size();
  for (int id : {77, 78}) {
    frame->main_display->clear_scrollback();
    choose(id);
    const std::string text = frame->main_display->text->get_all_text();
    EXPECT_NE(text.find("\nSorry, but in-game help isn't available until after you have logged in."
                        "\n(The on-line help is the same, you could try there instead.)"),
              std::string::npos)
        << text;
  }
  frame->main_display->clear_scrollback();
  choose(93);
  EXPECT_NE(frame->main_display->text->get_all_text().find("Unable to retrieve server version."), std::string::npos);
  kess_test::frame_tick(frame);
  kess_test::pump_events(50);
  EXPECT_EQ(server->received().size(), greeting);

  frame->login_state = 2;
  frame->prefs_dirty = 0;  // no preference report between the requests
  frame->main_display->clear_scrollback();
  for (int id : {77, 78, 93}) choose(id);
  ASSERT_TRUE(kess_test::tick_until_received(frame, *server, "version\n")) << server->received();
  EXPECT_EQ(server->received().substr(greeting), "help\nhelp me\nversion\n");
  EXPECT_EQ(frame->main_display->text->get_all_text().find("Unable to retrieve server version."), std::string::npos);
}

}  // namespace
