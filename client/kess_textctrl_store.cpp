// Scrollback storage: raw chunks, display lines, byte mapping and wrapping.
#include "kess_textctrl_store.h"

#include <cstdlib>
#include <cstring>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_memory_pool.h"
#include "kess_string.h"

namespace {

kess_memory_pool<kess_textctrl_chunk> kess_textctrl_chunk_pool("class kess_textctrl_chunk", 0x40000);

// A heap copy of the first length bytes of text.
char* copy_text(const char* text, int length) {
  char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (!copy) std::abort();
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = 0;
  return copy;
}

}  // namespace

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

void* kess_textctrl_chunk::operator new(std::size_t) { return kess_textctrl_chunk_pool.allocate(); }

void kess_textctrl_chunk::operator delete(void* object) {
  kess_textctrl_chunk_pool.release(static_cast<kess_textctrl_chunk*>(object));
}

void kess_textctrl_free_chunk(kess_textctrl_chunk* chunk) {
  const char* text = chunk->text;
  kess_string_free(&text);
  delete chunk;
}

void kess_textctrl_line::free_runs() {
  kess_textctrl_chunk* c = head;
  while (c) {
    kess_textctrl_chunk* next = c->next;
    kess_textctrl_free_chunk(c);
    c = next;
  }
  head = nullptr;
  tail = &head;
  width = 0;
  ended = 0;
}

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
      raw_head(nullptr),
      raw_tail(&raw_head),
      last_line(0),
      highest_line(-1),
      column(0),
      drop_leading_newlines(1),
      lines(new kess_textctrl_line*[line_table_step]()),
      line_capacity(line_table_step) {}

kess_textctrl_store::~kess_textctrl_store() {
  for (int i = 0; i <= highest_line; i++) delete lines[i];
  delete[] lines;
  while (raw_head) {
    kess_textctrl_chunk* next = raw_head->next;
    kess_textctrl_free_chunk(raw_head);
    raw_head = next;
  }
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

void kess_textctrl_store::AppendRawText(const char* text) {
  if (!text) return;
  if (drop_leading_newlines) {
    while (*text == '\n') text++;
    drop_leading_newlines = 0;
  }

  std::lock_guard<std::mutex> guard(lock);
  Buffer mapped;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    const unsigned char b = *p;
    if (b >= 128) {
      mapped.add_char(eascii_lookup_table[b - 128]);
      column++;
    } else if (b == '\t') {
      const int target = (column / 8) * 8 + 8;
      for (int i = column; i < target; i++) mapped.add_char(' ');
      column = target;
    } else if (b == '\n' || b == '\r') {
      mapped.add_char(static_cast<char>(b));
      column = 0;
    } else {
      mapped.add_char(static_cast<char>(b));
      column++;
    }
  }
  if (mapped.get_length() == 0) return;

  kess_textctrl_chunk* raw = new kess_textctrl_chunk;
  raw->color = text_color;
  raw->text = copy_text(mapped.get_text(), mapped.get_length());
  raw->next = nullptr;
  raw->width = 0;
  *raw_tail = raw;
  raw_tail = &raw->next;
  add_chunk_line_array(raw);
}

kess_textctrl_line* kess_textctrl_store::get_or_create_line(int index) {
  if (index < 0) index = 0;
  if (index >= line_capacity) {
    int capacity = line_capacity;
    while (index >= capacity) capacity += line_table_step;
    kess_textctrl_line** grown = new kess_textctrl_line*[capacity]();
    std::memcpy(grown, lines, sizeof(*lines) * static_cast<size_t>(line_capacity));
    delete[] lines;
    lines = grown;
    line_capacity = capacity;
  }
  if (!lines[index]) {
    lines[index] = new kess_textctrl_line;
    if (index > highest_line) highest_line = index;
  }
  return lines[index];
}

void kess_textctrl_store::add_chunk_line_array(const kess_textctrl_chunk* raw) {
  const char* p = raw->text;
  while (*p) {
    const char* newline = std::strchr(p, '\n');
    const int length = newline ? static_cast<int>(newline - p) : static_cast<int>(std::strlen(p));
    add_chunk_line(p, length, raw);
    if (!newline) break;
    get_or_create_line(last_line)->ended = 1;
    last_line++;
    get_or_create_line(last_line);
    follow_last_line();
    p = newline + 1;
  }
}

int kess_textctrl_store::calc_chunk_size(const char* text) const {
  int width = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) width += char_widths[*p];
  return width;
}

void kess_textctrl_store::add_chunk_line(const char* text, int length, const kess_textctrl_chunk* raw) {
  kess_textctrl_line* line = get_or_create_line(last_line);
  const int width_limit = get_view_width();
  const int width_before = word_wrap ? line->width : 0;

  kess_textctrl_chunk* chunk = new kess_textctrl_chunk;
  chunk->color = raw->color;
  chunk->text = copy_text(text, length);
  chunk->next = nullptr;
  chunk->width = calc_chunk_size(chunk->text);
  line->append(chunk);

  // Without a width yet (not laid out) nothing can be wrapped; the text is
  // wrapped again from the raw list once the window has a size.
  if (word_wrap && width_limit > 0 && width_before + chunk->width >= width_limit) break_and_advance_line(line);
}

