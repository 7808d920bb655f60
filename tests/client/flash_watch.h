// Watches the background colours a view shows, one a frame (50 a second), the
// way a photosensitivity check counts them. A change is a move of brightness
// or of colour from the extreme reached since the last move the other way:
// of a tenth of the range of relative luminance, or of more than 64 of 0..255
// in red, green or blue (each channel on its own). A colour shown makes at
// most one change, whatever moved; a flash is a pair of opposing changes.
// Beside it, the plainest measure of a colour strobe: a jump is a channel
// moving by more than 64 from the colour of the last jump.
// A run of flashes is a span of frames away from the background that a second
// (50 frames) back at the background ends.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "kess_colorflash.h"

namespace kess_test {

class flash_watch {
 public:
  static constexpr int frames_per_second = 50;

  // The colour shown in frame `at` (frames never go back; a frame may show
  // several colours in turn).
  void show(const kess_color& shown, const kess_color& background, long at) {
    const int values[] = {kess_relative_luminance(shown), shown.red & 255, shown.green & 255, shown.blue & 255};
    bool changed = false;
    for (int i = 0; i < 4; i++) changed |= measures[i].moved_to(values[i], i == 0 ? 1000 : 65, !started);
    if (!started) last_jump = shown;
    started = true;
    count(changed, at, changes, most_changes_in_a_second);
    const bool jumped = std::abs((shown.red & 255) - (last_jump.red & 255)) > 64 ||
                        std::abs((shown.green & 255) - (last_jump.green & 255)) > 64 ||
                        std::abs((shown.blue & 255) - (last_jump.blue & 255)) > 64;
    if (jumped) last_jump = shown;
    count(jumped, at, jumps, most_jumps_in_a_second);

    if (!(shown == background)) {
      if (at - last_away > frames_per_second) run_start = at;
      last_away = at;
      longest_run = std::max(longest_run, last_away - run_start + 1);
    }
  }
  // The one colour of the next frame.
  void frame(const kess_color& shown, const kess_color& background) { show(shown, background, frames++); }

  // Changes in the second up to the last colour shown.
  int changes_in_the_last_second() const { return static_cast<int>(changes.size()); }
  // Flashes (pairs of opposing changes) in the worst second so far.
  int most_flashes_in_a_second() const { return most_changes_in_a_second / 2; }

  long frames = 0;  // counted by frame()
  int most_changes_in_a_second = 0;
  int most_jumps_in_a_second = 0;
  long longest_run = 0;  // frames, first to last away from the background

 private:
  // One measure (brightness, or a channel) and its last change.
  struct measure {
    int direction = 0;
    int extreme = 0, lowest = 0, highest = 0;

    // True when `y` is a change: `threshold` or more from the extreme.
    bool moved_to(int y, int threshold, bool first) {
      if (first) lowest = highest = extreme = y;
      int change = 0;
      if (direction > 0 && extreme - y >= threshold) change = -1;
      if (direction < 0 && y - extreme >= threshold) change = 1;
      if (direction == 0 && y - lowest >= threshold) change = 1;
      if (direction == 0 && change == 0 && highest - y >= threshold) change = -1;
      if (change != 0) {
        direction = change;
        extreme = y;
      } else if (direction > 0) {
        extreme = std::max(extreme, y);
      } else if (direction < 0) {
        extreme = std::min(extreme, y);
      } else {
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
      }
      return change != 0;
    }
  };

  // Notes an event of frame `at` (when `happened`) and the most in a second.
  static void count(bool happened, long at, std::deque<long>& frames_of, int& most) {
    if (happened) frames_of.push_back(at);
    while (!frames_of.empty() && frames_of.front() <= at - frames_per_second) frames_of.pop_front();
    most = std::max(most, static_cast<int>(frames_of.size()));
  }

  bool started = false;
  measure measures[4];        // brightness, red, green, blue
  std::deque<long> changes;   // frames of the changes of the last second
  kess_color last_jump;
  std::deque<long> jumps;     // frames of the jumps of the last second
  long run_start = 0;
  long last_away = -1000000;
};

// The data of a "colorflash" event (after the word "colorflash") that
// alternates two colours, one frame each, `pairs` times after its first step.
inline std::string strobe_colorflash(const char* first, const char* second, int pairs) {
  std::string data = std::string(first) + " " + second + " 1 ";
  for (int i = 0; i < pairs; i++) data += std::string(first) + " 1 " + second + " 1 ";
  return data;
}

// The data of a "colorflash" event of one-frame steps that shows `colour` for
// `period` frames, then black for `period` frames, and so on for `frames`
// frames.
inline std::string switching_colorflash(const char* colour, int period, int frames) {
  std::string data = std::string(colour);
  for (int i = 0; i < frames; i++) data += std::string(" ") + ((i / period) % 2 ? "000000" : colour) + " 0";
  return data;
}

// Four such flashes that a server sends in one write: together they paint a
// new colour on most frames.
inline std::vector<std::string> four_switching_colorflashes() {
  return {switching_colorflash("ff0000", 2, 150), switching_colorflash("00ff00", 3, 150),
          switching_colorflash("0000ff", 5, 150), switching_colorflash("808080", 7, 150)};
}

// The 14.8 KB event that strobed a display black and white 24 times a second
// for 65 s.
inline std::string strobe_colorflash() { return strobe_colorflash("000000", "ffffff", 820); }

}  // namespace kess_test
