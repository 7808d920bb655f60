// Scanning text eight bytes at a time: a stretch of bytes that pass a test
// is found by testing whole 64-bit words while they clearly pass, then byte
// by byte. The word tests are exact about whether any byte matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kess_byte_scan {

constexpr uint64_t ones = 0x0101010101010101ULL;
constexpr uint64_t highs = 0x8080808080808080ULL;

// Nonzero when some byte of x is below n (n at most 128).
inline uint64_t any_below(uint64_t x, unsigned n) { return (x - ones * n) & ~x & highs; }
// Nonzero when some byte of x equals b.
inline uint64_t any_equal(uint64_t x, unsigned char b) { return any_below(x ^ (ones * b), 1); }
// Nonzero when some byte of x is 127 or above.
inline uint64_t any_from_127(uint64_t x) { return ((x + ones) | x) & highs; }

// The length of the stretch at the start of the n bytes at p: whole words
// while word_passes(word), then bytes while byte_passes(byte).
template <typename WordTest, typename ByteTest>
size_t stretch(const unsigned char* p, size_t n, WordTest word_passes, ByteTest byte_passes) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    if (!word_passes(x)) break;
  }
  while (i < n && byte_passes(p[i])) i++;
  return i;
}

}  // namespace kess_byte_scan
