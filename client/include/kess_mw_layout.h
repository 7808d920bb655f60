// Where the main frame's panels go: plain arithmetic over the client size,
// the panels' own sizes and the settings, so it can be checked without a
// display. kess_mw::resize() gathers the inputs and applies the result.
#pragma once

struct kess_rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const kess_rect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// Layouts of the text column and the left column.
enum kess_layout_style {
  KESS_LAYOUT_EMBEDDED = 0,     // automap and group display inside the main display
  KESS_LAYOUT_LEFT_TOP = 1,     // left column, automap at the top
  KESS_LAYOUT_LEFT_BOTTOM = 2,  // left column, automap at the bottom
};

struct kess_layout_input {
  int client_width = 0, client_height = 0;  // 0 when the toolkit has no size yet
  int last_client_width = -1, last_client_height = -1;
  int layout = KESS_LAYOUT_EMBEDDED;

  int direction_buttons_on = 0, hint_buttons_on = 0;
  int button_block_width = 0, button_block_height = 0;  // the direction buttons' minimum size

  int automap_docked = 0, automap_enabled = 0;
  int automap_width = 0, automap_height = 0;
  int group_status = 0;  // the group-status setting; 0 = off
  int group_height = 0;

  int fkey_buttons_on = 0;
  int fkey_width = 0;  // the function-key row's width at a height of 46
  int popup_buttons_on = 0;
  int status_bar_on = 0;
  int input_height = 0;
  int hp_bar_on = 0, enemy_hp_bar_on = 0, experience_on = 0;

  int logged_in = 0;
  int channel_window_on = 0;
  int channel_height_percent = 0;
};

struct kess_panel_place {
  int placed = 0;  // the panel is moved to `rect`
  kess_rect rect;
};

struct kess_layout {
  int width = 0, height = 0;  // the size the layout was made for
  kess_panel_place direction_buttons, hint_buttons;
  int direction_buttons_shown = 0, hint_buttons_shown = 0;
  kess_panel_place automap;        // docked automap in the left column
  kess_panel_place group_display;  // group display in the left column
  kess_panel_place fkey_manager, popup_manager;
  int fkey_shown = 0, popup_shown = 0;
  kess_panel_place status_bar;
  kess_rect input_window;
  kess_panel_place status_display;
  int status_show_hp = 0, status_show_experience = 0, status_show_enemy = 0;
  kess_panel_place channel_window;  // placed means shown
  kess_rect main_display;
  int left = 0, right = 0;  // the text column spans [left, right)
};

constexpr int kess_button_row_height = 46;
constexpr int kess_status_bar_height = 21;
constexpr int kess_default_left_column_width = 160;

kess_layout kess_compute_layout(const kess_layout_input& in);

struct kess_size {
  int width = 0, height = 0;
};

// The smallest client size at which kess_compute_layout gives the main
// display at least `main_min` (the panels around it as the settings place
// them; the input line always gets its full height).
kess_size kess_layout_min_client_size(const kess_layout_input& in, kess_size main_min);
