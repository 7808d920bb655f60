// The automap's map state without a window: decoding, the scroll animation,
// the queue of maps, failed walks, mouse sectors and terrain colours.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automap_message.h"
#include "kess_automap_state.h"
#include "kess_random.h"
#include "log_capture.h"

namespace {

// The state with its hooks counted; each redraw records the terrain of the
// player's room, which the tests use to tell maps apart.
struct recording_map : kess_automap_state {
  explicit recording_map(int c = 11) : kess_automap_state(c) {}
  // Setting animating lets the tests keep calling periodic_update until the state clears the flag
  // itself.
  void redraw() override {
    drawn.push_back(grid[11][11].terrain);
    animating = 1;
  }
  void repaint_view() override { repaints++; }
  void start_wall_bump() override { bumps++; }
  std::vector<int> drawn;
  int repaints = 0, bumps = 0;
};

// Hands the text over in a buffer of its exact length, without a NUL, so that
// a read past the end shows under the address sanitizer.
void parse(kess_automap_state& map, const std::string& text) {
  std::unique_ptr<char[]> exact(new char[text.size() + 1]);
  std::memcpy(exact.get(), text.data(), text.size());
  map.parse_socket_data(exact.get(), static_cast<int>(text.size()));
}
// Goes through display_socket_data, the route that queues a map while another one moves, whereas
// parse decodes at once.
void arrive(kess_automap_state& map, const std::string& text) {
  std::unique_ptr<char[]> exact(new char[text.size() + 1]);
  std::memcpy(exact.get(), text.data(), text.size());
  map.display_socket_data(exact.get(), static_cast<int>(text.size()));
}

// A message whose player room has the given terrain, scrolling as given.
std::string marked_map(int terrain, char direction = 'A') {
  // Room 11, 11 is the player's room, the cell that redraw records.
  return kess_test::automap_message().room(11, 11, terrain, 0, 5).text(direction);
}

// Stops when the transition ends, or after 1000 steps if it never ends, and returns how many steps
// it took.
int settle(kess_automap_state& map) {
  int steps = 0;
  while (map.map_in_transition() && steps < 1000) {
    map.periodic_update();
    steps++;
  }
  return steps;
}

// Steps until the next queued map is drawn.
void next_map(recording_map& map) {
  // Capped at 1000 updates, so a map that is never drawn ends the loop instead of hanging the
  // test.
  const size_t drawn = map.drawn.size();
  for (int i = 0; i < 1000 && map.drawn.size() == drawn; i++) map.periodic_update();
}

// Every cell gets a value derived from its coordinates, so a value written to the wrong cell
// fails: rooms at odd x and odd y, vertical links at odd x and even y, horizontal links at even x
// and odd y, and corners at both even, whose second value lands 16 bits up; the corner at 2, 4
// expects 0 | 3 << 16.
TEST(AutomapDecoder, EverySectionFillsItsCells) {
  kess_test::automap_message m;
  for (int y = 0; y <= 22; y += 2)
    for (int x = 1; x <= 21; x += 2) m.vertical_link(x, y, (x + y) % 5);
  for (int y = 1; y <= 21; y += 2)
    for (int x = 0; x <= 22; x += 2) m.horizontal_link(x, y, (x * y) % 5);
  for (int y = 0; y <= 22; y += 2)
    for (int x = 0; x <= 22; x += 2) m.corner(x, y, (x + 2 * y) % 5, (2 * x + y) % 5);
  for (int y = 1; y <= 21; y += 2)
    for (int x = 1; x <= 21; x += 2) m.room(x, y, (x + y) % 35, x % 32, y + 1, x + y);
  recording_map map;
  kess_test::log_capture log(2);
  parse(map, m.text('@'));
  EXPECT_EQ(log.text(), "");
  for (int x = 0; x < 23; x++) {
    for (int y = 0; y < 23; y++) {
      const automap_cell& c = map.grid[x][y];
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      if (x % 2 && y % 2) {
        EXPECT_EQ(c.terrain, (x + y) % 35);
        EXPECT_EQ(c.features, x % 32);
        EXPECT_EQ(c.seed, y + 1);
        EXPECT_EQ(c.extra, x + y);
        EXPECT_EQ(c.link, 0);
      } else if (x % 2) {
        EXPECT_EQ(c.link, (x + y) % 5);
      } else if (y % 2) {
        EXPECT_EQ(c.link, (x * y) % 5);
      } else {
        EXPECT_EQ(c.link, (x + 2 * y) % 5 | ((2 * x + y) % 5) << 16);
      }
    }
  }
  EXPECT_EQ(map.drawn.size(), 1u);
  EXPECT_EQ(map.step_counter, 0);
  EXPECT_EQ(map.scroll_x, 0);
  EXPECT_EQ(map.scroll_y, 0);
}

TEST(AutomapDecoder, MalformedLines) {
  const std::string full =
      kess_test::automap_message().room(11, 11, 3, 0, 9).horizontal_link(0, 1, 3).horizontal_link(10, 1, 2).text('@');
  // One direction byte, then 12 lines of 11 bytes plus newline, 11 lines of 13, and two corner
  // sections of 12 lines of 13 bytes: 1 + 144 + 143 + 312 = 600.
  const size_t rooms_start = 1 + 12 * 12 + 11 * 13 + 2 * 12 * 13;
  const std::string section1_line = "ABCDEFGHIJK\n";
  const std::string rest_after_first_line = full.substr(1 + section1_line.size());
  struct Case {
    const char* name;
    std::string text;
    const char* log;  // expected note, or "" for none
    std::function<void(const recording_map&)> check;
  };
  // Link bytes count from 64, so "ABCDEFGHIJK" gives 1 to 11 along row 0 and "ABC" gives 3 at x 5;
  // in the cut room group, 'Q' gives terrain 17, '@' gives features 0 and 'a' gives seed 33; and a
  // signed \xC1 gives -63 - 64.
  const Case cases[] = {
      {"a line of exactly 11 bytes logs nothing", "@" + section1_line + rest_after_first_line, "",
       [](const recording_map& m) {
         EXPECT_EQ(m.grid[1][0].link, 1);
         EXPECT_EQ(m.grid[21][0].link, 11);
         EXPECT_EQ(m.grid[11][11].terrain, 3);
       }},
      {"a twelfth byte is reported and the rest of its line skipped",
       "@ABCDEFGHIJKXYZ\n" + rest_after_first_line, "bogus char '88' found in section 1.\n",
       [](const recording_map& m) {
         EXPECT_EQ(m.grid[21][0].link, 11);
         EXPECT_EQ(m.grid[1][2].link, 0);
         EXPECT_EQ(m.grid[11][11].terrain, 3);
       }},
      {"a newline after the direction byte leaves section 1's first row empty",
       "@\n\n\nABCDEFGHIJK\n", "",
       [](const recording_map& m) {
         EXPECT_EQ(m.grid[1][0].link, 0);
         EXPECT_EQ(m.grid[1][2].link, 1);
         EXPECT_EQ(m.grid[21][2].link, 11);
       }},
      {"a short line leaves the rest of its row at 0", "@ABC\n" + rest_after_first_line, "",
       [](const recording_map& m) {
         EXPECT_EQ(m.grid[5][0].link, 3);
         EXPECT_EQ(m.grid[7][0].link, 0);
         EXPECT_EQ(m.grid[11][11].terrain, 3);
       }},
      {"a message ending mid-line in section 2 keeps what came before", full.substr(0, 1 + 12 * 12 + 5),
       "bogus char '0' found in section 2.\n",
       [](const recording_map& m) {
         EXPECT_EQ(m.grid[0][1].link, 3);
         EXPECT_EQ(m.grid[10][1].link, 0);
         EXPECT_EQ(m.grid[11][11].seed, 0);
         EXPECT_EQ(m.step_mode, 0);
       }},
      {"only the direction byte", "A", "bogus char '0' found in section 1.\n",
       [](const recording_map& m) {
         EXPECT_EQ(m.scroll_y, 22);
         EXPECT_EQ(m.drawn.size(), 1u);
       }},
      {"a room group cut inside by the end of the data", full.substr(0, rooms_start) + "Q@a",
       "bogus char '0' found in section 3.\n",
       [](const recording_map& m) {
         EXPECT_EQ(m.grid[1][1].terrain, 17);
         EXPECT_EQ(m.grid[1][1].features, 0);
         EXPECT_EQ(m.grid[1][1].seed, 33);
         EXPECT_EQ(m.grid[1][1].extra, 0);  // never read
       }},
      {"a surplus room byte", full.substr(0, full.size() - 1) + "QQ\n", "bogus char '81' found in section 3.\n",
       [](const recording_map& m) { EXPECT_EQ(m.grid[21][21].seed, 0); }},
      {"bytes count as signed", std::string("@\xC1") + "\n", "",
       [](const recording_map& m) { EXPECT_EQ(m.grid[1][0].link, -63 - 64); }},
  };
  // Each case gets a fresh map and log capture; a case with a note needs that note somewhere in
  // the log, and one without needs the log empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recording_map map;
    kess_test::log_capture log(2);
    parse(map, c.text);
    const std::string logged = log.text();
    if (*c.log)
      EXPECT_NE(logged.find(c.log), std::string::npos) << logged;
    else
      EXPECT_EQ(logged, "");
    c.check(map);
  }
}

