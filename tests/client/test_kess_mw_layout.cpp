// The main frame's layout arithmetic, without a display.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kess_mw_layout.h"

namespace {

// A 1000 x 700 frame with the usual panels on and not logged in.
kess_layout_input base() {
  kess_layout_input in;
  in.client_width = 1000;
  in.client_height = 700;
  in.layout = KESS_LAYOUT_EMBEDDED;
  in.direction_buttons_on = in.hint_buttons_on = 1;
  in.button_block_width = 120;
  in.button_block_height = 90;
  in.automap_width = 200;
  in.automap_height = 150;
  in.group_height = 80;
  in.fkey_width = 300;
  in.input_height = 25;
  in.hp_bar_on = 1;
  in.channel_height_percent = 25;
  return in;
}

// Builds a kess_rect as x, y, width, height, so the expectations read like the layout's own
// fields.
kess_rect r(int x, int y, int w, int h) { return {x, y, w, h}; }

struct layout_case {
  const char* what;
  std::function<void(kess_layout_input&)> setup;
  std::function<void(const kess_layout&)> check;
};

TEST(Layout, Cases) {
  // Each case only changes what it names in `setup`. `check` then sees the result of
  // kess_compute_layout on that input.
  const std::vector<layout_case> cases = {
      {"buttons at the right, text column up to them", [](kess_layout_input&) {},
       [](const kess_layout& l) {
         // The buttons sit 2 pixels in from the right edge: 1000 - 2 - 120 = 878. The text column
         // stops 2 pixels before them, at 876.
         EXPECT_EQ(l.direction_buttons.rect, r(878, 2, 120, 90));
         // The hint buttons start 2 pixels below the direction block, at 2 + 90 + 2 = 94. They run
         // to the bottom: 700 - 94 = 606 high.
         EXPECT_EQ(l.hint_buttons.rect, r(878, 94, 120, 606));
         EXPECT_EQ(l.right, 876);
         // The input line sits on the bottom edge at 700 - 25 = 675. The 21-pixel status display
         // is above it at 654, and the main display fills the 654 pixels above that.
         EXPECT_EQ(l.input_window, r(0, 675, 876, 25));
         EXPECT_EQ(l.status_display.rect, r(0, 654, 876, 21));
         EXPECT_EQ(l.main_display, r(0, 0, 876, 654));
         EXPECT_FALSE(l.channel_window.placed);
       }},
      {"hint buttons alone start at the top",
       [](kess_layout_input& in) { in.direction_buttons_on = 0; },
       [](const kess_layout& l) {
         EXPECT_FALSE(l.direction_buttons.placed);
         EXPECT_FALSE(l.direction_buttons_shown);
         EXPECT_EQ(l.hint_buttons.rect, r(878, 2, 120, 698));
       }},
      {"both button bars off: the text column reaches the right edge",
       [](kess_layout_input& in) { in.direction_buttons_on = in.hint_buttons_on = 0; },
       [](const kess_layout& l) {
         EXPECT_EQ(l.right, 1000);
         EXPECT_EQ(l.main_display.width, 1000);
       }},
      {"left top, group off, automap undocked: nothing in the left column",
       [](kess_layout_input& in) {
         in.layout = KESS_LAYOUT_LEFT_TOP;
         in.automap_enabled = 1;
       },
       [](const kess_layout& l) {
         EXPECT_EQ(l.left, 0);
         EXPECT_FALSE(l.automap.placed);
         EXPECT_FALSE(l.group_display.placed);
       }},
      {"left top with docked automap and group display",
       [](kess_layout_input& in) {
         in.layout = KESS_LAYOUT_LEFT_TOP;
         in.automap_docked = in.automap_enabled = in.group_status = 1;
       },
       [](const kess_layout& l) {
         // The group display sits 10 pixels under the automap: 2 + 150 + 10 = 162. The left column
         // ends 2 pixels past the 200-pixel automap, at 204.
         EXPECT_EQ(l.automap.rect, r(2, 2, 200, 150));
         EXPECT_EQ(l.group_display.rect, r(2, 162, 200, 80));
         EXPECT_EQ(l.left, 204);
         EXPECT_EQ(l.main_display.x, 204);
       }},
      {"left top, group display only: a 160-pixel column",
       [](kess_layout_input& in) {
         in.layout = KESS_LAYOUT_LEFT_TOP;
         in.group_status = 2;
       },
       [](const kess_layout& l) {
         // With no automap the column is 160 wide, so the text starts at 2 + 160 + 2 = 164.
         EXPECT_EQ(l.group_display.rect, r(2, 2, 160, 80));
         EXPECT_EQ(l.left, 164);
       }},
      {"left bottom with docked automap: group display ends 10 pixels above it",
       [](kess_layout_input& in) {
         in.layout = KESS_LAYOUT_LEFT_BOTTOM;
         in.automap_docked = in.automap_enabled = in.group_status = 1;
       },
       [](const kess_layout& l) {
         EXPECT_EQ(l.automap.rect, r(2, 700 - 2 - 150, 200, 150));
         EXPECT_EQ(l.group_display.rect.y + l.group_display.rect.height, l.automap.rect.y - 10);
       }},
      {"left bottom without automap sits above the button row",
       [](kess_layout_input& in) {
         // The popup button row is 48 high, so the group display's top is 700 - 48 - 80 = 572.
         in.layout = KESS_LAYOUT_LEFT_BOTTOM;
         in.group_status = 1;
         in.popup_buttons_on = 1;
       },
       [](const kess_layout& l) { EXPECT_EQ(l.group_display.rect, r(2, 700 - 48 - 80, 160, 80)); }},
      {"embedded layout leaves the automap and group display to the main display",
       [](kess_layout_input& in) { in.automap_docked = in.automap_enabled = in.group_status = 1; },
       [](const kess_layout& l) {
         EXPECT_EQ(l.left, 0);
         EXPECT_FALSE(l.automap.placed);
         EXPECT_FALSE(l.group_display.placed);
       }},
      {"button row: function keys from the left edge, popups to the frame's right edge",
       [](kess_layout_input& in) {
         in.layout = KESS_LAYOUT_LEFT_TOP;
         in.group_status = 1;
         in.fkey_buttons_on = in.popup_buttons_on = in.status_bar_on = 1;
       },
       [](const kess_layout& l) {
         // The function keys start at the text column's left edge, 164, and are 46 high at 700 -
         // 46 = 654. The popups take the rest up to the frame edge: 1000 - 464 = 536. The status
         // bar sits above the row at 633, and the input line above it at 608.
         EXPECT_EQ(l.fkey_manager.rect, r(164, 654, 300, 46));
         EXPECT_EQ(l.popup_manager.rect, r(464, 654, 536, 46));
         EXPECT_EQ(l.status_bar.rect, r(164, 633, 876 - 164, 21));
         EXPECT_EQ(l.input_window, r(164, 608, 712, 25));
       }},
      {"narrow frame: the text column is one pixel and every size stays positive",
       [](kess_layout_input& in) {
         // The 164-pixel left column is wider than the 150-pixel frame. `right` is held at left +
         // 1, giving a one-pixel text column rather than a negative width.
         in.client_width = 150;
         in.client_height = 40;
         in.layout = KESS_LAYOUT_LEFT_TOP;
         in.group_status = 1;
         in.status_bar_on = in.popup_buttons_on = 1;
         in.logged_in = in.channel_window_on = 1;
       },
       [](const kess_layout& l) {
         EXPECT_EQ(l.left, 164);
         EXPECT_EQ(l.right, 165);
         for (const kess_panel_place* p :
              {&l.direction_buttons, &l.hint_buttons, &l.group_display, &l.popup_manager, &l.status_bar,
               &l.status_display, &l.channel_window}) {
           if (!p->placed) continue;
           EXPECT_GE(p->rect.width, 1);
           EXPECT_GE(p->rect.height, 1);
         }
         EXPECT_EQ(l.main_display.width, 1);
         EXPECT_GE(l.main_display.height, 1);
         EXPECT_EQ(l.channel_window.rect.height, 1);
       }},
      {"zero client size falls back to the last size",
       [](kess_layout_input& in) {
         // A zero width makes the layout use the last size, 800 x 600. The input line then sits at
         // 600 - 25 = 575.
         in.client_width = 0;
         in.last_client_width = 800;
         in.last_client_height = 600;
       },
       [](const kess_layout& l) {
         EXPECT_EQ(l.width, 800);
         EXPECT_EQ(l.input_window.y, 575);
       }},
      {"channel window at 25 percent of a 601-pixel text area is 150 high",
       [](kess_layout_input& in) {
         // With no gauges the text area is 626 - 25 = 601 high. 25 percent of it is 150.25, cut to
         // 150, and the main display gets the remaining 451 below the channel window.
         in.hp_bar_on = 0;
         in.client_height = 626;
         in.logged_in = in.channel_window_on = 1;
       },
       [](const kess_layout& l) {
         EXPECT_EQ(l.channel_window.rect, r(0, 0, 876, 150));
         EXPECT_EQ(l.main_display, r(0, 150, 876, 451));
       }},
      {"channel window hidden while not logged in", [](kess_layout_input& in) { in.channel_window_on = 1; },
       [](const kess_layout& l) {
         EXPECT_FALSE(l.channel_window.placed);
         EXPECT_EQ(l.main_display.y, 0);
       }},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.what);
    kess_layout_input in = base();
    c.setup(in);
    c.check(kess_compute_layout(in));
  }
}

