// Colour flash records and their per-frame blend.
#include "kess_colorflash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kess_debug_log.h"
#include "kess_string.h"

kess_color kess_color_from_hex_string(const char* s) {
  if (!s || std::strlen(s) < 6) {
    KESS_LOG(2, "kess_textctrl::GetColorFromHexString() - string too short.\n");
    return kess_color(0, 0, 0);
  }
  int value = 0;
  for (int i = 0; i < 6; i++) {
    const char c = s[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else {
      KESS_LOG(2, "kess_textctrl::GetColorFromHexString() - string doesn't appear to be hex.\n");
      return kess_color(0, 0, 0);
    }
    value = value * 16 + digit;
  }
  return kess_color(value >> 16, (value >> 8) & 255, value & 255);
}

namespace {

// Frames a step shows: its duration plus the frame of its start colour.
int64_t step_frames(int duration) { return static_cast<int64_t>(duration > 0 ? duration : 0) + 1; }

int blend(int target, int current, int64_t done, int64_t duration) {
  if (duration <= 0) return target;
  return static_cast<int>((target * done + current * (duration - done)) / duration);
}

}  // namespace

int kess_relative_luminance(const kess_color& c) {
  // Linear light of each 8-bit sRGB level, times 10000.
  static const std::array<int, 256> linear = [] {
    std::array<int, 256> table{};
    for (int i = 0; i < 256; i++) {
      const double v = i / 255.0;
      const double l = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      table[static_cast<size_t>(i)] = static_cast<int>(l * 10000 + 0.5);
    }
    return table;
  }();
  // Only the low 8 bits of a component reach a pixel.
  return (2126 * linear[static_cast<size_t>(c.red & 255)] + 7152 * linear[static_cast<size_t>(c.green & 255)] +
          722 * linear[static_cast<size_t>(c.blue & 255)] + 5000) /
         10000;
}

void kess_colorflash_list::delete_record(kess_colorflash_record* record) { delete record; }

void kess_colorflash_list::clear() {
  while (head) {
    kess_colorflash_record* next = head->next;
    delete_record(head);
    head = next;
  }
}

int kess_colorflash_list::count() const {
  int n = 0;
  for (const kess_colorflash_record* r = head; r; r = r->next) n++;
  return n;
}

int kess_colorflash_list::step_count() const {
  int n = 0;
  for (const kess_colorflash_record* r = head; r; r = r->next) n += static_cast<int>(r->steps.size());
  return n;
}

int kess_colorflash_list::parse(const char* args, int64_t frame) {
  if (!args) return 0;
  while (*args == ' ' || *args == '\t' || *args == '\n') args++;
  const kess_color from = kess_color_from_hex_string(args);
  const char* word = next_arg(args);
  const kess_color to = kess_color_from_hex_string(word);
  word = word ? next_arg(word) : nullptr;
  int duration = 0;
  if (!word || !is_int(word, &duration)) {
    KESS_LOG(2, "kess_textctrl::parse_colorflash() - bad duration.\n");
    return 0;
  }
  // A run that has reached its end takes no flash until the view has rested.
  if (frame - now.last_away <= rest_frames && frame - now.run_start >= max_run_frames) return 0;

  // Steps past the frames a flash may show would never be seen: they are not read.
  scratch.clear();
  scratch.push_back(kess_colorflash_step{to, duration, 0});
  int64_t total = step_frames(duration);
  for (word = next_arg(word); word && total < max_flash_frames; word = next_arg(word)) {
    const kess_color target = kess_color_from_hex_string(word);
    word = next_arg(word);
    if (!word || !is_int(word, &duration)) {
      KESS_LOG(2, "kess_textctrl::parse_colorflash() - bad subsequent duration.\n");
      break;
    }
    scratch.push_back(kess_colorflash_step{target, duration, 0});
    total += step_frames(duration);
  }
  if (total > max_flash_frames) total = max_flash_frames;

  head = new kess_colorflash_record{from, std::vector<kess_colorflash_step>(scratch.begin(), scratch.end()), 0,
                                    static_cast<int>(total), head};
  drop_beyond_max_alive();
  return static_cast<int>(total);
}

void kess_colorflash_list::drop_beyond_max_alive() {
  kess_colorflash_record* r = head;
  for (int n = 1; r && n < max_alive; n++) r = r->next;
  if (!r) return;
  kess_colorflash_record* dropped = r->next;
  r->next = nullptr;
  while (dropped) {
    kess_colorflash_record* next = dropped->next;
    delete_record(dropped);
    dropped = next;
  }
}

kess_color kess_colorflash_list::blend_flashes(const kess_color& base) {
  if (!head) return base;
  kess_color brightest(0, 0, 0);
  bool blended = false;
  for (kess_colorflash_record** link = &head; *link;) {
    kess_colorflash_record* flash = *link;
    if (flash->step >= flash->steps.size()) {
      // Finished: removed one frame after its last step; later flashes wait a frame.
      *link = flash->next;
      delete_record(flash);
      break;
    }
    kess_colorflash_step& step = flash->steps[flash->step];
    const int64_t d = step.duration;
    const int64_t k = step.done;
    const int red = blend(step.target.red, flash->current.red, k, d);
    const int green = blend(step.target.green, flash->current.green, k, d);
    const int blue = blend(step.target.blue, flash->current.blue, k, d);
    if (red > brightest.red) brightest.red = red;
    if (green > brightest.green) brightest.green = green;
    if (blue > brightest.blue) brightest.blue = blue;
    blended = true;
    if (d - k < 1) {
      flash->current = step.target;
      flash->step++;
    } else {
      step.done++;
    }
    // A flash cut at its longest ends here as if its steps had run out.
    if (--flash->frames_left <= 0) flash->step = flash->steps.size();
    link = &flash->next;
  }
  return blended ? brightest : base;
}

// The view has shown its base colour since it was last at rest; after a
// second at rest a new run begins.
void kess_colorflash_list::begin_frame(const kess_color& base, int64_t frame) {
  if (!now.started) now.start(base);
  now.settle(frame);
  if (!now.away) now.show(base, frame);
  if (frame - now.last_away > rest_frames) now.run_start = frame;
}

int kess_colorflash_list::swing::change_towards(int value, int threshold) const {
  if (direction > 0) return extreme - value >= threshold ? -1 : 0;
  if (direction < 0) return value - extreme >= threshold ? 1 : 0;
  if (value - lowest >= threshold) return 1;
  if (highest - value >= threshold) return -1;
  return 0;
}

bool kess_colorflash_list::swing::take(int value, int threshold) {
  const int change = change_towards(value, threshold);
  if (change != 0) {
    direction = change;
    extreme = value;
  } else if (direction > 0) {
    extreme = std::max(extreme, value);
  } else if (direction < 0) {
    extreme = std::min(extreme, value);
  } else {
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  return change != 0;
}

namespace {

// What each swing of the limits measures in a colour: its brightness, then
// red, green and blue (only the low 8 bits of a component reach a pixel).
std::array<int, 4> measures_of(const kess_color& c) {
  return {kess_relative_luminance(c), c.red & 255, c.green & 255, c.blue & 255};
}

constexpr int thresholds[4] = {kess_colorflash_list::change_threshold, kess_colorflash_list::colour_change_threshold,
                               kess_colorflash_list::colour_change_threshold,
                               kess_colorflash_list::colour_change_threshold};

}  // namespace

void kess_colorflash_list::limits::start(const kess_color& colour) {
  started = true;
  shown = settled = colour;
  counted = true;
  const std::array<int, 4> measures = measures_of(colour);
  for (size_t i = 0; i < 4; i++) swings[i].start(measures[i]);
}

void kess_colorflash_list::limits::settle(int64_t frame) {
  if (counted || shown_frame >= frame) return;
  const std::array<int, 4> measures = measures_of(shown);
  bool changed = false;
  for (size_t i = 0; i < 4; i++) changed |= swings[i].take(measures[i], thresholds[i]);
  // However many swings change, the colour makes one change.
  if (changed) {
    changes_at[oldest_change] = shown_frame;
    oldest_change = (oldest_change + 1) % max_changes_per_second;
  }
  settled = shown;
  counted = true;
}

bool kess_colorflash_list::limits::changes(const kess_color& colour) const {
  const std::array<int, 4> measures = measures_of(colour);
  for (size_t i = 0; i < 4; i++)
    if (swings[i].change_towards(measures[i], thresholds[i]) != 0) return true;
  return false;
}

void kess_colorflash_list::limits::show(const kess_color& colour, int64_t frame) {
  settle(frame);
  shown = colour;
  shown_frame = frame;
  counted = false;
}

bool kess_colorflash_list::limits::room_for_change(int64_t frame) const {
  // Six in the second before this frame: no more.
  if (frame - changes_at[oldest_change] < frames_per_second) return false;
  // The end of the longest run shows the base at once, which may be a change:
  // the second before it keeps room for that one.
  const int64_t run_end = run_start + max_run_frames;
  if (run_end - frame >= frames_per_second) return true;
  int before_end = 0;
  for (const int64_t at : changes_at)
    if (run_end - at < frames_per_second) before_end++;
  return before_end < max_changes_per_second - 1;
}

kess_color kess_colorflash_list::calc(const kess_color& base, int64_t frame) {
  begin_frame(base, frame);
  if (frame - now.run_start >= max_run_frames) {
    KESS_LOG(2, "kess_textctrl::calc_colorflash_color() - flashes ended after 10 s away from the background.\n");
    return end_all(base, frame);
  }
  // Held against what the frames before this one ended with: an earlier
  // colour of this frame is never painted.
  const kess_color candidate = blend_flashes(base);
  const bool held = now.changes(candidate) && !now.room_for_change(frame);
  now.show(held ? now.settled : candidate, frame);
  now.away = head != nullptr || now.shown != base;
  if (now.away) now.last_away = frame;
  return now.shown;
}

kess_color kess_colorflash_list::end_all(const kess_color& base, int64_t frame) {
  clear();
  begin_frame(base, frame);
  now.show(base, frame);
  now.away = false;
  return base;
}

void kess_colorflash_list::note_background(const kess_color& base, int64_t frame) {
  if (!busy()) begin_frame(base, frame);
}