kess_textctrl_chunk* kess_textctrl_store::calc_break_position(kess_textctrl_chunk* first, int* offset) const {
  const int width_limit = get_view_width();
  kess_textctrl_chunk* space_chunk = nullptr;  // break just after the last space or tab
  int space_offset = 0;
  int sum = 0;
  bool first_character = true;
  for (kess_textctrl_chunk* c = first; c; c = c->next) {
    for (int i = 0; c->text[i]; i++) {
      const unsigned char ch = static_cast<unsigned char>(c->text[i]);
      sum += char_widths[ch];
      if (sum >= width_limit) {
        // The overflowing character itself is never a break point; one that
        // overflows alone at the start of the line cannot be broken.
        if (first_character) return nullptr;
        if (space_chunk) {
          *offset = space_offset;
          return space_chunk;
        }
        *offset = i;
        return c;
      }
      if (ch == ' ' || ch == '\t') {
        space_chunk = c;
        space_offset = i + 1;
      }
      first_character = false;
    }
  }
  return nullptr;  // the line fits (or is empty)
}

void kess_textctrl_store::break_and_advance_line(kess_textctrl_line* line) {
  const int width_limit = get_view_width();
  for (;;) {
    int offset = 0;
    kess_textctrl_chunk* broken = calc_break_position(line->head, &offset);
    if (!broken) return;

    // Find the run before the break; everything from the break on moves.
    kess_textctrl_chunk* previous = nullptr;
    for (kess_textctrl_chunk* c = line->head; c != broken; c = c->next) previous = c;
    kess_textctrl_chunk* moved;
    const int broken_length = static_cast<int>(std::strlen(broken->text));
    if (offset == 0) {
      // The break falls at the start of a run: the end of the previous run.
      moved = broken;
      previous->next = nullptr;
      line->tail = &previous->next;
    } else if (offset >= broken_length) {
      moved = broken->next;
      broken->next = nullptr;
      line->tail = &broken->next;
    } else {
      moved = new kess_textctrl_chunk;
      moved->color = broken->color;
      moved->text = copy_text(broken->text + offset, broken_length - offset);
      moved->width = calc_chunk_size(moved->text);
      moved->next = broken->next;
      broken->text[offset] = 0;
      broken->width -= moved->width;
      broken->next = nullptr;
      line->tail = &broken->next;
    }

    last_line++;
    follow_last_line();
    kess_textctrl_line* next_line = get_or_create_line(last_line);
    if (next_line->head) {
      KESS_LOG(2, "Error in kess_textctrl::calc_break_position(), next line has stuff in it?\n");
      next_line->free_runs();
    }
    next_line->ended = 0;
    for (kess_textctrl_chunk* c = moved; c; c = c->next) next_line->append(c);
    // What moved (with the split-off part of a run) leaves the broken line.
    line->width -= next_line->width;

    if (next_line->width < width_limit) return;
    line = next_line;
  }
}

void kess_textctrl_store::empty_all_lines() {
  for (int i = 0; i <= highest_line; i++)
    if (lines[i]) lines[i]->free_runs();
}

void kess_textctrl_store::recalc_line_sizes() {
  clear_mouse_selection();
  std::lock_guard<std::mutex> guard(lock);
  last_line = 0;
  anchor = 0;
  empty_all_lines();
  for (const kess_textctrl_chunk* raw = raw_head; raw; raw = raw->next) add_chunk_line_array(raw);
}

void kess_textctrl_store::Clear() {
  clear_mouse_selection();
  std::lock_guard<std::mutex> guard(lock);
  last_line = 0;
  column = 0;
  anchor = 0;
  drop_leading_newlines = 1;
  empty_all_lines();
  while (raw_head) {
    kess_textctrl_chunk* next = raw_head->next;
    kess_textctrl_free_chunk(raw_head);
    raw_head = next;
  }
  raw_tail = &raw_head;
  get_or_create_line(0);
}

void kess_textctrl_store::ShowPosition(int line) {
  const int limit = top_anchored ? last_line : last_line + get_visible_line_count();
  anchor = line < 0 ? 0 : line > limit ? limit : line;
  view_changed();
}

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

std::string kess_textctrl_store::get_all_text() const {
  std::string text;
  for (int i = 0; i <= last_line; i++) {
    text += get_line_text(i);
    const kess_textctrl_line* line = get_line(i);
    if (line && line->ended) text += '\n';
  }
  return text;
}

std::string kess_textctrl_store::get_line_text(int index) const {
  std::string text;
  const kess_textctrl_line* line = get_line(index);
  if (line)
    for (const kess_textctrl_chunk* c = line->head; c; c = c->next) text += c->text;
  return text;
}
