// The channel window on the real main frame: "chdiv"/"chudiv" routing into
// sorted channels and "(all)", the lit tabs and clicks on them, the two
// pages, the layout of the tabs, "//cclear", the cap on channels and long
// names, and clearing while text is diverted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character_config.h"
#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_channel_window.h"
#include "kess_config_dir.h"
#include "kess_mw.h"
#include "log_capture.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

// Built during static initialisation, so it is capturing before any fixture or test runs.
const kess_test::log_capture log_from_the_start(1);

class ChannelWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resetting the store first keeps settings from an earlier test out of this frame's setup.
    TConfig::reset_store();
    kess_client_set_up_config_directory("Embermoor");
    load_system_config();
    frame = kess_test::open_test_frame(1);
    tag("login", "Arwen");
    TConfig::SetChannelWindow(1);
    TConfig::SetChannelDupe(0);
    // resize runs after the two settings so the channel window is placed with them; pumping lets
    // the layout settle before cw is used.
    frame->resize();
    cw = frame->channel_window;
    kess_test::pump_events(30);
  }
  void TearDown() override {
    kess_test::close_test_frame(frame);
    TConfig::reset_store();
  }
  void tag(const char* name, const std::string& data) { frame->process_tagged_data(name, data.c_str(), int(data.size())); }
  // stream goes through the frame's socket parser, so the tag markers inside the bytes are parsed,
  // whereas tag calls the tag handler directly.
  void stream(const std::string& bytes) { frame->process_socket_data(bytes.data(), int(bytes.size())); }
  static std::string text_of(const channel_item* c) { return c->display->text->get_all_text(); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    // channels is a singly linked list kept in tab order.
    for (channel_item* c = cw->channels; c; c = c->next) out.push_back(c->name);
    return out;
  }
  static void left_click(wxWindow* w) {
    wxMouseEvent down(wxEVT_LEFT_DOWN), up(wxEVT_LEFT_UP), right(wxEVT_RIGHT_DOWN);
    // A right press is sent first to show that only the left press acts on the window.
    w->GetEventHandler()->ProcessEvent(right);
    w->GetEventHandler()->ProcessEvent(down);
    w->GetEventHandler()->ProcessEvent(up);
  }

  kess_test::temp_home home;
  kess_mw* frame = nullptr;
  kess_channel_window* cw = nullptr;
};

