// libFuzzer entry for the colour flash: the input is a script of lines played
// against one view's flashes, as the text control runs them (a tag works out
// its first colour at once, in the frame that the next tick ends; the view
// paints the last colour of each frame, and only that one is watched):
//   "t" and a byte: that many frames (1 to 256; "T" and two bytes: up to 65536
//   in all per input), each ticking the flashes while they are busy;
//   "e": the setting switched off, every flash ended;
//   "b": the view's background toggled between black and the reverse-video
//   grey (the only backgrounds server text can choose);
//   anything else: the line is a "colorflash" event's data, started now.
// Whatever the script, the colours shown must keep to three flashes in any
// second, counting changes of brightness and of colour in each channel as
// tests/client/flash_watch.h does: at most six changes, and one more for each
// background change and each switch-off in the second (both show the
// background without waiting for the limit, as asked); and to ten seconds away from
// the background in a run. The lists stay within their caps, and once the
// script is over the view is back at its background within the longest run.
// Built as fuzz_kess_colorflash with clang (tools/fuzz.sh); the unit tests
// replay seeds through it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "flash_watch.h"
#include "kess_colorflash.h"
#include "kess_debug_log.h"

namespace {

constexpr long max_frames = 65536;

struct view {
  kess_colorflash_list flashes;
  kess_color base;
  kess_color shown;
  int64_t frame = 0;
  kess_test::flash_watch watch;
  // Frames of the last second's switch-offs and background changes, each
  // of which shows a colour without waiting for the limit.
  std::deque<int64_t> unlimited;

  void check() {
    while (!unlimited.empty() && unlimited.front() <= frame - kess_colorflash_list::frames_per_second)
      unlimited.pop_front();
    const int allowed = kess_colorflash_list::max_changes_per_second + static_cast<int>(unlimited.size());
    if (watch.changes_in_the_last_second() > allowed || watch.longest_run > kess_colorflash_list::max_run_frames)
      std::abort();
    if (flashes.count() > kess_colorflash_list::max_alive ||
        flashes.step_count() > kess_colorflash_list::max_alive * kess_colorflash_list::max_flash_frames)
      std::abort();
  }
  // One frame's tick, which works out the colour the frame paints unless the
  // flashes are over, and ends the frame.
  void tick() {
    if (flashes.busy()) shown = flashes.calc(base, frame);
    watch.show(shown, base, frame);
    check();
    frame++;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  disable_library_code_notify();
  const std::string input(reinterpret_cast<const char*>(bytes), size);
  view v;
  // The view shows its background before anything: a flash's first colour is
  // a change from it.
  v.flashes.note_background(v.base, v.frame);
  v.watch.show(v.base, v.base, v.frame);
  size_t at = 0;
  while (at < input.size()) {
    size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(at, end - at);
    at = end + 1;
    if ((line.size() == 2 && line[0] == 't') || (line.size() == 3 && line[0] == 'T')) {
      long frames = static_cast<unsigned char>(line[1]) + 1;
      if (line[0] == 'T') frames = frames * 256 + static_cast<unsigned char>(line[2]);
      for (long i = 0; i < frames && v.frame < max_frames; i++) v.tick();
    } else if (line == "e") {
      v.unlimited.push_back(v.frame);
      v.shown = v.flashes.end_all(v.base, v.frame);
      if (v.flashes.busy() || !(v.shown == v.base)) std::abort();
    } else if (line == "b") {
      v.unlimited.push_back(v.frame);
      v.base = v.base == kess_color(0, 0, 0) ? kess_color(64, 64, 64) : kess_color(0, 0, 0);
      v.flashes.note_background(v.base, v.frame);
      if (!v.flashes.busy()) v.shown = v.base;
    } else {
      const std::string data = line.c_str();  // as the stream parser hands it on: cut at a NUL
      const int frames = v.flashes.parse(data.c_str(), v.frame);
      if (frames < 0 || frames > kess_colorflash_list::max_flash_frames) std::abort();
      // Worked out, but the frame's tick decides what it paints.
      if (frames > 0) v.flashes.calc(v.base, v.frame);
      v.check();
    }
  }
  // Left alone, the view is back at its background within the longest run
  // (the first tick ends the frame the script ended in).
  for (int i = 0; i <= kess_colorflash_list::max_run_frames + 2; i++) v.tick();
  if (v.flashes.busy() || !(v.shown == v.base)) std::abort();
  enable_library_code_notify();
  return 0;
}
