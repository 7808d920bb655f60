// Tags and server text on the real main frame: the log-in, the status tags,
// "dirs", events, output selection and routing, and what reaches the debug
// log from a hostile server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "character_config.h"
#include "flash_watch.h"
#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_channel_window.h"
#include "kess_config_dir.h"
#include "kess_ansi_palette.h"
#include "kess_mw.h"
#include "kess_thread.h"
#include "log_capture.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

// The debug log goes to a file of its own from the start of the process.
const kess_test::log_capture log_from_the_start(1);

class TagDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    TConfig::reset_store();
    kess_client_set_up_config_directory("Embermoor");
    load_system_config();
    frame = kess_test::open_test_frame(1);  // nothing listens: the first tick's connect fails at once
    kess_test::pump_events(30);
  }
  void TearDown() override {
    kess_test::close_test_frame(frame);
    TConfig::reset_store();
  }
  void tag(const char* name, const std::string& data) { frame->process_tagged_data(name, data.c_str(), int(data.size())); }
  void stream(const std::string& bytes) { frame->process_socket_data(bytes.data(), int(bytes.size())); }
  std::string shown() { return frame->main_display->text->get_all_text(); }
  std::string shown_in(kess_ansi_display* d) { return d->text->get_all_text(); }

  kess_test::temp_home home;
  kess_mw* frame = nullptr;
};

TEST_F(TagDispatch, LoginSelectsTheCharacterAndEntersTheLoggedInState) {
  character_config* before = TConfig::current();
  ASSERT_NE(before, nullptr);
  before->status_bar = 1;
  before->sky_bar = 0;
  before->hpbar_enable = 0;
  before->exp_display = 1;
  before->enemy_hpbar_enable = 0;
  frame->input_window->line_edit.disable_echo();

  tag("login", "Arwen\nmore text");
  EXPECT_EQ(frame->GetTitle(), "Embermoor - Player Arwen");
  ASSERT_NE(TConfig::current(), nullptr);
  EXPECT_STREQ(TConfig::current()->name, "Arwen");
  EXPECT_EQ(frame->login_state, 2);
  EXPECT_EQ(frame->input_window->line_edit.history_set, 2);
  EXPECT_TRUE(frame->input_window->line_edit.local_echo_enabled());
  for (kess_fkey_button* b : frame->fkey_manager->buttons) EXPECT_EQ(b->active, 1);
  EXPECT_TRUE(frame->status_bar->IsShown());
  EXPECT_FALSE(frame->status_bar->sky_bar.IsShown());
  EXPECT_TRUE(frame->status_display->IsShown());
  EXPECT_EQ(frame->status_display->show_experience, 1);
  EXPECT_EQ(frame->status_display->show_hp, 0);
  EXPECT_EQ(frame->prefs_dirty, 1);
  EXPECT_GT(frame->login_time, 0);
}

TEST_F(TagDispatch, LoginWithoutANameKeepsTitleAndSettings) {
  character_config* before = TConfig::current();
  tag("login", "");
  EXPECT_EQ(frame->GetTitle(), "Embermoor");
  EXPECT_EQ(TConfig::current(), before);
  EXPECT_EQ(frame->login_state, 2);
  EXPECT_EQ(frame->prefs_dirty, 1);
}

