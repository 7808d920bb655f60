// Decoding the committed Ogg fixtures to memory, with every result code, and
// the fades on decoded blocks.
#include "kess_ogg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "log_capture.h"
#include "temp_home.h"

namespace {

// Joins a fixture's file name to the SOUND_FIXTURES directory with a slash.
std::string fixture(const char* name) { return std::string(SOUND_FIXTURES) + "/" + name; }

// Each row pairs an input and a size limit with the result code and the output fields it must
// leave: 0 decodes, 1 cannot open, 2 is not an Ogg stream, 3 is over a size limit. Rate and
// channels are still filled in when a size estimate was made, but stay 0 when the limit is refused
// before the file is read.
TEST(OggDecode, EveryKindOfFile) {
  kess_test::temp_home home;
  const std::string fifo = home.path() + "/fifo.ogg";
  // A FIFO in the temporary home, so that one row shows a special file refused like a missing one.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    int max;
    int result, rate, channels, length;
    const char* note;
  } cases[] = {
      {fixture("mono_44100.ogg"), 1764000, 0, 44100, 1, 44100, ""},
      {fixture("stereo_44100.ogg"), 1764000, 0, 44100, 2, 44100, ""},
      {fixture("mono_22050.ogg"), 1764000, 0, 22050, 1, 11024, ""},
      {fixture("three_channels.ogg"), 1764000, 0, 44100, 3, 26460, ""},
      {fixture("empty.ogg"), 1764000, 0, 44100, 1, 0, ""},
      {fixture("mono_44100.ogg"), 44099, 3, 44100, 1, 0, "estimated size 44100."},
      {fixture("long_mono.ogg"), 1764000, 3, 44100, 1, 0, "estimated size 1772820."},
      {fixture("mono_44100.ogg"), 1023, 3, 0, 0, 0, "max size smaller than 1024 bytes."},
      {fixture("text.ogg"), 1764000, 2, 0, 0, 0, "not an Ogg bitstream?"},
      // Cut in the middle of a page: the decoder finds no end of the stream.
      {fixture("truncated.ogg"), 1764000, 2, 0, 0, 0, "not an Ogg bitstream?"},
      {fixture("no_such_file.ogg"), 1764000, 1, 0, 0, 0, "unable to open file"},
      {fifo, 1764000, 1, 0, 0, 0, "unable to open file"},  // never waits for a writer
      {home.path(), 1764000, 1, 0, 0, 0, "unable to open file"},
  };
  for (const auto& c : cases) {
    kess_test::log_capture log;
    kess_oggdec_output out;
    // Each row uses a fresh output and log capture, so no field or notice carries over from the
    // row before.
    EXPECT_EQ(kess_ogg_decode_from_file_to_memory(c.path.c_str(), c.max, &out), c.result) << c.path;
    EXPECT_EQ(out.rate, c.rate) << c.path;
    EXPECT_EQ(out.channels, c.channels) << c.path;
    EXPECT_EQ(out.length, c.length) << c.path;
    EXPECT_EQ(out.data != nullptr, c.result == 0) << c.path;
    EXPECT_TRUE(log.has(c.note)) << c.path << ": " << log.text();
    // Freed on every row: data is null on failure, and the buffer from a successful decode is one
    // std::free accepts.
    std::free(out.data);
  }
}

TEST(OggDecode, DecodedToneIsLittleEndianPcmAtItsLevel) {
  kess_oggdec_output out;
  ASSERT_EQ(kess_ogg_decode_from_file_to_memory(fixture("mono_44100.ogg").c_str(), 1764000, &out), 0);
  double power = 0;
  const int samples = out.length / 2;
  for (int i = 0; i < samples; i++) {
    // Low byte first, then the cast to short restores the sign: bytes 0x00, 0xc0 give 0xc000,
    // which is -16384.
    const double s = short(out.data[2 * i] | (out.data[2 * i + 1] << 8));
    power += s * s;
  }
  // A sine of amplitude 8000 has an RMS of about 5657.
  EXPECT_NEAR(std::sqrt(power / samples), 5657, 600);
  std::free(out.data);
}

