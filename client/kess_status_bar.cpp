// The status bar with its ping average, time-of-day text, icons and scroll
// lock, and the sky bar's picture of the sky at the game's time of day.
#include "kess_status_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_group_display.h"
#include "kess_images.h"
#include "kess_mw.h"
#include "kess_random.h"
#include "kess_string.h"
#include "kess_terminal_prefs.h"

// ------------------------------------------------------------- plain parts

kess_sky_state kess_parse_skystate(const char* text) {
  kess_sky_state s{};
  if (!text) text = "";
  const char* p = text;
  while (*p == ' ') p++;
  // The first word holds up to three 0/1 flags in the order outdoors, visible, cloudy. A character
  // that is not 0 or 1 stops the reading, so "1x" sets only outdoors.
  if (*p == '0' || *p == '1') s.outdoors = *p++ == '1';
  if (*p == '0' || *p == '1') s.visible = *p++ == '1';
  // cloudy does not advance p, since nothing more is read from this word.
  s.cloudy = *p == '1';
  const char* terrain = next_arg(text);
  // error 1 means no usable terrain and error 2 no usable minute; ok stays 0 in both cases.
  if (!terrain || !is_int(terrain, &s.terrain)) {
    s.error = 1;
    return s;
  }
  const char* minute = next_arg(terrain);
  if (!minute || !is_int(minute, &s.minute)) {
    s.error = 2;
    return s;
  }
  const char* rest = next_arg(minute);
  if (rest) {
    // The rest is copied only up to its first newline and at most 5999 characters; without a rest,
    // s.text stays empty from the value initialisation.
    const size_t length = std::min<size_t>(std::strcspn(rest, "\n"), 5999);
    std::memcpy(s.text, rest, length);
    s.text[length] = 0;
  }
  s.ok = 1;
  return s;
}

void kess_parse_icons(const char* text, int flags[5]) {
  const size_t length = text ? std::strlen(text) : 0;
  // Flag i is 1 only when character i exists and is '1': "10100" gives 1, 0, 1, 0, 0, and a null
  // or short text leaves the missing places 0.
  for (size_t i = 0; i < 5; i++) flags[i] = length > i && text[i] == '1';
}

void kess_ping_history::record(int ms) {
  // samples is a ring of four, and index is the slot to overwrite next, so the fifth sample
  // replaces the oldest.
  samples[index] = ms;
  if (count < 4) count++;
  index = (index + 1) % 4;
  long long sum = 0;
  // Only the first count slots are summed, and count is at least 1 here; the long long sum keeps
  // four large values from overflowing.
  for (int i = 0; i < count; i++) sum += samples[i];
  average = static_cast<int>(sum / count);
}

kess_status_bar_layout kess_compute_status_bar_layout(int W, int H, int text_height, int lock_width, int ping_width,
                                                      int time_width) {
  kess_status_bar_layout l;
  l.right_limit = W;
  // Fields run leftwards from the right edge with 10-pixel gaps. For W 600 with lock, ping and
  // time 16, 60 and 60 wide, lock_x is 584, the ping spans 514..574, the time 444..504, and the
  // sky ends at 434, so it is 334 wide.
  l.lock_x = W - lock_width;
  l.text_y = (H - text_height) / 2;
  l.ping_right = l.lock_x - 10;
  l.ping_x = l.ping_right - ping_width;
  l.time_right = l.ping_x - 10;
  l.time_left = l.time_right - time_width;
  int sky_end = l.time_left - 10;
  // Too narrow: the right-hand fields move right so the sky keeps 21 pixels.
  if (l.time_left < 131) {
    // With time_left 100 the shift is 31, and every right-hand field, right_limit included, moves
    // right by that much, past W.
    const int shift = 131 - l.time_left;
    for (int* f : {&l.right_limit, &l.lock_x, &l.ping_right, &l.ping_x, &l.time_right, &l.time_left}) *f += shift;
    sky_end = 121;
  }
  l.sky_x = 100;
  l.sky_width = sky_end - 100;
  return l;
}

