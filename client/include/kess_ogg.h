// Ogg Vorbis files decoded whole into one block of 16-bit PCM, and the short
// linear fades that make a decoded effect start and end without a click.
#pragma once

#include <cstddef>
#include <cstdio>

// A decoded file. data is signed 16-bit little-endian PCM, interleaved by
// channel, allocated with malloc and owned by whoever receives it.
class kess_oggdec_output {
 public:
  unsigned char* data = nullptr;
  int length = 0;    // bytes of data
  int rate = 0;      // sample rate in Hz
  int channels = 0;  // channel count

  // Fade the first or last ms milliseconds in place (every channel's sample
  // counts as one position); skipped when the fade is shorter than one
  // position per thousand or longer than the data.
  void apply_audio_fadein(int ms);
  void apply_audio_fadeout(int ms);
};

// Decodes a whole file of at most max bytes of PCM: 0 decoded; 1 the file
// cannot be opened; 2 not an Ogg Vorbis stream, no stream information, or a
// damaged stream; 3 more than max bytes (or max below 1024, or no memory).
// rate and channels are filled once the stream information was read, also
// with result 3; data and length only with result 0.
int kess_ogg_decode_from_file_to_memory(const char* path, int max, kess_oggdec_output* out);

// Opens a file for reading only when it is a regular file; never waits on a
// FIFO or a device. Null otherwise.
FILE* kess_open_regular_file(const char* path);

// Allocates the decoded block (malloc; tests replace it to fail).
extern void* (*kess_ogg_decode_allocate)(size_t bytes);
