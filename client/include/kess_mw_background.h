// The size rule of the main frame's cached background bitmap.
#pragma once

// What the cached background needs for a client area.
struct kess_background_plan {
  enum action_kind {
    keep,     // the bitmap is current: nothing to do
    repaint,  // same size, painted again (style or colours changed)
    replace,  // a new, larger bitmap
  };
  action_kind action;
  int width, height;  // the bitmap's size afterwards
};

// The plan for a client area of cw by ch, with a bitmap of have_w by have_h
// (-1 by -1 for none). force asks for a repaint; settings_changed says the
// style or colour differs from the one painted. A bitmap that already covers
// the client area keeps its size; a new one is at least as large as the old
// and each side is rounded up to the next multiple of 256 above it, so small
// changes of the window size reuse it.
kess_background_plan kess_plan_background(int cw, int ch, int have_w, int have_h, int force, int settings_changed);
