// The main frame's background on a real frame: the cached bitmap's size
// rule, the patterns of each style, what a paint draws, and the logo click.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>

#include "bitmap_pixel.h"
#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_bitmap.h"
#include "kess_images.h"
#include "kess_mw.h"
#include "kess_mw_background.h"
#include "kess_random.h"
#include "kess_ssl.h"
#include "kess_themes.h"
#include "tconfig.h"
#include "temp_home.h"
#include "url_opener_stand_in.h"

namespace {

using plan = kess_background_plan;

TEST(BackgroundPlan, GrowsInSteps_AndKeepsItsSizeWhileItCoversTheWindow) {
  const struct {
    int cw, ch, have_w, have_h, force, changed;
    plan::action_kind action;
    int w, h;
  } rows[] = {
      {984, 700, -1, -1, 0, 1, plan::replace, 1024, 768},  // the first one
      {0, 0, -1, -1, 0, 1, plan::replace, 256, 256},
      {1000, 760, 1024, 768, 0, 0, plan::keep, 1024, 768},  // still covered
      {1024, 768, 1024, 768, 0, 0, plan::keep, 1024, 768},
      {1030, 760, 1024, 768, 0, 0, plan::replace, 1280, 1024},  // never shrinks, each side rounded again
      {500, 900, 1024, 768, 0, 0, plan::replace, 1280, 1024},
      // A theme or style change repaints at the same size instead of growing.
      {984, 700, 1024, 768, 1, 0, plan::repaint, 1024, 768},
      {984, 700, 1024, 768, 0, 1, plan::repaint, 1024, 768},
      {1030, 700, 1024, 768, 1, 1, plan::replace, 1280, 1024},
  };
  for (const auto& r : rows) {
    const plan p = kess_plan_background(r.cw, r.ch, r.have_w, r.have_h, r.force, r.changed);
    EXPECT_EQ(std::make_tuple(p.action, p.width, p.height), std::make_tuple(r.action, r.w, r.h))
        << r.cw << "x" << r.ch << " with " << r.have_w << "x" << r.have_h;
  }
}

using kess_test::pixel;

struct colour_order {
  bool operator()(const kess_color& a, const kess_color& b) const {
    return std::tie(a.red, a.green, a.blue) < std::tie(b.red, b.green, b.blue);
  }
};
using colour_set = std::set<kess_color, colour_order>;

class Background : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(kess_ssl_startup(), 1);
    initialize_themes();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!embermoor_logo_bitmap) construct_all_images();
  }
  void SetUp() override {
    TConfig::setup_default_config("");
    reset_theme();
    frame = kess_test::open_test_frame(1);  // nothing listens: the frame stays offline
    kess_test::pump_events(30);
  }
  void TearDown() override {
    kess_test::close_test_frame(frame);
    TConfig::reset_store();
  }
  kess_color shade(int slot) const { return current_background_theme[slot]; }
  void tick() { kess_test::frame_tick(frame); }

  kess_test::temp_home home;
  kess_mw* frame = nullptr;
};

// Thirty colour and style changes repaint the one bitmap in place.
TEST_F(Background, ThemeAndStyleChangesKeepTheBitmapsSize) {
  TConfig::SetBackgroundStyle(1);
  const kess_bitmap* bitmap = frame->background_bitmap;
  ASSERT_NE(bitmap, nullptr);
  const int w = frame->background_width, h = frame->background_height;
  int cw = 0, ch = 0;
  frame->GetClientSize(&cw, &ch);
  EXPECT_GE(w, cw);
  EXPECT_GE(h, ch);
  const int codes[] = {0, 2, 40, 50, 60, 70, 80, 90, 1};
  for (int round = 0; round < 3; round++) {
    for (int code : codes) {
      TConfig::SetBackgroundColor(code);
      EXPECT_EQ(pixel(*bitmap, w - 1, h - 1), background_theme_for_code(code)[2]) << code;
    }
    for (int style : {0, 2, 3, 4, 5, 1}) TConfig::SetBackgroundStyle(style);
  }
  EXPECT_EQ(frame->background_bitmap, bitmap);
  EXPECT_EQ(std::make_tuple(frame->background_width, frame->background_height), std::make_tuple(w, h));
}

