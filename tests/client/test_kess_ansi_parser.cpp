// The terminal's escape parser, SGR values and palettes.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "kess_ansi_palette.h"
#include "kess_ansi_parser.h"

namespace {

// One line per event; adjacent text events are joined so that the events do
// not depend on how the input was split.
struct Recorder : kess_ansi_sink {
  // Finished event lines; pending holds text that has not yet been closed off by a non-text event
  // or by finish.
  std::string events;
  std::string pending;
  // Called before every non-text event, so text that reached the sink over several calls becomes
  // one event, and splitting the input does not change the event list.
  void text_done() {
    if (!pending.empty()) events += "text[" + pending + "]\n";
    pending.clear();
  }
  // Each text call must carry between 1 and 256 bytes.
  void ansi_text(const char* text, int length) override {
    EXPECT_GT(length, 0);
    EXPECT_LE(length, 256);
    pending.append(text, static_cast<size_t>(length));
  }
  void ansi_line_end() override {
    text_done();
    events += "eol\n";
  }
  void ansi_sgr(int value) override {
    text_done();
    events += "sgr " + std::to_string(value) + "\n";
  }
  void ansi_escape_code(int code) override {
    text_done();
    events += "esc " + std::to_string(code) + "\n";
  }
  void ansi_unhandled(int code) override {
    text_done();
    events += "unhandled " + std::to_string(code) + "\n";
  }
  std::string finish() {
    text_done();
    return events;
  }
};

// The cuts are ascending offsets; the same parser takes every piece, so an escape sequence cut in
// two must be resumed from the parser's own state. With no cuts the whole input is parsed at once.
std::string parse_in_pieces(const std::string& input, const std::vector<size_t>& cuts) {
  kess_ansi_parser parser;
  Recorder r;
  size_t from = 0;
  for (size_t cut : cuts) {
    parser.parse(input.data() + from, static_cast<int>(cut - from), r);
    from = cut;
  }
  parser.parse(input.data() + from, static_cast<int>(input.size() - from), r);
  return r.finish();
}

TEST(AnsiParser, EventsAreTheSameHoweverTheInputIsSplit) {
  struct Case {
    std::string input;
    std::string events;
  };
  // In these cases the parse drops \r, \x01 and \x7f, keeps tab and \x1c, and turns \xe9 into '.';
  // a number too large for an int is clamped to INT_MAX; and a semicolon ends the sequence
  // unhandled, so its tail comes out as text.
  const Case cases[] = {
      {"\x1b[31mred", "sgr 49\ntext[red]\n"},
      {"\x1b[30m", "sgr 48\n"},
      {"\x1b[m", "sgr 0\n"},
      {"\x1b[22m", "sgr 34\n"},
      {"\x1b[1;31m", "unhandled 59\ntext[31m]\n"},
      {"a\rb\tc\x01\x7f\x1c\xe9\n", "text[ab\tc\x1c.\n]\neol\n"},
      {"\x1b" "c" "x", "esc 99\ntext[x]\n"},
      {"\x1b\x1b[5m", "esc 27\ntext[[5m]\n"},
      {"\x1b[99999999999999999999m", "sgr " + std::to_string(INT_MAX) + "\n"},
      {"\x1b[2x\x1b[7m", "unhandled 120\nsgr 7\n"},
      {"one\ntwo\n", "text[one\n]\neol\ntext[two\n]\neol\n"},
  };
  // The fixed seed makes the random splittings the same on every run.
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parse_in_pieces(c.input, {}), c.events);
    std::vector<size_t> every_byte;
    // Cuts after every byte, offsets 1 to size - 1, so that each sequence is fed one byte at a
    // time.
    for (size_t i = 1; i < c.input.size(); i++) every_byte.push_back(i);
    EXPECT_EQ(parse_in_pieces(c.input, every_byte), c.events);
    for (int round = 0; round < 20; round++) {
      std::vector<size_t> cuts;
      for (size_t i = 1; i < c.input.size(); i++)
        if (rng() % 3 == 0) cuts.push_back(i);
      EXPECT_EQ(parse_in_pieces(c.input, cuts), c.events);
    }
  }
}