// Each row is hp, enemy and experience switches, then the expected status height and enemy flag.
// Hp with the enemy bar takes two 21-pixel rows. The other combinations shown take one row, or
// none at all, in which case the main display reaches the input line at 675.
TEST(Layout, StatusDisplayHeights) {
  struct row {
    int hp, enemy, exp, height, show_enemy;
  };
  for (const row& c : std::vector<row>{{1, 1, 0, 42, 1}, {0, 1, 0, 21, 1}, {0, 0, 1, 21, 0}, {1, 0, 1, 21, 0},
                                       {0, 0, 0, 0, 0}}) {
    kess_layout_input in = base();
    in.hp_bar_on = c.hp;
    in.enemy_hp_bar_on = c.enemy;
    in.experience_on = c.exp;
    kess_layout l = kess_compute_layout(in);
    SCOPED_TRACE(std::to_string(c.hp) + std::to_string(c.enemy) + std::to_string(c.exp));
    EXPECT_EQ(l.status_display.placed, c.height > 0);
    if (c.height > 0) {
      EXPECT_EQ(l.status_display.rect, r(0, 675 - c.height, 876, c.height));
    }
    EXPECT_EQ(l.status_show_enemy, c.show_enemy);
    EXPECT_EQ(l.main_display.height, 675 - c.height);
  }
}


