// Helpers for libFuzzer entries (header only: the fuzz programs link neither
// gtest nor the test support library).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kess_fuzz {

// The input cut at NUL bytes into exactly `count` texts (missing ones empty),
// so that an entry can hand several NUL-terminated strings to a function.
inline std::vector<std::string> split_texts(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string> texts(count);
  size_t at = 0;
  for (size_t i = 0; i < count && at <= size; i++) {
    size_t end = at;
    while (end < size && data[end] != 0) end++;
    texts[i].assign(reinterpret_cast<const char*>(data) + at, end - at);
    at = end + 1;
  }
  return texts;
}

// What vsnprintf writes for a format and its arguments (cut at 10239 bytes,
// as the debug log cuts a message), for an entry or test that compares
// another formatter with it.
inline std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string printf_text(const char* format, ...) {
  char text[10240];
  va_list ap;
  va_start(ap, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vsnprintf(text, sizeof text, format, ap);
#pragma GCC diagnostic pop
  va_end(ap);
  return text;
}

// Stops the program when an invariant of the parser does not hold, so that
// the fuzzer keeps the input (and a unit test replaying it dies loudly).
inline void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace kess_fuzz
