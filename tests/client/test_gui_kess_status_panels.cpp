// The group display, status display, status bar, sky bar and progress bar
// on a real window: sizes, pixels read back and the hostile numbers.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <climits>
#include <string>

#include "bitmap_pixel.h"
#include "character_config.h"
#include "gui_test.h"
#include "kess_button.h"
#include "kess_font.h"
#include "kess_group_display.h"
#include "kess_images.h"
#include "kess_progress_bar.h"
#include "kess_status_bar.h"
#include "kess_status_display.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

using kess_test::pixel;

// These are the gauge body colour and the two plain colours that the pixel checks compare against.
const kess_color health_body(160, 0, 0), white(255, 255, 255), black(0, 0, 0);

class Panels : public ::testing::Test {
 protected:
  // Fonts, the PNG handler and the images are created only once per process, since each is guarded
  // by a null or lookup check. The config store is then rebuilt with a default "Tester" profile,
  // which every test reads through `prefs()`.
  void SetUp() override {
    if (!global_button_large_font) kess_create_shared_fonts();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!lock_bitmap) construct_all_images();
    TConfig::reset_store();
    TConfig::setup_default_config("Tester");
    TConfig::UseConfig("Tester");
    frame = new wxFrame(nullptr, wxID_ANY, "panels", wxDefaultPosition, wxSize(800, 600));
    frame->Show();
  }
  void TearDown() override {
    // `Destroy` only schedules deletion. Pumping events lets it finish before the config store is
    // emptied.
    frame->Destroy();
    kess_test::pump_events(10);
    TConfig::reset_store();
  }
  character_config& prefs() { return *TConfig::current(); }
  // What the window would show now.
  static kess_bitmap painted(kess_embedded_window* w) {
    // Each call renders the window's current state into a fresh bitmap of the window's size, so
    // pixels can be checked without the screen.
    kess_bitmap b(w->GetSize().GetWidth(), w->GetSize().GetHeight());
    w->repaint_dc(b);
    return b;
  }

  kess_test::temp_home home;
  wxFrame* frame = nullptr;
};

TEST_F(Panels, EmptyGaugeShowsItsTwoStartColumns) {
  kess_bitmap b(40, 10);
  b.Clear(black);
  // With a value of 0, the test expects the gauge to paint exactly two columns in the body colour
  // at x 4 and 5, leaving x 6 black.
  hpbar_display_data::draw_bar(b, health_body, kess_color(255, 64, 128), 0, 20, 5, 2, 20, 6, 1, 0, 0);
  EXPECT_EQ(pixel(b, 4, 4), health_body);
  EXPECT_EQ(pixel(b, 5, 4), health_body);
  EXPECT_EQ(pixel(b, 6, 4), black);
  // Full from the right with a track line: coloured to the end, grey frame columns.
  kess_bitmap c(40, 10);
  c.Clear(black);
  // With the value equal to its maximum, body colour runs from x 5 to x 24 and x 25 is grey. Row 2
  // shows the second colour given.
  hpbar_display_data::draw_bar(c, health_body, kess_color(255, 64, 128), 20, 20, 5, 2, 20, 6, 2, 0, 1);
  EXPECT_EQ(pixel(c, 5, 4), health_body);
  EXPECT_EQ(pixel(c, 24, 4), health_body);
  EXPECT_EQ(pixel(c, 25, 4), kess_color(128, 128, 128));
  EXPECT_EQ(pixel(c, 10, 2), kess_color(255, 64, 128));
}

