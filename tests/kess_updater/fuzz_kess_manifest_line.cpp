// libFuzzer entry for the manifest line parser: the input is split at LF and
// NUL into lines, each parsed as a server line would be; every record must
// hold a hash of at least ten lowercase hexadecimal characters and a
// non-empty name, and the name check and log escaping must cope with it.
// Built as fuzz_kess_manifest_line with clang (tools/fuzz.sh); the unit
// tests replay seeds through it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kess_debug_log.h"
#include "kess_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  disable_library_code_notify();
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find_first_of(std::string("\n\0", 2), start);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(start, end - start);
    rbq_file_manifest_entry* e = nullptr;
    const int r = parse_manifest_entry("downloaded data", line.c_str(), &e);
    if (e) {
      if (r != 1 || !e->name || !*e->name || !e->hash || std::strlen(e->hash) < 10 ||
          std::strlen(e->hash) > size_t(rbq_max_hash_length))
        std::abort();
      for (int i = 0; i < 10; i++)
        if (!std::strchr("0123456789abcdef", e->hash[i])) std::abort();
      rbq_manifest_name_refusal(e->name);
      Buffer shown;
      rbq_append_printable(shown, e->name);
      delete e;
    }
    start = end + 1;
  }
  enable_library_code_notify();
  return 0;
}
