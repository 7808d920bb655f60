// The multiply-with-carry generator and the process-wide wrappers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kess_random.h"

namespace {
// Appends the next n outputs in order, advancing r.
std::vector<uint32_t> draw(Random& r, int n) {
  std::vector<uint32_t> v;
  for (int i = 0; i < n; i++) v.push_back(r.rnd());
  return v;
}
}  // namespace

TEST(Random, KnownSequencesFromStartStateAndSeed) {
  Random fresh;
  EXPECT_EQ(fresh.rnd(), uint32_t(123456789ull * 809430660ull + 362436ull));
  // The index moves one step per output and wraps at 8, as the masks with 7 below show.
  EXPECT_EQ(fresh.index, 1);
  EXPECT_EQ(draw(fresh, 3), (std::vector<uint32_t>{0xf811cb4au, 0x943b0934u, 0xfa70880au}));

  // Seeding mixes eight derived words into the state, then steps once per word.
  Random seeded;
  seeded.seed(42);
  EXPECT_EQ(draw(seeded, 4), (std::vector<uint32_t>{0x00831e8eu, 0x8fba23d1u, 0xc8bcf6dcu, 0xce2ad99bu}));
  // Negative seeds are accepted and give their own fixed sequence.
  seeded.seed(-7);
  EXPECT_EQ(draw(seeded, 2), (std::vector<uint32_t>{0xd1e6b2d9u, 0xf7f27d31u}));
}

TEST(Random, ResetReplaysAndStirChangesTheRun) {
  Random r;
  r.seed(42);
  const std::vector<uint32_t> first = draw(r, 10);
  // reset restores the state saved at seeding, so the run replays.
  r.reset();
  EXPECT_EQ(draw(r, 10), first);
  r.reset();
  r.stir(5);
  EXPECT_NE(draw(r, 10), first);
  // stir changes only the live state, so a later reset still returns to the seeded run.
  r.reset();  // stir leaves the saved copy alone
  EXPECT_EQ(draw(r, 10), first);

  Random ab, ba;
  ab.seed(1, 2);
  ba.seed(2, 1);
  // Seeding with several values depends on their order, yet the same values always give the same
  // run.
  EXPECT_NE(draw(ab, 4), draw(ba, 4));
  Random abc1, abc2;
  abc1.seed(1, 2, 3);
  abc2.seed(1, 2, 3);
  EXPECT_EQ(draw(abc1, 4), draw(abc2, 4));

  Random brew1, brew2;
  brew1.deprecated_EM_brew_init();
  brew2.deprecated_EM_brew_init();
  brew1.deprecated_EM_brew_stir(9);
  brew2.deprecated_EM_brew_stir(9);
  // After the brew init and stir(9), the index is 17 & 7, that is 1.
  EXPECT_EQ(brew1.index, 17 & 7);
  EXPECT_EQ(draw(brew1, 3), draw(brew2, 3));

  // init returns to the default start state, the same as a freshly built Random.
  r.init();
  Random start;
  EXPECT_EQ(draw(r, 3), draw(start, 3));
}

TEST(Random, Ranges) {
  Random r;
  r.seed(3);
  for (int i = 0; i < 2000; i++) {
    // rnd(n) gives 1 to n inclusive, frnd gives [0, 1), and dieroll(count, sides) gives count to
    // count × sides.
    EXPECT_EQ(r.rnd(1), 1);
    const int six = r.rnd(6);
    EXPECT_TRUE(six >= 1 && six <= 6) << six;
    const int big = r.rnd(100000);
    EXPECT_TRUE(big >= 1 && big <= 100000) << big;
    const int huge = r.rnd(2147483647);
    EXPECT_GE(huge, 1);
    const double f = r.frnd();
    EXPECT_TRUE(f >= 0.0 && f < 1.0) << f;
    const int roll = r.dieroll(3, 6);
    EXPECT_TRUE(roll >= 3 && roll <= 18) << roll;
  }
  // A dice count of 0, or one above 500, gives 0.
  EXPECT_EQ(r.dieroll(0, 6), 0);
  EXPECT_EQ(r.dieroll(501, 6), 0);
  EXPECT_GT(r.dieroll(500, 6), 0);

  // Up to 10000 sides one step per draw, above that two.
  int before = r.index;
  r.rnd(10000);
  EXPECT_EQ(r.index, (before + 1) & 7);
  before = r.index;
  r.rnd(100000);
  EXPECT_EQ(r.index, (before + 2) & 7);
  before = r.index;
  r.dieroll(2, 20000);
  // Two dice of 20000 sides each take two steps per die, which makes four.
  EXPECT_EQ(r.index, (before + 4) & 7);
}

