// The automap panel of the real main frame: its size, title strip, flash,
// the floating frame, the pointer and a click that walks through the
// scripted game server.
#include <gtest/gtest.h>

#include <string>

#include "automap_message.h"
#include "bitmap_pixel.h"
#include "character_config.h"
#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_themes.h"
#include "kess_font.h"
#include "kess_mw.h"
#include "kess_ssl.h"
#include "kess_test_net.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

class AutomapPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fonts are shared globals that persist across tests, so they are created only by the
    // first test that finds none.
    if (!global_font) kess_create_shared_fonts();
    // The config points at the fixture's own record, so a test can set fields such as
    // automap_docked before open_frame. TearDown clears the pointer so it never outlives the
    // record.
    TConfig::Instance()->current_char_cfg = &record;
  }
  void open_frame(int port = 1) {
    frame = kess_test::open_test_frame(port);
    panel = frame->automap_display;
  }
  void TearDown() override {
    // The frame is only set once open_frame has run, so a test that stops earlier has nothing to
    // close.
    if (frame) kess_test::close_test_frame(frame);
    TConfig::Instance()->current_char_cfg = nullptr;
  }
  void tick() { kess_test::frame_tick(frame); }
  // The panel drawn into a bitmap of its size.
  kess_bitmap drawn() {
    kess_bitmap b(panel->get_x_size(), panel->get_y_size());
    // The bitmap is cleared to the unusual colour (1,2,3) so any pixel the panel leaves unpainted
    // stays distinguishable from real drawing.
    b.Clear(kess_color(1, 2, 3));
    panel->repaint_dc(b);
    return b;
  }
  // Title pixels of pink text (red about twice green) or white text (grey).
  static int count_in_title(const kess_bitmap& b, bool pink) {
    int n = 0;
    // Columns 0 and the last one are skipped because they are border. Rows 1 to 20 lie between the
    // top border at y 0 and the separator at y 21.
    for (int x = 1; x < b.GetWidth() - 1; x++) {
      for (int y = 1; y <= 20; y++) {
        const kess_color c = kess_test::pixel(b, x, y);
        if (c.red < 64) continue;
        // For pink, green must equal blue and red must exceed 1.5 times green in integer maths.
        // For example, (255,128,128) counts because 128*3/2 is 192. For white, all channels must
        // be equal, so (200,200,200) counts. Pixels with red below 64 were already dropped.
        n += pink ? (c.green == c.blue && c.red > c.green * 3 / 2) : (c.red == c.green && c.green == c.blue);
      }
    }
    return n;
  }
  void mouse(wxEventType type, int x, int y) {
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    // The event is sent straight to the renderer's handler with the renderer as its source, so no
    // real pointer or on-screen window is needed.
    event.SetEventObject(&panel->renderer);
    panel->renderer.GetEventHandler()->ProcessEvent(event);
  }

  kess_test::temp_home home;
  character_config record;
  kess_mw* frame = nullptr;
  kess_automap_display* panel = nullptr;
};

TEST_F(AutomapPanel, SizeFollowsTheCellSize) {
  open_frame();
  EXPECT_EQ(panel->GetName(), "main automap");
  EXPECT_EQ(panel->renderer.GetName(), "main automap renderer");
  // The sizes fit a cell size of 11, with width 18c+5 and height 18c+26: 203 and 224. The renderer
  // is then 18c+3 = 201 square at (1,22). With c = 15 the width is 275 and the height 296.
  EXPECT_EQ(panel->get_x_size(), 203);
  EXPECT_EQ(panel->get_y_size(), 224);
  EXPECT_EQ(panel->renderer.GetRect(), wxRect(1, 22, 201, 201));
  panel->set_size(15);
  EXPECT_EQ(panel->get_x_size(), 275);
  EXPECT_EQ(panel->get_y_size(), 296);
  frame->decr_automap_size();
  // One decrement steps the cell size down by 2, from 15 to 13.
  EXPECT_EQ(panel->get_cell_size(), 13);
  EXPECT_EQ(panel->renderer.GetRect(), wxRect(1, 22, 13 * 18 + 3, 13 * 18 + 3));
}

