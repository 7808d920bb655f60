// A small walkable area for the local game server's scripts: rooms drawn as
// a picture of the automap's cells, turned into the answers a game server
// gives to walking and looking, each with the room's text and the map around
// it.
//
//   room LETTER TERRAIN FEATURES NAME|DESCRIPTION
//       a kind of room: TERRAIN is the map's terrain type (0 to 34), FEATURES
//       its marks (2 paved road, 4 path, 1 star, 8 up, 16 down); NAME and
//       DESCRIPTION take the escapes of TEXT
//   area ROW
//       one line of the picture (the text after the one blank). Every
//       character is a cell of the map: rooms stand at odd columns of odd
//       lines (counted from 0) as a LETTER or a blank (no room); between two
//       rooms a blank is an open way, '|' or '-' a wall, 'o' an open door and
//       'x' a locked one; the characters at even columns of even lines are
//       ignored ('+' reads well). The edge of a room towards no room is a wall.
//   enter LETTER
//       a step: the connection stands in the room of that LETTER (one room may
//       have it), the room is sent as by "look", and from now on, while
//       holding, "look" (or "l") shows the room where the player stands and
//       the walking commands ("north" or "n" ... "southwest" or "sw" or
//       "swest", "up", "down") walk: through an open way or door they send
//       the next room with its map scrolling in from the direction walked;
//       into a wall, a locked door or nothing they send a failed walk.
#pragma once

#include <string>
#include <vector>

#include "kess_test_net.h"

class game_server_area {
 public:
  // The three lines of the area language (their words read by the script
  // parser); false with a message in *error.
  bool add_room(char letter, int terrain, int features, const std::string& name, const std::string& description,
                std::string* error);
  void add_row(const std::string& row) { rows.push_back(row); }
  bool enter(char letter, kess_test::script* out, std::string* error) const;

  // The text and map of the room at the cell (x, y) of the picture, as sent
  // after a move in the direction byte given ('@' for none).
  std::string look(int x, int y, char direction) const;

 private:
  struct kind {
    char letter;
    int terrain, features;
    std::string name, description;
  };
  std::vector<kind> kinds;
  std::vector<std::string> rows;

  char cell(int x, int y) const;
  const kind* room_at(int x, int y) const;
  int link_value(int x, int y) const;
  bool passable(int x, int y) const;
  int exit_mask(int x, int y) const;
};
