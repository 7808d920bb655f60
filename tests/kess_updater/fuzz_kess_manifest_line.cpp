// libFuzzer entry for the manifest line parser: the input is split at LF and
// NUL into lines, each parsed as a server line would be; every record must
// hold a hash of at least ten lowercase hexadecimal characters and a
// non-empty name, and the name check and log escaping must cope with it.
// The local manifest keeps a record exactly when its saved line fits the
// file's longest line, and that line parses back to the same record.
// Built as fuzz_kess_manifest_line with clang (tools/fuzz.sh); the unit
// tests replay seeds through it.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kess_debug_log.h"
#include "kess_manifest.h"

namespace {

// The line the local manifest file holds for a record: hash, size, name.
void check_saved_line(const rbq_file_manifest_entry* e) {
  char size[16];
  std::snprintf(size, sizeof size, "%10d", e->size);
  const std::string line = std::string(e->hash) + " " + size + " " + e->name;
  if (line.size() != rbq_manifest_line_length(e)) std::abort();
  rbq_file_manifest manifest;
  const bool fits = line.size() <= size_t(rbq_max_manifest_line);
  if (manifest.update_entry(e) != int(fits) || (manifest.get(e) != nullptr) != fits) std::abort();
  if (!fits) return;
  rbq_file_manifest_entry* back = nullptr;
  if (parse_manifest_entry("file manifest", line.c_str(), &back) != 1 || !back || std::strcmp(back->hash, e->hash) ||
      back->size != e->size || std::strcmp(back->name, e->name))
    std::abort();
  delete back;
}

}  // namespace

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
      rbq_manifest_entry_refusal(e);
      check_saved_line(e);
      Buffer shown;
      rbq_append_printable(shown, e->name);
      delete e;
    }
    start = end + 1;
  }
  enable_library_code_notify();
  return 0;
}
