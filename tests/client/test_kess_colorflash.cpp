// Colour flash timelines and the limits on what a view shows.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "flash_watch.h"
#include "kess_colorflash.h"
#include "kess_fuzz.h"

KESS_FUZZ_ENTRY(kess_colorflash);

namespace {

const kess_color base(1, 2, 3);

// A view's flashes on a clock of their own.
struct view {
  kess_colorflash_list flashes;
  int64_t frame = 0;

  int parse(const char* args) { return flashes.parse(args, frame); }
  kess_color calc() { return flashes.calc(base, frame++); }
  // The colours shown: the frame shown at the start, then one per further frame.
  std::vector<kess_color> run(int frames) {
    std::vector<kess_color> shown;
    for (int i = 0; i < frames; i++) shown.push_back(calc());
    return shown;
  }
};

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

TEST(ColorFlash, RelativeLuminance) {
  EXPECT_EQ(kess_relative_luminance(kess_color(0, 0, 0)), 0);
  EXPECT_EQ(kess_relative_luminance(kess_color(255, 255, 255)), 10000);
  EXPECT_EQ(kess_relative_luminance(kess_color(255, 0, 0)), 2126);
  EXPECT_EQ(kess_relative_luminance(kess_color(0, 255, 0)), 7152);
  EXPECT_EQ(kess_relative_luminance(kess_color(0, 0, 255)), 722);
  EXPECT_EQ(kess_relative_luminance(kess_color(128, 128, 128)), 2159);
  // The reverse-video background is less than a tenth brighter than black,
  // and less than a change of colour from it.
  EXPECT_LT(kess_relative_luminance(kess_color(64, 64, 64)), kess_colorflash_list::change_threshold);
  EXPECT_LT(64, kess_colorflash_list::colour_change_threshold);
}

TEST(ColorFlash, OneStepRunsElevenFramesThenTheBaseReturns) {
  view v;
  ASSERT_EQ(v.parse("000000 ff0000 10"), 11);
  const auto shown = v.run(12);
  const int reds[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
  for (int i = 0; i < 11; i++) EXPECT_EQ(shown[i], kess_color(reds[i], 0, 0)) << i;
  EXPECT_EQ(shown[11], base);
  EXPECT_TRUE(v.flashes.empty());
  EXPECT_FALSE(v.flashes.busy());
}

TEST(ColorFlash, TwoStepsRunTwentyTwoFrames) {
  view v;
  ASSERT_EQ(v.parse("000000 ff0000 10 000000 10"), 22);
  const auto shown = v.run(23);
  EXPECT_EQ(shown[0], kess_color(0, 0, 0));
  EXPECT_EQ(shown[10], kess_color(255, 0, 0));
  EXPECT_EQ(shown[11], kess_color(255, 0, 0));
  EXPECT_EQ(shown[16], kess_color(127, 0, 0));
  EXPECT_EQ(shown[21], kess_color(0, 0, 0));
  EXPECT_EQ(shown[22], base);
}

TEST(ColorFlash, TwoFlashesShowTheLargerChannel) {
  view v;
  v.parse("ff0000 ff0000 4");
  v.parse("0000ff 0000ff 4");
  EXPECT_EQ(v.calc(), kess_color(255, 0, 255));
  EXPECT_EQ(v.flashes.count(), 2);
}

TEST(ColorFlash, BadWordsAndHostileNumbers) {
  view v;
  EXPECT_EQ(v.parse("000000 ff0000 x"), 0);
  EXPECT_EQ(v.parse("000000 ff0000"), 0);
  EXPECT_EQ(v.parse(""), 0);
  EXPECT_EQ(v.parse(nullptr), 0);
  EXPECT_TRUE(v.flashes.empty());

  // A bad later duration keeps the steps before it.
  EXPECT_EQ(v.parse("000000 ff0000 2 00ff00 y"), 3);
  v.run(4);
  EXPECT_TRUE(v.flashes.empty());

  // Zero and negative durations reach the target at once, without dividing by zero.
  EXPECT_EQ(v.parse("000000 400000 0 004000 -5"), 2);
  const auto shown = v.run(3);
  EXPECT_EQ(shown[0], kess_color(64, 0, 0));
  EXPECT_EQ(shown[1], kess_color(0, 64, 0));
  EXPECT_EQ(shown[2], base);

  // Huge durations neither overflow the blend nor run past the longest flash.
  EXPECT_EQ(v.parse("000000 ffffff 2147483647 000000 2147483647"), kess_colorflash_list::max_flash_frames);
  EXPECT_EQ(v.calc(), kess_color(0, 0, 0));
  EXPECT_EQ(v.calc(), kess_color(0, 0, 0));
  v.flashes.clear();
}

TEST(ColorFlash, AtMostSixteenAliveTheOldestDropped) {
  view v;
  v.parse("ff0000 ff0000 100");
  for (int i = 0; i < 20; i++) v.parse("000001 000001 100");
  EXPECT_EQ(v.flashes.count(), kess_colorflash_list::max_alive);
  EXPECT_EQ(v.calc(), kess_color(0, 0, 1));
}

const std::string strobe = kess_test::strobe_colorflash();

TEST(ColorFlash, AFlashReadsOnlyTheStepsItCanShow) {
  view v;
  EXPECT_EQ(v.parse(strobe.c_str()), kess_colorflash_list::max_flash_frames);
  // Two frames a step: no more steps than the longest flash shows.
  EXPECT_EQ(v.flashes.step_count(), kess_colorflash_list::max_flash_frames / 2);
  // The lists' caps hold for the steps too.
  for (int i = 0; i < 40; i++) v.parse(strobe.c_str());
  EXPECT_EQ(v.flashes.count(), kess_colorflash_list::max_alive);
  EXPECT_LE(v.flashes.step_count(), kess_colorflash_list::max_alive * kess_colorflash_list::max_flash_frames / 2);
}

// What a view shows over `frames` frames, `tag` started every `every` frames
// (never when 0).
std::vector<kess_color> shown_frames(const std::string& tag, int frames, int every, const kess_color& background) {
  kess_colorflash_list flashes;
  std::vector<kess_color> shown;
  for (int64_t frame = 0; frame < frames; frame++) {
    if (frame == 0 || (every && frame % every == 0)) flashes.parse(tag.c_str(), frame);
    shown.push_back(flashes.busy() ? flashes.calc(background, frame) : background);
  }
  return shown;
}

// The same, watched.
kess_test::flash_watch watch(const std::string& tag, int frames, int every, const kess_color& background = base) {
  kess_test::flash_watch w;
  for (const kess_color& c : shown_frames(tag, frames, every, background)) w.frame(c, background);
  return w;
}

TEST(ColorFlash, StrobesKeepToThreeFlashesASecondAndTenSecondsInARun) {
  struct Case {
    const char* name;
    std::string tag;
    int every;
    kess_color background;
    int fewest_flashes;  // in the worst second: the limit, not a blank view
  };
  const Case cases[] = {
      {"strobe tag", strobe, 0, base, 3},
      {"strobe tag on black", strobe, 0, kess_color(0, 0, 0), 3},
      {"strobe tag every second", strobe, 50, base, 3},
      {"strobe tag every frame: white all along", strobe, 1, kess_color(0, 0, 0), 0},
      {"white every other frame", "ffffff ffffff 0", 2, kess_color(0, 0, 0), 3},
      {"grey steps", "000000 808080 0 ffffff 0 808080 0 000000 0", 4, base, 3},
      {"a slow climb with small dips", "000000 1a1a1a 0 171717 0 303030 0 2c2c2c 0 606060 0 ffffff 0 000000 0", 7,
       base, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kess_test::flash_watch w = watch(c.tag, 60 * 50, c.every, c.background);
    EXPECT_LE(w.most_flashes_in_a_second(), 3);
    EXPECT_GE(w.most_flashes_in_a_second(), c.fewest_flashes);
    EXPECT_LE(w.longest_run, kess_colorflash_list::max_run_frames);
  }
}

TEST(ColorFlash, ColourStrobesKeepToThreeFlashesASecondWhateverTheirBrightness) {
  struct Case {
    const char* name;
    std::string tag;
    int every;
    // The plainest measure of jumps counts each step of a climb: it is the
    // limit's only for strobes of two colours.
    bool two_colours;
  };
  const Case cases[] = {
      {"red and green of one brightness", kess_test::strobe_colorflash("ff0000", "009400", 225), 0, true},
      {"red and green, a new tag every second", kess_test::strobe_colorflash("ff0000", "009400", 225), 50, true},
      {"dark red on black", kess_test::strobe_colorflash("9a0000", "000000", 225), 0, true},
      {"red and blue", kess_test::strobe_colorflash("ff0000", "0000ff", 225), 0, true},
      {"white and black", kess_test::strobe_colorflash("ffffff", "000000", 225), 0, true},
      {"colour steps of two thirds", "000000 aa0000 0 00aa00 0 0000aa 0 000000 0", 4, false},
      {"one channel climbing in steps, dropping at once", "000000 400000 0 800000 0 c00000 0 ff0000 0 000000 0", 5,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kess_test::flash_watch w = watch(c.tag, 30 * 50, c.every, kess_color(0, 0, 0));
    EXPECT_LE(w.most_changes_in_a_second, kess_colorflash_list::max_changes_per_second);
    if (c.two_colours) {
      EXPECT_LE(w.most_jumps_in_a_second, kess_colorflash_list::max_changes_per_second);
    }
    // The limit, not a blank view.
    EXPECT_EQ(w.most_changes_in_a_second, kess_colorflash_list::max_changes_per_second);
    EXPECT_LE(w.longest_run, kess_colorflash_list::max_run_frames);
  }
}

// A view run as the text control runs it: each tag started in a frame works
// out a colour at once, then the frame's tick works out the one it paints.
struct painted_view {
  kess_colorflash_list flashes;
  const kess_color background{0, 0, 0};
  int64_t frame = 0;
  kess_test::flash_watch watch;  // sees only what each frame paints

  painted_view() { flashes.note_background(background, frame); }
  void run_frame(const std::vector<std::string>& tags) {
    for (const std::string& tag : tags)
      if (flashes.parse(tag.c_str(), frame) > 0) flashes.calc(background, frame);
    watch.frame(flashes.busy() ? flashes.calc(background, frame) : background, background);
    frame++;
  }
};

// `n` flash tags of random colours and steps, from `seed`.
std::vector<std::string> random_colorflashes(unsigned& seed, int n) {
  const auto next = [&seed](unsigned below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  const auto colour = [&] {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06x", next(1u << 24));
    return std::string(hex);
  };
  std::vector<std::string> tags;
  for (int t = 0; t < n; t++) {
    std::string tag = colour();
    const unsigned steps = 1 + next(60);
    for (unsigned i = 0; i < steps; i++) tag += " " + colour() + " " + std::to_string(next(4));
    tags.push_back(tag);
  }
  return tags;
}

TEST(ColorFlash, TagsStartedInOneFrameKeepToTheLimitOnWhatTheFramesPaint) {
  const std::vector<std::string> four = kess_test::four_switching_colorflashes();
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(int64_t frame, unsigned& seed)> tags_of_frame;
  };
  const Case cases[] = {
      {"four strobes in one read", [&](int64_t f, unsigned&) { return f == 0 ? four : std::vector<std::string>{}; }},
      {"four strobes again every 1.2 s",
       [&](int64_t f, unsigned&) { return f % 60 == 0 && f < 600 ? four : std::vector<std::string>{}; }},
      {"two to six random flashes every half second",
       [&](int64_t f, unsigned& seed) {
         return f % 25 == 0 && f < 1000 ? random_colorflashes(seed, 2 + static_cast<int>(f / 25 % 5))
                                        : std::vector<std::string>{};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    painted_view v;
    unsigned seed = 7;
    for (int64_t f = 0; f < 40 * 50; f++) v.run_frame(c.tags_of_frame(f, seed));
    EXPECT_EQ(v.watch.most_changes_in_a_second, kess_colorflash_list::max_changes_per_second);
    EXPECT_LE(v.watch.longest_run, kess_colorflash_list::max_run_frames);
    EXPECT_FALSE(v.flashes.busy());
  }
}

// A fade from `from` to `to` over `frames` frames, blended without any limit:
// the colours of a one-step flash, then the background.
std::vector<kess_color> plain_fade(const kess_color& from, const kess_color& to, int frames,
                                   const kess_color& background) {
  std::vector<kess_color> shown;
  const auto mix = [&](int a, int b, int k) { return (b * k + a * (frames - k)) / frames; };
  for (int k = 0; k <= frames; k++)
    shown.emplace_back(mix(from.red, to.red, k), mix(from.green, to.green, k), mix(from.blue, to.blue, k));
  shown.push_back(background);
  return shown;
}

TEST(ColorFlash, OrdinaryFlashesShowEveryFrameOfTheirFades) {
  const kess_color black(0, 0, 0), red(255, 0, 0), cyan(0, 255, 255), blue(0, 0, 255);
  struct Case {
    const char* tag;
    int every;  // frames between tags; 0: once
    std::vector<kess_color> flash;
  };
  const Case cases[] = {
      {"ff0000 000000 10", 0, plain_fade(red, black, 10, black)},
      {"ff0000 000000 10", 50, plain_fade(red, black, 10, black)},
      {"ff0000 000000 10", 17, plain_fade(red, black, 10, black)},
      {"00ffff 000000 25", 0, plain_fade(cyan, black, 25, black)},
      {"00ffff 000000 25", 50, plain_fade(cyan, black, 25, black)},
      {"000000 00ffff 25", 50, plain_fade(black, cyan, 25, black)},
      {"ff0000 0000ff 25", 50, plain_fade(red, blue, 25, black)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " every " + std::to_string(c.every));
    std::vector<kess_color> expected;
    for (int i = 0; i < 5 * 50; i++) {
      const size_t k = static_cast<size_t>(c.every ? i % c.every : i);
      expected.push_back(k < c.flash.size() ? c.flash[k] : black);
    }
    EXPECT_EQ(shown_frames(c.tag, 5 * 50, c.every, black), expected);
  }
}

TEST(ColorFlash, ARunOfFlashesEndsAtTenSecondsAndTheViewRestsASecond) {
  // A flash of 0.6 s every 0.4 s: the view never rests a second, so the run is
  // cut at 10 s, and flashes are refused until it has rested a second.
  kess_colorflash_list flashes;
  kess_test::flash_watch w;
  std::vector<int64_t> refused, started;
  for (int64_t frame = 0; frame < 1000; frame++) {
    if (frame % 20 == 0) (flashes.parse("400000 000000 30", frame) ? started : refused).push_back(frame);
    w.frame(flashes.busy() ? flashes.calc(base, frame) : base, base);
  }
  EXPECT_EQ(refused, (std::vector<int64_t>{500, 520, 540}));
  EXPECT_EQ(started.size(), 47u);
  EXPECT_EQ(w.longest_run, kess_colorflash_list::max_run_frames);

  // The 2^31-frame flash is over within ten seconds.
  view v;
  ASSERT_EQ(v.parse("ffffff ffffff 2147483647"), kess_colorflash_list::max_flash_frames);
  const auto shown = v.run(kess_colorflash_list::max_run_frames + 1);
  EXPECT_EQ(shown[kess_colorflash_list::max_run_frames - 1], kess_color(255, 255, 255));
  EXPECT_EQ(shown[kess_colorflash_list::max_run_frames], base);
  EXPECT_FALSE(v.flashes.busy());
}

TEST(ColorFlash, EndAllShowsTheBaseAtOnce) {
  view v;
  v.parse("ffffff ffffff 100");
  v.parse("00ff00 000000 100");
  v.run(3);
  EXPECT_EQ(v.flashes.end_all(base, v.frame), base);
  EXPECT_FALSE(v.flashes.busy());
  EXPECT_EQ(v.flashes.count(), 0);
}

// A script line of the fuzz entry: `n` frames (at most 256, or a multiple of 256).
std::string ticks(int n) {
  if (n <= 256) return std::string("t") + char(n - 1) + "\n";
  return std::string("T") + char(n / 256 - 1) + '\0' + "\n";
}

TEST(ColorFlash, FuzzEntryHoldsTheLimits) {
  const std::string scripts[] = {
      strobe + "\n" + ticks(4096),
      "ffffff ffffff 2147483647\n" + ticks(512) + "ffffff 000000 1\n" + ticks(256) + "e\nffffff ffffff 9\n" + ticks(5),
      "000000 ffffff 1 000000 1 ffffff 1\nb\n" + ticks(3) + "b\n000000 ffffff 0\n" + ticks(1) + "000000 ffffff 0\n" +
          ticks(1) + "b\ne",
  };
  std::string four_in_one_frame;
  for (const std::string& tag : kess_test::four_switching_colorflashes()) four_in_one_frame += tag + "\n";
  four_in_one_frame += ticks(512);
  kess_fuzz::run(kess_fuzz_kess_colorflash, four_in_one_frame);
  for (const std::string& s : scripts) kess_fuzz::run(kess_fuzz_kess_colorflash, s);
}

}  // namespace
