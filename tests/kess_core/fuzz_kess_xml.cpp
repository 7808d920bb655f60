// libFuzzer entry for the XML reader: the input is one document, read the
// way the settings loaders read (tags, texts, numbers, skips, binary blocks),
// with the first byte choosing the buffer sizes. Then the input's bytes (less
// any NUL) are written as an element's text and must read back unchanged,
// from a document the reader finds nothing wrong with. Built as fuzz_kess_xml
// with clang (-DEMBERMOOR_FUZZ=ON); the unit tests run it over hostile
// documents.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

class fuzz_writer : public kess_xml_writer {
 public:
  std::string out;

 protected:
  int internal_print_function(const char* text) override {
    const std::string piece(text);
    out += piece;
    return int(piece.size());
  }
};

// The bytes written as the text of <v> inside <r> read back as they were.
void round_trip(const uint8_t* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; i++)
    if (data[i]) text += char(data[i]);
  fuzz_writer writer;
  writer.start_tag("r", 1, nullptr);
  writer.start_tag("v", 0, nullptr);
  writer.write_string(text.c_str());
  writer.end_tag(nullptr, 0);
  writer.end_tag(nullptr, 1);
  fuzz_reader reader(reinterpret_cast<const uint8_t*>(writer.out.data()), writer.out.size());
  // The reader's buffer counts decoded bytes: the text's own length is enough.
  std::vector<char> back(text.size() + 1);
  char tag[8];
  if (!reader.read_tag(tag, sizeof tag) || !reader.read_tag(tag, sizeof tag) ||
      !reader.read_data(back.data(), int(back.size())) || text != back.data() || reader.read_tag(tag, sizeof tag) ||
      reader.get_depth() != 0 || reader.met_malformed_data())
    __builtin_trap();
}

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
  round_trip(data, size);
  enable_library_code_notify();
  return 0;
}
