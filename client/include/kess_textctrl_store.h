// Scrollback storage and word wrapping, without a window.
//
// Every text appended (after byte mapping and tab expansion) is kept in one
// text stream, in order, newlines included; it is never trimmed except by
// Clear. Beside it the store keeps only compact indices: where the text
// colour changes (stream position and colour, 8 bytes) and where each display
// line starts (8 bytes). A display line is the stretch of the stream from its
// start to the next line's start (less the newline that ended it); its runs
// are the pieces of one colour in it. Re-wrapping rebuilds the line starts
// from the stream.
//
// Wrapping: a line breaks at the first character at which the sum of the
// character widths reaches the view width, after the last space before that
// character when there is one (the space stays on the upper line), else at
// that character; a line whose first character alone reaches the width is
// never broken. The widths come from a 256-entry table, so wrapping never
// asks a font; the window class of the scrollback supplies the table and its
// client size, and tests supply both directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <atomic>
#include <mutex>
#include <thread>
#include <string>

#include "kess_color.h"
#include "kess_text_pool.h"

// One run of one colour on a display line, as read back (not terminated).
struct kess_textctrl_run {
  const char* text;
  int length;
  kess_color color;
  int width;  // pixel width of the text
};

// The store's lock: taken on every append (several per line of server
// text) and almost never contended, so a waiter spins instead of sleeping.
class kess_textctrl_lock {
 public:
  void lock() {
    while (held.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  void unlock() { held.clear(std::memory_order_release); }

 private:
  std::atomic_flag held = ATOMIC_FLAG_INIT;
};

// Characters shown for the input bytes 128..255.
extern const char eascii_lookup_table[128];

class kess_textctrl_store {
 public:
  static constexpr int line_table_step = 65536;
  static constexpr int max_append = 5999;  // mapped characters kept of one append

  kess_textctrl_store();
  virtual ~kess_textctrl_store();
  kess_textctrl_store(const kess_textctrl_store&) = delete;
  kess_textctrl_store& operator=(const kess_textctrl_store&) = delete;

  // The only way text enters: maps bytes, expands tabs, keeps the text for
  // re-wrapping and appends it to the display lines. A null text is ignored.
  void AppendRawText(const char* text);
  // The same for `length` bytes at `text` that live in `owner` and stay there:
  // when mapping leaves them as they are, the store refers to them instead of
  // keeping a copy.
  void append_shared(const char* text, int length, const std::shared_ptr<const kess_text_pool>& owner);
  // Empties the scrollback.
  void Clear();
  // Rebuilds every display line from the stored text for the current width.
  void recalc_line_sizes();

  // Measurement input. The table is copied; it is not re-wrapped here.
  void set_character_widths(const int widths[256]);
  void set_line_height(int height) { line_height = height; }
  // View size used when no window supplies one.
  void set_view_size(int width, int height) {
    view_width = width;
    view_height = height;
  }
  virtual int get_view_width() const { return view_width; }
  virtual int get_view_height() const { return view_height; }
  int get_visible_line_count() const;

  // Scroll anchor.
  void ShowPosition(int line);
  int set_scrollbar_position(int position);
  void get_scrollbar_data(int* position, int* thumb, int* range) const;

  int calc_chunk_size(const char* text) const;
  int calc_text_size(const char* text, int length) const;

  // Reading the lines (callers on the GUI thread; drawing takes the lock).
  bool has_line(int index) const { return index >= 0 && index <= last_line; }
  // 1 when a newline of the text ended the line.
  int line_ended(int index) const;
  // Sum of the widths of the line's characters.
  int line_width(int index) const;
  // Calls run(const kess_textctrl_run&) for each run of the line, in order;
  // an empty line has none.
  template <typename F>
  void for_each_run(int index, F run) const;
  std::string get_line_text(int index) const;
  // Every line's text, with a newline after each line that a newline ended.
  std::string get_all_text() const;
  int get_last_line() const { return last_line; }
  int get_anchor() const { return anchor; }
  // Room of the line index: grows in steps of line_table_step.
  int get_line_capacity() const { return static_cast<int>(lines.capacity()); }
  // Makes room for line `index` in the line index.
  void reserve_line(int index) { lines.reserve(static_cast<size_t>(index) + 1); }
  int get_line_height() const { return line_height; }
  int get_character_width(unsigned char c) const { return char_widths[c]; }
  // Texts appended (non-empty after mapping) since the last Clear.
  long get_raw_append_count() const { return raw_appends; }
  // Bytes of the stored text.
  uint64_t get_text_size() const { return text.size(); }

  mutable kess_textctrl_lock lock;  // guards the lines, the stored text and the line counters

  kess_color text_color;  // given to newly appended text
  int top_anchored;       // 1: the anchor line is drawn at the top and never follows new text
  int scroll_locked;      // 1 while the owner has locked scrolling
  int word_wrap;          // 0 leaves long lines unbroken

 protected:
  // Hooks for the window: drop the mouse selection, and schedule a repaint.
  virtual void clear_mouse_selection() {}
  virtual void view_changed() {}

  int anchor;  // line drawn at the bottom of the view (at the top when top-anchored)
  int line_height;
  int char_widths[256];

 private:
  // Line index entries: the start position (low 40 bits) and the ended mark.
  static constexpr uint64_t position_mask = (uint64_t(1) << 40) - 1;
  static constexpr uint64_t ended_bit = uint64_t(1) << 63;
  // Colour changes: the position (low 40 bits) and the colour as 0xRRGGBB
  // (high 24 bits).
  static uint64_t colour_entry(uint64_t position, const kess_color& c);
  static kess_color entry_colour(uint64_t entry);

  // What is known of the line being filled, so that appending continues the
  // width sum and the break search where the last append left them.
  struct fill_state {
    uint64_t scanned;      // stream position scanned up to
    int width;             // sum of the widths scanned
    int limit;             // the view width the scan used
    int wrap;              // word wrap as the scan found it
    bool overlong;         // the line's first character alone reached the limit
  };

  uint64_t line_start(int index) const { return lines[size_t(index)] & position_mask; }
  // End of the line's text (before the newline that ended it).
  uint64_t line_end(int index) const;
  void add_mapped(const char* bytes, size_t n, const char* shared,
                  const std::shared_ptr<const kess_text_pool>* owner);
  void start_line(uint64_t position, int view);
  void restart_fill(int view);
  // Wraps the stored text from the fill position to its end; `appended` is
  // where the last n bytes of the text are, when the caller has them.
  void wrap_to_end(const char* appended, size_t n);
  // Continues the fill scan over n bytes at stream `position`; false when a
  // break started a new line that must be scanned again from its start.
  bool scan(const unsigned char* p, size_t n, uint64_t position);
  // Just after the last space of the stored text from..to - 1; 0 when none.
  uint64_t after_last_space(uint64_t from, uint64_t to) const;
  void follow_last_line() {
    if (!scroll_locked && !top_anchored) anchor = last_line;
  }
  void reset_lines();

  int view_width;
  int view_height;
  kess_text_stream text;
  kess_paged_array<uint64_t, 18> colours;  // colour changes in stream order
  kess_paged_array<uint64_t> lines;    // line starts; lines 0..last_line
  fill_state fill;
  int last_line;              // the line being filled
  int column;                 // character column of the input line, for tabs
  int drop_leading_newlines;  // set at creation and by Clear
  long raw_appends;
};

template <typename F>
void kess_textctrl_store::for_each_run(int index, F run) const {
  if (!has_line(index)) return;
  uint64_t from = line_start(index);
  const uint64_t to = line_end(index);
  if (from >= to) return;
  // The colour change in force at the line's start, then the later ones.
  size_t c = colours.partition_point(0, colours.size(),
                                     [from](uint64_t e) { return (e & position_mask) <= from; });
  c = c > 0 ? c - 1 : 0;
  while (from < to) {
    uint64_t stop = to;
    if (c + 1 < colours.size() && (colours[c + 1] & position_mask) < stop) stop = colours[c + 1] & position_mask;
    const kess_color colour = colours.empty() ? text_color : entry_colour(colours[c]);
    text.for_each_piece(from, stop, [&](const char* bytes, size_t n) {
      run(kess_textctrl_run{bytes, int(n), colour, calc_text_size(bytes, int(n))});
    });
    from = stop;
    c++;
  }
}