TEST_F(AutomapPanel, TitleFollowsLoginCombatAndAreaName) {
  open_frame();
  panel->set_combat_mode("");
  kess_bitmap b = drawn();
  // While logged out the title is plain, so combat mode adds no pink text yet.
  EXPECT_EQ(count_in_title(b, true), 0);  // "  Map  " while logged out
  EXPECT_GT(count_in_title(b, false), 0);
  // A login_state of 2 counts as logged in, so the combat title appears in pink.
  frame->login_state = 2;
  EXPECT_GT(count_in_title(drawn(), true), 0);
  panel->clear_combat_mode(nullptr);
  EXPECT_EQ(count_in_title(drawn(), true), 0);
  // With neither combat nor an area name, no text is drawn in the title strip.
  EXPECT_EQ(count_in_title(drawn(), false), 0);  // no area name yet
  panel->set_area_name("Dark Forest");
  EXPECT_GT(count_in_title(drawn(), false), 0);
  panel->set_area_name(std::string(7000, 'x').c_str());
  // A 7000-character name is cut to 5999 characters.
  EXPECT_EQ(std::string(panel->area_name.get_text()), std::string(5999, 'x'));
  panel->set_area_name(nullptr);
  EXPECT_STREQ(panel->area_name.get_text(), "(null)");
  panel->set_combat_mode("");
  // full_clear resets both the combat flag and the area name.
  panel->full_clear();
  EXPECT_EQ(panel->combat, 0);
  EXPECT_EQ(panel->area_name.get_length(), 0);
  // Border, separator and the black corners.
  b = drawn();
  const kess_color border = kess_test::pixel(b, 5, 0);
  EXPECT_EQ(kess_test::pixel(b, 0, 5), border);
  EXPECT_EQ(kess_test::pixel(b, 5, 21), border);
  EXPECT_EQ(kess_test::pixel(b, 5, b.GetHeight() - 1), border);
  EXPECT_EQ(kess_test::pixel(b, 0, 0), kess_BLACK);
  EXPECT_EQ(kess_test::pixel(b, b.GetWidth() - 1, b.GetHeight() - 1), kess_BLACK);
  frame->login_state = 0;
}

TEST_F(AutomapPanel, BorderTakesTheButtonThemesFirstColour) {
  open_frame();
  // The global theme pointer is restored before any expectation runs, so it never keeps pointing
  // at the local array.
  kess_color* const saved = current_button_theme;
  kess_color theme[kess_button_theme_slots];
  theme[0] = kess_color(12, 200, 34);
  current_button_theme = theme;
  const kess_bitmap b = drawn();
  current_button_theme = saved;
  EXPECT_EQ(kess_test::pixel(b, 5, 0), theme[0]);
  EXPECT_EQ(kess_test::pixel(b, 5, 21), theme[0]);
}

TEST_F(AutomapPanel, FlashAlternatesTheBorderForSixteenFrames) {
  open_frame();
  const kess_color border = kess_test::pixel(drawn(), 5, 0);
  ASSERT_NE(border, kess_WHITE);
  while (panel->renderer.animating) panel->animation_callback(20);
  EXPECT_TRUE(panel->animation_idle());
  panel->start_newbie_demo_mode_flashing();
  std::string seen, idle;
  for (int tick = 0; tick < 18; tick++) {
    const kess_color c = kess_test::pixel(drawn(), 5, 0);
    seen += c == kess_WHITE ? 'w' : c == kess_BLACK ? 'b' : c == border ? '-' : '?';
    idle += panel->animation_idle() ? 'i' : '.';
    // Every frame of the flash is advanced by one callback, and each one reports 1.
    EXPECT_EQ(panel->animation_callback(200), 1);
  }
  // Sixteen frames alternate black and white, starting with black, and then the normal border
  // returns.
  EXPECT_EQ(seen, "bwbwbwbwbwbwbwbw--");
  // Busy while it flashes and until the last frame is drawn, idle after.
  EXPECT_EQ(idle, ".................i");
}

TEST_F(AutomapPanel, ClosingTheFloatingFrameSwitchesTheAutomapOff) {
  // Both settings are made before open_frame, so the frame opens with the panel in an undocked
  // floating frame that is shown.
  record.automap_docked = 0;
  record.automap_display = 1;
  open_frame();
  ASSERT_NE(global_automap_frame, nullptr);
  EXPECT_EQ(panel->GetParent(), global_automap_frame);
  EXPECT_TRUE(global_automap_frame->IsShown());
  EXPECT_EQ(global_automap_frame->GetTitle(), "Embermoor Map");
  EXPECT_TRUE(global_automap_frame->HasFlag(wxFRAME_TOOL_WINDOW));
  EXPECT_FALSE(global_automap_frame->HasFlag(wxRESIZE_BORDER));
  EXPECT_FALSE(global_automap_frame->HasFlag(wxMAXIMIZE_BOX));
  // Pumping events lets the floating frame settle to the panel's 203 by 224 size.
  kess_test::pump_events(100);
  EXPECT_EQ(global_automap_frame->GetClientSize(), wxSize(203, 224));
  // The frame survives Close: it only hides and switches the setting off, so enabling the display
  // shows it again.
  global_automap_frame->Close();
  EXPECT_EQ(record.automap_display, 0);
  EXPECT_FALSE(global_automap_frame->IsShown());
  EXPECT_FALSE(panel->IsShown());
  frame->set_automap_display_enable(1);
  EXPECT_TRUE(global_automap_frame->IsShown());
}

