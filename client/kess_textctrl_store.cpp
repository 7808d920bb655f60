// Scrollback storage: the text stream, colour changes, line starts, byte
// mapping and wrapping.
#include "kess_textctrl_store.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "kess_byte_scan.h"
#include "kess_debug_log.h"

// Rows are the high nibble 8..F of the byte, columns the low nibble.
const char eascii_lookup_table[128] = {
    'E', ' ', '\'', 'f', '"', '-', 't', 't', '^', '%', 'S', '<', 'O', ' ', 'Z', ' ',   //
    ' ', '\'', '\'', '"', '"', '*', '-', '-', '~', ' ', 's', '>', 'o', ' ', 'z', 'Y',  //
    ' ', '!', 'c', 'L', 'o', 'Y', '|', 'S', '-', 'C', 'a', '<', '!', '-', 'R', '-',    //
    'o', 'x', '2', '3', '\'', 'u', 'P', '.', '.', '1', 'o', '>', ' ', ' ', ' ', '?',   //
    'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',    //
    'D', 'N', 'O', 'O', 'O', 'O', 'O', 'x', 'O', 'U', 'U', 'U', 'U', 'Y', 'P', 'S',    //
    'a', 'a', 'a', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',    //
    'o', 'n', 'o', 'o', 'o', 'o', 'o', '/', 'o', 'u', 'u', 'u', 'u', 'y', 'p', 'y',    //
};


// Starts with word wrap on and with the leading newlines of the first append to be dropped;
// reset_lines leaves one empty line at position 0.
kess_textctrl_store::kess_textctrl_store()
    : text_color(kess_WHITE),
      top_anchored(0),
      scroll_locked(0),
      word_wrap(1),
      anchor(0),
      line_height(0),
      char_widths{},
      view_width(0),
      view_height(0),
      fill{},
      last_line(0),
      column(0),
      drop_leading_newlines(1),
      raw_appends(0) {
  reset_lines();
}

kess_textctrl_store::~kess_textctrl_store() = default;

// Puts the 24-bit RGB in bits 40 and up and the position, cut by position_mask, below it: (255,
// 128, 0) at position 7 gives 0xFF8000 << 40 | 7.
uint64_t kess_textctrl_store::colour_entry(uint64_t position, const kess_color& c) {
  const uint64_t rgb = (uint64_t(c.red & 255) << 16) | (uint64_t(c.green & 255) << 8) | uint64_t(c.blue & 255);
  return (rgb << 40) | (position & position_mask);
}

kess_color kess_textctrl_store::entry_colour(uint64_t entry) {
  const uint64_t rgb = entry >> 40;
  return kess_color(int((rgb >> 16) & 255), int((rgb >> 8) & 255), int(rgb & 255));
}

void kess_textctrl_store::set_character_widths(const int widths[256]) {
  std::memcpy(char_widths, widths, sizeof char_widths);
}

int kess_textctrl_store::get_visible_line_count() const {
  if (line_height < 1) {
    KESS_LOG(2, "Error in kess_textctrl::get_visible_line_count(), font height %d.\n", line_height);
    return 20;
  }
  const int count = get_view_height() / line_height;
  return count < 1 ? 1 : count;
}

namespace {

// True when no byte of the n at p is a tab or 128 and above: such text maps
// to itself.
bool maps_to_itself(const unsigned char* p, size_t n) {
  using namespace kess_byte_scan;
  return stretch(
             p, n, [](uint64_t x) { return (x & highs) | any_equal(x, '\t'); },
             [](unsigned char b) { return b != '\t' && b < 128; }) == n;
}

}  // namespace

void kess_textctrl_store::AppendRawText(const char* t) {
  if (t) append_shared(t, static_cast<int>(std::strlen(t)), nullptr);
}

