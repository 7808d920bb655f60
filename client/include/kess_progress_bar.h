// A plain horizontal progress gauge: filled from the left in the foreground
// colour over the background colour for a percentage. GUI thread only.
#pragma once

#include "kess_embedded_window.h"

// Filled columns of a W-pixel bar at percent, clamped to 0..W.
int kess_progress_fill(int W, double percent);

class kess_progress_bar : public kess_embedded_window {
 public:
  kess_progress_bar(wxWindow* parent, int id, const wxString& name);

  void set_fg_color(int r, int g, int b) { foreground = kess_color(r, g, b); }
  void set_bg_color(int r, int g, int b) { background = kess_color(r, g, b); }
  // Stores p and repaints when it differs from what was last painted.
  void set_progress_percent(double p);
  void set_progress_percent_nodisplay(double p) { percent = p; }
  void display();
  void resize(int changed) override;
  void repaint_dc(kess_bitmap& b) override;

  double shown_percent;  // last painted; -1 before the first paint
  double percent;
  kess_color foreground;
  kess_color background;
};
