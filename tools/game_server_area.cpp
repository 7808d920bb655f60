// The walkable area of the local game server's scripts.
#include "game_server_area.h"

#include "automap_message.h"

namespace {

// One walking way; `words` are matched whole as command lines, and exit_bit is its bit in the exit
// mask.
struct direction {
  const char* name;
  std::vector<std::string> words;  // every command that walks this way
  int dx, dy;                      // one room step is two cells; 0, 0 for up and down
  char map_byte;                   // the map's scroll direction after this move
  int walkfail;                    // the failed walk's direction, -1: none
  int exit_bit;
};

// walkfail values 0 to 7 follow table order; up and down have none and, having no step, never
// pass.
const direction directions[] = {
    {"north", {"north", "n"}, 0, -1, 'A', 0, 1},
    {"east", {"east", "e"}, 1, 0, 'B', 1, 4},
    {"south", {"south", "s"}, 0, 1, 'C', 2, 16},
    {"west", {"west", "w"}, -1, 0, 'D', 3, 64},
    {"northeast", {"northeast", "ne", "neast"}, 1, -1, 'E', 4, 2},
    {"southeast", {"southeast", "se", "seast"}, 1, 1, 'F', 5, 8},
    {"southwest", {"southwest", "sw", "swest"}, -1, 1, 'G', 6, 32},
    {"northwest", {"northwest", "nw", "nwest"}, -1, -1, 'H', 7, 128},
    {"up", {"up", "u"}, 0, 0, '@', -1, 256},
    {"down", {"down", "d"}, 0, 0, '@', -1, 512},
};

// True only when exactly one of dx and dy is nonzero, so the four diagonals and up and down never
// count as open.
bool is_cardinal(const direction& d) { return (d.dx == 0) != (d.dy == 0); }

std::string place_name(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

}  // namespace

bool game_server_area::add_room(char letter, int terrain, int features, const std::string& name,
                                const std::string& description, std::string* error) {
  // These characters are the area's drawing marks, so a room letter may not use them.
  if (letter == ' ' || letter == '|' || letter == '-' || letter == 'o' || letter == 'x' || letter == '+') {
    *error = std::string("'") + letter + "' cannot mark a room";
    return false;
  }
  if (terrain < 0 || terrain > 34 || features < 0 || features > 31) {
    *error = "room needs a terrain of 0 to 34 and features of 0 to 31";
    return false;
  }
  for (const kind& k : kinds)
    if (k.letter == letter) {
      *error = std::string("room '") + letter + "' is given twice";
      return false;
    }
  kinds.push_back({letter, terrain, features, name, description});
  return true;
}

// Points past the grid or past a short row read as a space, so ragged rows act as open gaps.
char game_server_area::cell(int x, int y) const {
  if (y < 0 || x < 0 || size_t(y) >= rows.size() || size_t(x) >= rows[size_t(y)].size()) return ' ';
  return rows[size_t(y)][size_t(x)];
}

// Rooms exist only at odd x and odd y, and only for letters given to add_room.
const game_server_area::kind* game_server_area::room_at(int x, int y) const {
  if (x % 2 == 0 || y % 2 == 0) return nullptr;
  const char c = cell(x, y);
  for (const kind& k : kinds)
    if (k.letter == c) return &k;
  return nullptr;
}

// The map's value of the link cell (x, y): 0 open, 2 open door, 3 locked
// door, 4 wall; 0 where no room is on either side.
int game_server_area::link_value(int x, int y) const {
  // An odd x means a link between the rooms above and below: (11, 10) joins (11, 9) and (11, 11).
  const bool vertical = x % 2 != 0;
  const bool first = vertical ? room_at(x, y - 1) != nullptr : room_at(x - 1, y) != nullptr;
  const bool second = vertical ? room_at(x, y + 1) != nullptr : room_at(x + 1, y) != nullptr;
  if (!first && !second) return 0;
  const char c = cell(x, y);
  if (c == 'o') return 2;
  if (c == 'x') return 3;
  // A space is open only between two rooms; a space or wall mark on a room's edge toward no room
  // reads as wall 4.
  return first && second && c == ' ' ? 0 : 4;
}

bool game_server_area::passable(int x, int y) const {
  const int v = link_value(x, y);
  const bool vertical = x % 2 != 0;
  const bool both = vertical ? room_at(x, y - 1) && room_at(x, y + 1) : room_at(x - 1, y) && room_at(x + 1, y);
  // Needs rooms on both sides, and only open links (0) or open doors (2) pass; locked doors and
  // walls stop.
  return both && (v == 0 || v == 2);
}

int game_server_area::exit_mask(int x, int y) const {
  int mask = 0;
  for (const direction& d : directions)
    if (is_cardinal(d) && passable(x + d.dx, y + d.dy)) mask |= d.exit_bit;
  return mask;
}

std::string game_server_area::look(int x, int y, char direction_byte) const {
  const kind* here = room_at(x, y);
  if (!here) return "";
  // The map: the player's room in the middle cell (11, 11).
  kess_test::automap_message map;
  for (int my = 0; my <= 22; my++)
    for (int mx = 0; mx <= 22; mx++) {
      // Area coordinates are shifted so the player's room lands in map cell (11, 11), giving 11 by
      // 11 room places.
      const int ax = mx - 11 + x, ay = my - 11 + y;
      if (mx % 2 != 0 && my % 2 != 0) {
        // The last value comes from the position alone: the test's room A at (1, 3) gets (7 + 39)
        // % 63 + 1 = 47, always within 1 to 63.
        if (const kind* k = room_at(ax, ay)) map.room(mx, my, k->terrain, k->features, (ax * 7 + ay * 13) % 63 + 1);
      } else if (mx % 2 != 0) {
        map.vertical_link(mx, my, link_value(ax, ay));
      } else if (my % 2 != 0) {
        map.horizontal_link(mx, my, link_value(ax, ay));
      } else {
        // Cells with even x and even y are corners, always drawn as 4, 4.
        map.corner(mx, my, 4, 4);
      }
    }
  const int mask = exit_mask(x, y);
  std::string exits;
  for (const direction& d : directions)
    if (mask & d.exit_bit) exits += (exits.empty() ? "" : " ") + std::string(d.name);
  // The mask is sent as two letters, its bits above 5 and its low five bits: mask 1 gives "AB".
  const char dirs[] = {char('A' + (mask >> 5)), char('A' + (mask & 31)), 0};
  return "\r\n\x1b[1m\x1b[33m" + here->name + "\x1b[0m\r\n   " + here->description +
         "\r\n\x1b[0m\x1b[32mObvious exits: " + (exits.empty() ? "none" : exits) + "\x1b[0m\r\n;smap;" +
         map.text(direction_byte) + ";emap;;sdirs;on " + dirs + ";edirs;";
}

bool game_server_area::enter(char letter, kess_test::script* out, std::string* error) const {
  int start_x = -1, start_y = -1, found = 0;
  // Only odd cells are scanned, matching where room_at finds rooms.
  for (int y = 1; size_t(y) < rows.size(); y += 2)
    for (int x = 1; size_t(x) < rows[size_t(y)].size(); x += 2)
      if (cell(x, y) == letter && room_at(x, y)) {
        start_x = x, start_y = y;
        found++;
      }
  if (found != 1) {
    *error = std::string("enter needs exactly one room marked '") + letter + "' in the area";
    return false;
  }
  // Places are named "x,y", so room A at (1, 3) is "1,3"; the first look has no scroll direction.
  out->enter(place_name(start_x, start_y)).send(look(start_x, start_y, '@'));
  for (int y = 1; size_t(y) < rows.size(); y += 2)
    for (int x = 1; size_t(x) < rows[size_t(y)].size(); x += 2) {
      if (!room_at(x, y)) continue;
      const std::string here = place_name(x, y);
      for (const char* word : {"look", "l"}) out->answer_in(here, word, look(x, y, '@'));
      for (const direction& d : directions) {
        // A room step jumps two cells, over the link cell at (x + dx, y + dy).
        const int tx = x + 2 * d.dx, ty = y + 2 * d.dy;
        std::string reply, next;
        // A passable way answers with the target room's look, scrolled by this way's map byte, and
        // moves the player there.
        if (is_cardinal(d) && passable(x + d.dx, y + d.dy)) {
          reply = look(tx, ty, d.map_byte);
          next = place_name(tx, ty);
        } else {
          // Locked doors are only reported for compass ways; every other failure keeps the player
          // in place with the plain refusal.
          const bool locked = is_cardinal(d) && link_value(x + d.dx, y + d.dy) == 3;
          reply = locked ? "\r\nThe door is locked.\r\n" : "\r\nAlas, you cannot go that way.\r\n";
          // Up and down fail with text only; south from the test's tarn gives
          // ";swalkfail;2;ewalkfail;".
          if (d.walkfail >= 0) reply += ";swalkfail;" + std::to_string(d.walkfail) + ";ewalkfail;";
        }
        for (const std::string& word : d.words) out->answer_in(here, word, reply, next);
      }
    }
  return true;
}
