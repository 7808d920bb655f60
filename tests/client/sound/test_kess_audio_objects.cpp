// The synthesised sounds and the memory playouts, heard through the mixer of
// the test backend (one object alone passes the compressor unchanged).
#include "kess_audio_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "audio_test_output.h"
#include "kess_random.h"

namespace {

using frames = std::vector<std::pair<short, short>>;

TEST(AudioObjects, ClickIs351FramesOfFallingFilteredNoise) {
  kess_test::audio_output output;
  new kess_audio_noise_tick;
  const frames f = output.pull_until_silent();
  ASSERT_EQ(f.size(), 352u);  // 352 answers, the last one not heard
  EXPECT_EQ(f.back(), std::make_pair(short(0), short(0)));
  // The first sample follows the filter's arithmetic from the fixed seed.
  EXPECT_EQ(f[0].first, -813);
  int early = 0, late = 0;
  for (size_t i = 0; i < 351; i++) {
    EXPECT_EQ(f[i].first, f[i].second) << i;
    EXPECT_LT(std::abs(f[i].first), 16384) << i;
    if (i < 100) early = std::max(early, std::abs(int(f[i].first)));
    if (i >= 251) late = std::max(late, std::abs(int(f[i].first)));
  }
  EXPECT_GT(early, late) << "the envelope falls";
  // Every click is the same click.
  new kess_audio_noise_tick;
  EXPECT_EQ(output.pull_until_silent(), f);
}

TEST(AudioObjects, WallBumpIsA99HzTriangleOf660Frames) {
  kess_test::audio_output output;
  new kess_audio_wall_bump;
  const frames f = output.pull_until_silent();
  ASSERT_EQ(f.size(), 661u);
  EXPECT_EQ(f[0].first, 74);
  EXPECT_EQ(f[1].first, 148);
  EXPECT_EQ(f[2].first, 222);
  EXPECT_EQ(f[110].first, 8214);
  EXPECT_EQ(f[111].first, 8140);
  EXPECT_EQ(*std::min_element(f.begin(), f.end()), std::make_pair(short(-8214), short(-8214)));
  for (size_t i = 0; i + 444 < 660; i++) ASSERT_EQ(f[i + 444], f[i]) << i;
  for (size_t i = 0; i < 660; i++) ASSERT_EQ(f[i].first, f[i].second) << i;
}

TEST(AudioObjects, WhiteNoiseUsesItsOwnGenerator) {
  kess_test::audio_output output;
  new kess_audio_white_noise(10);
  // Only the construction draws from the GUI thread's generator.
  Random before = system_random_generator;
  const frames f = output.pull_until_silent();
  EXPECT_EQ(std::memcmp(&before, &system_random_generator, sizeof before), 0);
  ASSERT_EQ(f.size(), 441u);
  bool differs = false;
  for (size_t i = 0; i < 440; i++) {
    EXPECT_GE(f[i].first, -2048);
    EXPECT_LE(f[i].first, 2047);
    EXPECT_GE(f[i].second, -2048);
    EXPECT_LE(f[i].second, 2047);
    differs |= f[i].first != f[i].second;
  }
  EXPECT_TRUE(differs);
}

TEST(AudioObjects, MemoryPlayoutsPlayWholeSamplesOnly) {
  static const unsigned char pcm[8] = {0x01, 0x02, 0xff, 0xff, 0x00, 0xc0, 0x07, 0x00};
  const struct {
    bool stereo;
    long length;
    frames heard;
  } cases[] = {
      {false, 5, {{0x0201, 0x0201}, {-1, -1}}},  // the odd byte is never played
      {false, 0, {}},
      {true, 7, {{0x0201, -1}}},  // the partial frame is never played
      {true, 8, {{0x0201, -1}, {-16384, 7}}},
      {true, 3, {}},
  };
  kess_test::audio_output output;
  for (const auto& c : cases) {
    if (c.stereo) {
      new kess_audio_playout_stereo_memory(pcm, c.length, nullptr);
    } else {
      new kess_audio_playout_mono_memory(pcm, c.length, nullptr);
    }
    frames f = output.pull_until_silent();
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.back(), std::make_pair(short(0), short(0)));
    f.pop_back();
    EXPECT_EQ(f, c.heard) << (c.stereo ? "stereo " : "mono ") << c.length;
  }
}

}  // namespace