int kess_sky_daylight(int minute, int peak) {
  // The light rises linearly over minutes 360..435 to peak, holds until 1125 and falls to 0 at
  // 1200. For example, minute 400 gives 40 * 255 / 75 = 136.
  if (minute < 360) return 0;
  if (minute < 435) return (minute - 360) * peak / 75;
  if (minute < 1125) return peak;
  if (minute < 1200) return (1200 - minute) * peak / 75;
  return 0;
}

int kess_sky_glow(int minute, int* is_dawn) {
  *is_dawn = 0;
  // The dawn glow rises to 255 at minute 405 (38250 / 150) and falls to 4 at 479. The dusk glow
  // rises from 0 at 1050 to 255 at 1140 and ends at 2 at 1229. Outside these spans, -1 means no
  // glow.
  if (minute >= 330 && minute <= 479) {
    *is_dawn = 1;
    const int t = 510 * (minute - 330);
    return t < 38400 ? t / 150 : 510 - t / 150;
  }
  if (minute >= 1050 && minute <= 1229) {
    const int t = 510 * (1230 - minute);
    return t < 46080 ? t / 180 : 510 - t / 180;
  }
  return -1;
}

// ----------------------------------------------------------------- sky bar

kess_sky_bar::kess_sky_bar(wxWindow* parent, int id, const wxString& name)
    : kess_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      outdoors(0),
      visible(0),
      cloudy(0),
      terrain(0),
      minute(0) {
  // Three stars in four are bluish, one reddish.
  for (int i = 0; i < stars; i++) {
    star_x[i] = frand();
    star_y[i] = frand();
    const int v = 192 + xrand(64);
    if ((xrand() & 3) == 0) {
      star_red[i] = v;
      star_green[i] = (3 * xrand(v) + v) / 4;
      star_blue[i] = (3 * xrand(star_green[i]) + star_green[i]) / 4;
    } else {
      star_blue[i] = v;
      star_green[i] = (xrand(v) + 3 * v) / 4;
      star_red[i] = (xrand(star_green[i]) + 3 * star_green[i]) / 4;
    }
  }
  SetToolTip("The current view of the sky is displayed here.");
}

void kess_sky_bar::update_time(int out, int seen, int clouds, int ground, int at) {
  outdoors = out, visible = seen, cloudy = clouds, terrain = ground, minute = at;
  const char* tip;
  if (!visible)
    tip = "You can't see the sky from here.";
  else if (cloudy)
    tip = outdoors ? "It is cloudy and overcast." : "You can see the overcast sky from here.";
  else
    tip = outdoors ? "The sky is clear." : "You can see the clear sky from here.";
  kess_set_panel_tooltip(this, tip);
  repaint();
}

void kess_sky_bar::resize(int changed) {
  (void)changed;
  repaint();
}

int kess_sky_bar::animation_callback(int elapsed_ms) {
  (void)elapsed_ms;
  repaint();
  return 1;
}

