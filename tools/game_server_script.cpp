// Parser of the local game server's scripts.
#include "game_server_script.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// Maps one hex digit of either case to 0..15 and anything else to -1, which is how the \x escape
// rejects a bad digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits off the first blank-separated word of rest.
std::string take_word(std::string* rest) {
  // Leading blanks are skipped and only the single blank after the word is consumed, so in "send
  // hi" the word is "send" and rest is " hi", whose leading blank the TEXT keeps; a rest of only
  // blanks is cleared and yields an empty word, which every numeric parse then rejects.
  size_t start = rest->find_first_not_of(' ');
  if (start == std::string::npos) {
    rest->clear();
    return "";
  }
  size_t end = rest->find(' ', start);
  std::string word = rest->substr(start, end == std::string::npos ? std::string::npos : end - start);
  *rest = end == std::string::npos ? "" : rest->substr(end + 1);
  return word;
}

// A non-negative decimal number of at most 7 digits.
bool parse_count(const std::string& word, int* out) {
  // The 7-digit cap keeps the value below 10,000,000, so atoi cannot overflow an int; an empty
  // word fails here too.
  if (word.empty() || word.size() > 7) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  *out = std::atoi(word.c_str());
  return true;
}

// "3,5,1" gives {3,5,1}; an empty or zero item such as "3,,1" or "3,0" fails, and an empty word
// fails because nothing is pushed.
bool parse_sizes(const std::string& word, std::vector<size_t>* out) {
  std::stringstream list(word);
  std::string item;
  while (std::getline(list, item, ',')) {
    int n;
    if (!parse_count(item, &n) || n == 0) return false;
    out->push_back(size_t(n));
  }
  return !out->empty();
}

// "room LETTER TERRAIN FEATURES NAME|DESCRIPTION"
bool parse_room(std::string rest, game_server_area* area, std::string* error) {
  // The text is split at its first '|' before unescaping, so every later '|' belongs to the
  // description, and a '|' in the name can only be written as \x7c.
  const std::string letter = take_word(&rest);
  int terrain = 0, features = 0;
  if (letter.size() != 1 || !parse_count(take_word(&rest), &terrain) || !parse_count(take_word(&rest), &features) ||
      rest.find('|') == std::string::npos) {
    *error = "room needs LETTER TERRAIN FEATURES NAME|DESCRIPTION";
    return false;
  }
  std::string name, description;
  if (!game_server_unescape(rest.substr(0, rest.find('|')), &name, error) ||
      !game_server_unescape(rest.substr(rest.find('|') + 1), &description, error))
    return false;
  return area->add_room(letter[0], terrain, features, name, description, error);
}

bool parse_line(const std::string& line, kess_test::script* out, game_server_area* area, std::string* error) {
  std::string rest = line;
  const std::string command = take_word(&rest);
  std::string text;
  // One delay variable serves send_split, send_bytewise and pause; each sets it before use.
  int ms = 0;
  if (command == "send") {
    if (!game_server_unescape(rest, &text, error)) return false;
    out->send(text);
  } else if (command == "send_split") {
    std::vector<size_t> sizes;
    if (!parse_sizes(take_word(&rest), &sizes) || !parse_count(take_word(&rest), &ms)) {
      *error = "send_split needs SIZES DELAY TEXT";
      return false;
    }
    if (!game_server_unescape(rest, &text, error)) return false;
    out->send_split(text, sizes, ms);
  } else if (command == "send_bytewise") {
    if (!parse_count(take_word(&rest), &ms)) {
      *error = "send_bytewise needs DELAY TEXT";
      return false;
    }
    if (!game_server_unescape(rest, &text, error)) return false;
    out->send_bytewise(text, ms);
  } else if (command == "pause") {
    if (!parse_count(take_word(&rest), &ms)) {
      *error = "pause needs a time in ms";
      return false;
    }
    out->pause(ms);
  } else if (command == "expect") {
    if (!game_server_unescape(rest, &text, error)) return false;
    out->expect(text, 60000);
  } else if (command == "close") {
    out->close();
  } else if (command == "close_abrupt") {
    out->close_abrupt();
  } else if (command == "drop") {
    out->reset();
  } else if (command == "hold") {
    out->hold();
  } else if (command == "flood") {
    if (!game_server_unescape(rest, &text, error)) return false;
    if (text.empty()) {
      *error = "flood needs a text";
      return false;
    }
    out->flood(text);
  } else if (command == "answer" || command == "answer_close") {
    std::string line;
    // LINE is a single word, unescaped on its own, and must not be empty after unescaping; the
    // reply is the rest of the line after the one blank that follows LINE.
    if (!game_server_unescape(take_word(&rest), &line, error)) return false;
    if (line.empty()) {
      *error = command + " needs a line and a reply";
      return false;
    }
    if (!game_server_unescape(rest, &text, error)) return false;
    if (command == "answer")
      out->answer(line, text);
    else
      out->answer_and_close(line, text);
  } else if (command == "room") {
    // Rooms and rows accumulate in the one area passed in for the whole script, so an enter line
    // sees only the room and area lines that came before it.
    return parse_room(rest, area, error);
  } else if (command == "area") {
    area->add_row(rest);
  } else if (command == "enter") {
    const std::string letter = take_word(&rest);
    if (letter.size() != 1) {
      *error = "enter needs the LETTER of a room";
      return false;
    }
    return area->enter(letter[0], out, error);
  } else {
    *error = "unknown step '" + command + "'";
    return false;
  }
  return true;
}

}  // namespace

bool game_server_unescape(const std::string& text, std::string* out, std::string* error) {
  // The output is cleared first; on a failed escape it is left holding the bytes decoded so far.
  out->clear();
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    // A backslash as the last character has nothing to escape and is refused.
    if (++i == text.size()) {
      *error = "a lone '\\' ends the text";
      return false;
    }
    switch (text[i]) {
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 't': *out += '\t'; break;
      case 'e': *out += '\x1b'; break;
      case '\\': *out += '\\'; break;
      case 'x': {
        // Each digit is read only if it lies inside the text, so "\x4" at the end fails instead of
        // reading past it.
        int hi = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          *error = "\\x needs two hex digits";
          return false;
        }
        *out += char(hi * 16 + lo);
        // Skips the two digits; the loop's own increment then moves past the second.
        i += 2;
        break;
      }
      default:
        *error = std::string("unknown escape '\\") + text[i] + "'";
        return false;
    }
  }
  return true;
}

bool game_server_parse_script(const std::string& source, kess_test::script* out, std::string* error) {
  std::stringstream lines(source);
  std::string line;
  int number = 0;
  // One area per parse, shared by every line through parse_line.
  game_server_area area;
  while (std::getline(lines, line)) {
    number++;
    // A trailing CR is dropped so scripts saved with CR LF endings parse the same as LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(' ');
    // Blank and comment lines are skipped after being counted, so the line number in an error
    // still matches the source.
    if (first == std::string::npos || line[first] == '#') continue;
    std::string why;
    // Leading blanks are removed before dispatch, so steps may be indented.
    if (!parse_line(line.substr(first), out, &area, &why)) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}
