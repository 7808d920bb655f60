// libFuzzer entry for the "window_create" data (cut at its first NUL, as the
// stream parser hands it on): the sizes stay in 1..400, the name and command
// within their lengths and free of line feeds, whatever the data.
// Built as fuzz_kess_popup_parse with clang (tools/fuzz.sh); the unit tests
// replay seeds through it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kess_debug_log.h"
#include "kess_popup_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  disable_library_code_notify();
  const std::string data = std::string(reinterpret_cast<const char*>(bytes), size).c_str();
  kess_window_create_data d;
  const kess_window_create_error e = kess_parse_window_create(data.c_str(), &d);
  if ((e == kess_window_create_error::none) != (kess_window_create_error_text(e) == nullptr)) std::abort();
  if (d.columns < 1 || d.columns > 400 || d.rows < 1 || d.rows > 400) std::abort();
  if (std::strlen(d.name) > 99 || std::strlen(d.command) > 400 || d.title.get_length() > 5999) std::abort();
  if (std::strchr(d.name, '\n') || std::strchr(d.command, '\n') || std::strchr(d.title.get_text(), '\n')) std::abort();
  if ((d.noscroll | d.nowrap | d.menuonly) & ~1) std::abort();
  enable_library_code_notify();
  return 0;
}
