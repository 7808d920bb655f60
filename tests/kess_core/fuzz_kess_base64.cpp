// libFuzzer entry for base64: the input is decoded as text (into a buffer and
// into an array sized by its first byte), and encoded and decoded back. Built
// as fuzz_kess_base64 with clang (tools/fuzz.sh); the unit test replays its
// seeds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "buffer.h"
#include "kess_base64.h"
#include "kess_fuzz_input.h"

using kess_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = kess_fuzz::split_texts(data, size, 1)[0];

  Buffer decoded;
  base64_decode(decoded, text.c_str());
  const int array_size = size ? data[0] % 64 : 0;
  std::vector<unsigned char> array(size_t(array_size) + 1, 0xAA);
  const int written = base64_decode(array.data(), array_size, text.c_str());
  require(written >= 0 && written <= array_size && array[size_t(array_size)] == 0xAA);

  // Whatever fits the buffer comes back unchanged.
  const int length = int(size < 3000 ? size : 3000);
  Buffer encoded;
  require(base64_encode(encoded, data, length) == 1);
  require(encoded.get_length() == (length + 2) / 3 * 4);
  std::vector<unsigned char> back(size_t(length) + 1);
  const int back_length = base64_decode(back.data(), length + 1, encoded.get_text());
  require(back_length == length && (length == 0 || std::memcmp(back.data(), data, size_t(length)) == 0));
  return 0;
}