TEST(AutomapDecoder, RoomOfByte64IsNoRoomAndCornerBytesKeepSixBits) {
  kess_test::automap_message m;
  m.room(11, 11, 0, 0, 0).room(13, 11, 2, 2, 1);
  // Only the low six bits of a corner byte are kept, so the 4 of the first byte joins the 2 from
  // 'B' shifted up 16.
  m.corner_a[0][0] = '\xC4';  // 0xC4 & 63 = 4
  m.corner_b[0][0] = 'B';
  recording_map map;
  parse(map, m.text());
  EXPECT_EQ(map.grid[11][11].seed, 0);
  EXPECT_EQ(map.grid[13][11].seed, 1);
  EXPECT_EQ(map.grid[0][0].link, 4 | (2 << 16));
}

TEST(AutomapDecoder, DirectionByteSetsTheScroll) {
  struct Case {
    char direction;
    int x, y;
  };
  const Case cases[] = {{'A', 0, 22},  {'B', -22, 0},  {'C', 0, -22}, {'D', 22, 0}, {'E', -22, 22},
                        {'F', -22, -22}, {'G', 22, -22}, {'H', 22, 22}, {'I', 0, 0},  {'@', 0, 0}};
  for (const Case& c : cases) {
    recording_map map;
    parse(map, marked_map(1, c.direction));
    EXPECT_EQ(map.scroll_x, c.x) << c.direction;
    EXPECT_EQ(map.scroll_y, c.y) << c.direction;
    EXPECT_EQ(map.map_in_transition(), c.x || c.y ? 1 : 0);
  }
}

