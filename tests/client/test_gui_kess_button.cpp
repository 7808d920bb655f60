// Image, text and command buttons in a real window: shading, label fitting,
// the press and toggle state machines, and the themed images.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <string>

#include "bitmap_pixel.h"
#include "gui_test.h"
#include "kess_button.h"
#include "kess_font.h"
#include "numbered_button_theme.h"

namespace {

using kess_test::pixel;

// An image button with nothing to lay out.
struct plain_image_button : kess_image_button {
  using kess_image_button::kess_image_button;
  void resize(int) override {}
};

class Buttons : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared fonts are globals that outlive each test, so they are made only the first time a
    // fixture needs them.
    if (!global_button_large_font) kess_create_shared_fonts();
    frame = new wxFrame(nullptr, wxID_ANY, "buttons");
    frame->Show();
  }
  void TearDown() override {
    // Destroy on a top-level wxWidgets window is deferred; pumping events lets the frame and its
    // buttons go away before the next test builds its own.
    frame->Destroy();
    kess_test::pump_events(10);
  }
  // Sends one mouse event of the given type to the button.
  static void mouse(kess_image_button* b, wxEventType type) {
    wxMouseEvent e(type);
    e.SetEventObject(b);
    // ProcessEvent runs the button's handlers at once, so button_state and hover can be checked
    // right after each call without pumping.
    b->GetEventHandler()->ProcessEvent(e);
  }
  // Counts the button events that reach the button's queue.
  static void count_presses(kess_image_button* b, int* count) {
    // The lambda increments through the captured pointer, so the counter must outlive the button;
    // tests pump events before reading it because the press events arrive through the queue.
    b->Bind(wxEVT_BUTTON, [count](wxCommandEvent&) { (*count)++; });
  }
  wxFrame* frame = nullptr;
};

TEST(ButtonShading, RaisedAndSunkenEdges) {
  const kess_color c(200, 100, 0), dark(100, 50, 0), light(255, 198, 48);
  for (int style : {1, 2}) {
    kess_bitmap b(10, 8);
    b.Clear(c);
    kess_image_button::draw_shading(b, 10, 8, c, style);
    const kess_color& ul = style == 1 ? light : dark;
    const kess_color& lr = style == 1 ? dark : light;
    // Style 1 lights the top and left edges and darkens the bottom and right, two pixels deep on
    // the sides and bottom, and style 2 swaps the two colours; here dark is c halved in each
    // channel.
    EXPECT_EQ(pixel(b, 0, 3), ul);
    EXPECT_EQ(pixel(b, 1, 3), ul);
    EXPECT_EQ(pixel(b, 4, 0), ul);
    EXPECT_EQ(pixel(b, 9, 3), lr);
    EXPECT_EQ(pixel(b, 8, 3), lr);
    EXPECT_EQ(pixel(b, 4, 7), lr);
    EXPECT_EQ(pixel(b, 4, 6), lr);
    EXPECT_EQ(pixel(b, 4, 4), c);
    EXPECT_EQ(pixel(b, 0, 0), c);  // the corner stays
  }
  kess_bitmap flat(4, 4);
  flat.Clear(c);
  // Style 0 draws nothing, so even a black shading colour leaves the cleared pixels as they were.
  kess_image_button::draw_shading(flat, 4, 4, kess_color(0, 0, 0), 0);
  EXPECT_EQ(pixel(flat, 0, 1), c);
}

TEST(ButtonLabels, LeadingCharactersThatFit) {
  // Every character 7 pixels wide, 'W' 20.
  auto width = [](unsigned char c, void*) { return c == 'W' ? 20 : 7; };
  const std::string long_text(300, 'a');
  struct {
    const char* text;
    int avail;
    int expected;
  } cases[] = {
      {"abc", 21, 3}, {"abc", 30, 3}, {"abcdef", 20, 2}, {"Wide", 10, 1}, {"", 10, 0},
      {long_text.c_str(), 10000, 254}, {long_text.c_str(), 70, 10},
  };
  // Text that fits exactly is kept whole (3 times 7 is 21), a first character wider than the space
  // still counts, so non-empty text gives at least 1, and a 300-character string stops at 254
  // however wide the space.
  for (const auto& c : cases)
    EXPECT_EQ(kess_fit_char_count(c.text, c.avail, width, nullptr), c.expected) << c.text << " in " << c.avail;
}