TEST_F(Panels, GroupDisplaySizesItselfAndKeepsItsBottomInLayoutTwo) {
  auto* g = new kess_group_display(frame, wxID_ANY, "group");
  // Layout 2 is set before the first update, so the update places the display by layout 2's rule.
  prefs().current_layout = 2;
  g->SetSize(10, 400, 200, 20);
  const int tall = g->tall_row_height, shorter = g->short_row_height;
  ASSERT_GT(tall, 0);
  // An update returns 1 when the member list changes. Sending the same text again returns 0.
  EXPECT_EQ(g->update("10 20 5 10 30 40 Bob\n1 1 1 1 1 1 Al\n5 5 0 0 5 5 -Rex-\n"), 1);
  EXPECT_EQ(g->member_count(), 3);
  // Bob and Al take tall rows and "-Rex-" takes the short row. For example, with a tall row of 20
  // and a short row of 12, the height is 2*20 + 12 + 3 + 7 = 62.
  EXPECT_EQ(g->get_ysize(), 2 * tall + shorter + 3 + 7);
  // The bottom edge stays at 400 + 20 = 420, the bottom given to `SetSize`. The display therefore
  // grows upwards: with a height of 62 its top is 358.
  EXPECT_EQ(g->GetRect(), wxRect(10, 420 - g->get_ysize(), 200, g->get_ysize()));
  EXPECT_TRUE(g->IsShown());
  EXPECT_EQ(g->update("10 20 5 10 30 40 Bob\n1 1 1 1 1 1 Al\n5 5 0 0 5 5 -Rex-\n"), 0);

  // A bad second line ends the list after the first member.
  g->update("10 20 5 10 30 40 Bob\n10 20 ten 10 30 40 Al\n1 1 1 1 1 1 Cy");
  EXPECT_EQ(g->member_count(), 1);
  // One tall row plus 2 remains.
  EXPECT_EQ(g->get_ysize(), tall + 1 + 1);

  prefs().current_layout = 0;
  const int top = g->GetRect().y;
  // Under layout 0 the display does not move its top when its height changes.
  g->update("1 1 1 1 1 1 A\n1 1 1 1 1 1 B");
  EXPECT_EQ(g->GetRect().y, top);

  // An empty list returns 0 and hides the display, as does `reset`.
  EXPECT_EQ(g->update(""), 0);
  EXPECT_FALSE(g->IsShown());
  g->update("1 1 1 1 1 1 A");
  g->reset();
  EXPECT_EQ(g->member_count(), 0);
  EXPECT_FALSE(g->IsShown());
}

TEST_F(Panels, GroupListIsCapped) {
  auto* g = new kess_group_display(frame, wxID_ANY, "group");
  std::string many;
  for (int i = 0; i < 500; i++) many += "1 1 1 1 1 1 x\n";
  g->update(many.c_str());
  // 500 identical lines are kept only up to `max_members`.
  EXPECT_EQ(g->member_count(), kess_group_display::max_members);
}

TEST_F(Panels, GroupRowsDrawNamesBarsAndTheSeparator) {
  auto* g = new kess_group_display(frame, wxID_ANY, "group");
  g->set_display_mode(1);
  prefs().group_status_display = 1;
  prefs().group_status_inverted_bars = 0;
  g->SetSize(0, 0, 200, 20);
  g->update("20 20 10 10 30 30 Bob\n5 5 0 0 5 5 -Rex-");
  const kess_bitmap b = painted(g);
  // The thin frame and, below Bob's row, the separator line in slot 1.
  const kess_color frame_colour = button_theme_color(1);
  EXPECT_EQ(pixel(b, 5, 0), frame_colour);
  // The separator lies under Bob's row. For example, with a tall row of 20 it is at y 1 + 20 + 1 +
  // 1 = 23.
  const int separator_y = 1 + g->tall_row_height + 1 + 1;
  EXPECT_EQ(pixel(b, 50, separator_y), frame_colour);
  // Bob's full health gauge starts at x + 3 = 4, two rows down.
  EXPECT_EQ(pixel(b, 10, 4), health_body);
  // The name lies right of the gauges: some white pixel there.
  const int bw = (198 - 3) * 7 / 16 - 3;
  int text_pixels = 0;
  for (int x = bw + 6; x < 198; x++)
    for (int y = 1; y < g->tall_row_height; y++) {
      const kess_color c = pixel(b, x, y);
      // A pixel counts as text when it is a nonzero grey, with red, green and blue all equal.
      if (c.red > 0 && c.red == c.green && c.green == c.blue) text_pixels++;
    }
  EXPECT_GT(text_pixels, 0);
}

// ---------------------------------------------------------- status display

class StatusDisplay : public Panels {
 protected:
  // Only the health row is shown, so the layout holds the health, mana and movement gauges, and
  // the pixel checks address them through `layout`.
  void SetUp() override {
    Panels::SetUp();
    s = new kess_status_display(frame, wxID_ANY, "status");
    s->show_hp = 1;
    s->show_experience = 0;
    s->show_enemy = 0;
    s->SetSize(0, 0, 600, 40);
    s->Show();
  }
  kess_status_display* s = nullptr;
};