TEST(AutomapAnimation, TrailerRunsTheZoomCounterUpOrDown) {
  struct Case {
    const char* trailer;
    std::vector<int> counter;  // after parsing, then after each step
  };
  // Trailer A runs the counter 1 to 9 and ends at 0, B runs it 9 down to 1 and ends at 0, and C or
  // no trailer leaves it at 0; step_mode is the trailer byte minus 64.
  const Case cases[] = {{"A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
                        {"B", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
                        {"C", {0}},
                        {"", {0}}};
  for (const Case& c : cases) {
    recording_map map;
    parse(map, kess_test::automap_message().text('@', c.trailer));
    std::vector<int> seen{map.step_counter};
    while (map.map_in_transition()) {
      map.periodic_update();
      seen.push_back(map.step_counter);
    }
    EXPECT_EQ(seen, c.counter) << c.trailer;
    EXPECT_EQ(map.step_mode, *c.trailer ? *c.trailer - 64 : 0);
  }
}

TEST(AutomapAnimation, MoveScrollsBackInEightToElevenStepsThenIdles) {
  // Resetting the random source makes the step lengths repeatable from one run to the next.
  xrand_test_reset();
  for (char direction = 'A'; direction <= 'H'; direction++) {
    recording_map map;
    parse(map, marked_map(1, direction));
    int previous = std::abs(map.scroll_x) + std::abs(map.scroll_y);
    int steps = 0;
    while (map.map_in_transition()) {
      map.periodic_update();
      const int now = std::abs(map.scroll_x) + std::abs(map.scroll_y);
      // Each step must shrink the remaining distance by at least 1 along an axis and 2 along a
      // diagonal, taking 8 to 11 steps with one repaint each; an update once the map has settled
      // must not repaint.
      EXPECT_GE(previous - now, direction <= 'D' ? 1 : 2);
      previous = now;
      steps++;
    }
    EXPECT_GE(steps, 8) << direction;
    EXPECT_LE(steps, 11) << direction;
    EXPECT_EQ(map.repaints, steps);
    EXPECT_EQ(map.animating, 0);  // the step that settled it found nothing queued
    map.periodic_update();
    EXPECT_EQ(map.repaints, steps);
  }
}

TEST(AutomapQueue, BurstDuringATransitionPlaysInOrderFasterAndSlowsBack) {
  xrand_test_reset();
  recording_map map;
  // The first map is drawn at once and the next three wait in the queue; each one drawn from the
  // queue plays at step_speed 1, and the speed drops back to 0 once the queue is empty.
  arrive(map, marked_map(1));
  for (int t = 2; t <= 4; t++) arrive(map, marked_map(t));
  EXPECT_EQ(map.drawn, std::vector<int>{1});
  EXPECT_EQ(map.queued_count(), 3);
  std::vector<int> speeds;
  while (map.animating) {
    const size_t drawn = map.drawn.size();
    map.periodic_update();
    if (map.drawn.size() != drawn) speeds.push_back(map.step_speed);
  }
  EXPECT_EQ(map.drawn, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(speeds, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(map.step_speed, 0);
  EXPECT_EQ(map.queued_count(), 0);
}

TEST(AutomapQueue, MapArrivingWhileOlderMapsWaitGoesBehindThem) {
  recording_map map;
  arrive(map, marked_map(1));
  arrive(map, marked_map(2, '@'));  // settles as soon as it is drawn
  arrive(map, marked_map(3));
  settle(map);  // the step that ends map 1's scroll draws map 2, which needs none
  ASSERT_EQ(map.drawn, (std::vector<int>{1, 2}));
  ASSERT_FALSE(map.map_in_transition());
  arrive(map, marked_map(4));
  // Map 4 arrives while the scroll is idle but map 3 is still queued, so map 3 is drawn at once
  // and map 4 waits behind it.
  EXPECT_EQ(map.drawn, (std::vector<int>{1, 2, 3}));
  while (map.animating) map.periodic_update();
  EXPECT_EQ(map.drawn, (std::vector<int>{1, 2, 3, 4}));
}

TEST(AutomapQueue, HoldsAtMost64MapsAndCutsLongOnes) {
  recording_map map;
  arrive(map, marked_map(30));
  kess_test::log_capture log(2);
  // 65 arrivals into a queue that holds 64 drop the oldest (terrain 0), so the next map drawn has
  // terrain 1.
  for (int t = 0; t < 65; t++) arrive(map, marked_map(t % 30));
  EXPECT_EQ(map.queued_count(), 64);
  EXPECT_TRUE(log.has("queue full, dropping the oldest map"));
  next_map(map);
  EXPECT_EQ(map.drawn.back(), 1);  // map 0 was dropped

  recording_map cut;
  arrive(cut, marked_map(1));
  std::string longer = marked_map(7, '@');
  // Padded with newlines to 5000 bytes: the message is logged as too big but still queued, and its
  // player room of terrain 7 survives the cut.
  longer += std::string(5000 - longer.size(), '\n');
  kess_test::log_capture log2(2);
  arrive(cut, longer);
  EXPECT_TRUE(log2.has("queue_socket_data() - automap too big, got len 5000.\n"));
  next_map(cut);
  EXPECT_EQ(cut.drawn.back(), 7);
}

TEST(AutomapWalkFail, BumpsTwoThirdsOfACellAndSpringsBack) {
  struct Case {
    const char* data;
    int x, y;
  };
  // Digits 0 to 7 bump 7 pixels, two thirds of a cell of 11, along each axis the direction uses;
  // any other text, an empty string or null bumps nothing; every bump springs back to 0.
  const Case cases[] = {{"0", 0, -7}, {"1", 7, 0},  {"2", 0, 7},   {"3", -7, 0},
                        {"4", 7, -7}, {"5", 7, 7},  {"6", -7, 7},  {"7", -7, -7},
                        {"8", 0, 0},  {"-1", 0, 0}, {"north", 0, 0}, {"", 0, 0}, {nullptr, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data ? c.data : "null");
    recording_map map;
    map.walk_fail(c.data, c.data ? static_cast<int>(std::strlen(c.data)) : 0);
    EXPECT_EQ(map.scroll_x, c.x);
    EXPECT_EQ(map.scroll_y, c.y);
    const int bumped = c.x || c.y;
    EXPECT_EQ(map.bumps, bumped);
    EXPECT_EQ(map.animating, bumped);
    settle(map);
    EXPECT_EQ(map.scroll_x, 0);
  }
  recording_map moving;
  parse(moving, marked_map(1, 'B'));
  // While a move is still scrolling, a failed walk is ignored: the -22 offset stays and no bump
  // starts.
  moving.walk_fail("0", 1);
  EXPECT_EQ(moving.scroll_x, -22);
  EXPECT_EQ(moving.scroll_y, 0);
  EXPECT_EQ(moving.bumps, 0);
}

TEST(AutomapState, FullClearEmptiesGridQueueAndSpeed) {
  recording_map map;
  arrive(map, marked_map(1));
  for (int t = 2; t <= 5; t++) arrive(map, marked_map(t));
  next_map(map);
  ASSERT_GT(map.step_speed, 0);
  // full_clear redraws with an emptied grid, which is why the last recorded terrain is 0.
  map.full_clear();
  EXPECT_EQ(map.queued_count(), 0);
  EXPECT_EQ(map.step_speed, 0);
  EXPECT_EQ(map.map_in_transition(), 0);
  EXPECT_EQ(map.grid[11][11].seed, 0);
  EXPECT_EQ(map.drawn.back(), 0);
  EXPECT_EQ(map.clear_map_data(), 23);
}

TEST(AutomapState, CellSizeIsBoundedAndSetsTheSizes) {
  // The cell size is held between 5 and 41; the rows fit view_size = 18 × cell + 3 and map_size =
  // 23 × cell, e.g. 11 gives 201 and 253.
  const int sizes[][4] = {{11, 11, 201, 253}, {1, 5, 93, 115}, {400, 41, 741, 943}, {-3, 5, 93, 115}};
  for (const auto& s : sizes) {
    recording_map map(s[0]);
    EXPECT_EQ(map.cell_size, s[1]);
    EXPECT_EQ(map.view_size, s[2]);
    EXPECT_EQ(map.map_size, s[3]);
  }
}

TEST(AutomapSectors, PointsOfTheViewAtCellSizeEleven) {
  // At cell size 11 in a 201-pixel view, the centre is sector 0, the outer ring is 1 to 8, and the
  // right-hand corners are 9 and 10.
  const int cases[][3] = {{190, 190, 9}, {190, 20, 10}, {190, 100, 1}, {100, 100, 0}, {112, 88, 0},
                          {100, 20, 7},  {40, 160, 4},  {160, 160, 2}, {20, 100, 5},  {100, 180, 3},
                          {30, 30, 6},   {160, 40, 8},  {113, 100, 1}, {168, 169, 9}, {167, 100, 1}};
  for (const auto& c : cases) EXPECT_EQ(kess_automap_sector(c[0], c[1], 201, 11), c[2]) << c[0] << ", " << c[1];
  // Sectors 1 to 10 map to walking commands; sectors 0 and 11 have none, so the lookup returns
  // null for them.
  const char* const commands[] = {nullptr, "east",  "southeast", "south", "southwest", "west",
                                  "northwest", "north", "northeast", "down", "up"};
  for (int s = 0; s <= 10; s++) {
    const char* got = kess_automap_sector_command(s);
    EXPECT_STREQ(got ? got : "", commands[s] ? commands[s] : "") << s;
  }
  EXPECT_EQ(kess_automap_sector_command(11), nullptr);
}

TEST(AutomapColours, BaseDarkAndBright) {
  struct Case {
    int terrain;
    kess_color dark, base, bright;
  };
  // Terrain 40 and -1 get the same grey fallback colours.
  const Case cases[] = {
      {40, {54, 54, 54}, {64, 64, 64}, {76, 76, 76}},   {-1, {54, 54, 54}, {64, 64, 64}, {76, 76, 76}},
      {3, {0, 216, 0}, {0, 255, 0}, {0, 255, 0}},       {2, {108, 76, 28}, {128, 90, 34}, {153, 108, 40}},
      {19, {0, 192, 240}, {0, 240, 240}, {128, 255, 255}}, {24, {192, 255, 255}, {216, 216, 216}, {216, 255, 255}},
      {25, {224, 0, 0}, {255, 32, 0}, {255, 160, 0}},    {34, {0, 81, 0}, {0, 96, 0}, {0, 115, 0}},
  };
  for (const Case& c : cases) {
    kess_color dark, base, bright;
    kess_automap_terrain_colors(c.terrain, dark, base, bright);
    EXPECT_EQ(dark, c.dark) << c.terrain;
    EXPECT_EQ(base, c.base) << c.terrain;
    EXPECT_EQ(bright, c.bright) << c.terrain;
  }
}

}  // namespace