// Null text or a negative length is ignored; with an owner, text that maps to itself is kept by
// reference into the owner's pool instead of stored through text.append.
void kess_textctrl_store::append_shared(const char* t, int length, const std::shared_ptr<const kess_text_pool>& owner) {
  if (!t || length < 0) return;
  // Only the first append after construction or Clear drops leading newlines; the flag clears even
  // when the text was all newlines.
  if (drop_leading_newlines) {
    while (length > 0 && *t == '\n') {
      t++;
      length--;
    }
    drop_leading_newlines = 0;
  }

  std::lock_guard<kess_textctrl_lock> guard(lock);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(t);
  const size_t n = static_cast<size_t>(length);
  // Most text maps to itself: no tab, no byte from 128 on. Then only the
  // column moves, and the text is kept (or referred to) as it is.
  if (maps_to_itself(p, n)) {
    const auto* newline = static_cast<const unsigned char*>(memrchr(p, '\n', n));
    const auto* ret = static_cast<const unsigned char*>(memrchr(p, '\r', n));
    // The later of the last LF and the last CR sets the column: in "ab\ncd" the LF is at 2, so the
    // column becomes 5 - 2 - 1 = 2; with no break the length is added.
    const unsigned char* last_break = !newline ? ret : !ret ? newline : newline > ret ? newline : ret;
    column = last_break ? static_cast<int>(p + n - last_break - 1) : column + static_cast<int>(n);
    const size_t kept = n < size_t(max_append) ? n : size_t(max_append);
    add_mapped(t, kept, owner ? t : nullptr, owner ? &owner : nullptr);
    return;
  }

  // Bytes from 128 on become one character from eascii_lookup_table; output stops at max_append
  // bytes but the column keeps counting.
  char mapped[max_append];
  int used = 0;
  for (size_t k = 0; k < n; k++) {
    const unsigned char b = p[k];
    if (b >= 128) {
      if (used < max_append) mapped[used++] = eascii_lookup_table[b - 128];
      column++;
    } else if (b == '\t') {
      // Tab stops fall every eight columns: from column 5 the target is 8, so three spaces; from
      // column 8 it is 16, so eight spaces.
      const int target = (column / 8) * 8 + 8;
      for (int c = column; c < target && used < max_append; c++) mapped[used++] = ' ';
      column = target;
    } else if (b == '\n' || b == '\r') {
      if (used < max_append) mapped[used++] = static_cast<char>(b);
      column = 0;
    } else {
      if (used < max_append) mapped[used++] = static_cast<char>(b);
      column++;
    }
  }
  add_mapped(mapped, size_t(used), nullptr, nullptr);
}

// Stores mapped text (referring to `shared` inside *owner when given) and
// appends it to the display lines.
void kess_textctrl_store::add_mapped(const char* bytes, size_t n, const char* shared,
                                     const std::shared_ptr<const kess_text_pool>* owner) {
  if (n == 0) return;
  raw_appends++;
  const uint64_t at = text.size();
  // A colour entry is added only when the colour differs from the top 24 bits of the last entry;
  // its position, the text size before this append, is where the colour begins.
  if (colours.empty() || (colours.back() >> 40) != (colour_entry(0, text_color) >> 40))
    colours.push_back(colour_entry(at, text_color));
  const char* kept = shared;
  if (shared)
    text.append_borrowed(shared, n, *owner);
  else
    kept = text.append(bytes, n);
  wrap_to_end(kept, n);
}

// Resets fill to the new line with width 0, so scanning resumes at position under the current view
// width and wrap setting.
void kess_textctrl_store::start_line(uint64_t position, int view) {
  last_line++;
  lines.push_back(position);
  follow_last_line();
  fill = fill_state{position, 0, view, word_wrap, false};
}

void kess_textctrl_store::restart_fill(int view) {
  fill = fill_state{line_start(last_line), 0, view, word_wrap, false};
}

