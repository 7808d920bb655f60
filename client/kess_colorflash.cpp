// Colour flash records and their per-frame blend.
#include "kess_colorflash.h"

#include <climits>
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

void kess_colorflash_list::delete_record(kess_colorflash_record* record) {
  while (record->steps) {
    kess_colorflash_step* next = record->steps->next;
    delete record->steps;
    record->steps = next;
  }
  delete record;
}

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

int kess_colorflash_list::parse(const char* args) {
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

  kess_colorflash_record* record = new kess_colorflash_record{from, nullptr, head};
  kess_colorflash_step** tail = &record->steps;
  *tail = new kess_colorflash_step{to, duration, 0, nullptr};
  tail = &(*tail)->next;
  int64_t total = step_frames(duration);

  for (word = next_arg(word); word; word = next_arg(word)) {
    const kess_color target = kess_color_from_hex_string(word);
    word = next_arg(word);
    if (!word || !is_int(word, &duration)) {
      KESS_LOG(2, "kess_textctrl::parse_colorflash() - bad subsequent duration.\n");
      break;
    }
    *tail = new kess_colorflash_step{target, duration, 0, nullptr};
    tail = &(*tail)->next;
    total += step_frames(duration);
  }
  head = record;

  // Keep at most max_alive flashes: drop the oldest.
  kess_colorflash_record* r = head;
  for (int n = 1; r && n < max_alive; n++) r = r->next;
  if (r) {
    kess_colorflash_record* dropped = r->next;
    r->next = nullptr;
    while (dropped) {
      kess_colorflash_record* next = dropped->next;
      delete_record(dropped);
      dropped = next;
    }
  }
  return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

kess_color kess_colorflash_list::calc(const kess_color& base) {
  if (!head) return base;
  kess_color brightest(0, 0, 0);
  bool blended = false;
  for (kess_colorflash_record** link = &head; *link;) {
    kess_colorflash_record* flash = *link;
    kess_colorflash_step* step = flash->steps;
    if (!step) {
      // Finished: removed one frame after its last step; later flashes wait a frame.
      *link = flash->next;
      delete_record(flash);
      break;
    }
    const int64_t d = step->duration;
    const int64_t k = step->done;
    const int red = blend(step->target.red, flash->current.red, k, d);
    const int green = blend(step->target.green, flash->current.green, k, d);
    const int blue = blend(step->target.blue, flash->current.blue, k, d);
    if (red > brightest.red) brightest.red = red;
    if (green > brightest.green) brightest.green = green;
    if (blue > brightest.blue) brightest.blue = blue;
    blended = true;
    if (d - k < 1) {
      flash->current = step->target;
      flash->steps = step->next;
      delete step;
    } else {
      step->done++;
    }
    link = &flash->next;
  }
  return blended ? brightest : base;
}