TEST_F(AutomapPanel, PointerIsFollowedAlsoWhileLoggedOut) {
  open_frame();
  kess_automap_renderer& view = panel->renderer;
  mouse(wxEVT_ENTER_WINDOW, 100, 20);
  // While logged out, entering is still tracked, but the hover sector stays 0.
  EXPECT_EQ(view.mouse_inside, 1);
  EXPECT_EQ(view.hover_sector, 0);
  mouse(wxEVT_LEAVE_WINDOW, 300, 20);
  EXPECT_EQ(view.mouse_inside, 0);
  frame->login_state = 2;
  mouse(wxEVT_ENTER_WINDOW, 100, 20);
  // Once logged in, the top-middle point gives sector 7, the bottom-right gives 9, and the centre
  // gives 0.
  EXPECT_EQ(view.hover_sector, 7);
  mouse(wxEVT_MOTION, 190, 190);
  EXPECT_EQ(view.hover_sector, 9);
  mouse(wxEVT_MOTION, 100, 100);
  EXPECT_EQ(view.hover_sector, 0);
  mouse(wxEVT_LEAVE_WINDOW, 300, 100);
  EXPECT_EQ(view.mouse_inside, 0);
  EXPECT_EQ(view.hover_sector, 0);
  frame->login_state = 0;
}

TEST_F(AutomapPanel, ServerTagsReachThePanel) {
  open_frame();
  frame->login_state = 2;
  const std::string map = kess_test::automap_message().room(11, 11, 3, 0, 9).text('A');
  // Each tag wraps its payload as ;sname; ... ;ename;, and an empty combat tag still switches
  // combat on.
  const std::string stream = ";sareaname;Dark Forest;eareaname;;scombat;;ecombat;;smap;" + map + ";emap;";
  frame->process_socket_data(stream.c_str(), static_cast<int>(stream.size()));
  EXPECT_STREQ(panel->area_name.get_text(), "Dark Forest");
  EXPECT_EQ(panel->combat, 1);
  kess_automap_renderer& view = panel->renderer;
  EXPECT_EQ(view.grid[11][11].seed, 9);
  EXPECT_EQ(view.scroll_y, 22);
  EXPECT_FALSE(panel->animation_idle());
  while (view.animating) panel->animation_callback(20);
  EXPECT_TRUE(panel->animation_idle());
  const std::string more = ";sncombat;;encombat;;swalkfail;2;ewalkfail;";
  frame->process_socket_data(more.c_str(), static_cast<int>(more.size()));
  EXPECT_EQ(panel->combat, 0);
  EXPECT_EQ(view.scroll_y, 7);
  frame->login_state = 0;
}

TEST_F(AutomapPanel, ClickOnTheMapWalksThroughTheServer) {
  // The TLS server needs the test CA to be trusted and SSL to be started before the frame
  // connects.
  kess_test::trust_test_ca();
  ASSERT_EQ(kess_ssl_startup(), 1);
  kess_test::script s;
  // The script expects the empty line sent on connect, then "up", and then holds the connection
  // open.
  s.expect("\n").expect("up\n").hold();
  kess_test::server_options o;
  o.tls = true;
  kess_test::script_server server(s, o);
  open_frame(server.port());
  // The loop polls about every 20 ms, up to 100 times, ticking the frame so it can connect and
  // send its first line.
  for (int i = 0; i < 100 && !server.wait_received("\n", 20); i++) {
    tick();
    kess_test::pump_events(20);
  }
  frame->login_state = 2;
  // Logging in and laying out the frame puts the renderer on screen, which the assert checks
  // before any click is sent.
  frame->resize();
  frame->main_display->ResetSize();
  kess_test::pump_events(200);
  kess_automap_renderer& view = panel->renderer;
  ASSERT_TRUE(view.IsShownOnScreen());

  // Buttons other than the left and the player's own room send nothing; the
  // up corner sends "up" whatever the exits.
  mouse(wxEVT_RIGHT_DOWN, 100, 20);
  mouse(wxEVT_LEFT_DOWN, 100, 100);
  // The top-right corner at (190,20) is the up corner.
  mouse(wxEVT_LEFT_DOWN, 190, 20);
  for (int i = 0; i < 100 && !server.wait_received("up\n", 20); i++) {
    tick();
    kess_test::pump_events(20);
  }
  const std::string sent = server.received();
  EXPECT_NE(sent.find("\nup\n"), std::string::npos) << sent;
  // The right click on the north sector at (100,20) must not have sent "north".
  EXPECT_EQ(sent.find("north"), std::string::npos) << sent;
  frame->login_state = 0;
}

}  // namespace