// Returns the position just after the last space in [from, to), or 0 if none; a find is at least
// from + 1, so 0 is unambiguous, and later pieces overwrite earlier finds. A space at 102 gives
// 103.
uint64_t kess_textctrl_store::after_last_space(uint64_t from, uint64_t to) const {
  uint64_t found = 0, at = from;
  text.for_each_piece(from, to, [&](const char* bytes, size_t n) {
    if (const void* space = memrchr(bytes, ' ', n)) found = at + 1 + uint64_t(static_cast<const char*>(space) - bytes);
    at += n;
  });
  return found;
}

// Lays out n bytes found at position. Returns true after all n, saving width and scanned end in
// fill; on a wrap it opens a line and returns false, and the caller scans again from fill.scanned,
// the new line's start.
bool kess_textctrl_store::scan(const unsigned char* p, size_t n, uint64_t position) {
  const int view = fill.limit;
  int width = fill.width;
  uint64_t start = line_start(last_line);
  // The width at which the line breaks; none without wrapping or a width,
  // and none on a line whose first character alone reaches the width.
  const int breaking = fill.wrap && view > 0 ? view : INT_MAX;
  int limit = fill.overlong ? INT_MAX : breaking;
  for (size_t k = 0; k < n; k++) {
    // Eight characters without a newline that cannot reach the limit are
    // summed at once (widths are never negative).
    while (k + 8 <= n) {
      uint64_t x;
      std::memcpy(&x, p + k, 8);
      if (kess_byte_scan::any_equal(x, '\n')) break;
      const int sum = char_widths[p[k]] + char_widths[p[k + 1]] + char_widths[p[k + 2]] + char_widths[p[k + 3]] +
                      char_widths[p[k + 4]] + char_widths[p[k + 5]] + char_widths[p[k + 6]] + char_widths[p[k + 7]];
      // A block that would reach the limit is taken byte by byte to find the exact breaking
      // character: at width 90 and limit 100, eight widths of 2 make 106.
      if (width + sum >= limit) break;
      width += sum;
      k += 8;
    }
    if (k == n) break;
    const unsigned char ch = p[k];
    if (ch == '\n') {
      // The ended bit makes line_end leave the newline out; the next line starts one byte past it.
      lines.back() |= ended_bit;
      start_line(position + k + 1, view);
      start = position + k + 1;
      width = 0;
      limit = breaking;
      continue;
    }
    width += char_widths[ch];
    if (width < limit) continue;
    // A first character that alone reaches the width cannot move, so the line turns overlong
    // rather than breaking at the same place forever.
    if (position + k == start) {
      fill.overlong = true;
      limit = INT_MAX;
      continue;
    }
    // Break after the last space before this character, else before it;
    // the new line is scanned again from its start.
    const uint64_t space = after_last_space(start, position + k);
    start_line(space ? space : position + k, view);
    return false;
  }
  fill.width = width;
  fill.scanned = position + n;
  return true;
}

void kess_textctrl_store::wrap_to_end(const char* appended, size_t n) {
  const int view = get_view_width();
  // A width or wrap change since the line was scanned: scan it again.
  if (fill.limit != view || fill.wrap != word_wrap) restart_fill(view);
  const uint64_t end = text.size();
  // The usual case: the new bytes continue the scan.
  if (appended && fill.scanned + n == end &&
      scan(reinterpret_cast<const unsigned char*>(appended), n, end - n))
    return;
  // Each wrap opens a line past the old line's start, after a space beyond it or at a later
  // character, so this loop always advances toward end.
  while (fill.scanned < end) {
    bool restarted = false;
    uint64_t position = fill.scanned;
    text.for_each_piece(fill.scanned, end, [&](const char* bytes, size_t count) {
      // After a wrap the rest of this walk is skipped; the while loop walks again from the new
      // fill.scanned.
      if (restarted) return;
      if (!scan(reinterpret_cast<const unsigned char*>(bytes), count, position))
        restarted = true;
      else
        position += count;
    });
  }
}

void kess_textctrl_store::reset_lines() {
  lines.truncate(0);
  lines.push_back(0);
  last_line = 0;
  fill = fill_state{0, 0, get_view_width(), word_wrap, false};
}