TEST_F(StatusDisplay, FullAndEmptyBars) {
  const kess_status_layout& l = s->layout;
  s->hp = 20, s->hp_max = 20;
  s->mana = 0, s->mana_max = 20;
  s->move = 5, s->move_max = 0;  // a maximum below 1 counts as 1: full
  const kess_bitmap b = painted(s);
  // Rows are sampled a quarter of the way down the bar, inside the filled body and below the edge
  // row.
  const int mid = l.bar_y + l.bar_height / 4;
  EXPECT_EQ(pixel(b, l.hp_x + 2, mid), kess_color(128, 0, 0));
  EXPECT_EQ(pixel(b, l.hp_x + l.bar_width - 2, mid), kess_color(128, 0, 0));
  EXPECT_EQ(pixel(b, l.mana_x + 2, mid), black);
  EXPECT_EQ(pixel(b, l.mana_x - 1, mid), white);  // the bar's left bound
  EXPECT_EQ(pixel(b, l.move_x + l.bar_width - 2, mid), kess_color(160, 160, 0));
  // Top row of a filled run in the edge colour.
  EXPECT_EQ(pixel(b, l.hp_x + 2, l.bar_y), kess_color(255, 32, 32));
}

TEST_F(StatusDisplay, TicksEveryHundredPoints) {
  const kess_status_layout& l = s->layout;
  s->hp = 250, s->hp_max = 300;
  kess_bitmap b = painted(s);
  for (int k : {100, 200}) {
    // Ticks mark every 100 points of a maximum of 300. For example, with a bar width of 150, the
    // ticks for 100 and 200 fall 50 and 100 pixels in. The tick is drawn in the edge colour above
    // the bar and in the dark body colour below it.
    const int tx = l.hp_x + l.bar_width * k / 300;
    EXPECT_EQ(pixel(b, tx, l.bar_y - 1), kess_color(255, 32, 32)) << k;
    EXPECT_EQ(pixel(b, tx, l.bar_y + l.bar_height + 1), kess_color(128, 0, 0)) << k;
  }
  s->hp = 150;
  // At 150 health, the tick for 200 lies over the empty part of the bar and shows as two white
  // pixels at mid-height.
  b = painted(s);
  const int tx = l.hp_x + l.bar_width * 200 / 300;
  EXPECT_EQ(pixel(b, tx, l.bar_y + l.bar_height / 2), white);
  EXPECT_EQ(pixel(b, tx, l.bar_y + l.bar_height / 2 - 1), white);
}

TEST_F(StatusDisplay, HostileNumbersPaintSanely) {
  const kess_status_layout& l = s->layout;
  s->hp = INT_MAX, s->hp_max = 2000000000;
  s->mana = INT_MIN, s->mana_max = INT_MAX;
  // 1000000000 is half of 2000000000, so the movement gauge should fill to its middle without
  // overflowing.
  s->move = 1000000000, s->move_max = 2000000000;
  s->show_experience = 1;
  s->show_enemy = 1;
  s->enemy_percent = INT_MAX;
  s->exp_values[0] = INT_MAX;
  // `ResetSize` recomputes the layout after the experience and enemy rows are switched on, so
  // `top_y` and `exp_x` cover them.
  s->ResetSize();
  const kess_bitmap b = painted(s);
  const int mid = l.bar_y + l.bar_height / 4;
  EXPECT_EQ(pixel(b, l.hp_x + l.bar_width - 2, mid), kess_color(128, 0, 0));
  EXPECT_EQ(pixel(b, l.mana_x + 2, mid), black);
  // Half of the movement gauge is filled, ticks thinned to at least 2 pixels apart.
  EXPECT_EQ(pixel(b, l.move_x + l.bar_width / 2 - 3, mid), kess_color(160, 160, 0));
  EXPECT_EQ(pixel(b, l.move_x + l.bar_width / 2 + 3, mid), black);
  int ticks = 0;
  for (int x = l.move_x; x < l.move_x + l.bar_width; x++)
    if (pixel(b, x, l.bar_y - 1) == kess_color(255, 255, 64)) ticks++;
  EXPECT_GT(ticks, 3);
  // With ticks at least 2 pixels apart, at most half the bar width plus one can fit.
  EXPECT_LE(ticks, l.bar_width / 2 + 1);
  // Enemy and experience gauges full.
  EXPECT_EQ(pixel(b, l.hp_x + l.bar_width - 2, l.top_y + l.bar_height / 4), kess_color(128, 64, 32));
  EXPECT_EQ(pixel(b, l.exp_x + l.bar_width - 2, l.top_y + 2), kess_color(48, 0, 48));
}

