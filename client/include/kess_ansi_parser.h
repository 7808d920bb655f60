// The subset of ANSI escape sequences that the game server sends.
//
// Wire form read here:
//   text bytes             plain text; TAB and LF kept, other controls dropped,
//                          bytes 128..255 shown as '.'
//   ESC [ digits m         one SGR value; the digits accumulate in base 16
//                          (the digits 3 1 give 49), saturating instead of overflowing
//   ESC [ digits <other>   not handled: reported, and the parser is back in text
//                          (so "ESC[1;31m" shows "31m" as text)
//   ESC <other than [>     a one-character code (ESC c resets the terminal)
// State persists between calls: a sequence may be split across reads. Text is
// handed on in segments of at most 256 characters.
#pragma once

// Receives what the parser found; the parser itself never draws.
class kess_ansi_sink {
 public:
  virtual ~kess_ansi_sink() = default;
  // A run of plain text (never empty, at most 256 characters, not terminated).
  virtual void ansi_text(const char* text, int length) = 0;
  // A line feed ended the previous segment (its '\n' was the segment's last byte).
  virtual void ansi_line_end() = 0;
  // ESC [ value m.
  virtual void ansi_sgr(int value) = 0;
  // ESC followed by a byte other than '['.
  virtual void ansi_escape_code(int code) = 0;
  // ESC [ digits followed by an unhandled final byte.
  virtual void ansi_unhandled(int code) = 0;
};

class kess_ansi_parser {
 public:
  static constexpr int segment_size = 256;

  enum state {
    plain_text = 1,  // text bytes; ESC goes to escape
    escape = 2,      // after ESC: '[' starts a parameter, anything else is a one-byte code
  };
  enum escape_step {
    after_escape = 0,   // waits for '[' or a one-byte code, then back to text
    in_parameter = 1,   // after ESC '[': digits, then 'm' or an unhandled byte, then back to text
  };

  void parse(const char* data, int length, kess_ansi_sink& sink);

  int parser_state = plain_text;
  int escape_state = after_escape;
  int parameter = 0;
};