TEST_F(Buttons, PushButtonPressesOnceAndRestsWhenDraggedOut) {
  auto* b = new kess_button(frame, wxID_ANY);
  int presses = 0;
  count_presses(b, &presses);
  mouse(b, wxEVT_ENTER_WINDOW);
  mouse(b, wxEVT_LEFT_DOWN);
  EXPECT_EQ(b->button_state, 1);
  EXPECT_EQ(b->hover, 1);
  mouse(b, wxEVT_LEAVE_WINDOW);
  EXPECT_EQ(b->button_state, 0);
  EXPECT_EQ(b->hover, 0);
  mouse(b, wxEVT_LEFT_UP);
  mouse(b, wxEVT_RIGHT_DOWN);  // not the left button: no press
  kess_test::pump_events(20);
  // Down, drag out, release and a right press together yield exactly one press event.
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(b->button_state, 0);

  // Disabling shows as button_state 2, and a left press on a disabled button neither changes that
  // state nor sends a press.
  b->set_enabled(0);
  mouse(b, wxEVT_LEFT_DOWN);
  kess_test::pump_events(20);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(b->button_state, 2);
}

TEST_F(Buttons, ToggleButtonFlipsOnAnyButton) {
  auto* b = new kess_button(frame, wxID_ANY);
  b->toggle_mode = 1;
  int presses = 0;
  count_presses(b, &presses);
  const wxEventType downs[] = {wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_LEFT_DOWN};
  int expected_state = 0;
  // Right, middle and left downs each flip the state between 0 and 1 and each send one press,
  // giving three.
  for (wxEventType t : downs) {
    mouse(b, t);
    expected_state = 1 - expected_state;
    EXPECT_EQ(b->button_state, expected_state);
    mouse(b, wxEVT_LEFT_UP);  // release changes nothing in toggle mode
    EXPECT_EQ(b->button_state, expected_state);
  }
  kess_test::pump_events(20);
  EXPECT_EQ(presses, 3);
}

TEST_F(Buttons, ThemedImagesFollowStateHighlightAndHover) {
  numbered_button_theme theme;
  auto* b = new kess_button(frame, wxID_ANY);
  b->SetSize(0, 0, 40, 20);
  // The face pixel at (20, 4) is matched to a theme slot: 3 at rest, 6 under the mouse, 12 under
  // the mouse unhighlighted, 9 at rest unhighlighted, 15 pressed, 24 disabled, 18 and 21 toggled
  // on at rest and under the mouse.
  const auto slot = [&](int n) { return theme.slot[n]; };
  kess_bitmap shown(40, 20);
  auto face = [&]() {
    b->repaint_dc(shown);
    return pixel(shown, 20, 4);
  };
  EXPECT_EQ(face(), slot(3));
  mouse(b, wxEVT_ENTER_WINDOW);
  EXPECT_EQ(face(), slot(6));
  EXPECT_EQ(pixel(shown, 20, 0), slot(5));  // the border of the mouse-over look
  b->highlight(0);
  EXPECT_EQ(face(), slot(12));
  mouse(b, wxEVT_LEAVE_WINDOW);
  EXPECT_EQ(face(), slot(9));
  EXPECT_NE(pixel(shown, 20, 0), slot(8));  // no border at rest
  mouse(b, wxEVT_LEFT_DOWN);
  EXPECT_EQ(face(), slot(15));
  b->set_enabled(0);
  EXPECT_EQ(face(), slot(24));
  b->set_enabled(1);
  b->toggle_mode = 1;
  // toggle_mode is set straight into the field, so the images are rebuilt before set_button_state
  // asks for the toggled-on face.
  b->redraw_bitmaps();
  b->set_button_state(1);
  EXPECT_EQ(face(), slot(18));
  mouse(b, wxEVT_ENTER_WINDOW);
  EXPECT_EQ(face(), slot(21));
}

