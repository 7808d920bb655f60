// The main frame's layout arithmetic.
//
// The right edge holds the direction and hint buttons, the bottom the
// function-key and popup button row, then (upwards) the status bar, the input
// line and the status gauges; the channel window sits at the top of what is
// left and the main display fills the rest. Layouts 1 and 2 add a left column
// for the docked automap and the group display.
#include "kess_mw_layout.h"

namespace {

// Every size handed to a panel is at least 1 pixel.
kess_panel_place place(int x, int y, int width, int height) {
  kess_panel_place p;
  p.placed = 1;
  p.rect = {x, y, width < 1 ? 1 : width, height < 1 ? 1 : height};
  return p;
}

// Left edge of the text column: right of the left column in layouts 1 and 2.
int left_edge(const kess_layout_input& in) {
  if (in.layout != KESS_LAYOUT_LEFT_TOP && in.layout != KESS_LAYOUT_LEFT_BOTTOM) return 0;
  if (in.automap_docked && in.automap_enabled) return in.automap_width + 4;
  if (in.group_status) return kess_default_left_column_width + 4;
  return 0;
}

// Status gauges: one row for hp or experience, two with the enemy's bar
// under the hp bar.
int status_display_height(const kess_layout_input& in) {
  if (in.enemy_hp_bar_on) return in.hp_bar_on ? 2 * kess_status_bar_height : kess_status_bar_height;
  return (in.experience_on || in.hp_bar_on) ? kess_status_bar_height : 0;
}

// The channel window's share of the text area T, at least 1 pixel.
int channel_height(int percent, int T) {
  const int CH = int((long long)percent * T / 100);  // wide: the percentage comes from a file
  return CH < 1 ? 1 : CH;
}

}  // namespace

kess_size kess_layout_min_client_size(const kess_layout_input& in, kess_size main_min) {
  kess_size min;
  const int right_block = (in.direction_buttons_on || in.hint_buttons_on) ? in.button_block_width + 4 : 0;
  min.width = left_edge(in) + main_min.width + right_block;

  // The text area T holds the channel window above the main display.
  int T = main_min.height;
  if (in.logged_in && in.channel_window_on) {
    // Loading keeps the share within 10..80 percent; a larger one would
    // leave the main display no room at any size.
    int percent = in.channel_height_percent;
    if (percent > 80) percent = 80;
    while (T - channel_height(percent, T) < main_min.height) T++;
  }
  const bool button_row = in.fkey_buttons_on || in.popup_buttons_on;
  min.height = (button_row ? kess_button_row_height : 0) + (in.status_bar_on ? kess_status_bar_height : 0) +
               in.input_height + status_display_height(in) + T;
  return min;
}

kess_layout kess_compute_layout(const kess_layout_input& in) {
  kess_layout out;
  int W = in.client_width, H = in.client_height;
  if (W == 0 || H == 0) {
    W = in.last_client_width;
    H = in.last_client_height;
  }
  out.width = W;
  out.height = H;
  const int row = kess_button_row_height;
  const bool button_row = in.fkey_buttons_on || in.popup_buttons_on;
  const bool left_column = in.layout == KESS_LAYOUT_LEFT_TOP || in.layout == KESS_LAYOUT_LEFT_BOTTOM;
  const bool automap_in_column = left_column && in.automap_docked && in.automap_enabled;

  // Right edge: the direction buttons above the hint buttons.
  out.direction_buttons_shown = in.direction_buttons_on ? 1 : 0;
  out.hint_buttons_shown = in.hint_buttons_on ? 1 : 0;
  int R = W;
  if (in.direction_buttons_on || in.hint_buttons_on) {
    const int bw = in.button_block_width, bh = in.button_block_height;
    const int x = W - bw - 2;
    int top = 2;
    if (in.direction_buttons_on) {
      out.direction_buttons = place(x, 2, bw, bh);
      top = bh + 4;
    }
    R = W - bw - 4;
    if (in.hint_buttons_on) out.hint_buttons = place(x, top, bw, H - top);
  }

  // Left column.
  if (in.layout == KESS_LAYOUT_LEFT_TOP) {
    int cw = kess_default_left_column_width, y = 2;
    if (automap_in_column) {
      out.automap = place(2, 2, in.automap_width, in.automap_height);
      cw = in.automap_width;
      y = in.automap_height + 12;
    }
    if (in.group_status) out.group_display = place(2, y, cw, in.group_height);
  } else if (in.layout == KESS_LAYOUT_LEFT_BOTTOM) {
    int cw, bottom;
    if (automap_in_column) {
      out.automap = place(2, H - 2 - in.automap_height, in.automap_width, in.automap_height);
      cw = in.automap_width;
      bottom = H - 2 - in.automap_height - 10;
    } else {
      cw = kess_default_left_column_width;
      bottom = button_row ? H - row - 2 : H - 2;
    }
    if (in.group_status) out.group_display = place(2, bottom - in.group_height, cw, in.group_height);
  }

  int L = left_edge(in);
  if (R <= L) R = L + 1;
  out.left = L;
  out.right = R;

  // Bottom row: function keys from the text column's left edge, popup
  // buttons to the frame's right edge.
  int B = button_row ? H - row : H;
  int x = L;
  out.fkey_shown = in.fkey_buttons_on ? 1 : 0;
  if (in.fkey_buttons_on) {
    out.fkey_manager = place(L, B, in.fkey_width, row);
    x = L + in.fkey_width;
  }
  out.popup_shown = in.popup_buttons_on ? 1 : 0;
  if (in.popup_buttons_on) out.popup_manager = place(x, B, W - x, row);

  const int TW = R - L;
  if (in.status_bar_on) {
    B -= kess_status_bar_height;
    out.status_bar = place(L, B, TW, kess_status_bar_height);
  }

  const int IH = in.input_height;
  out.input_window = place(L, B - IH, TW, IH).rect;
  const int IY = B - IH;

  out.status_show_hp = in.hp_bar_on ? 1 : 0;
  out.status_show_experience = in.experience_on ? 1 : 0;
  out.status_show_enemy = in.enemy_hp_bar_on ? 1 : 0;
  const int SH = status_display_height(in);
  if (SH > 0) out.status_display = place(L, IY - SH, TW, SH);
  const int T = IY - SH;

  int CH = 0;
  if (in.logged_in && in.channel_window_on) {
    CH = channel_height(in.channel_height_percent, T);
    out.channel_window = place(L, 0, TW, CH);
  }
  out.main_display = place(L, CH, TW, T - CH).rect;
  return out;
}