void kess_sky_bar::repaint_dc(kess_bitmap& b) {
  int W = 0, H = 0;
  GetClientSize(&W, &H);
  W = std::max(W, 1), H = std::max(H, 1);
  // A hidden sky is plain black with grey side lines, and has no sun, moon or stars.
  if (!visible) {
    b.Clear(kess_BLACK);
    b.DrawLine(0, 0, 0, H, kess_color(160, 160, 160));
    b.DrawLine(W - 1, 0, W - 1, H, kess_color(160, 160, 160));
    return;
  }
  // Any minute the server sends stands for a minute of the day.
  const int m = ((minute % 1440) + 1440) % 1440;
  // After the wrap, minute -60 is drawn as 1380 and 1500 as 60. Cloud or an indoor view caps the
  // light at 208 instead of 255 and greys the sun and moon.
  const bool dim = cloudy || !outdoors;
  const int peak = dim ? 208 : 255;
  const int day = kess_sky_daylight(m, peak);
  const kess_color sky(day / 3, 2 * day / 3, day);
  b.Clear(sky);
  int dawn = 0;
  const int g = kess_sky_glow(m, &dawn);
  if (g >= 0) {
    // Each glow component is at least the sky's, so the glow never darkens it. Dawn fades from the
    // glow at the left edge into the sky across the first eighth; dusk goes from the sky into the
    // glow across the last eighth.
    const kess_color glow(std::max(g, day / 3), std::max(g / 2, 2 * day / 3), std::max(g / 3, day));
    if (dawn)
      b.DrawXGradientRectangle(0, 0, W / 8, H, glow, sky);
    else
      b.DrawXGradientRectangle(W - W / 8, 0, W - 1, H, sky, glow);
  }
  // The sky is a strip 2 W wide drifting by; the first W of it shows.
  const long long strip = 2LL * W;
  // Example: W 100 makes the strip 200, and minute 720 drifts it by 100. A point at 150 then lands
  // at 50, and one at 50 lands at 150, outside the shown part.
  const long long drift = m * strip / 1440;
  auto place = [&](long long p) {
    p += drift;
    return p > strip ? p - strip : p;
  };
  // fade runs from peak at night to 0 at full daylight, so the stars vanish by day. Dim skies
  // halve it, and each star stays at least as bright as the sky behind it.
  int fade = peak - day;
  if (dim) fade /= 2;
  for (int i = 0; i < stars; i++) {
    const long long x = place(static_cast<long long>(strip * star_x[i]));
    if (x >= W) continue;
    const int y = static_cast<int>(2.0f * H * star_y[i]);
    const kess_color c(std::max(star_red[i] * fade / peak, day / 3), std::max(star_green[i] * fade / peak, 2 * day / 3),
                       std::max(star_blue[i] * fade / peak, day));
    b.DrawPixel(static_cast<int>(x), y, c);
  }
  const int r = H / 5;
  // At minute 0 the moon is at 612 / 1440 of W and the sun at 2052 / 1440 of W, outside the shown
  // part; the drift of W at minute 720 swaps them.
  const long long sun_x = place(W * 2052LL / 1440), moon_x = place(W * 612LL / 1440);
  // Each body is a ring of radius r + 1 under a disc of radius H / 5, centred on the middle row.
  b.DrawFilledCircle(static_cast<int>(sun_x), H / 2, r + 1, dim ? kess_color(208, 208, 208) : kess_color(255, 255, 0));
  b.DrawFilledCircle(static_cast<int>(sun_x), H / 2, r, dim ? kess_color(224, 224, 224) : kess_WHITE);
  b.DrawFilledCircle(static_cast<int>(moon_x), H / 2, r + 1, dim ? kess_color(128, 128, 128) : kess_color(192, 192, 192));
  b.DrawFilledCircle(static_cast<int>(moon_x), H / 2, r, dim ? kess_color(192, 192, 192) : kess_WHITE);
  b.DrawLine(0, 0, 0, H, kess_WHITE);
  b.DrawLine(W - 1, 0, W - 1, H, kess_WHITE);
}

// -------------------------------------------------------------- status bar

const char* const kess_status_bar::icon_tooltips[5] = {
    "You are not wielding anything.", "You are asleep.", "Spell 'burning hands'", "Spell 'shocking grasp'",
    "Spell 'sickening touch'",
};

kess_status_bar::kess_status_bar(wxWindow* parent, int id, const wxString& name)
    : kess_status_display_base(parent, id, name),
      layout{},
      sky_text_color(0, 0, 0),
      sky_bar(this, id, name),
      icon_flags{0, 0, 0, 0, 0} {
  sky_text.clear();
  // A nonzero border_flags makes repaint_dc draw the bottom-mode border.
  border_flags = 15;
  bind_mouse_events();
  reset();
}

void kess_status_bar::reset() {
  ping.reset();
  sky_text.clear();
  for (int& f : icon_flags) f = 0;
  Hide();
  // After reset the bar itself is hidden, while the sky bar follows the sky_bar terminal
  // preference, with 1 passed as its default.
  sky_bar.Show(terminal_pref(&character_config::sky_bar, 1) != 0);
}

void kess_status_bar::record_ping_time(int ms) {
  ping.record(ms);
  repaint();
}