TEST_F(Buttons, HoverWithoutHoverImagesShowsTheNormalOnes) {
  auto* b = new plain_image_button(frame, wxID_ANY);
  kess_bitmap red(20, 20), green(20, 20);
  red.Clear(kess_color(255, 0, 0));
  green.Clear(kess_color(0, 255, 0));
  b->set_image_default(red);
  b->set_image_clicked(green);
  kess_bitmap shown(20, 20);
  mouse(b, wxEVT_ENTER_WINDOW);
  b->repaint_dc(shown);
  EXPECT_EQ(pixel(shown, 5, 5), kess_color(255, 0, 0));
  mouse(b, wxEVT_LEFT_DOWN);
  b->repaint_dc(shown);
  EXPECT_EQ(pixel(shown, 5, 5), kess_color(0, 255, 0));
}

TEST_F(Buttons, LabelIsCutToTheWidthButKeepsOneCharacter) {
  numbered_button_theme theme;
  int w = 0;
  global_button_large_font->GetCharacterSize('W', &w, nullptr);
  ASSERT_GT(w, 2);
  // A button as wide as one W: not even that W fits in width - 2 pixels.
  EXPECT_EQ(kess_image_button::get_max_char_count(global_button_large_font, "WWW", w, 20), 1);
  // Three W need 3w plus the 2-pixel margin; with width w the count falls to 1, not 0, so a label
  // never vanishes entirely.
  EXPECT_EQ(kess_image_button::get_max_char_count(global_button_large_font, "WWW", 3 * w + 2, 20), 3);
  auto* b = new kess_button(frame, wxID_ANY);
  b->SetSize(0, 0, w, 20);
  b->set_name("WWW");
  kess_bitmap shown(w, 20);
  b->repaint_dc(shown);
  int text_pixels = 0;
  // Pixels inside a 2-pixel margin that differ from the rest face (slot 3) are text, showing the
  // cut label still draws its one character.
  for (int x = 2; x < w - 2; x++)
    for (int y = 2; y < 18; y++)
      if (pixel(shown, x, y) != theme.slot[3]) text_pixels++;
  EXPECT_GT(text_pixels, 0);
}

TEST_F(Buttons, CommandButtonSetupAndClear) {
  auto* b = new kess_command_button(frame);
  // A new command button starts disabled (state 2); setup brings it to rest and clear returns it
  // to 2.
  EXPECT_EQ(b->button_state, 2);
  b->setup("Look", "look", 1, kess_command_button::origin_server);
  EXPECT_EQ(b->button_state, 0);
  EXPECT_STREQ(b->label, "Look");
  EXPECT_STREQ(b->command, "look");
  EXPECT_EQ(b->origin, kess_command_button::origin_server);
  const std::string long_line(600, 'x');
  // A 600-character label and command are each cut to 400 characters.
  b->setup(long_line.c_str(), long_line.c_str(), 1);
  EXPECT_EQ(std::string(b->command).size(), 400u);
  EXPECT_EQ(std::string(b->label).size(), 400u);
  b->clear();
  EXPECT_STREQ(b->label, "");
  EXPECT_STREQ(b->command, "");
  EXPECT_EQ(b->button_state, 2);
}

TEST_F(Buttons, DestroyedFlashingButtonLeavesTheAnimationList) {
  auto* b = new kess_button(frame, wxID_ANY);
  b->start_newbie_demo_mode_flashing();
  // Flashing links the button into the shared animation_list; deleting it unlinks it, so the
  // animation_update call afterwards runs on an empty list.
  EXPECT_EQ(kess_embedded_window::animation_list, b);
  delete b;
  EXPECT_EQ(kess_embedded_window::animation_list, nullptr);
  kess_embedded_window::animation_update(20);
}

}  // namespace
