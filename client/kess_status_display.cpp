// The status display: layout of the large gauges and their labels, painting
// of both forms, and the tooltips of the gauges.
#include "kess_status_display.h"

#include <algorithm>
#include <cstdio>

#include "kess_button.h"
#include "kess_font.h"
#include "kess_group_display.h"
#include "kess_images.h"
#include "kess_mw.h"

// ------------------------------------------------------------------- base

kess_status_display_base::kess_status_display_base(wxWindow* parent, int id, const wxString& name)
    : kess_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      display_mode(0),
      border_flags(0) {
  Bind(wxEVT_SET_FOCUS, &kess_status_display_base::focus_handler, this);
}

void kess_status_display_base::bind_mouse_events() {
  kess_bind_mouse_events(this, &kess_status_display_base::mouse_handler);
}

void kess_status_display_base::change_button_font() {
  ResetSize();
  repaint();
}

void kess_status_display_base::start_newbie_demo_mode_flashing() { start_frame_animation(16, 200); }

int kess_status_display_base::animation_callback(int elapsed_ms) { return animation_frame_step(elapsed_ms); }

void kess_status_display_base::draw_bottom_mode_border(kess_bitmap& b, int w, int h) {
  if (frames_remaining > 0) {
    // While frames remain, the border alternates between white and black on odd and even counts,
    // with the 1 bit forced on so the flash shows even when border_flags is 0. After that, the
    // plain border of border_flags alone is drawn.
    const kess_color& c = (frames_remaining & 1) ? kess_WHITE : kess_BLACK;
    draw_strong_border(b, w, h, border_flags | 1, &c);
  } else {
    draw_strong_border(b, w, h, border_flags, nullptr);
  }
}

void kess_status_display_base::draw_large_bar_bounds(kess_bitmap& b, int x, int y, int w, int h) {
  // The side lines stand one column outside the w columns of the run. The middle line lies under
  // the fill, so it shows only in the empty part.
  b.DrawLine(x, y, x, y + h + 1, kess_WHITE);
  b.DrawLine(x + w + 1, y, x + w + 1, y + h + 1, kess_WHITE);
  b.DrawLine(x, y + h / 2 + 1, x + w, y + h / 2 + 1, kess_WHITE);
}

void kess_status_display_base::draw_large_bar(kess_bitmap& b, int x, int y, int w, int h, int fill, kess_color body,
                                              kess_color edge) {
  draw_large_bar_bounds(b, x, y, w, h);
  if (fill == 0) return;
  // The run's first and last column, and the column of its soft end.
  int from, to, end;
  bool soft_end;
  // A positive fill grows from the left and a negative one from the right. With x 10 and w 100,
  // fill 30 paints columns 11..40 with the soft end at 40, and fill -30 paints 81..110 with the
  // soft end at 81.
  if (fill > 0) {
    from = x + 1, to = x + fill, end = x + fill, soft_end = fill != w;
  } else {
    from = x + w + 1 + fill, to = x + w, end = x + w + 1 + fill, soft_end = w + fill != 0;
  }
  b.DrawFilledRectangle(from, y + 1, to, y + h, body);
  b.DrawLine(from, y + 1, to, y + 1, edge);
  b.DrawLine(from, y + h, to, y + h, edge);
  // A run filling all w columns has no soft end; otherwise the corners at its end are blackened.
  if (soft_end) {
    b.DrawPixel(end, y + 1, kess_BLACK);
    b.DrawPixel(end, y + h, kess_BLACK);
  }
}

void kess_status_display_base::focus_handler(wxFocusEvent& event) {
  // The event is passed on only when transfer_focus_main returns false.
  if (!transfer_focus_main(this)) event.Skip();
}

// ----------------------------------------------------------------- layout

namespace {

// Each list runs from the widest label (set 0) to the narrowest (set 2). The labels are measured
// with zeros in place of the numbers.
const char* const hp_labels[3] = {" hp:0000/0000   ", " hp:0000/0000 ", " hp:0000  "};
const char* const mana_labels[3] = {" mana:0000/0000   ", " mn:0000/0000 ", " mn:0000  "};
const char* const move_labels[3] = {" move:0000/0000   ", " mv:0000/0000 ", " mv:0000  "};
const char* const exp_labels[3] = {" exp: FULL ", " xp: FULL", " xp: FULL"};

const kess_color hp_body(128, 0, 0), hp_edge(255, 32, 32);
const kess_color mana_body(0, 64, 160), mana_edge(64, 96, 255);
const kess_color move_body(160, 160, 0), move_edge(255, 255, 64);
const kess_color enemy_body(128, 64, 32), enemy_edge(255, 128, 64);

}  // namespace