void kess_status_bar::update_sky_display(const char* text) {
  const kess_sky_state s = kess_parse_skystate(text);
  // A bad text changes nothing: the old sky text, its colour and the sky bar stay as they were.
  if (!s.ok) {
    if (s.error == 1)
      KESS_LOG(2, "kess_status_bar::update_sky_display() - bad value for terrain field.\n");
    else
      KESS_LOG(2, "kess_status_bar::update_sky_display() - bad value for current_minute.\n");
    return;
  }
  sky_text.clear();
  sky_text.add(s.text);
  sky_bar.update_time(s.outdoors, s.visible, s.cloudy, s.terrain, s.minute);
  sky_text_color = kess_color(192, 192, 192);
  repaint();
}

void kess_status_bar::update_icon_display(const char* text) {
  kess_parse_icons(text, icon_flags);
  repaint();
}

void kess_status_bar::resize(int changed) {
  (void)changed;
  int W = 0, H = 0;
  GetClientSize(&W, &H);
  int ping_width = 0, time_width = 0, th = 0;
  if (kess_font* font = global_button_large_font) {
    // Measuring the widest sample texts keeps the fields from moving as the numbers change. th
    // comes from the ping sample, and without a font all three stay 0.
    font->GetTextSize("00000 ms", &ping_width, &th);
    font->GetTextSize("00:00 pm", &time_width, nullptr);
  }
  layout = kess_compute_status_bar_layout(W, H, th, lock_bitmap ? lock_bitmap->GetWidth() : 0, ping_width, time_width);
  // The sky bar sits one pixel in from the top and bottom, starting at x 100.
  sky_bar.SetSize(layout.sky_x, 1, layout.sky_width, H - 2);
  repaint();
}

void kess_status_bar::repaint_dc(kess_bitmap& b) {
  const int w = b.GetWidth(), h = b.GetHeight();
  b.Clear(kess_BLACK);
  kess_font* font = global_button_large_font;
  // The ping shows only after a first sample, padded to five places.
  if (font && ping.count) {
    char text[32];
    std::snprintf(text, sizeof text, "%5d ms", ping.average);
    b.RenderTextTransparent(font, text, layout.ping_x, layout.text_y, kess_GREEN);
  }
  if (font) {
    int tw = 0;
    font->GetTextSize(sky_text.get_text(), &tw, nullptr);
    b.RenderTextTransparent(font, sky_text.get_text(), layout.time_right - tw, layout.text_y, sky_text_color);
  }
  const bool locked = main_window && main_window->main_display->is_scroll_locked();
  if (locked && lock_bitmap) b.DrawBitmapUseAlpha(*lock_bitmap, layout.lock_x, 0);
  for (int i = 0; i < 5; i++)
    if (icon_flags[i] && icon_bitmaps[i]) b.DrawBitmapUseAlpha(*icon_bitmaps[i], 2 + 18 * i, 2);
  if (border_flags) draw_bottom_mode_border(b, w, h);
}

void kess_status_bar::mouse_handler(wxMouseEvent& event) {
  const int x = event.GetX();
  const bool locked = main_window && main_window->main_display->is_scroll_locked();
  const bool on_lock = x >= layout.lock_x && x <= layout.right_limit;
  // A left click on the lock area unlocks scrolling only while it is locked, and sets no tooltip.
  if (locked && event.LeftDown() && on_lock) {
    main_window->main_display->enable_scrolling();
    return;
  }
  for (int i = 0; i < 5; i++) {
    // Icon i's zone is x 2..19 shifted by 18 * i. A zone whose flag is off clears the tooltip, and
    // the search stops there.
    if (x >= 2 + 18 * i && x <= 19 + 18 * i) {
      kess_set_panel_tooltip(this, icon_flags[i] ? icon_tooltips[i] : nullptr);
      return;
    }
  }
  const char* tip = nullptr;
  // The ranges include both ends; a point outside all of them clears the tooltip with null.
  if (x >= layout.ping_x && x <= layout.ping_right)
    tip = "This is the round trip server ping time.\nValues above 500 ms indicate network lag.";
  else if (x >= layout.time_left && x <= layout.time_right)
    tip = "This is the in-game time of day.";
  else if (locked && on_lock)
    tip = "Scrolling is locked (click to unlock).";
  kess_set_panel_tooltip(this, tip);
}