TEST(OggDecode, AllocationFailureIsAFailureWithANotice) {
  kess_test::log_capture log;
  void* (*saved)(size_t) = kess_ogg_decode_allocate;
  // kess_ogg_decode_allocate is a replaceable function pointer. The old one is kept and put back
  // before the checks, so later tests decode with it.
  kess_ogg_decode_allocate = [](size_t) -> void* { return nullptr; };
  kess_oggdec_output out;
  EXPECT_EQ(kess_ogg_decode_from_file_to_memory(fixture("mono_44100.ogg").c_str(), 1764000, &out), 3);
  kess_ogg_decode_allocate = saved;
  EXPECT_EQ(out.data, nullptr);
  // The notice names the byte count asked for, 44100, which is this fixture's decoded length in
  // EveryKindOfFile.
  EXPECT_TRUE(log.has("unable to allocate 44100 bytes.")) << log.text();
}

// A block of PCM held by the test.
struct pcm_block {
  // pcm_block owns the bytes while out.data points into them, so out.data must never be freed, and
  // a copy of the block would still point at the original's bytes.
  std::vector<unsigned char> bytes;
  kess_oggdec_output out;
  pcm_block(int rate, int channels, int frames, short value) : bytes(size_t(frames) * channels * 2) {
    // Each sample is written low byte first: -1000 is 0xfc18, stored as 0x18 then 0xfc.
    for (size_t i = 0; i < bytes.size(); i += 2) {
      bytes[i] = (unsigned char)(value & 0xff);
      bytes[i + 1] = (unsigned char)((value >> 8) & 0xff);
    }
    out.data = bytes.data();
    out.length = int(bytes.size());
    out.rate = rate;
    out.channels = channels;
  }
  // Indexes interleaved samples, not frames, so in stereo position 2k is the left and 2k+1 the
  // right sample of frame k; count() uses the same units.
  short at(long position) const { return short(bytes[2 * position] | (bytes[2 * position + 1] << 8)); }
  long count() const { return long(bytes.size() / 2); }
};

TEST(OggFade, FadesCoverTheirPositionsOrAreSkipped) {
  pcm_block short_mono(44100, 1, 100, 1000);
  short_mono.out.apply_audio_fadein(5);  // 220 positions, more than 100 frames
  short_mono.out.apply_audio_fadeout(5);
  // Both fades were skipped, so the first and last samples keep 1000.
  EXPECT_EQ(short_mono.at(0), 1000);
  EXPECT_EQ(short_mono.at(99), 1000);

  pcm_block mono(44100, 1, 220, 1000);
  mono.out.apply_audio_fadein(5);
  EXPECT_EQ(mono.at(0), 0);
  // The fade-in scales position p by p/220: 1000*110/220 = 500.
  EXPECT_EQ(mono.at(110), 500);
  EXPECT_EQ(mono.at(219), 1000 * 219 / 220);

  pcm_block stereo(44100, 2, 1000, -1000);
  // Positions count interleaved samples: 44100 * 5 ms * 2 channels / 1000 = 441, so the fade ends
  // one sample into frame 220.
  stereo.out.apply_audio_fadein(5);
  stereo.out.apply_audio_fadeout(5);
  EXPECT_EQ(stereo.at(0), 0);
  EXPECT_EQ(stereo.at(440), -1000 * 440 / 441);
  EXPECT_EQ(stereo.at(441), -1000);
  // The fade-out scales each sample by the samples left after it, which is 0 at the last one. The
  // sample 442 from the end has 441 left and is untouched.
  EXPECT_EQ(stereo.at(stereo.count() - 1), 0);
  EXPECT_EQ(stereo.at(stereo.count() - 442), -1000);

  pcm_block no_data(44100, 1, 0, 0);
  // No data and zero length; the call must simply return.
  no_data.out.data = nullptr;
  no_data.out.apply_audio_fadein(5);  // nothing to fade
}

TEST(OggFade, LongFadesDoNotOverflow) {
  // A 2 s fade: 88200 positions, so sample x position passes 2^31.
  pcm_block mono(44100, 1, 88200, 30000);
  mono.out.apply_audio_fadein(2000);
  // 30000 * 80000 is 2.4e9, so the expected value is computed in long long to keep the check
  // itself from overflowing.
  EXPECT_EQ(mono.at(80000), 30000LL * 80000 / 88200);
  mono.out.apply_audio_fadeout(2000);
  // Sample 8199 was faded in by 8199/88200. The fade-out then scales it by the 80000 samples after
  // it, over 88200.
  EXPECT_EQ(mono.at(88200 - 1 - 80000), (30000LL * 8199 / 88200) * 80000 / 88200);
}

}  // namespace
