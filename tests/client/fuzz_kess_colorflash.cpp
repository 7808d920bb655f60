// libFuzzer entry for the colour flash: the input is a script of lines played
// against one view's flashes, as the text control runs them (a tag shows its
// first colour at once, a frame's tick shows the next; any of them may be
// painted):
//   "t" and a byte: that many frames (1 to 256; "T" and two bytes: up to 65536
//   in all per input), each ticking the flashes while they are busy;
//   "e": the setting switched off, every flash ended;
//   "b": the view's background toggled between black and the reverse-video
//   grey (the only backgrounds server text can choose);
//   anything else: the line is a "colorflash" event's data, started now.
// Whatever the script, the colours shown must keep to three flashes in any
// second, counting changes of brightness and of colour in each channel as
// tests/client/flash_watch.h does: at most seven changes (the background
// itself changes without waiting for the limit, and can finish a move that
// flashes began: a seventh), and one more for each switch-off in the second
// (it shows the background at once, as asked); and to ten seconds away from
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
  std::deque<int64_t> switch_offs;  // frames of the switch-offs of the last second

  void check() {
    while (!switch_offs.empty() && switch_offs.front() <= frame - kess_colorflash_list::frames_per_second)
      switch_offs.pop_front();
    const int allowed = kess_colorflash_list::max_changes_per_second + 1 + static_cast<int>(switch_offs.size());
    if (watch.changes_in_the_last_second() > allowed || watch.longest_run > kess_colorflash_list::max_run_frames)
      std::abort();
    if (flashes.count() > kess_colorflash_list::max_alive ||
        flashes.step_count() > kess_colorflash_list::max_alive * kess_colorflash_list::max_flash_frames)
      std::abort();
  }
  // Every colour worked out is painted, for all the test knows.
  void show(const kess_color& c) {
    shown = c;
    watch.show(shown, base, frame);
    check();
  }
  // One frame's tick, which ends the frame.
  void tick() {
    show(flashes.busy() ? flashes.calc(base, frame) : base);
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
  v.show(v.base);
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
      v.switch_offs.push_back(v.frame);
      v.show(v.flashes.end_all(v.base, v.frame));
      if (v.flashes.busy() || !(v.shown == v.base)) std::abort();
    } else if (line == "b") {
      v.base = v.base == kess_color(0, 0, 0) ? kess_color(64, 64, 64) : kess_color(0, 0, 0);
      v.flashes.note_background(v.base, v.frame);
      if (!v.flashes.busy()) v.show(v.base);
    } else {
      const std::string data = line.c_str();  // as the stream parser hands it on: cut at a NUL
      const int frames = v.flashes.parse(data.c_str(), v.frame);
      if (frames < 0 || frames > kess_colorflash_list::max_flash_frames) std::abort();
      if (frames > 0) v.show(v.flashes.calc(v.base, v.frame));
      v.check();
    }
  }
  // Left alone, the view is back at its background within the longest run.
  for (int i = 0; i <= kess_colorflash_list::max_run_frames + 1; i++) v.tick();
  if (v.flashes.busy() || !(v.shown == v.base)) std::abort();
  enable_library_code_notify();
  return 0;
}
