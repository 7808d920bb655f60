// libFuzzer entry for the "sound" tag: the input is the tag's data as the
// server sends it. With no sound files present no record may be kept, and
// hostile names must be refused without harm. Built as fuzz_kess_soundpack
// with clang (tools/fuzz.sh); the unit tests replay the seeds through it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kess_debug_log.h"
#include "kess_soundpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  disable_library_code_notify();
  kess_client_debug_log_level = 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  kess_soundpack::parse_audio_tag(text.c_str());
  if (kess_soundpack::Instance()->effects) std::abort();
  return 0;
}
