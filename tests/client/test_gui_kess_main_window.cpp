// The main output window: its scroll bar setting and the panels docked in its
// text area.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "character_config.h"
#include "gui_test.h"
#include "kess_font.h"
#include "kess_mw.h"
#include "tconfig.h"

namespace {

// Fonts are shared process-wide and created only on first use. The fixture's own record is
// installed as the current character config, so the display reads its settings from it. TearDown
// clears that pointer before the record is destroyed along with the fixture.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!global_font) kess_create_shared_fonts();
    TConfig::Instance()->current_char_cfg = &record;
    frame = new wxFrame(nullptr, wxID_ANY, "main window");
    display = new kess_main_window(frame, wxID_ANY, "");
    display->set_initial_font(global_font);
    frame->Show();
  }
  void TearDown() override {
    TConfig::Instance()->current_char_cfg = nullptr;
    frame->Destroy();
    // Destroy only schedules deletion, so events are pumped to let the frame actually go before
    // the next test.
    kess_test::pump_events(10);
  }
  character_config record;
  wxFrame* frame = nullptr;
  kess_main_window* display = nullptr;
};

TEST_F(MainWindow, ScrollBarFollowsTheSettingAtTheNextResize) {
  record.mw_scrollbar_enable = 1;
  display->SetSize(0, 0, 500, 300);
  const int bar = display->get_scrollbar_width();
  ASSERT_GT(bar, 0);
  // The text width is the window width less 4 pixels and the bar. With a 15-pixel bar that is 500
  // - 4 - 15 = 481.
  EXPECT_EQ(display->text->GetSize().GetWidth(), 500 - 4 - bar);
  record.mw_scrollbar_enable = 0;
  // Changing the setting alone does not change the layout; the next resize applies it.
  display->ResetSize();
  EXPECT_EQ(display->scrollbar_enabled, 0);
  EXPECT_EQ(display->get_scrollbar_width(), 0);
  EXPECT_EQ(display->text->GetSize().GetWidth(), 500 - 4);
}

TEST_F(MainWindow, DockedPanelsSitTopRightAndTheAutomapWaitsForLogin) {
  record.automap_display = 1;
  record.group_status_display = 1;
  auto* automap = new kess_automap_display(display->text_area(), wxID_ANY, "automap");
  auto* group = new kess_group_display(display->text_area(), wxID_ANY, "group");
  automap->SetSize(100, 80);
  display->set_automap_display(automap);
  display->set_group_display(group);
  display->SetSize(0, 0, 600, 400);
  const int width = display->text->GetClientSize().GetWidth();
  const int margin = 2 * automap->get_cell_size();
  // The automap sits top right, inset by twice its cell size on both sides. It stays hidden until
  // login, and the group panel shares its spot while it has no members.
  EXPECT_EQ(automap->GetRect(), wxRect(width - 100 - margin, margin, 100, 80));
  EXPECT_FALSE(automap->IsShown());  // not logged in
  EXPECT_EQ(group->GetRect(), wxRect(width - 100 - margin, margin, 100, group->get_ysize()));
  EXPECT_FALSE(group->IsShown());  // no members

  display->set_automap_display(nullptr);
  display->ResetSize();
  // With no automap, the group panel takes a fifth of the text width, 10 pixels from the top and
  // right. For a width of 580 that gives a 116-wide panel at x 454.
  EXPECT_EQ(group->GetRect(), wxRect(width - 10 - width / 5, 10, width / 5, group->get_ysize()));
}

}  // namespace
