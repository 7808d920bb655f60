// libFuzzer entry for the web-address extractor: the first two bytes give the
// clicked position, the rest (up to a NUL) is the line. A found address is
// exactly the text between its reported ends, which hold the click. Built as
// fuzz_kess_url_extract with clang (tools/fuzz.sh); the unit test replays its
// seeds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "buffer.h"
#include "kess_fuzz_input.h"
#include "kess_url_extract.h"

using kess_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int clicked = data[0] | data[1] << 8;
  const std::string line = kess_fuzz::split_texts(data + 2, size - 2, 1)[0];
  const int length = int(line.size());
  for (int pos : {clicked, length ? clicked % length : 0, length - 1, -1}) {
    Buffer out;
    int start = -1, end = -1;
    if (!kess_extract_url_from_string(out, line.c_str(), pos, &start, &end)) continue;
    require(0 <= start && start <= pos && pos <= end && end < length);
    if (end - start + 1 < Buffer::capacity - 1)
      require(line.compare(size_t(start), size_t(end - start + 1), out.get_text()) == 0);
    require(std::strchr(out.get_text(), '.') != nullptr);
  }
  return 0;
}
