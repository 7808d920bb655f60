// Colour flash timelines.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "kess_colorflash.h"

namespace {

const kess_color base(1, 2, 3);

// The colours shown: the frame shown at the start, then one per further frame.
std::vector<kess_color> run(kess_colorflash_list& flashes, int frames) {
  std::vector<kess_color> shown;
  for (int i = 0; i < frames; i++) shown.push_back(flashes.calc(base));
  return shown;
}

TEST(ColorFlash, HexColours) {
  struct Case {
    const char* text;
    kess_color expected;
  };
  const Case cases[] = {
      {"ff8001", kess_color(255, 128, 1)}, {"A0b0C0 rest", kess_color(160, 176, 192)},
      {"ff800", kess_color(0, 0, 0)},      {"ff80g0", kess_color(0, 0, 0)},
      {"#ff8001", kess_color(0, 0, 0)},    {nullptr, kess_color(0, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(kess_color_from_hex_string(c.text), c.expected) << (c.text ? c.text : "null");
}

TEST(ColorFlash, OneStepRunsElevenFramesThenTheBaseReturns) {
  kess_colorflash_list flashes;
  ASSERT_EQ(flashes.parse("000000 ff0000 10"), 11);
  const auto shown = run(flashes, 12);
  const int reds[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
  for (int i = 0; i < 11; i++) EXPECT_EQ(shown[i], kess_color(reds[i], 0, 0)) << i;
  EXPECT_EQ(shown[11], base);
  EXPECT_TRUE(flashes.empty());
}

TEST(ColorFlash, TwoStepsRunTwentyTwoFrames) {
  kess_colorflash_list flashes;
  ASSERT_EQ(flashes.parse("000000 ff0000 10 000000 10"), 22);
  const auto shown = run(flashes, 23);
  EXPECT_EQ(shown[0], kess_color(0, 0, 0));
  EXPECT_EQ(shown[10], kess_color(255, 0, 0));
  EXPECT_EQ(shown[11], kess_color(255, 0, 0));
  EXPECT_EQ(shown[16], kess_color(127, 0, 0));
  EXPECT_EQ(shown[21], kess_color(0, 0, 0));
  EXPECT_EQ(shown[22], base);
}

TEST(ColorFlash, TwoFlashesShowTheLargerChannel) {
  kess_colorflash_list flashes;
  flashes.parse("ff0000 ff0000 4");
  flashes.parse("0000ff 0000ff 4");
  EXPECT_EQ(flashes.calc(base), kess_color(255, 0, 255));
  EXPECT_EQ(flashes.count(), 2);
}

TEST(ColorFlash, BadWordsAndHostileNumbers) {
  kess_colorflash_list flashes;
  EXPECT_EQ(flashes.parse("000000 ff0000 x"), 0);
  EXPECT_EQ(flashes.parse("000000 ff0000"), 0);
  EXPECT_EQ(flashes.parse(""), 0);
  EXPECT_EQ(flashes.parse(nullptr), 0);
  EXPECT_TRUE(flashes.empty());

  // A bad later duration keeps the steps before it.
  EXPECT_EQ(flashes.parse("000000 ff0000 2 00ff00 y"), 3);
  run(flashes, 4);
  EXPECT_TRUE(flashes.empty());

  // Zero and negative durations reach the target at once, without dividing by zero.
  EXPECT_EQ(flashes.parse("000000 ff0000 0 00ff00 -5"), 2);
  const auto shown = run(flashes, 3);
  EXPECT_EQ(shown[0], kess_color(255, 0, 0));
  EXPECT_EQ(shown[1], kess_color(0, 255, 0));
  EXPECT_EQ(shown[2], base);

  // Huge durations do not overflow the blend or the frame count.
  EXPECT_EQ(flashes.parse("000000 ffffff 2147483647 000000 2147483647"), INT_MAX);
  EXPECT_EQ(flashes.calc(base), kess_color(0, 0, 0));
  EXPECT_EQ(flashes.calc(base), kess_color(0, 0, 0));
  flashes.clear();
}

TEST(ColorFlash, AtMostSixteenAliveTheOldestDropped) {
  kess_colorflash_list flashes;
  flashes.parse("ff0000 ff0000 100");
  for (int i = 0; i < 20; i++) flashes.parse("000001 000001 100");
  EXPECT_EQ(flashes.count(), kess_colorflash_list::max_alive);
  EXPECT_EQ(flashes.calc(base), kess_color(0, 0, 1));
}

}  // namespace
