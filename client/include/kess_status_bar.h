// The status bar: from left to right up to five status icons, the sky bar,
// the game's time-of-day text, the average ping time and a lock icon while
// the main display is scroll-locked. It reads the "skystate" and "icons"
// tags and each measured ping; the sky bar is a child window it owns.
// GUI thread only.
#pragma once

#include "buffer.h"
#include "kess_status_display.h"

// The state carried by a "skystate" tag:
//   <flags> <terrain> <minute> <time text>
// flags: outdoors, visible, cloudy, one '0' or '1' each.
struct kess_sky_state {
  int ok;  // 0: bad terrain (1) or bad minute (2) in `error`
  int error;
  int outdoors, visible, cloudy, terrain, minute;
  char text[6000];
};
kess_sky_state kess_parse_skystate(const char* text);

// Five status icon flags from an "icons" tag.
void kess_parse_icons(const char* text, int flags[5]);

// The last four ping samples and their average.
struct kess_ping_history {
  int average = 0, count = 0, index = 0;
  int samples[4] = {0, 0, 0, 0};
  void record(int ms);
  void reset() { average = count = index = 0; }
};

// Field places of a W by H status bar; text widths are measured outside.
struct kess_status_bar_layout {
  int text_y, ping_x, ping_right, time_left, time_right, lock_x, right_limit;
  int sky_x, sky_width;
};
kess_status_bar_layout kess_compute_status_bar_layout(int W, int H, int text_height, int lock_width, int ping_width,
                                                      int time_width);

// Daylight 0..peak at a minute of the day (0..1439).
int kess_sky_daylight(int minute, int peak);
// Glow strength 0..255 of dawn or dusk at a minute, -1 outside both.
int kess_sky_glow(int minute, int* is_dawn);

class kess_sky_bar : public kess_embedded_window {
 public:
  static constexpr int stars = 200;

  kess_sky_bar(wxWindow* parent, int id, const wxString& name);

  void update_time(int outdoors, int visible, int cloudy, int terrain, int minute);
  void resize(int changed) override;
  void repaint_dc(kess_bitmap& b) override;
  int animation_callback(int elapsed_ms) override;

  int outdoors, visible, cloudy, terrain;
  int minute;  // as sent; painting reduces it to the day
  float star_x[stars], star_y[stars];
  int star_red[stars], star_green[stars], star_blue[stars];
};

class kess_status_bar : public kess_status_display_base {
 public:
  static const char* const icon_tooltips[5];

  kess_status_bar(wxWindow* parent, int id, const wxString& name);

  virtual void reset();
  void record_ping_time(int ms);
  void update_sky_display(const char* text);
  void update_icon_display(const char* text);
  void resize(int changed) override;
  void repaint_dc(kess_bitmap& b) override;

  kess_ping_history ping;
  kess_status_bar_layout layout;
  Buffer sky_text;
  kess_color sky_text_color;
  kess_sky_bar sky_bar;  // a child window of the bar; leaves it when destroyed
  int icon_flags[5];

 private:
  void mouse_handler(wxMouseEvent& event) override;
};
