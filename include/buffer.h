// Buffer: a fixed text buffer of 6000 bytes with a length.
//
// Text is appended and silently cut when it does not fit: the buffer holds at
// most 5999 characters and stays NUL-terminated. A string append that had to
// be cut leaves the length at 6000 (while 5999 characters are held), which
// makes later string appends do nothing. Everything is inline; nothing
// allocates.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

class Buffer {
 public:
  static constexpr int32_t capacity = 6000;

  Buffer() { clear(); }
  explicit Buffer(const char* s) {
    clear();
    add(s);
  }
  Buffer(const Buffer& other) { copy_from(other); }
  Buffer& operator=(const Buffer& other) {
    if (this != &other) copy_from(other);
    return *this;
  }
  // A buffer read after its destruction shows the word "dead".
  ~Buffer() {
    std::memcpy(text, "dead", 5);
    length = 4;
  }

  void clear() {
    text[0] = 0;
    length = 0;
  }

  // Appends a string; a null pointer appends "(null)". When the buffer fills
  // up, the character at 5999 becomes the terminator and the length stays 6000.
  void add(const char* s) {
    if (!s) s = "(null)";
    while (length < capacity && *s) text[length++] = *s++;
    if (length >= capacity) {
      length = capacity;
      text[capacity - 1] = 0;
    } else {
      text[length] = 0;
    }
  }

  // Appends one character while fewer than 5999 are held.
  void add_char(char c) {
    if (length >= capacity - 1) return;
    text[length++] = c;
    text[length] = 0;
  }

  // Appends n bytes as add_char appends each of them.
  void add_bytes(const char* s, int n) {
    const int room = capacity - 1 - length;
    if (n > room) n = room;
    if (n <= 0) return;
    std::memcpy(text + length, s, static_cast<size_t>(n));
    length += n;
    text[length] = 0;
  }

  // Appends the first word of s (up to NUL, TAB, LF or blank).
  void add_word(const char* s) { add_until(s, true); }

  // Appends the first line of s (up to NUL or LF; the LF is not copied).
  void add_line(const char* s) { add_until(s, false); }

  // Appends printf-formatted text with the string-append rules.
  void add_printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (length >= capacity) return;
    va_list ap;
    va_start(ap, format);
    char scratch[capacity];
    std::vsnprintf(scratch, sizeof scratch, format, ap);
    va_end(ap);
    add(scratch);
  }

  void copy_from(const Buffer& other) {
    std::memcpy(text, other.text, sizeof text);
    length = other.length;
  }

  const char* get_text() const { return text; }
  int32_t get_length() const { return length; }
  bool is_full() const { return length >= capacity - 1; }

 private:
  void add_until(const char* s, bool stop_at_blank) {
    if (!s) return;
    while (*s && *s != '\n' && !(stop_at_blank && (*s == ' ' || *s == '\t'))) {
      if (length >= capacity - 1) {
        length = capacity - 1;
        break;
      }
      text[length++] = *s++;
    }
    // A buffer whose last string append was cut holds length 6000 with its
    // terminator already at 5999; there is no byte 6000 to write.
    if (length < capacity) text[length] = 0;
  }

  char text[capacity];
  int32_t length;
};
