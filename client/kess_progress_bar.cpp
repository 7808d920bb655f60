// The progress gauge.
#include "kess_progress_bar.h"

#include <cmath>

int kess_progress_fill(int W, double percent) {
  // Example: W 200 at 37.5 percent fills 75 columns; negative percents give 0 and anything past
  // 100 gives W.
  const double fill = W * percent / 100.0;
  // Also keeps a NaN percent from reaching the integer conversion.
  if (!(fill > 0)) return 0;
  if (fill >= W) return W;
  return static_cast<int>(fill);
}

// shown_percent starts at -1, which the initial percent of 0 does not match, so the first
// display() paints.
kess_progress_bar::kess_progress_bar(wxWindow* parent, int id, const wxString& name)
    : kess_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      shown_percent(-1.0),
      percent(0.0),
      foreground(0, 255, 0),
      background(0, 0, 0) {}

void kess_progress_bar::set_progress_percent(double p) {
  percent = p;
  display();
}

void kess_progress_bar::display() {
  if (percent != shown_percent) repaint();
}

void kess_progress_bar::resize(int changed) {
  (void)changed;
  repaint();
}

void kess_progress_bar::repaint_dc(kess_bitmap& b) {
  int W = 0, H = 0;
  GetClientSize(&W, &H);
  const int fill = kess_progress_fill(W, percent);
  if (fill > 0) b.DrawFilledRectangle(0, 0, fill - 1, H - 1, foreground);
  if (fill < W) b.DrawFilledRectangle(fill, 0, W - 1, H - 1, background);
  // Recording the painted percent lets display() skip repaints while the value is unchanged.
  shown_percent = percent;
}
