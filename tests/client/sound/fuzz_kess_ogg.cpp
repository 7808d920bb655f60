// libFuzzer entry for the Ogg Vorbis decoder: the input is written to a file
// and decoded as a sound-pack file would be; a decoded block must lie within
// the limit and be whole 16-bit samples, and both fades must stay inside it.
// Built as fuzz_kess_ogg with clang (tools/fuzz.sh); the unit tests replay
// the seeds through it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kess_debug_log.h"
#include "kess_ogg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  disable_library_code_notify();
  char path[] = "/tmp/kess-fuzz-ogg-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
  constexpr int limit = 1764000;
  kess_oggdec_output out;
  const int result = kess_ogg_decode_from_file_to_memory(path, limit, &out);
  ::unlink(path);
  if (result < 0 || result > 3) std::abort();
  if (result == 0) {
    if (!out.data || out.length < 0 || out.length > limit || out.length % 2) std::abort();
    out.apply_audio_fadein(5);
    out.apply_audio_fadeout(5);
    std::free(out.data);
  } else if (out.data) {
    std::abort();
  }
  return 0;
}