void kess_compute_status_layout(kess_status_layout* l, int W, int H, int hp_on, int exp_on, int enemy_on,
                                kess_measure_function measure, void* ctx) {
  int th = 0;
  auto width_of = [&](const char* text) {
    int w = 0;
    measure(text, &w, &th, ctx);
    return w;
  };
  // Experience alone gets a bar two thirds of W wide at x 10; the measure call here only sets th.
  if (!hp_on && !enemy_on && exp_on) {
    l->exp_x = 10;
    l->bar_width = 2 * W / 3;
    l->label_set = 0;
    width_of(" exp:FULL ");
  } else {
    // Four gauges with experience beside the own three, else three.
    const int gauges = (hp_on && exp_on && !enemy_on) ? 4 : 3;
    // Example with three gauges at W 700: the threshold is 100. Labels 130 wide leave (680 - 390)
    // / 3 = 96, so set 1 is tried, and labels 110 wide there leave 116, which is taken.
    const int threshold = W / (gauges == 4 ? 10 : 7);
    int set = 0, bw = 0, hw = 0, mw = 0, vw = 0;
    for (;; set++) {
      hw = width_of(hp_labels[set]);
      mw = width_of(mana_labels[set]);
      vw = width_of(move_labels[set]);
      const int ew = gauges == 4 ? width_of(exp_labels[set]) : 0;
      bw = (W - 20 - hw - mw - vw - ew) / gauges;
      if (bw > threshold || set == 2) break;
    }
    l->hp_x = 10;
    if (bw > threshold) {
      l->label_set = set;
      l->bar_width = bw;
      l->mana_x = l->hp_x + bw + hw;
      l->move_x = l->mana_x + bw + mw;
      l->exp_x = gauges == 4 ? l->move_x + bw + vw : l->move_x;
    } else {
      // label_set 3 draws no labels, because repaint_dc draws them only for sets up to 2. The bars
      // then sit 10 pixels apart, each 15 wide when W - 50 is below 45 (60 with four gauges).
      l->label_set = 3;
      bw = (W - 50 < (gauges == 4 ? 60 : 45)) ? 15 : (W - 50) / gauges;
      l->bar_width = bw;
      l->mana_x = bw + 20;
      l->move_x = 2 * bw + 30;
      l->exp_x = gauges == 4 ? 3 * bw + 40 : l->move_x;
    }
  }
  // Own and enemy gauges split H into two rows. H 40 gives bars 10 high, the enemy row at y 5 and
  // the own row at 25, with labels centred in each half.
  if (enemy_on && hp_on) {
    l->bar_height = H / 4;
    l->top_y = H / 8;
    l->bar_y = H / 2 + H / 8;
    l->top_label_y = (H / 2 - th) / 2;
    l->label_y = l->top_label_y + H / 2;
  } else {
    // A single row gets a bar half of H high, centred.
    l->bar_height = H / 2;
    l->bar_y = l->top_y = H / 4;
    l->label_y = l->top_label_y = (H - th) / 2;
  }
}

// ---------------------------------------------------------------- display

kess_status_display::kess_status_display(wxWindow* parent, int id, const wxString& name)
    : kess_status_display_base(parent, id, name), show_hp(0), show_experience(0), show_enemy(0) {
  bind_mouse_events();
  border_flags = 0;
  reset();
}

void kess_status_display::reset() {
  hp = mana = move = -1;
  hp_max = mana_max = move_max = 1;
  enemy_percent = -1;
  enemy_name.clear();
  enemy_name.add("(no enemy)");
  for (int& v : exp_values) v = 0;
  Hide();
}

void kess_status_display::sort_exp_array() {
  // Puts the eight values largest first by swapping each later, larger value forward: {3, 9, 1, 0,
  // ...} becomes {9, 3, 1, 0, ...}.
  for (int i = 0; i < 7; i++)
    for (int j = i + 1; j < 8; j++)
      if (exp_values[j] > exp_values[i]) std::swap(exp_values[i], exp_values[j]);
}