TEST(Random, ProcessWideWrappers) {
  xrand_test_reset();
  EXPECT_EQ(xrand(), 0xbf1acc98u);
  xrand_test_reset();
  bool seen[2] = {false, false};
  for (int i = 0; i < 200; i++) {
    // xrand(n) gives 0 to n - 1, unlike rnd, which starts at 1.
    const int two = xrand(2);
    ASSERT_TRUE(two == 0 || two == 1);
    seen[two] = true;
    const int wide = xrand(32768);
    EXPECT_TRUE(wide >= 0 && wide < 32768) << wide;
    const float f = frand();
    EXPECT_TRUE(f >= 0.0f && f < 1.0f) << f;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  // Large ranges are computed without overflow.
  for (int i = 0; i < 200; i++) {
    const int big = xrand(1 << 30);
    EXPECT_TRUE(big >= 0 && big < (1 << 30)) << big;
  }
  // A word of all ones gives a double just below 1 that rounds to 1.0 as a
  // float: frand clamps it to the largest float below 1.
  auto all_ones_next = [] {
    // With the state word set to 0, the product is 0, so the next output is the carry, 0xFFFFFFFF.
    system_random_generator.init();
    system_random_generator.state[0] = 0;
    system_random_generator.carry = 0xFFFFFFFFu;
  };
  all_ones_next();
  // This first confirms that, without the clamp, converting to float does reach 1.0.
  EXPECT_EQ(float(system_random_generator.frnd()), 1.0f) << "the state does not reach the clamp";
  all_ones_next();
  const float top = frand();
  EXPECT_LT(top, 1.0f);
  EXPECT_EQ(top, std::nextafter(1.0f, 0.0f));
  xrand_test_reset();

  xrand_stir(11);
  Random stirred;
  stirred.stir(11);
  xrand_test_reset();
  xrand_stir(11);
  // A Random freshly stirred with 11 gives the same next word as the process generator reset and
  // stirred with 11.
  EXPECT_EQ(xrand(), stirred.rnd());
  xrand_test_reset();
}

TEST(Random, StringGeneratorsUseTheirAlphabetAndStopWhenFull) {
  // kess_random_testcase_init gives a fixed start state, so the generated strings repeat.
  kess_random_testcase_init();
  struct {
    void (*generate)(Buffer&, int);
    const char* alphabet;
  } cases[] = {{generate_random_hash_string, "0123456789abcdef"},
               {generate_random_base32_string, "0123456789abcdefghijklmnopqrstuv"},
               {generate_random_base64_string,
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"}};
  for (auto& c : cases) {
    Buffer out;
    c.generate(out, 400);
    const std::string text = out.get_text();
    EXPECT_EQ(text.size(), 400u);
    EXPECT_EQ(text.find_first_not_of(c.alphabet), std::string::npos) << text;
    EXPECT_NE(text.find(c.alphabet[0]), std::string::npos);

    Buffer nearly_full;
    nearly_full.add(std::string(5995, 'x').c_str());
    // A buffer already holding 5995 characters stops at 5999, however many characters are asked
    // for.
    c.generate(nearly_full, 1000000000);
    EXPECT_EQ(nearly_full.get_length(), 5999);
    Buffer none;
    // A negative count adds nothing.
    c.generate(none, -3);
    EXPECT_EQ(none.get_length(), 0);
  }
  // The test start state gives a repeatable string.
  kess_random_testcase_init();
  Buffer a, b;
  generate_random_hash_string(a, 16);
  kess_random_testcase_init();
  generate_random_hash_string(b, 16);
  EXPECT_STREQ(a.get_text(), b.get_text());
  Random member;
  Buffer c;
  member.generate_random_base32_string(c, 8);
  EXPECT_EQ(c.get_length(), 8);
}

TEST(Random, TimeSeededGeneratorsDiffer) {
  Random a(nullptr), b(nullptr);
  // Generators built from nullptr are seeded from the time, leave saved_carry at 0, and give
  // different runs.
  EXPECT_EQ(a.saved_carry, 0u);
  EXPECT_NE(draw(a, 4), draw(b, 4));
}
