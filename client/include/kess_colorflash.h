// Colour flashes: timed blends of a view's background colour started by the
// server ("colorflash" event data: "RRGGBB RRGGBB frames [RRGGBB frames]...").
#pragma once

#include "kess_color.h"

struct kess_colorflash_step {
  kess_color target;  // colour at the end of the step
  int duration;       // frames of the step; 0 or below reaches the target at once
  int done;           // frames of the step already shown
  kess_colorflash_step* next;
};

struct kess_colorflash_record {
  kess_color current;           // colour at the start of the current step
  kess_colorflash_step* steps;  // remaining steps; null when finished
  kess_colorflash_record* next;
};

// Six hexadecimal digits RRGGBB at the start of s; black (and a log line) when
// s holds fewer than six characters or a non-hex digit.
kess_color kess_color_from_hex_string(const char* s);

// The flashes alive on one view, newest first.
class kess_colorflash_list {
 public:
  // More flashes than this at once: the oldest are dropped.
  static constexpr int max_alive = 16;

  kess_colorflash_list() = default;
  ~kess_colorflash_list() { clear(); }
  kess_colorflash_list(const kess_colorflash_list&) = delete;
  kess_colorflash_list& operator=(const kess_colorflash_list&) = delete;

  // Starts a flash from the event's words. Returns the number of frames it
  // runs (at least 1), or 0 when the words start nothing.
  int parse(const char* args);
  // The colour of this frame, advancing every flash by one frame; the base
  // colour when no flash is blended.
  kess_color calc(const kess_color& base);
  bool empty() const { return head == nullptr; }
  int count() const;
  void clear();

 private:
  static void delete_record(kess_colorflash_record* record);
  kess_colorflash_record* head = nullptr;
};