int kess_textctrl_store::calc_chunk_size(const char* t) const {
  int width = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(t); *p; p++) width += char_widths[*p];
  return width;
}

int kess_textctrl_store::calc_text_size(const char* t, int length) const {
  int width = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(t);
  for (int i = 0; i < length; i++) width += char_widths[p[i]];
  return width;
}

uint64_t kess_textctrl_store::line_end(int index) const {
  if (index >= last_line) return text.size();
  const uint64_t next = line_start(index + 1);
  return (lines[size_t(index)] & ended_bit) ? next - 1 : next;
}

int kess_textctrl_store::line_ended(int index) const {
  return has_line(index) && (lines[size_t(index)] & ended_bit) ? 1 : 0;
}

int kess_textctrl_store::line_width(int index) const {
  if (!has_line(index)) return 0;
  // The cached width serves only the last line fully scanned under the current view width and wrap
  // setting; otherwise the line's byte widths are summed.
  if (index == last_line && fill.scanned == text.size() && fill.limit == get_view_width() &&
      fill.wrap == word_wrap)
    return fill.width;
  int width = 0;
  text.for_each_piece(line_start(index), line_end(index),
                      [&](const char* bytes, size_t n) { width += calc_text_size(bytes, int(n)); });
  return width;
}

// Rescans the whole text from position 0 into fresh lines and returns the view to anchor 0.
void kess_textctrl_store::recalc_line_sizes() {
  clear_mouse_selection();
  std::lock_guard<kess_textctrl_lock> guard(lock);
  anchor = 0;
  reset_lines();
  wrap_to_end(nullptr, 0);
}

// Also sets the flag again, so the next append drops its leading newlines once more.
void kess_textctrl_store::Clear() {
  clear_mouse_selection();
  std::lock_guard<kess_textctrl_lock> guard(lock);
  column = 0;
  anchor = 0;
  drop_leading_newlines = 1;
  raw_appends = 0;
  text.clear();
  colours.clear();
  reset_lines();
}

void kess_textctrl_store::ShowPosition(int line) {
  // Top-anchored, the anchor is the top line, up to last_line; otherwise it may reach last_line
  // plus a screenful: with last_line 100 and 20 visible lines, 150 becomes 120.
  const int limit = top_anchored ? last_line : last_line + get_visible_line_count();
  anchor = line < 0 ? 0 : line > limit ? limit : line;
  view_changed();
}

// In bottom mode the anchor is position plus a screenful, so position names the top line: 30 with
// 20 visible lines gives anchor 50. The returned value is not clamped.
int kess_textctrl_store::set_scrollbar_position(int position) {
  if (top_anchored) {
    anchor = position < 0 ? 0 : position > last_line ? last_line : position;
    view_changed();
    return position;
  }
  const int visible = get_visible_line_count();
  const int wanted = position + visible;
  const int limit = last_line + visible;
  anchor = wanted < 0 ? 0 : wanted > limit ? limit : wanted;
  view_changed();
  return wanted;
}

// Inverse of set_scrollbar_position: in bottom mode the position is the anchor less a screenful.
// Null outputs are skipped.
void kess_textctrl_store::get_scrollbar_data(int* position, int* thumb, int* range) const {
  const int visible = get_visible_line_count();
  if (thumb) *thumb = visible;
  if (top_anchored) {
    if (position) *position = anchor;
    if (range) *range = last_line + visible + 1;
  } else {
    if (position) *position = anchor - visible;
    if (range) *range = last_line;
  }
}

// A newline follows only lines that ended with one, so lines made by wrapping join back without a
// break.
std::string kess_textctrl_store::get_all_text() const {
  std::string all;
  for (int i = 0; i <= last_line; i++) {
    all += get_line_text(i);
    if (line_ended(i)) all += '\n';
  }
  return all;
}

std::string kess_textctrl_store::get_line_text(int index) const {
  if (!has_line(index)) return std::string();
  return text.text(line_start(index), line_end(index));
}