// A log-in for the name already logged in does not switch again: the
// record's settings are not applied anew (a palette set in the record since
// stays unapplied), the title stays and no report is asked for. It still
// gives the logged-in command line and its echo. Another name, or the same
// name once the logged-in state was left, switches as the first log-in did.
TEST_F(TagDispatch, ARepeatedLoginForTheSameNameDoesNotSwitchAgain) {
  tag("login", "Arwen");
  character_config* arwen = TConfig::current();
  ASSERT_NE(arwen, nullptr);
  ASSERT_STREQ(arwen->name, "Arwen");
  const int* applied = ansi_palette;
  arwen->font_colors_setting = arwen->font_colors_setting == 2 ? 3 : 2;
  frame->prefs_dirty = 0;
  frame->login_time = 0;
  frame->input_window->line_edit.disable_echo();
  frame->input_window->line_edit.swap_history(1);

  for (const char* name : {"Arwen", "Arwen\nmore", ""}) {
    SCOPED_TRACE(name);
    tag("login", name);
    EXPECT_EQ(ansi_palette, applied) << "the settings were applied again";
    EXPECT_EQ(TConfig::current(), arwen);
    EXPECT_EQ(frame->GetTitle(), "Embermoor - Player Arwen");
    EXPECT_EQ(frame->prefs_dirty, 0);
    EXPECT_EQ(frame->login_state, 2);
    EXPECT_GT(frame->login_time, 0);
    EXPECT_EQ(frame->input_window->line_edit.history_set, 2);
    EXPECT_TRUE(frame->input_window->line_edit.local_echo_enabled());
  }

  tag("login", "Brand");
  EXPECT_EQ(frame->GetTitle(), "Embermoor - Player Brand");
  EXPECT_STREQ(TConfig::current()->name, "Brand");
  EXPECT_EQ(frame->prefs_dirty, 1);
  frame->prefs_dirty = 0;
  tag("login", "Arwen");
  EXPECT_EQ(TConfig::current(), arwen);
  EXPECT_NE(ansi_palette, applied) << "the record's palette was not applied";
  EXPECT_EQ(frame->prefs_dirty, 1);

  for (const char* leaving : {"logoff", "newcreate"}) {
    SCOPED_TRACE(leaving);
    tag("event", leaving);
    frame->prefs_dirty = 0;
    tag("login", "Arwen");
    EXPECT_EQ(frame->prefs_dirty, 1);
    EXPECT_EQ(frame->login_state, 2);
  }
  frame->socket_disconnect("test");
  EXPECT_EQ(frame->GetTitle(), "Embermoor");
  frame->prefs_dirty = 0;
  tag("login", "Arwen");
  EXPECT_EQ(frame->GetTitle(), "Embermoor - Player Arwen");
  EXPECT_EQ(frame->prefs_dirty, 1);
}

TEST_F(TagDispatch, LoginWithAnUnsafeNameKeepsItsSettingsInMemory) {
  tag("login", "../../evil");
  ASSERT_NE(TConfig::current(), nullptr);
  EXPECT_STREQ(TConfig::current()->name, "../../evil");
  save_system_config();
  struct stat st;
  const std::string dir = kess_client_get_config_directory_path();
  EXPECT_NE(::stat((dir + "/char_configs/../../evil.cfg").c_str(), &st), 0);
  EXPECT_NE(::stat((home.path() + "/evil.cfg").c_str(), &st), 0);
}

TEST_F(TagDispatch, StatusTagsWriteTheStatusDisplay) {
  kess_status_display* s = frame->status_display;
  tag("hp", "10 20 30 40 50");
  EXPECT_EQ(s->move, 50);
  EXPECT_EQ(s->move_max, 1);
  tag("hp", "1 2 3 4 5 6");
  EXPECT_EQ(s->hp, 1);
  EXPECT_EQ(s->move_max, 6);

  tag("enemyhp", "57 a big rat");
  EXPECT_EQ(s->enemy_percent, 57);
  EXPECT_STREQ(s->enemy_name.get_text(), "a big rat");
  tag("ncombat", "");
  EXPECT_EQ(s->enemy_percent, -1);
  EXPECT_STREQ(s->enemy_name.get_text(), "(no enemy)");

  tag("xpp", "5 80 20");
  const int expected[8] = {80, 20, 5, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(s->exp_values, expected, sizeof expected));
}

TEST_F(TagDispatch, DirsSetsButtonsAndTheMapExitsAndRefusesABadMask) {
  kess_test::log_capture log(2);
  kess_command_button* const* compass = frame->direction_buttons->buttons;
  tag("dirs", "on AB");  // north only
  EXPECT_EQ(compass[1]->button_state, 0);
  EXPECT_EQ(compass[1]->highlighted, 1);
  EXPECT_EQ(compass[2]->highlighted, 0);
  EXPECT_EQ(frame->automap_display->renderer.exit_mask, 1);
  tag("dirs", "off");
  EXPECT_EQ(compass[1]->button_state, 2);
  EXPECT_EQ(compass[1]->highlighted, 1);
  tag("dirs", "on \x01\x7f");
  EXPECT_EQ(compass[1]->highlighted, 1);
  EXPECT_EQ(compass[2]->highlighted, 0);
  EXPECT_EQ(frame->automap_display->renderer.exit_mask, 1);
  EXPECT_TRUE(log.has("bad dirs mask in 'on \\x01\\x7f'")) << log.text();
  tag("dirs", "up YA");
  EXPECT_TRUE(log.has("bad dirs string 'up YA'")) << log.text();
  EXPECT_EQ(frame->automap_display->renderer.exit_mask, 768);
}

