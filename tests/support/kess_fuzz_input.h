// Helpers for libFuzzer entries (header only: the fuzz programs link neither
// gtest nor the test support library).
#pragma once

#include <cstddef>
#include <cstdint>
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

// Stops the program when an invariant of the parser does not hold, so that
// the fuzzer keeps the input (and a unit test replaying it dies loudly).
inline void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace kess_fuzz
