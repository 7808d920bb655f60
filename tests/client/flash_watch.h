// Watches the background colours a view shows, one a frame (50 a second), the
// way a photosensitivity check counts them: a change of brightness is a move
// of a tenth of the range of relative luminance from the extreme reached since
// the last change the other way, and a flash is a pair of opposing changes.
// A run of flashes is a span of frames away from the background that a second
// (50 frames) back at the background ends.
#pragma once

#include <algorithm>
#include <deque>
#include <string>

#include "kess_colorflash.h"

namespace kess_test {

class flash_watch {
 public:
  static constexpr int frames_per_second = 50;

  // The colour shown in frame `at` (frames never go back; a frame may show
  // several colours in turn).
  void show(const kess_color& shown, const kess_color& background, long at) {
    const int y = kess_relative_luminance(shown);  // 0 to 10000
    if (!started) lowest = highest = extreme = y;
    started = true;
    int change = 0;
    if (direction > 0 && extreme - y >= 1000) change = -1;
    if (direction < 0 && y - extreme >= 1000) change = 1;
    if (direction == 0 && y - lowest >= 1000) change = 1;
    if (direction == 0 && change == 0 && highest - y >= 1000) change = -1;
    if (change != 0) {
      direction = change;
      extreme = y;
      changes.push_back(at);
    } else if (direction > 0) {
      extreme = std::max(extreme, y);
    } else if (direction < 0) {
      extreme = std::min(extreme, y);
    } else {
      lowest = std::min(lowest, y);
      highest = std::max(highest, y);
    }
    while (!changes.empty() && changes.front() <= at - frames_per_second) changes.pop_front();
    most_changes_in_a_second = std::max(most_changes_in_a_second, static_cast<int>(changes.size()));

    if (!(shown == background)) {
      if (at - last_away > frames_per_second) run_start = at;
      last_away = at;
      longest_run = std::max(longest_run, last_away - run_start + 1);
    }
  }
  // The one colour of the next frame.
  void frame(const kess_color& shown, const kess_color& background) { show(shown, background, frames++); }

  // Flashes (pairs of opposing changes) in the worst second so far.
  int most_flashes_in_a_second() const { return most_changes_in_a_second / 2; }

  long frames = 0;  // counted by frame()
  int most_changes_in_a_second = 0;
  long longest_run = 0;  // frames, first to last away from the background

 private:
  bool started = false;
  int direction = 0;
  int extreme = 0, lowest = 0, highest = 0;
  std::deque<long> changes;  // frames of the changes of the last second
  long run_start = 0;
  long last_away = -1000000;
};

// The data of the 14.8 KB "colorflash" event that strobed a display black and
// white 24 times a second for 65 s (after the word "colorflash").
inline std::string strobe_colorflash() {
  std::string data = "000000 ffffff 1 ";
  for (int i = 0; i < 820; i++) data += "000000 1 ffffff 1 ";
  return data;
}

}  // namespace kess_test