void kess_status_display::resize(int changed) {
  (void)changed;
  // Outside mode 0 the layout is left as it was.
  if (display_mode != 0) return;
  int w = 0, h = 0;
  GetClientSize(&w, &h);
  auto measure = [](const char* text, int* tw, int* th, void*) {
    *tw = *th = 0;
    // Without a font every text measures 0 by 0.
    if (global_button_large_font) global_button_large_font->GetTextSize(text, tw, th);
  };
  kess_compute_status_layout(&layout, w, h, show_hp, show_experience, show_enemy, measure, nullptr);
}

void kess_status_display::repaint_dc(kess_bitmap& b) {
  const int w = b.GetWidth(), h = b.GetHeight();
  b.Clear(kess_BLACK);
  if (display_mode == 1 || display_mode == 2) {
    hpbar_display_data row;
    row.name.add("Health");
    row.hp = hp, row.hp_max = hp_max, row.mana = mana, row.mana_max = mana_max;
    row.move = move, row.move_max = move_max;
    // Modes 1 and 2 draw one Health row inside a one-pixel margin with a thin themed border, and
    // use none of the gauge layout.
    row.draw_hp_bars(b, 1, 1, w - 2, h - 2, display_mode);
    draw_thin_border(b, button_theme_color(1), w, h);
    return;
  }
  if (border_flags) draw_bottom_mode_border(b, w, h);
  const kess_status_layout& l = layout;
  kess_font* font = global_button_large_font;
  char text[6100];
  if (font && l.label_set <= 2) {
    if (show_hp) {
      const int set = l.label_set;
      // The formats follow the label sets: set 2 drops the maxima, and sets 1 and 2 shorten mana
      // and move to mn and mv.
      std::snprintf(text, sizeof text, set == 2 ? " hp:%4d" : " hp:%4d/%d", hp, hp_max);
      // Each label starts one pixel right of its bar.
      b.RenderTextTransparent(font, text, l.hp_x + l.bar_width + 1, l.label_y, kess_WHITE);
      std::snprintf(text, sizeof text, set == 0 ? " mana:%4d/%d" : set == 1 ? " mn:%4d/%d" : " mn:%4d", mana,
                    mana_max);
      b.RenderTextTransparent(font, text, l.mana_x + l.bar_width + 1, l.label_y, kess_WHITE);
      std::snprintf(text, sizeof text, set == 0 ? " move:%4d/%d" : set == 1 ? " mv:%4d/%d" : " mv:%4d", move,
                    move_max);
      b.RenderTextTransparent(font, text, l.move_x + l.bar_width + 1, l.label_y, kess_WHITE);
    }
    if (show_experience) {
      // The largest value is shown as a percent of 1000: 437 gives 43%, 1000 or more gives FULL
      // and a negative value 0%. With the enemy shown, the label moves to the top row.
      const long long p = std::max(static_cast<long long>(exp_values[0]) * 100 / 1000, 0LL);
      const char* word = l.label_set == 0 ? "exp" : "xp";
      if (p >= 100)
        std::snprintf(text, sizeof text, " %s: FULL", word);
      else
        std::snprintf(text, sizeof text, " %s: %lld%%", word, p);
      b.RenderTextTransparent(font, text, l.exp_x + l.bar_width + 1, show_enemy ? l.top_label_y : l.label_y,
                              kess_WHITE);
    }
  }
  if (font && show_enemy) {
    std::snprintf(text, sizeof text, " %s", enemy_name.get_text());
    // The enemy's label and bar take the top row at the hp column.
    b.RenderTextTransparent(font, text, l.hp_x + l.bar_width + 1, l.top_label_y, kess_WHITE);
  }
  if (show_hp) draw_own_gauges(b);
  // The one-pixel offsets put the run's first column at hp_x, as for the own gauges.
  if (show_enemy)
    draw_large_bar(b, l.hp_x - 1, l.top_y - 1, l.bar_width, l.bar_height, kess_bar_fill(enemy_percent, 100, l.bar_width),
                   enemy_body, enemy_edge);
  if (show_experience) draw_experience(b);
}