TEST_F(ChannelWindow, DivertedTextReachesItsChannelAndAllAndLightsTheTab) {
  ASSERT_TRUE(cw->shown);
  EXPECT_TRUE(cw->placeholder_tab->IsShown());
  // chdiv names the channel and sends the rest of the line to it until chudiv returns text to the
  // main display; the first channel also creates "(all)", which gets a copy and stays current.
  stream(";schdiv;ooc;echdiv;Bob says hi\r\n;tchudiv;main text\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"(all)", "ooc"}));
  channel_item* all = cw->find_channel("(all)");
  channel_item* ooc = cw->find_channel("ooc");
  ASSERT_TRUE(all && ooc);
  EXPECT_EQ(cw->current, all);
  EXPECT_NE(text_of(ooc).find("Bob says hi"), std::string::npos);
  EXPECT_NE(text_of(all).find("Bob says hi"), std::string::npos);
  EXPECT_EQ(text_of(ooc).find("main text"), std::string::npos);
  EXPECT_NE(frame->main_display->text->get_all_text().find("main text"), std::string::npos);
  EXPECT_EQ(frame->main_display->text->get_all_text().find("Bob says hi"), std::string::npos);
  // ooc got text while not current, so its tab is lit: notify set and state 1.
  EXPECT_EQ(ooc->tab->notify, 1);
  EXPECT_EQ(ooc->tab->button_state, 1);
  EXPECT_EQ(all->tab->button_state, 0);
  EXPECT_TRUE(all->display->IsShown());
  EXPECT_FALSE(ooc->display->IsShown());
  EXPECT_FALSE(cw->placeholder_tab->IsShown());

  // Only a left press on the tab acts: ooc is shown and no longer lit.
  left_click(ooc->tab);
  EXPECT_EQ(cw->current, ooc);
  EXPECT_EQ(ooc->tab->notify, 0);
  EXPECT_EQ(ooc->tab->button_state, 0);
  EXPECT_EQ(all->tab->button_state, 2);
  EXPECT_TRUE(ooc->display->IsShown());
  EXPECT_FALSE(all->display->IsShown());

  // A "chdiv" of "(all)" itself writes twice there.
  stream(";schdiv;(all);echdiv;twice\r\n;tchudiv;");
  const std::string t = text_of(all);
  // Two finds at different offsets mean the text was written twice, once as its channel and once
  // as the copy to "(all)".
  EXPECT_NE(t.find("twice"), t.rfind("twice"));

  // With the duplicate setting the main display gets the chat too.
  TConfig::SetChannelDupe(1);
  stream(";schdiv;ooc;echdiv;dupe line\r\n;tchudiv;");
  EXPECT_NE(frame->main_display->text->get_all_text().find("dupe line"), std::string::npos);
}

TEST_F(ChannelWindow, TabsFollowTheLayoutAndThePages) {
  for (const char* name : {"trade", "ooc", "Guild", "1st"}) stream(std::string(";schdiv;") + name + ";echdiv;x\r\n;tchudiv;");
  // Names follow byte order after "(all)", so "1st" and "Guild" precede lower-case "ooc".
  EXPECT_EQ(names(), (std::vector<std::string>{"(all)", "1st", "Guild", "ooc", "trade"}));
  cw->place(kess_rect{10, 0, 600, 200});
  // Equal tabs two pixels apart from x + 1, all left of the page button.
  int last_right = 10;
  for (channel_item* c = cw->channels; c; c = c->next) {
    EXPECT_EQ(c->tab->GetPosition().x, last_right + 1);
    EXPECT_EQ(c->tab->GetSize().GetWidth(), cw->channels->tab->GetSize().GetWidth());
    // last_right is the previous tab's right edge plus 1, so each tab must start 2 pixels after
    // it; displays sit under the tabs at the full 600 width.
    last_right = c->tab->GetPosition().x + c->tab->GetSize().GetWidth() + 1;
    EXPECT_EQ(c->display->GetPosition().y, c->tab->GetSize().GetHeight() + 1);
    EXPECT_EQ(c->display->GetSize().GetWidth(), 600);
  }
  EXPECT_LE(last_right, cw->page_button->GetPosition().x);
  EXPECT_EQ(cw->page_button->GetPosition().y, 2);

  // Every channel to page 1: page 0 shows the placeholder.
  for (channel_item* c = cw->channels; c; c = c->next) left_click(c->tab->page_toggle);
  for (channel_item* c = cw->channels; c; c = c->next) {
    EXPECT_EQ(c->page, 1);
    EXPECT_FALSE(c->tab->IsShown());
  }
  // With no channel left on page 0, the placeholder tab and display fill it.
  EXPECT_TRUE(cw->placeholder_tab->IsShown());
  EXPECT_TRUE(cw->placeholder_display->IsShown());

  left_click(cw->page_button);
  EXPECT_EQ(cw->page, 1);
  EXPECT_EQ(cw->page_button->button_state, 1);
  EXPECT_FALSE(cw->placeholder_tab->IsShown());
  ASSERT_NE(cw->current, nullptr);
  EXPECT_TRUE(cw->current->display->IsShown());

  // "//cclear" keeps the page; the next channel starts on it.
  frame->handle_async_control_command("//cclear", 0, kess_line_origin::typed);
  EXPECT_EQ(cw->channels, nullptr);
  EXPECT_EQ(cw->current, nullptr);
  EXPECT_EQ(cw->page, 1);
  stream(";schdiv;ooc;echdiv;x\r\n;tchudiv;");
  ASSERT_NE(cw->find_channel("ooc"), nullptr);
  EXPECT_EQ(cw->find_channel("ooc")->page, 1);
}

TEST_F(ChannelWindow, ChannelsAreCappedAndLongNamesCutBeforeLookup) {
  kess_test::log_capture log(2);
  for (int i = 0; i < 40; i++) stream(";schdiv;c" + std::to_string(100 + i) + ";echdiv;line " + std::to_string(i) + "\r\n;tchudiv;");
  // The 32 include "(all)", so names past c130 are refused with a log line while their text still
  // reaches "(all)".
  EXPECT_EQ(cw->channel_count(), 32);
  EXPECT_EQ(cw->find_channel("c131"), nullptr);  // "(all)" and c100..c130
  channel_item* all = cw->find_channel("(all)");
  ASSERT_NE(all, nullptr);
  EXPECT_NE(text_of(all).find("line 39"), std::string::npos);
  EXPECT_TRUE(log.has("32 channels already"));

  frame->handle_async_control_command("//cclear", 0, kess_line_origin::typed);
  const std::string long_name(60, 'n');
  stream(";schdiv;" + long_name + ";echdiv;one\r\n;tchudiv;");
  stream(";schdiv;" + long_name + ";echdiv;two\r\n;tchudiv;");
  // Names are cut to 39 characters before the lookup, so the second 60-character name finds the
  // first channel; the count 2 is "(all)" plus it.
  EXPECT_EQ(cw->channel_count(), 2);
  channel_item* c = cw->find_channel(long_name.c_str());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::string(c->name), long_name.substr(0, 39));
  EXPECT_NE(text_of(c).find("two"), std::string::npos);
}

TEST_F(ChannelWindow, StrayTagsAndClearingWhileDivertedAreSafe) {
  kess_test::log_capture log(1);
  tag("chudiv", "");
  // chudiv with no diversion open logs an error and changes nothing.
  EXPECT_TRUE(log.has("Error in kess_channel_window::clear_divert_channel(), null divert channel?\n"));
  stream(";schdiv;ooc;echdiv;before ");
  // Clearing in the middle of a diversion leaves no divert channel, so the rest of the line logs
  // an error and the closing chudiv finds no channels.
  cw->clear();
  stream("after clear\r\n");
  EXPECT_TRUE(log.has("Error in kess_channel_window::display_socket_data(), null divert channel?\n"));
  stream(";tchudiv;");
  EXPECT_EQ(cw->channels, nullptr);
  // The frame's scroll keys reach the placeholder view without a channel.
  EXPECT_EQ(frame->channel_window_scrolling_enabled(), 1);
  frame->set_channel_window_scrolling(1);
  frame->clear_channel_window_selection();
}

}  // namespace