TEST_F(StatusDisplay, ExperienceFractionsLieShortestOnTop) {
  s->show_hp = 0;
  s->show_experience = 1;
  s->ResetSize();
  const kess_status_layout& l = s->layout;
  s->exp_values[0] = 300;
  s->exp_values[1] = 0;
  s->exp_values[2] = 500;
  // The sort puts the largest value first: 300, 0, 500 becomes 500, 300, 0.
  s->sort_exp_array();
  EXPECT_EQ(s->exp_values[0], 500);
  EXPECT_EQ(s->exp_values[1], 300);
  EXPECT_EQ(s->exp_values[2], 0);
  const kess_bitmap b = painted(s);
  const int y = l.top_y + 2;
  // At 0.2 of the width both fractions cover the bar and the lighter colour of the smaller one
  // shows. At 0.4 only 500 reaches, and at 0.6 neither does.
  EXPECT_EQ(pixel(b, l.exp_x + l.bar_width * 2 / 10, y), kess_color(80, 0, 80));   // inside 300
  EXPECT_EQ(pixel(b, l.exp_x + l.bar_width * 4 / 10, y), kess_color(48, 0, 48));   // 500 only
  EXPECT_EQ(pixel(b, l.exp_x + l.bar_width * 6 / 10, y), black);                   // past both
}

TEST_F(StatusDisplay, CompactFormAndReset) {
  s->hp = 20, s->hp_max = 20;
  prefs().group_status_display = 1;
  prefs().group_status_inverted_bars = 0;
  // Mode 1 draws a frame in theme colour 1 at x 0 and the health body colour from x 6.
  s->set_display_mode(1);
  const kess_bitmap b = painted(s);
  EXPECT_EQ(pixel(b, 0, 5), button_theme_color(1));
  EXPECT_EQ(pixel(b, 6, 5), health_body);
  // `reset` puts back the "unknown" values: health -1 of 1, no enemy percent, the placeholder
  // enemy name, and the display hidden.
  s->reset();
  EXPECT_EQ(s->hp, -1);
  EXPECT_EQ(s->hp_max, 1);
  EXPECT_EQ(s->enemy_percent, -1);
  EXPECT_STREQ(s->enemy_name.get_text(), "(no enemy)");
  EXPECT_FALSE(s->IsShown());
}

// -------------------------------------------------------------- status bar

TEST_F(Panels, StatusBarIconsPingAndSky) {
  auto* bar = new kess_status_bar(frame, wxID_ANY, "status bar");
  bar->Show();
  bar->SetSize(0, 0, 500, 22);
  // The sky bar spans from x 100 to 10 pixels short of `time_left`, 20 pixels high, at y 1.
  EXPECT_EQ(bar->sky_bar.GetRect(), wxRect(100, 1, bar->layout.time_left - 110, 20));

  // Each icon slot is 18 pixels wide, with its 17-pixel square starting at x 2 + 18*i. "10101"
  // should change slots 0, 2 and 4 only.
  bar->update_icon_display("10101");
  const kess_bitmap with_icons = painted(bar);
  bar->update_icon_display("");
  const kess_bitmap without = painted(bar);
  for (int i = 0; i < 5; i++) {
    bool differs = false;
    for (int x = 2 + 18 * i; x < 19 + 18 * i && !differs; x++)
      for (int y = 2; y < 19 && !differs; y++) differs = pixel(with_icons, x, y) != pixel(without, x, y);
    EXPECT_EQ(differs, i % 2 == 0) << "icon " << i;
  }

  bar->update_sky_display("110 5 720 12:00 pm");
  EXPECT_STREQ(bar->sky_text.get_text(), "12:00 pm");
  EXPECT_EQ(bar->sky_text_color, kess_color(192, 192, 192));
  EXPECT_EQ(bar->sky_bar.GetToolTipText(), "The sky is clear.");
  // A line whose second field is not numeric leaves the shown time unchanged.
  bar->update_sky_display("111 forest 100 later");
  EXPECT_STREQ(bar->sky_text.get_text(), "12:00 pm");
  // A malformed first field hides the sky bar and switches the tooltip to the no-sky text.
  bar->update_sky_display("1x1 2 720");
  EXPECT_EQ(bar->sky_bar.visible, 0);
  EXPECT_EQ(bar->sky_bar.GetToolTipText(), "You can't see the sky from here.");

  bar->record_ping_time(123);
  const kess_bitmap pinged = painted(bar);
  int green = 0;
  for (int x = bar->layout.ping_x; x < bar->layout.ping_right; x++)
    for (int y = 0; y < 22; y++)
      if (pixel(pinged, x, y).green > 0 && pixel(pinged, x, y).red == 0) green++;
  EXPECT_GT(green, 0);
  bar->reset();
  // `reset` clears the recorded pings and hides the bar.
  EXPECT_EQ(bar->ping.count, 0);
  EXPECT_FALSE(bar->IsShown());
}