TEST(AnsiParser, TextIsHandedOnInSegmentsOfAtMost256) {
  struct Segments : kess_ansi_sink {
    std::vector<int> lengths;
    void ansi_text(const char*, int length) override { lengths.push_back(length); }
    void ansi_line_end() override {}
    void ansi_sgr(int) override {}
    void ansi_escape_code(int) override {}
    void ansi_unhandled(int) override {}
  } sink;
  kess_ansi_parser parser;
  const std::string text(300, 'x');
  parser.parse(text.data(), 300, sink);
  // 300 plain bytes arrive as one segment of 256 and one of 44; an escape sequence in the middle
  // splits "ab" from "cd\n".
  EXPECT_EQ(sink.lengths, (std::vector<int>{256, 44}));
  sink.lengths.clear();
  parser.parse("ab\x1b[31mcd\n", 10, sink);
  EXPECT_EQ(sink.lengths, (std::vector<int>{2, 3}));
  // A null pointer or a zero length produces no text calls, so the count stays at 2.
  parser.parse(nullptr, 5, sink);
  parser.parse("zz", 0, sink);
  EXPECT_EQ(sink.lengths.size(), 2u);
}

TEST(AnsiPalette, SgrValuesReplaceAttributesAndSetColours) {
  struct Case {
    int value;
    int handled, attributes, code;
  };
  const Case cases[] = {
      {0, 1, 0, 0},   {1, 1, 4, 51},  {2, 1, 8, 51},  {5, 1, 2, 51},  {7, 1, 16, 51},   {34, 1, 0, 51},
      {49, 1, 9, 49}, {55, 1, 9, 55}, {48, 0, 9, 51}, {56, 0, 9, 51}, {3, 0, 9, 51}, {INT_MAX, 0, 9, 51},
  };
  for (const Case& c : cases) {
    // Each case starts from 9 and 51, so a value that is rejected must leave both unchanged: 0
    // resets both; 1, 2, 5 and 7 replace the attributes rather than adding to them; 34 clears
    // them; 49 and 55 set only the code; and 48, 56, 3 and INT_MAX return 0.
    int attributes = 9, code = 51;
    EXPECT_EQ(kess_ansi_apply_sgr(c.value, &attributes, &code), c.handled) << c.value;
    EXPECT_EQ(attributes, c.attributes) << c.value;
    EXPECT_EQ(code, c.code) << c.value;
  }
}

TEST(AnsiPalette, LookupByCodeAndAttributes) {
  int rgb = -1;
  EXPECT_EQ(kess_ansi_palette_rgb(ansi_color_default, 49, 0, &rgb), 1);
  EXPECT_EQ(rgb, 0xaa0000);
  kess_ansi_palette_rgb(ansi_color_default, 49, KESS_ANSI_BOLD | KESS_ANSI_DIM, &rgb);
  EXPECT_EQ(rgb, 0xff5555);
  kess_ansi_palette_rgb(ansi_color_default, 54, KESS_ANSI_DIM, &rgb);
  EXPECT_EQ(rgb, 0x008060);
  kess_ansi_palette_rgb(ansi_color_bright, 0, KESS_ANSI_REVERSE, &rgb);
  EXPECT_EQ(rgb, 0xcccccc);
  // Code 48 is not found, so the lookup returns 0, yet it still writes a colour into rgb.
  EXPECT_EQ(kess_ansi_palette_rgb(ansi_color_default, 48, 0, &rgb), 0);
  EXPECT_EQ(rgb, 0xcccccc);
  // gmud is zmud with normal and bright of white and default swapped.
  for (int i = 0; i < 24; i++) {
    // The 24 entries form 8 rows of 3; in rows 0 and 7, columns 1 and 2 trade places, so for i = 1
    // the check compares gmud[1] with zmud[2].
    const int row = i / 3, column = i % 3;
    const bool swapped = (row == 0 || row == 7) && column > 0;
    EXPECT_EQ(ansi_color_gmud[i], swapped ? ansi_color_zmud[row * 3 + 3 - column] : ansi_color_zmud[i]) << i;
  }
  // The lookups above only read the palettes; the selected palette is still the default one.
  EXPECT_EQ(ansi_palette, ansi_color_default);
}

}  // namespace
