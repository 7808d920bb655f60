// kess_embedded_window: back buffer, painting and the animation list.
#include "kess_embedded_window.h"

#include <wx/dcclient.h>

#include <algorithm>

#include "kess_debug_log.h"

// Head of the list that all windows share, linked through `next`, with the most recently started
// window first.
kess_embedded_window* kess_embedded_window::animation_list = nullptr;
// Counts completed animation_update passes.
int64_t kess_embedded_window::animation_frame = 0;

namespace {

// The window that the running animation walk visits next; unlinking that
// window moves it on, so a callback may stop or destroy any listed window.
kess_embedded_window* walk_next = nullptr;

}  // namespace

// The buffer is at least 1x1, so a window constructed with a zero size still gets a bitmap.
kess_embedded_window::kess_embedded_window(wxWindow* parent, int id, const wxString& name, const wxPoint& pos,
                                           const wxSize& size, long style)
    : wxWindow(parent, id, pos, size, style, name),
      back_buffer(new kess_bitmap(std::max(1, size.GetWidth()), std::max(1, size.GetHeight()))),
      next(nullptr),
      frame_shown(0),
      frames_remaining(0),
      elapsed(0),
      frame_period(200) {
  Bind(wxEVT_PAINT, &kess_embedded_window::repaint_handler, this);
  Bind(wxEVT_SIZE, &kess_embedded_window::resize_handler, this);
  Bind(wxEVT_ERASE_BACKGROUND, &kess_embedded_window::discard_erase_event_handler, this);
}

// Unlinking first means the shared list never keeps a pointer to a destroyed window.
kess_embedded_window::~kess_embedded_window() {
  stop_animation();
  delete back_buffer;
  back_buffer = nullptr;
}

int kess_embedded_window::animation_callback(int) {
  KESS_LOG(1, "Error in kess_embedded_window::animation_callback(), this handler should never be called.\n");
  return 0;
}

// Sizes below 1 are clamped to 1. The buffer is rebuilt only when the size actually changes; with
// buffer_only_when_painted it stays 1x1 until repaint_handler grows it. `changed` tells resize
// whether the size changed.
void kess_embedded_window::SetSize(int x, int y, int w, int h) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  const wxSize current = GetSize();
  const int changed = (w != current.GetWidth() || h != current.GetHeight()) ? 1 : 0;
  if (changed) {
    delete back_buffer;
    back_buffer = buffer_only_when_painted ? new kess_bitmap(1, 1) : new kess_bitmap(w, h);
  }
  // With wxSIZE_USE_EXISTING, an x or y of -1 keeps the current position, which is what the
  // two-argument overload relies on.
  wxWindow::SetSize(x, y, w, h, wxSIZE_USE_EXISTING);
  resize(changed);
}

void kess_embedded_window::SetSize(int w, int h) { SetSize(-1, -1, w, h); }

void kess_embedded_window::ResetSize() { resize(1); }

void kess_embedded_window::Refresh(bool erase_background, const wxRect* rect) {
  wxWindow::Refresh(erase_background, rect);
}

void kess_embedded_window::repaint() { Refresh(false, nullptr); }

void kess_embedded_window::release_back_buffer() {
  // Nothing is freed when the buffer is kept at full size or is already 1x1.
  if (!buffer_only_when_painted || (back_buffer->GetWidth() == 1 && back_buffer->GetHeight() == 1)) return;
  delete back_buffer;
  back_buffer = new kess_bitmap(1, 1);
}

void kess_embedded_window::start_animation() {
  // A window that is already listed is not added twice.
  for (kess_embedded_window* w = animation_list; w; w = w->next)
    if (w == this) return;
  next = animation_list;
  animation_list = this;
}

void kess_embedded_window::stop_animation() { unlink(this); }

// Removes a window from the list (searched from the head); true when found.
bool kess_embedded_window::unlink(kess_embedded_window* window) {
  for (kess_embedded_window** link = &animation_list; *link; link = &(*link)->next) {
    if (*link != window) continue;
    *link = window->next;
    // Keeps animation_update's walk valid when a callback unlinks the window that would be visited
    // next.
    if (walk_next == window) walk_next = window->next;
    window->next = nullptr;
    return true;
  }
  return false;
}

void kess_embedded_window::animation_update(int elapsed_ms) {
  kess_embedded_window* window = animation_list;
  while (window) {
    // The next window is saved before the callback, so that unlink can move it on if that window
    // is removed.
    walk_next = window->next;
    // The callback may destroy its own window; only its address is used after.
    if (!window->animation_callback(elapsed_ms)) unlink(window);
    window = walk_next;
  }
  walk_next = nullptr;
  animation_frame++;
}

bool kess_embedded_window::animations_idle() {
  for (const kess_embedded_window* w = animation_list; w; w = w->next)
    if (!w->animation_idle()) return false;
  return true;
}

// With a 200 ms period, elapsed 150 and a 100 ms step, elapsed becomes 250, then 50, and one frame
// is dropped. A step at least as long as the period resets elapsed to 0, so at most one frame is
// dropped per call.
int kess_embedded_window::animation_frame_step(int elapsed_ms) {
  elapsed += elapsed_ms;
  if (elapsed >= frame_period) {
    elapsed = frame_period > elapsed_ms ? elapsed - frame_period : 0;
    frames_remaining--;
  }
  // The window repaints only when the count changes, and it stays in the list while frames remain.
  if (frames_remaining != frame_shown) {
    frame_shown = frames_remaining;
    repaint();
  }
  return frames_remaining > 0;
}

void kess_embedded_window::start_frame_animation(int frames, int period_ms) {
  // frame_shown starts at 0, so any nonzero frame count repaints at once.
  frame_shown = 0;
  frames_remaining = frames;
  elapsed = 0;
  frame_period = period_ms;
  start_animation();
  if (frames_remaining != frame_shown) {
    frame_shown = frames_remaining;
    repaint();
  }
}

void kess_embedded_window::repaint_handler(wxPaintEvent&) {
  // The paint DC is created before the shown check because a paint handler must create one even
  // when it draws nothing.
  wxPaintDC dc(this);
  if (!IsShown()) return;
  if (buffer_only_when_painted) {
    const wxSize size = GetSize();
    const int w = std::max(1, size.GetWidth()), h = std::max(1, size.GetHeight());
    if (back_buffer->GetWidth() != w || back_buffer->GetHeight() != h) {
      delete back_buffer;
      back_buffer = new kess_bitmap(w, h);
    }
  }
  // The subclass draws into the buffer, which is then copied to the window in a single step.
  repaint_dc(*back_buffer);
  dc.DrawBitmap(back_buffer->wx_bitmap(), 0, 0, false);
}

void kess_embedded_window::resize_handler(wxSizeEvent&) {}

// Swallowing the erase event stops the background from being cleared before each paint, since the
// buffer covers the whole window.
void kess_embedded_window::discard_erase_event_handler(wxEraseEvent&) {}