TEST_F(Panels, SkyAtNoonAndAnyMinuteOfTheDay) {
  auto* sky = new kess_sky_bar(frame, wxID_ANY, "sky");
  sky->SetSize(0, 0, 200, 20);
  // For minute 720, noon, the sun sits at 0.425 of the width, which is x 85 on a 200-pixel bar.
  sky->update_time(1, 1, 0, 0, 720);
  const kess_bitmap noon = painted(sky);
  // Sun at 0.425 W: a white centre; the clear day sky elsewhere.
  EXPECT_EQ(pixel(noon, 85, 10), white);
  EXPECT_EQ(pixel(noon, 150, 18), kess_color(85, 170, 255));
  EXPECT_EQ(pixel(noon, 0, 5), white);
  // A huge or negative minute draws the same sky as its minute of the day.
  sky->update_time(1, 1, 0, 0, 720 + 1440 * 1000000);
  EXPECT_EQ(pixel(painted(sky), 85, 10), white);
  sky->update_time(1, 1, 0, 0, 720 - 1440 * 1000);
  EXPECT_EQ(pixel(painted(sky), 85, 10), white);
  // INT_MIN must paint without failing. The stored minute is kept as given; only the drawing
  // reduces it.
  sky->update_time(1, 1, 0, 0, INT_MIN);
  painted(sky);
  EXPECT_EQ(sky->minute, INT_MIN);
  // Out of sight: black with grey sides.
  sky->update_time(1, 0, 0, 0, 720);
  const kess_bitmap hidden = painted(sky);
  EXPECT_EQ(pixel(hidden, 85, 10), black);
  EXPECT_EQ(pixel(hidden, 199, 10), kess_color(160, 160, 160));
}

// ------------------------------------------------------------ progress bar

TEST_F(Panels, ProgressBarFillsFromTheLeftAndRepaintsOnChange) {
  auto* p = new kess_progress_bar(frame, wxID_ANY, "progress");
  // With a width of 101, 50 percent fills x 0 to 49 in the foreground colour; x 50 onwards keeps
  // the background.
  p->SetSize(0, 0, 101, 6);
  p->set_fg_color(0, 0, 255);
  p->set_bg_color(50, 50, 50);
  p->set_progress_percent(50);
  const kess_bitmap half = painted(p);
  EXPECT_EQ(pixel(half, 49, 3), kess_color(0, 0, 255));
  EXPECT_EQ(pixel(half, 50, 3), kess_color(50, 50, 50));
  EXPECT_EQ(p->shown_percent, 50);
  // `set_progress_percent_nodisplay` stores the new value but leaves `shown_percent` alone. At the
  // next paint, 150 fills the bar to its right end and -10 leaves it empty.
  p->set_progress_percent_nodisplay(150);
  EXPECT_EQ(p->shown_percent, 50);
  EXPECT_EQ(pixel(painted(p), 100, 3), kess_color(0, 0, 255));
  p->set_progress_percent(-10);
  EXPECT_EQ(pixel(painted(p), 0, 3), kess_color(50, 50, 50));
}

}  // namespace