TEST_F(TagDispatch, EventsChangeStateAndMeasureThePing) {
  tag("event", "newcreate");
  EXPECT_EQ(frame->login_state, 1);
  tag("event", "logoff");
  EXPECT_EQ(frame->login_state, 3);

  // A pong without a ping is ignored.
  frame->ping_send_time = 0;
  tag("event", "tqpong");
  const kess_ping_history& ping = frame->status_bar->ping;
  EXPECT_EQ(ping.count, 0);
  frame->ping_send_time = kess_gettimeofday_useconds() - 123456;
  tag("event", "tqpong");
  ASSERT_EQ(ping.count, 1);
  EXPECT_GE(ping.average, 123);
  EXPECT_LT(ping.average, 1123);
  tag("event", "tqpong");  // one answer per ping
  EXPECT_EQ(ping.count, 1);
}

TEST_F(TagDispatch, ColorflashFollowsItsSetting) {
  kess_textctrl* text = frame->main_display->text;
  TConfig::current()->colorflash_enable = 0;
  tag("event", "colorflash ff0000 000000 10");
  EXPECT_EQ(text->colorflash_count(), 0);
  TConfig::current()->colorflash_enable = 1;
  tag("event", "colorflash ff0000 000000 10");
  EXPECT_EQ(text->colorflash_count(), 1);
}

using kess_test::painted_background;

// One animation frame of every animated window, then what `text` paints.
kess_color next_frame(kess_textctrl* text) {
  kess_embedded_window::animation_update(20);
  return painted_background(text);
}

const std::string strobe_tag = "colorflash " + kess_test::strobe_colorflash();
// Red and green of about one brightness, one frame each.
const std::string red_green_tag = "colorflash " + kess_test::strobe_colorflash("ff0000", "009400", 225);

