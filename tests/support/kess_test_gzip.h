// Compressed bodies made by zlib for tests of the sound-pack updater.
#pragma once

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace kess_test {

// window_bits 31 makes a gzip stream, 15 a zlib stream; Z_RLE compresses
// long runs of one byte quickly.
inline std::string deflate_text(const std::string& text, int window_bits = 31, int strategy = Z_DEFAULT_STRATEGY) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, window_bits, 9, strategy) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::string out(deflateBound(&z, uLong(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = uInt(out.size());
  const int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

inline std::string gzip_text(const std::string& text) { return deflate_text(text, 31); }

}  // namespace kess_test
