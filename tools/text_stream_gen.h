// A generated stream of coloured game lines, the same on every run: words of a
// game's room and combat text with 3 to 9 colour changes per line, each change
// written the way the server writes it (one value per escape sequence, so
// "bright cyan" is ESC[1m ESC[36m), lines ending in CR LF. About 135 bytes per
// line on the wire. Used by the terminal benchmarks and by make_text_stream.
#pragma once

#include <cstdint>
#include <string>

namespace kess_stream_gen {

// Appends `lines` generated lines to *out.
inline void generate(long lines, std::string* out) {
  static const char* const words[] = {
      "ember",  "moor",   "the",    "guard",  "watches", "a",     "road",   "of",     "ash",    "lantern",
      "north",  "gate",   "cold",   "wind",   "market",  "you",   "hit",    "rat",    "with",   "your",
      "sword",  "misses", "blood",  "stone",  "tower",   "old",   "iron",   "smoke",  "east",   "square",
      "and",    "bends",  "toward", "in",     "shadow",  "dark",  "bright", "gold",   "coins",  "ranger"};
  static const char* const colours[] = {"31", "32", "33", "34", "35", "36", "37"};
  static const char* const modes[] = {"", "\x1b[1m", "\x1b[0m", "\x1b[2m"};
  uint64_t seed = 0x2545F4914F6CDD1DULL;
  auto next = [&seed]() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return static_cast<uint32_t>(seed >> 11);
  };
  for (long i = 0; i < lines; i++) {
    const int changes = 3 + static_cast<int>(next() % 7);
    const int target = 68 + static_cast<int>(next() % 24);  // visible characters
    int length = 0;
    int done = 0;
    while (length < target) {
      // Colour changes spread over the line: one before roughly every
      // target / changes characters.
      if (done < changes && length >= done * target / changes) {
        out->append(modes[next() % 4]);
        out->append("\x1b[");
        out->append(colours[next() % 7]);
        out->push_back('m');
        done++;
      }
      const char* word = words[next() % 40];
      out->append(word);
      out->push_back(' ');
      length += static_cast<int>(std::char_traits<char>::length(word)) + 1;
    }
    out->append("\x1b[0m\r\n");
  }
}

// A local game server script (tools/game_server_script.h) that waits for the
// client's first line, sends `lines` generated lines followed by the line
// "END-OF-STREAM" and a log-in tag (which the client answers with
// "tqlstatus" on its next tick), waits for that answer, stays connected for
// idle_ms and closes the connection.
inline std::string server_script(long lines, int idle_ms) {
  std::string stream;
  stream.reserve(static_cast<size_t>(lines) * 140);
  generate(lines, &stream);
  stream += "END-OF-STREAM\r\n;slogin;bench;elogin;";
  std::string escaped;
  escaped.reserve(stream.size() + stream.size() / 4);
  for (unsigned char c : stream) {
    if (c == 27)
      escaped += "\\e";
    else if (c == '\r')
      escaped += "\\r";
    else if (c == '\n')
      escaped += "\\n";
    else if (c == '\\')
      escaped += "\\\\";
    else
      escaped += static_cast<char>(c);
  }
  return "expect \\n\nsend " + escaped + "\nexpect tqlstatus\npause " + std::to_string(idle_ms) + "\nclose\n";
}

}  // namespace kess_stream_gen
