// Scanning text eight bytes at a time: a stretch of bytes that pass a test
// is found by testing whole 64-bit words, then byte by byte from the first
// byte a word test flags. The word tests flag the first matching byte of a
// word exactly (later ones may be flagged too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the word scans count bytes from the low end");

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
// while word_flags(word) flags none of their bytes (a nonzero result has the
// high bit of the first flagged byte set, and perhaps of later ones), then
// bytes while byte_passes(byte).
template <typename WordFlags, typename ByteTest>
size_t stretch(const unsigned char* p, size_t n, WordFlags word_flags, ByteTest byte_passes) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    const uint64_t flags = word_flags(x);
    if (flags) {
      // Bytes before the first flagged one pass (little-endian words).
      i += size_t(__builtin_ctzll(flags)) / 8;
      break;
    }
  }
  while (i < n && byte_passes(p[i])) i++;
  return i;
}

}  // namespace kess_byte_scan