TEST_F(TagDispatch, StrobeTagsShowAtMostThreeFlashesASecond) {
  kess_textctrl* text = frame->main_display->text;
  struct Case {
    const char* name;
    const std::string& data;
    int every;  // frames between tags; 0: the tag once
  };
  const Case cases[] = {{"once", strobe_tag, 0},
                        {"every two seconds", strobe_tag, 100},
                        {"every frame", strobe_tag, 1},
                        {"red and green once", red_green_tag, 0},
                        {"red and green every two seconds", red_green_tag, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kess_test::flash_watch watch;
    // A tag shows from the tick that ends its frame on.
    const auto send = [&] {
      const kess_color before = painted_background(text);
      tag("event", c.data);
      EXPECT_EQ(painted_background(text), before);
    };
    send();
    for (int i = 1; i < 60 * kess_test::flash_watch::frames_per_second; i++) {
      if (c.every && i % c.every == 0) send();
      watch.frame(next_frame(text), text->base_background);
    }
    EXPECT_LE(watch.most_changes_in_a_second, 6);
    EXPECT_LE(watch.most_jumps_in_a_second, 6);
    EXPECT_LE(watch.longest_run, 10 * kess_test::flash_watch::frames_per_second);
    // Left alone, the display returns to its background and the animation ends.
    for (int i = 0; i < 600 && text->colorflash_count(); i++) watch.frame(next_frame(text), text->base_background);
    for (int i = 0; i < 100; i++) kess_embedded_window::animation_update(20);
    EXPECT_EQ(painted_background(text), text->base_background);
    EXPECT_EQ(text->colorflash_count(), 0);
  }
}

TEST_F(TagDispatch, TheTwoToTheThirtyOneFrameFlashIsOverWithinTenSeconds) {
  kess_textctrl* text = frame->main_display->text;
  tag("event", "colorflash ffffff ffffff 2147483647");
  int white = 0;
  for (int i = 0; i < 20 * kess_test::flash_watch::frames_per_second; i++)
    if (next_frame(text) == kess_color(255, 255, 255)) white++;
  EXPECT_GT(white, 0);
  EXPECT_LE(white, 10 * kess_test::flash_watch::frames_per_second);
  EXPECT_EQ(painted_background(text), text->base_background);
  EXPECT_EQ(text->colorflash_count(), 0);
  EXPECT_EQ(text->frames_remaining, 0);  // off the animation list
}

TEST_F(TagDispatch, OrdinaryColourFlashesLookAsBefore) {
  kess_textctrl* text = frame->main_display->text;
  ASSERT_EQ(text->base_background, kess_color(0, 0, 0));
  struct Case {
    const char* data;
    std::vector<kess_color> frames;  // painted by the tag's frame, then by each frame after it
  };
  const auto red = [](int r) { return kess_color(r, 0, 0); };
  const auto orange = [](int r, int g) { return kess_color(r, g, 0); };
  std::vector<kess_color> from_cyan;  // over 25 frames from its second, then black
  for (int k = 1; k <= 25; k++) from_cyan.emplace_back(0, 255 * (25 - k) / 25, 255 * (25 - k) / 25);
  from_cyan.insert(from_cyan.end(), 2, kess_color(0, 0, 0));
  const Case cases[] = {
      {"colorflash ff0000 000000 10",
       {red(229), red(204), red(178), red(153), red(127), red(102), red(76), red(51), red(25), red(0),
        red(0), red(0)}},
      // The demonstration session's hits and prayers.
      {"colorflash 000000 803000 6 000000 20",
       {orange(21, 8), orange(42, 16), orange(64, 24), orange(85, 32), orange(106, 40), orange(128, 48), orange(128, 48), orange(121, 45), orange(115, 43), orange(108, 40), orange(102, 38), orange(96, 36), orange(89, 33), orange(83, 31), orange(76, 28), orange(70, 26), orange(64, 24), orange(57, 21), orange(51, 19), orange(44, 16), orange(38, 14), orange(32, 12), orange(25, 9), orange(19, 7), orange(12, 4), orange(6, 2), orange(0, 0), orange(0, 0)}},
      {"colorflash 00ffff 000000 25", from_cyan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    // A tag's own first colour gives way to the one its frame's tick works
    // out: the view paints one colour a frame.
    const kess_color before = painted_background(text);
    tag("event", c.data);
    EXPECT_EQ(painted_background(text), before);
    std::vector<kess_color> shown;
    while (shown.size() < c.frames.size()) shown.push_back(next_frame(text));
    EXPECT_EQ(shown, c.frames);
    EXPECT_EQ(text->colorflash_count(), 0);
    for (int i = 0; i < 100; i++) kess_embedded_window::animation_update(20);
  }
}

TEST_F(TagDispatch, SwitchingColourFlashOffEndsEveryRunningFlash) {
  kess_textctrl* main_text = frame->main_display->text;
  kess_textctrl* other = frame->channel_window->placeholder_display->text;
  TConfig::SetColorFlash(1);
  tag("event", "colorflash ffffff ffffff 400");
  other->parse_colorflash("00ff00 00ff00 400");
  next_frame(main_text);
  ASSERT_EQ(painted_background(main_text), kess_color(255, 255, 255));
  ASSERT_EQ(painted_background(other), kess_color(0, 255, 0));

  // Unticking the menu item: both end at once, before any further frame.
  wxCommandEvent untick(wxEVT_MENU, 25);
  untick.SetEventObject(frame);
  ASSERT_TRUE(frame->ProcessWindowEvent(untick));
  EXPECT_EQ(TConfig::GetColorFlash(), 0);
  EXPECT_EQ(main_text->colorflash_count() + other->colorflash_count(), 0);
  EXPECT_EQ(painted_background(main_text), main_text->base_background);
  EXPECT_EQ(painted_background(other), other->base_background);
  tag("event", "colorflash ffffff ffffff 400");
  EXPECT_EQ(main_text->colorflash_count(), 0);
  // Nothing is left to animate: the next tick takes both off the list.
  kess_embedded_window::animation_update(20);
  for (kess_embedded_window* w = kess_embedded_window::animation_list; w; w = w->next) {
    EXPECT_NE(w, main_text);
    EXPECT_NE(w, other);
  }

  // The setting cleared another way (a log-in to a character who has it off):
  // the next frame ends the flash.
  TConfig::SetColorFlash(1);
  tag("event", "colorflash ffffff ffffff 400");
  next_frame(main_text);
  ASSERT_EQ(painted_background(main_text), kess_color(255, 255, 255));
  TConfig::current()->colorflash_enable = 0;
  EXPECT_EQ(next_frame(main_text), main_text->base_background);
  EXPECT_EQ(main_text->colorflash_count(), 0);
  EXPECT_EQ(main_text->frames_remaining, 0);
}

TEST_F(TagDispatch, DivertToAnUnknownPopupApologisesAndKeepsTheParser) {
  // The apology comes while a tag is split across two reads.
  stream("before\n;sdivert;nowhere;edivert;;shp;1 2 3");
  stream(" 4 5 6;ehp;after\n");
  EXPECT_NE(shown().find("\nSorry, no popup window by that name has been defined.\n\nafter\n"), std::string::npos)
      << shown();
  EXPECT_EQ(frame->current_display, frame->main_display);
  EXPECT_EQ(frame->status_display->move_max, 6);
}

TEST_F(TagDispatch, TextFollowsTheSelectedDisplayAndTheChannelSettings) {
  auto* popup = new kess_ansi_display(frame, wxID_ANY, "test popup");
  character_config* c = TConfig::current();
  struct row {
    int divert, window, dupe;
    bool in_main, in_popup;
  } rows[] = {
      {0, 0, 0, false, true},
      {1, 1, 0, false, false},
      {1, 1, 1, true, false},
      {1, 0, 0, true, false},
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(n);
    frame->current_display = popup;
    frame->channel_divert_active = r.divert;
    c->channel_window_enable = r.window;
    c->channel_window_dupe = r.dupe;
    const std::string word = "word" + std::to_string(n++) + "\n";
    stream(word);
    popup->refresh_text();
    EXPECT_EQ(shown().find(word) != std::string::npos, r.in_main);
    EXPECT_EQ(shown_in(popup).find(word) != std::string::npos, r.in_popup);
  }
  // A deleted display is never written to again.
  frame->channel_divert_active = 0;
  frame->current_display = popup;
  popup->Destroy();
  kess_test::pump_events(20);
  EXPECT_EQ(frame->current_display, frame->main_display);
  stream("still here\n");
  EXPECT_NE(shown().find("still here\n"), std::string::npos);
}

TEST_F(TagDispatch, DisconnectDuringADivertReturnsToTheMainDisplay) {
  auto* popup = new kess_ansi_display(frame, wxID_ANY, "test popup");
  frame->current_display = popup;
  popup->suspend_updates();
  stream(";schdiv;gossip;echdiv;");
  EXPECT_EQ(frame->channel_divert_active, 1);
  frame->socket_disconnect("test disconnect");
  EXPECT_EQ(frame->current_display, frame->main_display);
  EXPECT_EQ(frame->channel_divert_active, 0);
  delete popup;
  // Reconnect (refused here) and more server text: all of it on the main display.
  frame->socket_connect(0);
  EXPECT_EQ(frame->current_display, frame->main_display);
  stream("after reconnect\n");
  EXPECT_NE(shown().find("after reconnect\n"), std::string::npos);
}

TEST_F(TagDispatch, UndivertAndUnappendAlwaysReturnToTheMainDisplay) {
  auto* popup = new kess_ansi_display(frame, wxID_ANY, "test popup");
  frame->current_display = popup;
  popup->suspend_updates();
  stream("hidden\n;tundivert;");
  EXPECT_EQ(frame->current_display, frame->main_display);
  EXPECT_EQ(popup->updates_suspended, 0);
  EXPECT_NE(shown_in(popup).find("hidden\n"), std::string::npos);
  frame->current_display = popup;
  stream(";tunappend;");
  EXPECT_EQ(frame->current_display, frame->main_display);
  stream(";tunappend;");  // nothing selected: still the main display
  EXPECT_EQ(frame->current_display, frame->main_display);
  delete popup;
}

TEST_F(TagDispatch, ServerInputReachesTheLogEscapedAndCut) {
  kess_test::log_capture log(3);
  const std::string name = std::string("z\x01\x1b[31m") + std::string(100, 'n');
  tag(name.c_str(), "");
  EXPECT_TRUE(log.has("no handler for tag 'z\\x01\\x1b[31m")) << log.text();
  tag("event", std::string("odd\xff") + std::string(1000, 'e'));
  EXPECT_TRUE(log.has("got unhandled event 'odd\\xffeee")) << log.text();
  EXPECT_FALSE(log.has(std::string(257, 'e')));

  // Server text is not copied into the log, and a flood of stray ';' gives
  // one short note per block.
  std::string block;
  for (int i = 0; i < 100; i++) block += "text;x and more\n";
  const size_t at = log.text().size();
  stream(block);
  const std::string added = log.text().substr(at);
  EXPECT_LT(added.size(), 1200u) << added.size();
  EXPECT_EQ(added.find("semicolon found?"), added.rfind("semicolon found?"));
  EXPECT_NE(added.find("Current string data ->text;x and more\\x0atext;x"), std::string::npos) << added;
}

// The debug log's clock, moved by the flood test; the log's own again after it.
int64_t fake_seconds = 0;
int64_t fake_clock() { return fake_seconds; }
struct fake_log_clock {
  fake_log_clock() { kess_client_set_debug_log_clock(fake_clock); }
  ~fake_log_clock() { kess_client_set_debug_log_clock(nullptr); }
};

TEST_F(TagDispatch, AStreamOfUnknownTagsWritesAFewNotesOfEachKindAMinute) {
  fake_seconds = 100000;
  const fake_log_clock clock;
  kess_test::log_capture log(3);
  // Blocks as the connection hands them on: 10,000 bytes of unknown tags,
  // every other one with a stray ';' at its start.
  std::string tags;
  for (int i = 0; i < 2500; i++) tags += ";tx;";
  const std::string stray = "ab;x" + tags.substr(4);
  constexpr int minutes = 4, blocks = 50;
  std::vector<size_t> grown;
  size_t before = 0;
  for (int m = 0; m < minutes; m++) {
    for (int b = 0; b < blocks; b++) {
      fake_seconds = 100000 + m * 60 + b;
      stream(b % 2 ? tags : stray);
    }
    tag("event", "odd");  // another kind still gets through
    grown.push_back(log.text().size() - before);
    before = log.text().size();
  }
  fake_seconds += 60;
  tag("event", "next minute");  // reports the last minute
  const std::string text = log.text();

  // 125,000 notes a minute, some 8 MB of log before the limit.
  for (int m = 0; m < minutes; m++) EXPECT_LT(grown[m], 64u * 1024) << "minute " << m;
  EXPECT_EQ(text.rfind("Warning in kess_mw::process_socket_data(), semicolon found?\n", 0), 0u) << "the first notes are kept";
  const std::string unknown = "Warning in kess_mw::process_tagged_data(), no handler for tag 'x'.\n";
  const size_t second_line_end = text.find('\n', text.find('\n') + 1);
  ASSERT_NE(second_line_end, std::string::npos);
  EXPECT_EQ(text.compare(second_line_end + 1, unknown.size(), unknown), 0) << "the first tag follows the stray's two lines";
  const auto count = [&text](const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  };
  // The log's first minute allows 200 notes of a kind, the later ones 20.
  EXPECT_EQ(count(unknown), 200 + (minutes - 1) * 20);
  EXPECT_EQ(count("Warning in kess_mw::process_socket_data(), semicolon found?\n"), 25 + (minutes - 1) * 20);
  EXPECT_EQ(count("got unhandled event 'odd'"), minutes);
  // 25 blocks of 2500 tags and 25 of 2499 a minute.
  const std::string no_handler = "more notes like 'Warning in kess_mw::process_tagged_data(), no handler for tag '%s'.'";
  EXPECT_EQ(count("Debug log: 124775 " + no_handler), 1);
  EXPECT_EQ(count("Debug log: 124955 " + no_handler), minutes - 1);
  EXPECT_EQ(count("Debug log: 5 more notes like 'Warning in kess_mw::process_socket_data(), semicolon found?' were "
                  "left out"),
            minutes - 1);
  EXPECT_EQ(count("Debug log: 5 more notes like 'Current string data ' were left out"), minutes - 1);
  EXPECT_EQ(count("got unhandled event 'next minute'"), 1);
}

}  // namespace
