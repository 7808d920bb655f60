// Scrollback storage and word wrapping, without a window.
//
// Every text appended is kept as one raw chunk (after byte mapping and tab
// expansion) and is broken into display lines of coloured runs that fit the
// view width. The widths come from a 256-entry table, so wrapping never asks
// a font; the window class of the scrollback supplies the table and its
// client size, and tests supply both directly.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "kess_color.h"

// One run of text of one colour: a piece of a display line, or (with width 0)
// one appended text in the raw list.
class kess_textctrl_chunk {
 public:
  kess_color color;
  char* text;  // heap string, bytes 1..127
  kess_textctrl_chunk* next;
  int width;  // pixel width of text

  static void* operator new(std::size_t size);
  static void operator delete(void* object);
};

// One display line: a list of runs, and their pixel width kept as they are
// linked in, so that appending to a long line never walks it.
class kess_textctrl_line {
 public:
  kess_textctrl_line() : head(nullptr), tail(&head), width(0), ended(0) {}
  ~kess_textctrl_line() { free_runs(); }
  kess_textctrl_line(const kess_textctrl_line&) = delete;
  kess_textctrl_line& operator=(const kess_textctrl_line&) = delete;

  // Returns every run to the pool and leaves the line empty and not ended.
  void free_runs();
  void append(kess_textctrl_chunk* chunk) {
    *tail = chunk;
    tail = &chunk->next;
    width += chunk->width;
  }

  kess_textctrl_chunk* head;
  kess_textctrl_chunk** tail;  // where the next run is linked in
  int width;                   // sum of the runs' widths
  int ended;                   // 1 when a newline of the text ended the line
};

// Releases a chunk's text and gives the chunk back to the pool.
void kess_textctrl_free_chunk(kess_textctrl_chunk* chunk);

// Characters shown for the input bytes 128..255.
extern const char eascii_lookup_table[128];

class kess_textctrl_store {
 public:
  static constexpr int line_table_step = 65536;

  kess_textctrl_store();
  virtual ~kess_textctrl_store();
  kess_textctrl_store(const kess_textctrl_store&) = delete;
  kess_textctrl_store& operator=(const kess_textctrl_store&) = delete;

  // The only way text enters: maps bytes, expands tabs, keeps the text for
  // re-wrapping and appends it to the display lines. A null text is ignored.
  void AppendRawText(const char* text);
  // Empties the scrollback.
  void Clear();
  // Rebuilds every display line from the raw list for the current width.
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

  // Steps of appending and wrapping.
  kess_textctrl_line* get_or_create_line(int index);
  void add_chunk_line_array(const kess_textctrl_chunk* raw);
  void add_chunk_line(const char* text, int length, const kess_textctrl_chunk* raw);
  void break_and_advance_line(kess_textctrl_line* line);
  int calc_chunk_size(const char* text) const;
  // The chunk holding the break of a line that overflows the view width, with
  // the character offset of the break in *offset; null when there is none.
  kess_textctrl_chunk* calc_break_position(kess_textctrl_chunk* first, int* offset) const;

  // Reading the lines (callers on the GUI thread; drawing takes the lock).
  const kess_textctrl_line* get_line(int index) const {
    return index >= 0 && index < line_capacity ? lines[index] : nullptr;
  }
  std::string get_line_text(int index) const;
  // Every line's text, with a newline after each line that a newline ended.
  std::string get_all_text() const;
  int get_last_line() const { return last_line; }
  int get_anchor() const { return anchor; }
  int get_line_capacity() const { return line_capacity; }
  int get_line_height() const { return line_height; }
  int get_character_width(unsigned char c) const { return char_widths[c]; }
  const kess_textctrl_chunk* get_raw_list() const { return raw_head; }

  mutable std::mutex lock;  // guards the lines, the raw list and the line counters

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
  void empty_all_lines();
  void follow_last_line() {
    if (!scroll_locked && !top_anchored) anchor = last_line;
  }

  int view_width;
  int view_height;
  kess_textctrl_chunk* raw_head;
  kess_textctrl_chunk** raw_tail;
  int last_line;              // the line being filled
  int highest_line;           // highest slot ever created
  int column;                 // character column of the input line, for tabs
  int drop_leading_newlines;  // set at creation and by Clear
  kess_textctrl_line** lines;
  int line_capacity;
};