// Each style uses only its shades, and a pixel's colour depends on where it
// is, not on the bitmap's size (away from the edge cells, whose neighbours a
// smaller bitmap does not draw).
TEST_F(Background, EveryStyleUsesItsShadesAndTheSamePictureAtEverySize) {
  const kess_color black(0, 0, 0);
  const struct {
    const char* name;
    void (*paint)(kess_bitmap*, int, int);
    colour_set colours;
    std::function<bool(int, int)> on_pattern;  // where a non-black pixel may be
  } rows[] = {
      {"none", kess_mw::paint_black_background, {black}, nullptr},
      {"solid", kess_mw::paint_solid_background, {shade(2)}, nullptr},
      {"maze1", kess_mw::paint_maze1_background, {black, shade(1)},
       [](int x, int y) { return x % 5 == 0 || y % 5 == 0; }},
      {"maze2", kess_mw::paint_maze2_background, {black, shade(0), shade(1)},
       [](int x, int y) { return x % 5 == 0 || y % 5 == 0; }},
      {"maze3", kess_mw::paint_maze3_background, {black, shade(0), shade(1)},
       [](int x, int y) { return x % 5 == y % 5 || x % 5 + y % 5 == 5; }},
      {"bubbles", kess_mw::paint_circles_background, {black, shade(0), shade(1), shade(2)}, nullptr},
  };
  for (const auto& r : rows) {
    kess_bitmap small(130, 90), large(300, 200);
    r.paint(&small, 130, 90);
    r.paint(&large, 300, 200);
    colour_set seen;
    for (int y = 0; y < 200; y++) {
      for (int x = 0; x < 300; x++) {
        const kess_color c = pixel(large, x, y);
        seen.insert(c);
        if (r.on_pattern && c != black) {
          ASSERT_TRUE(r.on_pattern(x, y)) << r.name << " at " << x << "," << y;
        }
        if (x < 110 && y < 70) {
          ASSERT_EQ(c, pixel(small, x, y)) << r.name << " at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(seen, r.colours) << r.name;
  }
}

// Maze 1's line from each cell of a row points the way the row's freshly
// reset generator says: 0 right, 1 down, 2 left, 3 up.
TEST_F(Background, MazeLinesFollowTheRowsGenerator) {
  kess_bitmap b(200, 40);
  kess_mw::paint_maze1_background(&b, 200, 40);
  Random g;
  g.reset();
  g.stir(20);
  for (int x = 0; x < 200; x += 5) {
    const uint32_t r = g.rnd() & 3;
    const int px = x + (r == 0 ? 3 : r == 2 ? -3 : 0), py = 20 + (r == 1 ? 3 : r == 3 ? -3 : 0);
    if (px >= 0) {
      EXPECT_EQ(pixel(b, px, py), shade(1)) << "cell " << x << " direction " << r;
    }
  }
}

// Rows far down a tall bitmap (where the bubbles' row seed passes 2^31) are
// drawn like any other.
TEST_F(Background, BubblesFillTallBitmaps) {
  kess_bitmap b(64, 2200);
  kess_mw::paint_circles_background(&b, 64, 2200);
  for (int band = 0; band < 2200; band += 200) {
    int lit = 0;
    for (int y = band; y < band + 200; y++)
      for (int x = 0; x < 64; x++) lit += pixel(b, x, y) != kess_color(0, 0, 0);
    EXPECT_GT(lit, 200) << "rows from " << band;
  }
}

// What a paint draws with style "None": black, the logo and the site name in
// their column, and the two frame lines on the left, right and bottom edges.
TEST_F(Background, PaintDrawsTheLogoTheSiteNameAndTheFrameLines) {
  TConfig::SetBackgroundStyle(0);
  int cw = 0, ch = 0;
  frame->GetClientSize(&cw, &ch);
  const kess_color outer = current_button_theme[0], inner = current_button_theme[3];
  const wxColour wx_outer(outer.red, outer.green, outer.blue), wx_inner(inner.red, inner.green, inner.blue);
  for (int layout : {2, 0}) {
    TConfig::SetLayout(layout);
    wxBitmap target(cw, ch, 24);
    {
      wxMemoryDC dc(target);
      frame->paint_background_to(dc);
    }
    const wxImage img = target.ConvertToImage();
    auto at = [&](int x, int y) { return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)); };
    const auto& r = frame->logo_rect;
    EXPECT_GE(r.width, 192);
    EXPECT_GT(r.height, 43 - 5);
    if (layout == 2) {
      EXPECT_EQ(std::make_tuple(r.x, r.y), std::make_tuple(0, 0));
    } else {
      EXPECT_EQ(std::make_tuple(r.x, r.y), std::make_tuple(cw - r.width, ch - r.height));
    }
    // White and the grey of its smoothed edges, above and below the line
    // where the text begins.
    int lit_logo = 0, lit_text = 0;
    for (int y = r.y; y < r.y + r.height; y++) {
      for (int x = std::max(r.x, 2); x < std::min(r.x + r.width, cw - 2); x++) {
        const wxColour c = at(x, y);
        if (c.Red() < 100 || c.Red() != c.Green() || c.Red() != c.Blue()) continue;
        (y - r.y < 43 - 5 ? lit_logo : lit_text)++;
      }
    }
    EXPECT_GT(lit_logo, 200) << layout;
    EXPECT_GT(lit_text, 40) << layout;
    const int mid = ch / 2;
    EXPECT_EQ(at(0, mid), wx_outer);
    EXPECT_EQ(at(1, mid), wx_inner);
    EXPECT_EQ(at(cw - 1, mid), wx_outer);
    EXPECT_EQ(at(cw - 2, mid), wx_inner);
    EXPECT_EQ(at(cw / 3, ch - 1), wx_outer);
    EXPECT_EQ(at(cw / 3, ch - 2), wx_inner);
    EXPECT_EQ(at(cw / 3, 0), *wxBLACK);  // no top line
    EXPECT_EQ(at(cw / 3, mid), *wxBLACK);
  }
}

wxMouseEvent mouse(wxEventType type, int x, int y, bool left_held) {
  wxMouseEvent e(type);
  e.m_x = x;
  e.m_y = y;
  e.m_leftDown = left_held;
  return e;
}

// Only a left-button press strictly inside the logo opens the main web page,
// once, and on the next tick rather than in the mouse handler.
TEST_F(Background, LogoClickOpensTheMainWebPageOnce) {
  kess_test::url_opener_stand_in opener(home.path());
  TConfig::SetLayout(2);
  frame->Refresh();
  // The real paint places the logo.
  ASSERT_TRUE(kess_test::pump_until([&] { return frame->logo_rect.width > 0; }, 20000));
  const auto r = frame->logo_rect;
  const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
  frame->main_display->clear_scrollback();
  for (const wxMouseEvent& e : {mouse(wxEVT_LEFT_DOWN, r.x, cy, true),              // on the border
                                mouse(wxEVT_LEFT_DOWN, cx, r.y + r.height, true),   // on the border
                                mouse(wxEVT_LEFT_DOWN, r.x + r.width + 5, cy, true),  // beside it
                                mouse(wxEVT_RIGHT_DOWN, cx, cy, false), mouse(wxEVT_LEFT_UP, cx, cy, false),
                                mouse(wxEVT_MOTION, cx, cy, true)}) {
    wxMouseEvent copy(e);
    frame->ProcessWindowEvent(copy);
    EXPECT_EQ(delayed_url_available, 0) << e.GetEventType() << " at " << e.m_x << "," << e.m_y;
  }
  wxMouseEvent press = mouse(wxEVT_LEFT_DOWN, cx, cy, true);
  frame->ProcessWindowEvent(press);
  EXPECT_EQ(delayed_url_available, 1);
  EXPECT_EQ(opener.urls(), "");
  // Dragging with the button held does not open it again.
  for (int dx = 1; dx <= 5; dx++) {
    wxMouseEvent drag = mouse(wxEVT_MOTION, cx + dx, cy, true);
    frame->ProcessWindowEvent(drag);
  }
  tick();
  tick();
  const std::string url = "http://" EMBERMOOR_WEB_HOST "/?tq\n";
  EXPECT_TRUE(kess_test::pump_until([&] { return opener.urls() == url; }, 20000)) << opener.urls();
  kess_test::pump_events(100);
  EXPECT_EQ(opener.urls(), url);
  const std::string shown = frame->main_display->text->get_all_text();
  EXPECT_NE(shown.find("\n\nOpening the main Embermoor web page in your browser...\n"), std::string::npos) << shown;
}

}  // namespace
