// kess_embedded_window: the base of every custom-drawn child window.
//
// A subclass draws its whole content into the back buffer when asked
// (repaint_dc); the base copies the buffer to the screen in its paint handler
// and never erases the background. The base also keeps the one global list of
// animated windows, which the main frame's 20 ms tick advances through
// animation_update. GUI thread only; the list has no lock.
#pragma once

#include <cstdint>

#include <wx/window.h>

#include "kess_bitmap.h"

class kess_embedded_window : public wxWindow {
 public:
  kess_embedded_window(wxWindow* parent, int id, const wxString& name, const wxPoint& pos, const wxSize& size,
                       long style);
  // Leaves the animation list, then releases the back buffer.
  ~kess_embedded_window() override;

  // Lays the content out for the current client size; size_changed is 1 when
  // the size really changed (or a relayout is forced), else 0.
  virtual void resize(int size_changed) = 0;
  // Draws the whole content into the back buffer.
  virtual void repaint_dc(kess_bitmap& back_buffer) = 0;
  // One animation tick; non-zero while the window wants further ticks. The
  // base logs an error and returns 0.
  virtual int animation_callback(int elapsed_ms);
  // True when this listed window's next animation tick would do nothing
  // (a window that stays listed while it waits for work says so); the base
  // says false.
  virtual bool animation_idle() const { return false; }
  // Sizes below 1 become 1; a new size gets a new back buffer. A coordinate
  // of -1 keeps the current one. Calls resize(1 if the size changed, else 0).
  virtual void SetSize(int x, int y, int w, int h);
  virtual void SetSize(int w, int h);
  // A relayout without a size change: resize(1).
  virtual void ResetSize();

  void Refresh(bool erase_background = true, const wxRect* rect = nullptr) override;

  // Asks the toolkit to redraw the window later.
  void repaint();

  // A window that is often hidden (a closed popup) holds its back buffer only
  // while it is painted: with this on, a new size leaves a 1x1 buffer and the
  // paint handler makes the buffer at the window's size when it draws.
  void set_buffer_only_when_painted(bool on) { buffer_only_when_painted = on; }
  // Gives the back buffer's memory back (a 1x1 buffer stays) until the next
  // paint; only for a window that holds its buffer only when painted.
  void release_back_buffer();

  // Puts the window at the head of the animation list unless it is listed.
  void start_animation();
  // Takes the window off the animation list if it is there.
  void stop_animation();
  // One tick of every listed window, most recently started first. A window
  // whose callback returns 0 leaves the list; a window started during the
  // tick first runs on the next one. A callback may stop or destroy any
  // listed window, the walk continues with the windows still listed.
  static void animation_update(int elapsed_ms);
  // True when no listed window has anything to do on the next tick.
  static bool animations_idle();

  // The frame step of subclasses that animate in frames: counts elapsed time
  // towards the frame period, advances at most one frame per tick, repaints
  // when the frame changed, and returns whether frames remain.
  int animation_frame_step(int elapsed_ms);
  // Starts an animation of `frames` frames of `period_ms` each.
  void start_frame_animation(int frames, int period_ms);

  static kess_embedded_window* animation_list;
  // Ticks run by animation_update so far: the animation frame now, which the
  // ticks' callbacks still share and which ends when the tick does.
  static int64_t animation_frame;

  kess_bitmap* back_buffer;      // owned; always at least 1x1
  kess_embedded_window* next;    // link in the animation list
  int frame_shown;               // frame number last drawn
  int frames_remaining;          // animation frames still to run
  int elapsed;                   // ms accumulated towards the next frame
  int frame_period;              // ms per animation frame

 private:
  bool buffer_only_when_painted = false;
  static bool unlink(kess_embedded_window* window);
  void repaint_handler(wxPaintEvent& event);
  void resize_handler(wxSizeEvent& event);
  void discard_erase_event_handler(wxEraseEvent& event);
};
