// Ogg Vorbis decoding to memory through the Tremor integer decoder, and the
// fades applied to decoded effects.
#include "kess_ogg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tremor/ivorbisfile.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kess_debug_log.h"

// The decoded block comes from this hook, but error paths here release it with std::free, so a
// replacement must return memory that free accepts.
void* (*kess_ogg_decode_allocate)(size_t bytes) = std::malloc;

namespace {

constexpr int read_size = 4096;

void notice(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Messages longer than 1200 bytes are cut, then reported through library_code_notify under the Ogg
// module.
void notice(int category, const char* format, ...) {
  char text[1200];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  library_code_notify(text, category, KESS_MODULE_OGG);
}

int sample_at(const unsigned char* data, long position) {
  // position counts 16-bit samples across all channels, not frames: sample k is bytes 2k and 2k+1.
  return int16_t(uint16_t(data[2 * position] | (data[2 * position + 1] << 8)));
}

void set_sample(unsigned char* data, long position, int value) {
  data[2 * position] = (unsigned char)(value & 0xff);
  data[2 * position + 1] = (unsigned char)((value >> 8) & 0xff);
}

// The number of positions a fade of ms milliseconds covers, or 0 when the
// fade is not applied.
long fade_length(const kess_oggdec_output& out, int ms) {
  if (!out.data || out.channels < 1 || out.rate < 1 || ms < 1) return 0;
  // Samples to fade are ms × rate × channels / 1000. For 5 ms of 44100 Hz stereo: 441000 / 1000 =
  // 441.
  const int64_t n = int64_t(ms) * out.rate * out.channels;
  const int64_t positions = n / 1000;
  const int64_t frames = (out.length / out.channels) / 2;
  // Under one sample (n below 1000), or more positions than the frames counted here, skips the
  // fade entirely rather than shortening it.
  if (n < 1000 || positions > frames) return 0;
  return long(positions);
}

}  // namespace

FILE* kess_open_regular_file(const char* path) {
  if (!path) return nullptr;
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // Only regular files pass. A FIFO, device or directory is closed again after opening.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // On success the FILE owns the descriptor and fclose closes it. On failure it is closed here.
  FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

// Returns 0 on success, 1 when the file cannot be opened, 2 for a bad bitstream or missing info, 3
// for size or allocation. rate and channels are already set when it fails with 3.
int kess_ogg_decode_from_file_to_memory(const char* path, int max, kess_oggdec_output* out) {
  static const char* const who = "kess_ogg_decode_from_file_to_memory()";
  if (max < 1024) {
    notice(KESS_NOTIFY_RUNTIME, "%s - max size smaller than 1024 bytes.", who);
    return 3;
  }
  FILE* file = kess_open_regular_file(path);
  if (!file) {
    notice(KESS_NOTIFY_MALFORMED, "Warning in %s - unable to open file '%.1000s'.", who, path ? path : "(null)");
    return 1;
  }
  OggVorbis_File stream;
  if (ov_open(file, &stream, nullptr, 0) < 0) {
    notice(KESS_NOTIFY_MALFORMED, "Warning in %s - not an Ogg bitstream?", who);
    std::fclose(file);
    return 2;
  }
  // From here on the decoder owns the file; ov_clear closes it.
  ov_pcm_seek(&stream, 0);
  const vorbis_info* info = ov_info(&stream, -1);
  const ogg_int64_t total = ov_pcm_total(&stream, -1);
  if (!info || total < 0) {
    notice(KESS_NOTIFY_MALFORMED, "Warning in %s - unable to fetch vfile info.", who);
    ov_clear(&stream);
    return 2;
  }
  out->rate = int(info->rate);
  out->channels = info->channels;

  // Two bytes per channel per frame. A channel count below 1 is treated as mono.
  const int64_t frame_bytes = int64_t(info->channels > 0 ? info->channels : 1) * 2;
  // Saturates instead of overflowing, so a huge total still fails the max check.
  const int64_t expected = total > INT64_MAX / frame_bytes ? INT64_MAX : total * frame_bytes;
  if (expected > max) {
    notice(KESS_NOTIFY_MALFORMED, "Warning in %s - file is too large for constraint, estimated size %ld.", who,
           long(expected));
    ov_clear(&stream);
    return 3;
  }
  // An empty stream still allocates one byte, so null always means the allocation failed.
  unsigned char* block = static_cast<unsigned char*>(kess_ogg_decode_allocate(size_t(expected ? expected : 1)));
  if (!block) {
    notice(KESS_NOTIFY_STARTUP, "Error in %s - unable to allocate %ld bytes.", who, long(expected));
    ov_clear(&stream);
    return 3;
  }
  char chunk[read_size];
  int64_t stored = 0;
  // Stops at the expected size or at the end of the stream. Decoded data beyond the expected size
  // is cut.
  while (stored < expected) {
    int bitstream = 0;
    long got = ov_read(&stream, chunk, read_size, &bitstream);
    if (got == 0) break;
    if (got < 0) {
      notice(KESS_NOTIFY_MALFORMED, "Warning in %s - error in ogg bitstream.", who);
      ov_clear(&stream);
      std::free(block);
      return 2;
    }
    if (stored + got > expected) {
      notice(KESS_NOTIFY_PEER, "Warning in %s - read data past end of buffer?  Got %ld, expected %ld.", who,
             long(stored + got), long(expected));
      got = long(expected - stored);
    }
    std::memcpy(block + stored, chunk, size_t(got));
    stored += got;
  }
  // A short decode is kept, and length records only the bytes actually stored.
  if (stored != expected) {
    notice(KESS_NOTIFY_PEER, "Warning in %s - done reading, total size %ld, expected %ld.", who, long(stored),
           long(expected));
  }
  out->data = block;
  // stored never exceeds expected, which is at most max, so it fits an int.
  out->length = int(stored);
  ov_clear(&stream);
  return 0;
}

void kess_oggdec_output::apply_audio_fadein(int ms) {
  const long positions = fade_length(*this, ms);
  // Sample k is scaled by k/positions, so the first sample is silenced, and with 441 positions
  // sample 220 keeps about half. int64 keeps the product from overflowing.
  for (long k = 0; k < positions; k++) set_sample(data, k, int(int64_t(sample_at(data, k)) * k / positions));
}

void kess_oggdec_output::apply_audio_fadeout(int ms) {
  const long positions = fade_length(*this, ms);
  const long count = length / 2;
  for (long k = 0; k < positions; k++) {
    // The fade counts back from the last sample. That sample is scaled by 0, and the scale rises
    // toward 1 over positions samples.
    const long at = count - 1 - k;
    set_sample(data, at, int(int64_t(sample_at(data, at)) * k / positions));
  }
}
