// libFuzzer entry for the XML reader: the input is one document, read the
// way the settings loaders read (tags, texts, numbers, skips, binary blocks),
// with the first byte choosing the buffer sizes. Built as fuzz_kess_xml with
// clang (-DEMBERMOOR_FUZZ=ON); the unit tests run it over hostile documents.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kess_debug_log.h"
#include "kess_xml.h"

namespace {

class fuzz_reader : public kess_xml_reader {
 public:
  fuzz_reader(const uint8_t* d, size_t n) : data(d), size(n) {}

 protected:
  int internal_get_character_function() override { return at < size ? data[at++] : -1; }

 private:
  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  disable_library_code_notify();
  const int small = size ? 1 + data[0] % 16 : 8;
  fuzz_reader reader(data, size);
  reader.check_xml_header_string(std::string(reinterpret_cast<const char*>(data), size).c_str());
  char text[1000];
  unsigned char bytes[64];
  int value = 0;
  // Bounded: every round consumes input or ends it.
  for (size_t round = 0; round <= size; round++) {
    const int tag = reader.read_tag(text, round % 3 ? int(sizeof text) : small);
    switch ((round + size_t(tag)) % 5) {
      case 0: reader.read_data(text, small); break;
      case 1: reader.read_data(&value); break;
      case 2: reader.skip_data(); break;
      case 3: reader.read_cdata(bytes, small); break;
      default: reader.skip_chunk(); break;
    }
  }
  enable_library_code_notify();
  return 0;
}