// The three own gauges with a tick every 100 points. Ticks closer than two
// pixels are thinned out, so a huge maximum costs no more than a small one.
void kess_status_display::draw_own_gauges(kess_bitmap& b) {
  const kess_status_layout& l = layout;
  const struct {
    int x, value, max;
    kess_color body, edge;
  } gauges[3] = {{l.hp_x, hp, hp_max, hp_body, hp_edge},
                 {l.mana_x, mana, mana_max, mana_body, mana_edge},
                 {l.move_x, move, move_max, move_body, move_edge}};
  const long long bw = std::max(l.bar_width, 0);
  for (const auto& g : gauges) {
    draw_large_bar(b, g.x - 1, l.bar_y - 1, l.bar_width, l.bar_height, kess_bar_fill(g.value, g.max, l.bar_width),
                   g.body, g.edge);
    // Maxima up to 100 get no ticks, and neither does a bar of no width.
    if (g.max < 101 || bw == 0) continue;
    const long long max = g.max;
    long long step = 100;
    // When 100 points span less than two pixels, step becomes the smallest multiple of 100 that
    // spans at least two. For example, bw 100 and max 50000 give 100 * ceil(100000 / 10000) =
    // 1000, which is two pixels per tick.
    if (bw * step / max < 2) step = 100 * ((2 * max + 100 * bw - 1) / (100 * bw));
    for (long long k = step; k < max; k += step) {
      const int tx = g.x + static_cast<int>(bw * k / max);
      // Ticks above the value are short white marks across the empty middle; ticks inside the fill
      // become dots just above and below the bar.
      if (k > g.value) {
        b.DrawLine(tx, l.bar_y + l.bar_height / 2 + 1, tx, l.bar_y + l.bar_height / 2 - 1, kess_WHITE);
      } else {
        b.DrawPixel(tx, l.bar_y - 1, g.edge);
        b.DrawPixel(tx, l.bar_y + l.bar_height + 1, g.body);
      }
    }
  }
}

// Up to eight fractions, the longest first so that shorter ones lie on top.
void kess_status_display::draw_experience(kess_bitmap& b) {
  // Rank i uses face[i] and edge[i] as equal red and blue, giving shades of purple.
  static const int face[8] = {48, 80, 112, 144, 176, 192, 192, 16};
  static const int edge[8] = {144, 176, 208, 240, 255, 255, 255, 112};
  const kess_status_layout& l = layout;
  const int x = l.exp_x, y = l.top_y, bw = l.bar_width, bh = l.bar_height;
  b.DrawLine(x - 1, y - 1, x - 1, y + bh, kess_WHITE);
  b.DrawLine(x + bw, y - 1, x + bw, y + bh, kess_WHITE);
  b.DrawLine(x - 1, y + bh / 2, x + bw - 1, y + bh / 2, kess_WHITE);
  // Drawing stops at the first zero value, and a value too small for one column is skipped.
  for (int i = 0; i < 8 && exp_values[i] != 0; i++) {
    const int width = kess_bar_fill(exp_values[i], 1000, bw);
    if (width < 1) continue;
    b.DrawFilledRectangle(x, y, x + width - 1, y + bh - 1, kess_color(face[i], 0, face[i]));
    b.DrawLine(x, y, x + width - 1, y, kess_color(edge[i], 0, edge[i]));
    b.DrawLine(x, y + bh - 1, x + width - 1, y + bh - 1, kess_color(edge[i], 0, edge[i]));
  }
}

void kess_status_display::mouse_handler(wxMouseEvent& event) {
  const int mx = event.GetX(), my = event.GetY();
  const kess_status_layout& l = layout;
  // The hit boxes include both ends, so each is bar_width + 1 by bar_height + 1 pixels.
  auto inside = [&](int x, int y) { return mx >= x && mx <= x + l.bar_width && my >= y && my <= y + l.bar_height; };
  const char* tip = nullptr;
  // The first match in this order wins; anywhere else the tooltip is cleared.
  if (show_hp && inside(l.hp_x, l.bar_y))
    tip = "Your current health.";
  else if (show_hp && inside(l.mana_x, l.bar_y))
    tip = "Your current mana.";
  else if (show_hp && inside(l.move_x, l.bar_y))
    tip = "Your current movement.";
  else if (show_enemy && inside(l.hp_x, l.top_y))
    tip = "Your current enemy's health.";
  else if (show_experience && inside(l.exp_x, l.top_y))
    tip = "Your accumulated experience towards your next level.";
  kess_set_panel_tooltip(this, tip);
}