// The minimum client size is exact: at it the main display gets its minimum
// and the input line its full height; a pixel less in either direction and
// the main display falls short.
TEST(Layout, MinimumClientSizeKeepsTheMainDisplayAndTheInputLine) {
  // The smallest main display the minimum client size must leave room for.
  const kess_size main_min{180, 72};
  struct row {
    const char* what;
    std::function<void(kess_layout_input&)> setup;
  } rows[] = {
      {"the usual panels", [](kess_layout_input&) {}},
      {"everything on, logged in with the channel window",
       [](kess_layout_input& in) {
         in.fkey_buttons_on = in.popup_buttons_on = in.status_bar_on = 1;
         in.enemy_hp_bar_on = in.experience_on = 1;
         in.logged_in = in.channel_window_on = 1;
       }},
      {"the largest channel window", [](kess_layout_input& in) {
         in.logged_in = in.channel_window_on = 1;
         in.channel_height_percent = 80;
       }},
      {"docked automap in the left column",
       [](kess_layout_input& in) {
         in.layout = KESS_LAYOUT_LEFT_BOTTOM;
         in.automap_docked = in.automap_enabled = 1;
       }},
      {"group display in the left column",
       [](kess_layout_input& in) {
         in.layout = KESS_LAYOUT_LEFT_TOP;
         in.group_status = 1;
       }},
      {"no buttons, no gauges, a tall input line",
       [](kess_layout_input& in) {
         in.direction_buttons_on = in.hint_buttons_on = in.hp_bar_on = 0;
         // An input line taller than the 700-pixel frame: the minimum size must still give it its
         // full height.
         in.input_height = 800;
       }},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    kess_layout_input in = base();
    c.setup(in);
    // Every other field of `in` is kept. Only the client size is varied around `min`.
    const kess_size min = kess_layout_min_client_size(in, main_min);
    auto layout_at = [&](int w, int h) {
      kess_layout_input at = in;
      at.client_width = w;
      at.client_height = h;
      return kess_compute_layout(at);
    };
    const kess_layout l = layout_at(min.width, min.height);
    EXPECT_GE(l.main_display.width, main_min.width);
    EXPECT_GE(l.main_display.height, main_min.height);
    EXPECT_EQ(l.input_window.height, in.input_height);
    EXPECT_GE(l.input_window.y, l.main_display.y + l.main_display.height);
    // One pixel less in either direction must push the main display below its minimum, which shows
    // `min` is exact rather than merely large enough.
    EXPECT_LT(layout_at(min.width - 1, min.height).main_display.width, main_min.width);
    EXPECT_LT(layout_at(min.width, min.height - 1).main_display.height, main_min.height);
  }
}

}  // namespace
