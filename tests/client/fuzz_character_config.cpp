// libFuzzer entry for a character's settings file: the input is read as the
// file, saved, and the saved file read and saved again, which must give the
// same file (loading repairs what it reads, so a saved file is stable; the
// popup placements keep their order). Built as fuzz_character_config with
// clang (tools/fuzz.sh); the unit test replays its seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "character_config.h"
#include "kess_debug_log.h"
#include "kess_fuzz_input.h"
#include "kess_xml.h"

namespace {

// The record read from a "single_config" document, saved again.
std::string load_and_save(const std::string& document) {
  character_config record;
  if (!document.empty()) {
    FILE* in = fmemopen(const_cast<char*>(document.data()), document.size(), "r");
    kess_fuzz::require(in != nullptr);
    kess_xml_file_reader reader(in);
    char tag[100];
    if (reader.read_tag(tag, sizeof tag)) record.load_config_xml(reader);
    std::fclose(in);
  }
  char* saved = nullptr;
  size_t saved_size = 0;
  FILE* out = open_memstream(&saved, &saved_size);
  kess_fuzz::require(out != nullptr);
  {
    kess_xml_file_writer writer(out);
    record.save_config_xml(writer);
  }
  std::fclose(out);
  std::string text(saved, saved_size);
  std::free(saved);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  disable_library_code_notify();
  const int saved_level = kess_client_debug_log_level.load();
  kess_client_debug_log_level = 0;
  const std::string once = load_and_save(std::string(reinterpret_cast<const char*>(data), size));
  kess_fuzz::require(load_and_save(once) == once);
  kess_client_debug_log_level = saved_level;
  enable_library_code_notify();
  return 0;
}
