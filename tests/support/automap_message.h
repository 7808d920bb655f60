// Builds the data of a "map" tag from cells, for tests and benchmarks.
// Every line starts full of "@" (the byte for 0); setters place values by
// grid position, so a test names the cells it cares about only.
#pragma once

#include <string>

namespace kess_test {

class automap_message {
 public:
  automap_message() {
    for (auto& l : vertical) l.assign(11, '@');
    for (auto& l : horizontal) l.assign(12, '@');
    for (auto& l : corner_a) l.assign(12, '@');
    for (auto& l : corner_b) l.assign(12, '@');
    for (auto& l : rooms) l.assign(44, '@');
  }

  // A room at grid (x, y), both odd 1..21.
  automap_message& room(int x, int y, int terrain, int features, int seed, int extra = 0) {
    std::string& l = rooms[y / 2];
    const int at = 4 * (x / 2);
    l[at] = byte(terrain);
    l[at + 1] = byte(features);
    l[at + 2] = byte(seed);
    l[at + 3] = byte(extra);
    return *this;
  }
  // A link at (x odd, y even) between a room and the one below it.
  automap_message& vertical_link(int x, int y, int value) {
    vertical[y / 2][x / 2] = byte(value);
    return *this;
  }
  // A link at (x even, y odd) between a room and the one right of it.
  automap_message& horizontal_link(int x, int y, int value) {
    horizontal[y / 2][x / 2] = byte(value);
    return *this;
  }
  // A corner at (x even, y even) with its two values.
  automap_message& corner(int x, int y, int first, int second) {
    corner_a[y / 2][x / 2] = byte(first);
    corner_b[y / 2][x / 2] = byte(second);
    return *this;
  }

  // The tag data: direction byte, the five sections, the trailer.
  std::string text(char direction = '@', const std::string& trailer = "") const {
    std::string out(1, direction);
    for (const auto& l : vertical) out += l + "\n";
    for (const auto& l : horizontal) out += l + "\n";
    for (const auto& l : corner_a) out += l + "\n";
    for (const auto& l : corner_b) out += l + "\n";
    for (const auto& l : rooms) out += l + "\n";
    return out + trailer;
  }

  std::string vertical[12], horizontal[11], corner_a[12], corner_b[12], rooms[11];

 private:
  static char byte(int value) { return static_cast<char>(value + 64); }
};

}  // namespace kess_test
