// Scrollback storage and wrapping with exact, injected character widths.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kess_textctrl_store.h"

namespace {

// Every printable character is 1 pixel wide except 'W' (12); the view is
// `width` pixels wide and 100 high with lines of 10 pixels.
struct Store : kess_textctrl_store {
  // Codes 32 to 126 are 1 pixel wide, 'W' is 12, and every other byte is 0 pixels, since the array
  // starts zeroed.
  explicit Store(int width) {
    int widths[256] = {};
    for (int c = 32; c < 127; c++) widths[c] = 1;
    widths[int('W')] = 12;
    set_character_widths(widths);
    set_line_height(10);
    set_view_size(width, 100);
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    // Lines run from 0 to get_last_line inclusive, so even an empty store reports one line.
    for (int i = 0; i <= get_last_line(); i++) out.push_back(get_line_text(i));
    return out;
  }
};

using Lines = std::vector<std::string>;

std::vector<kess_textctrl_run> runs_of(const kess_textctrl_store& s, int line) {
  std::vector<kess_textctrl_run> runs;
  s.for_each_run(line, [&](const kess_textctrl_run& r) { runs.push_back(r); });
  return runs;
}

// After construction or Clear, newlines that come before any text are dropped. Once text exists,
// each newline makes a line, so "\n\nx" after "abc" gives an empty middle line. The second round
// shows that Clear brings back the dropping.
TEST(TextctrlStore, LeadingNewlinesAreDroppedOnlyAfterClear) {
  Store s(1000);
  for (int round = 0; round < 2; round++) {
    s.AppendRawText("\n\nabc");
    EXPECT_EQ(s.lines(), (Lines{"abc"}));
    s.AppendRawText("\n\nx");
    EXPECT_EQ(s.lines(), (Lines{"abc", "", "x"}));
    EXPECT_EQ(s.line_ended(0), 1);
    EXPECT_EQ(s.line_ended(1), 1);
    EXPECT_EQ(s.line_ended(2), 0);
    s.Clear();
    EXPECT_EQ(s.lines(), (Lines{""}));
  }
}

// Tabs pad to the next multiple of 8 columns, so a tab exactly on a stop adds a full 8. The column
// carries across appends and restarts after a carriage return, which stays in the text. Each high
// byte becomes one ASCII character counted as one column, and a null append is ignored.
TEST(TextctrlStore, TabsBytesAndCarriageReturns) {
  struct Case {
    std::vector<const char*> calls;
    std::string expected;  // text of line 0
  };
  const Case cases[] = {
      {{"a\tb"}, "a       b"},
      {{"ab\r\tx"}, "ab\r        x"},
      {{"12345678\tx"}, "12345678        x"},
      {{"abc", "\tz"}, "abc     z"},
      {{"\xC4\xE9\x80"}, "AeE"},
      {{"\xE9\tx"}, "e       x"},
      {{"a", nullptr, "b"}, "ab"},
  };
  for (const Case& c : cases) {
    Store s(1000);
    for (const char* call : c.calls) s.AppendRawText(call);
    EXPECT_EQ(s.get_line_text(0), c.expected) << c.expected;
  }
  Store s(1000);
  s.AppendRawText("x\n\ty");
  EXPECT_EQ(s.lines(), (Lines{"x", "        y"}));
}

// A single append is cut to 5999 characters, and tab padding counts toward the cut. 5995 letters
// plus a tab get 4 spaces, reaching 5999, and the 'b' is lost.
TEST(TextctrlStore, OverlongAppendIsCutTo5999Characters) {
  Store s(0);
  s.AppendRawText(std::string(7000, 'a').c_str());
  EXPECT_EQ(s.get_line_text(0).size(), 5999u);
  s.Clear();
  s.AppendRawText((std::string(5995, 'a') + "\tb").c_str());
  EXPECT_EQ(s.get_line_text(0), std::string(5995, 'a') + "    ");
}

// A line breaks before a character would bring it to the view width, so ten 1-pixel letters at
// width 10 leave nine on the first line. A break falls after the last space or tab, which stays on
// the upper line, even across runs. A space that itself overflows starts the next line. A zero
// width never wraps.
TEST(TextctrlStore, WrapRules) {
  struct Case {
    const char* name;
    int width;
    std::vector<const char*> calls;
    Lines expected;
  };
  const Case cases[] = {
      {"after the last space", 10, {"aaa bbb ccc"}, {"aaa bbb ", "ccc"}},
      {"a full width line breaks", 10, {"aaaaaaaaaa"}, {"aaaaaaaaa", "a"}},
      {"a long word as often as needed", 10, {"aaaaaaaaaaaaaaaaaaaaaaaaa"},
       {"aaaaaaaaa", "aaaaaaaaa", "aaaaaaa"}},
      {"first character wider than the view", 10, {"Wab cd"}, {"Wab cd"}},
      {"wide character after text moves", 10, {"ab W"}, {"ab ", "W"}},
      {"space at a run end", 10, {"aaa ", "bbbbbbbbb"}, {"aaa ", "bbbbbbbbb"}},
      {"overflow on the first character of a run", 10, {"aaaaaaaaa", "bb"}, {"aaaaaaaaa", "bb"}},
      {"inside the second run", 10, {"aaaaa", "bbbbbbb"}, {"aaaaabbbb", "bbb"}},
      {"a tab is a break point", 10, {"aaa\tbbbbb"}, {"aaa     ", "bbbbb"}},
      {"overflowing space is not a break point", 10, {"aaaaaaaaa bb"}, {"aaaaaaaaa", " bb"}},
      {"newline ends each piece", 10, {"ab\ncd\n"}, {"ab", "cd", ""}},
      {"no width yet", 0, {"aaa bbb ccc\n", "\n", "x"}, {"aaa bbb ccc", "", "x"}},
  };
  for (const Case& c : cases) {
    Store s(c.width);
    for (const char* call : c.calls) s.AppendRawText(call);
    EXPECT_EQ(s.lines(), c.expected) << c.name;
  }
  Store off(10);
  // Turning word_wrap off keeps the whole text on one line at any width.
  off.word_wrap = 0;
  off.AppendRawText("aaa bbb ccc ddd");
  EXPECT_EQ(off.lines(), (Lines{"aaa bbb ccc ddd"}));
}

TEST(TextctrlStore, WrappedRunsKeepTheirColours) {
  Store s(10);
  s.text_color = kess_color(1, 2, 3);
  s.AppendRawText("aa");
  s.text_color = kess_color(4, 5, 6);
  s.AppendRawText("bb bbbbbbbb");
  ASSERT_EQ(s.lines(), (Lines{"aabb ", "bbbbbbbb"}));
  const std::vector<kess_textctrl_run> top = runs_of(s, 0);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].color, kess_color(1, 2, 3));
  EXPECT_EQ(top[1].color, kess_color(4, 5, 6));
  EXPECT_EQ(top[1].width, 3);
  const std::vector<kess_textctrl_run> second = runs_of(s, 1);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].color, kess_color(4, 5, 6));
  EXPECT_EQ(second[0].width, 8);
  EXPECT_EQ(s.line_ended(0), 0);
}

// Random coloured text with words, long words, tabs and newlines.
std::vector<std::pair<kess_color, std::string>> random_pieces(unsigned seed) {
  // A fixed seed makes every run of the test produce the same pieces.
  std::mt19937 rng(seed);
  std::vector<std::pair<kess_color, std::string>> pieces;
  for (int n = 0; n < 120; n++) {
    std::string text;
    const int words = static_cast<int>(rng() % 8);
    for (int w = 0; w < words; w++) {
      // One word in sixteen is 20 to 49 letters long, longer than the narrow views, so long words
      // also get split.
      text.append(rng() % 16 == 0 ? 20 + rng() % 30 : rng() % 8, static_cast<char>('a' + rng() % 26));
      const int sep = static_cast<int>(rng() % 10);
      // Separators are a newline, a tab or a 12-pixel 'W', each one time in ten, and a space the
      // rest of the time.
      text += sep == 0 ? "\n" : sep == 1 ? "\t" : sep == 2 ? "W" : " ";
    }
    // The blue component is the piece index, so runs from different pieces never share a colour.
    pieces.push_back({kess_color(static_cast<int>(rng() % 256), 0, n), text});
  }
  return pieces;
}

struct Snapshot {
  std::vector<std::vector<std::pair<std::string, kess_color>>> runs;
  std::vector<int> ended;
  bool operator==(const Snapshot& o) const { return runs == o.runs && ended == o.ended; }
};

// Lines as (text, colour) runs with empty runs left out: they draw nothing.
Snapshot snapshot(const Store& s) {
  Snapshot snap;
  for (int i = 0; i <= s.get_last_line(); i++) {
    std::vector<std::pair<std::string, kess_color>> line;
    for (const kess_textctrl_run& r : runs_of(s, i)) {
      // Empty runs are skipped and neighbouring runs of the same colour are merged. Stores that
      // split runs differently still compare equal when their visible text and colours match.
      if (r.length == 0) continue;
      const std::string text(r.text, size_t(r.length));
      if (!line.empty() && line.back().second == r.color)
        line.back().first += text;
      else
        line.push_back({text, r.color});
    }
    snap.runs.push_back(line);
    snap.ended.push_back(s.line_ended(i));
  }
  return snap;
}

// Appending at one width and then rewrapping at another must match appending at the second width
// directly, including last line and anchor. The width pairs include 0, which means no wrapping,
// and 1.
TEST(TextctrlStore, RewrapEqualsAppendingAtTheNewWidth) {
  const int widths[][2] = {{80, 13}, {13, 80}, {7, 31}, {0, 25}, {25, 1}, {40, 40}};
  for (unsigned seed = 1; seed <= 6; seed++) {
    const auto pieces = random_pieces(seed);
    for (const auto& wb : widths) {
      Store rewrapped(wb[0]);
      Store direct(wb[1]);
      for (const auto& p : pieces) {
        // Both stores take the same colour before each piece, so any difference comes from
        // wrapping alone.
        rewrapped.text_color = direct.text_color = p.first;
        rewrapped.AppendRawText(p.second.c_str());
        direct.AppendRawText(p.second.c_str());
      }
      rewrapped.set_view_size(wb[1], 100);
      rewrapped.recalc_line_sizes();
      EXPECT_TRUE(snapshot(rewrapped) == snapshot(direct)) << "seed " << seed << " " << wb[0] << "->" << wb[1];
      EXPECT_EQ(rewrapped.get_last_line(), direct.get_last_line());
      EXPECT_EQ(rewrapped.get_anchor(), direct.get_anchor());
    }
  }
}

// Each line keeps the sum of its runs' widths through appends, breaks and
// rebuilds, so that appending never has to walk the line.
TEST(TextctrlStore, LinesKeepTheirWidthThroughAppendsAndBreaks) {
  auto check = [](const Store& s, const char* what) {
    for (int i = 0; i <= s.get_last_line(); i++) {
      int sum = 0;
      for (const kess_textctrl_run& r : runs_of(s, i)) sum += r.width;
      ASSERT_EQ(s.line_width(i), sum) << what << " line " << i;
    }
  };
  for (unsigned seed = 1; seed <= 4; seed++) {
    for (int width : {0, 1, 13, 80}) {
      Store s(width);
      for (const auto& p : random_pieces(seed)) s.AppendRawText(p.second.c_str());
      check(s, "appended");
      // The new width is half the old plus 3, or 9 when the old width was 0, so every rewrap
      // changes the width.
      s.set_view_size(width ? width / 2 + 3 : 9, 100);
      s.recalc_line_sizes();
      check(s, "rewrapped");
    }
  }

  // Zero-width bytes (28 to 31 pass the terminal) never wrap: a long stretch
  // of them, one byte per read, stays on one line whose width stays 0 ...
  const std::string zero_width = "\x1c\x1d\x1e\x1f";
  for (int width : {0, 10}) {
    Store s(width);
    // 200000 one-byte appends of zero-width bytes must not add a line or any width.
    for (int i = 0; i < 200000; i++) s.AppendRawText(zero_width.substr(size_t(i % 4), 1).c_str());
    EXPECT_EQ(s.get_last_line(), 0);
    EXPECT_EQ(s.line_width(0), 0);
    // ... until visible text reaches the edge.
    s.AppendRawText("abcdefghijklmno");
    // At width 10 the 15 visible letters wrap once; at width 0 they never wrap.
    EXPECT_EQ(s.get_last_line(), width ? 1 : 0);
    EXPECT_EQ(s.get_line_text(s.get_last_line()).back(), 'o');
  }
}

// While following, the anchor is the last line, and it moves with the last line when the view
// narrows.
TEST(TextctrlStore, AnchorFollowsUnlessLockedOrTopAnchored) {
  Store s(10);
  s.AppendRawText("aaaa bbbb cccc\nx");
  EXPECT_EQ(s.get_last_line(), 2);
  EXPECT_EQ(s.get_anchor(), 2);
  s.set_view_size(5, 100);
  s.recalc_line_sizes();
  const int narrowed = s.get_last_line();
  EXPECT_GT(narrowed, 2);
  EXPECT_EQ(s.get_anchor(), narrowed);

  // With scroll_locked, new text leaves the anchor where it was, and a rebuild puts it at 0.
  s.scroll_locked = 1;
  s.AppendRawText("\ny\n");
  EXPECT_EQ(s.get_anchor(), narrowed);
  s.recalc_line_sizes();
  EXPECT_EQ(s.get_anchor(), 0);

  Store top(10);
  // A top-anchored store keeps its anchor at 0 however much text arrives.
  top.top_anchored = 1;
  top.AppendRawText("a\nb\nc\nd eeeeeeeeeeeeeeeeeeee\n");
  EXPECT_EQ(top.get_anchor(), 0);
}

TEST(TextctrlStore, ScrollPositionsAreLimited) {
  Store s(100);  // 10 visible lines
  for (int i = 0; i < 30; i++) s.AppendRawText("line\n");
  ASSERT_EQ(s.get_last_line(), 30);
  s.ShowPosition(-5);
  EXPECT_EQ(s.get_anchor(), 0);
  s.ShowPosition(100);
  EXPECT_EQ(s.get_anchor(), 40);
  EXPECT_EQ(s.set_scrollbar_position(5), 15);
  EXPECT_EQ(s.get_anchor(), 15);
  int position = 0, thumb = 0, range = 0;
  s.get_scrollbar_data(&position, &thumb, &range);
  EXPECT_EQ(position, 5);
  EXPECT_EQ(thumb, 10);
  EXPECT_EQ(range, 30);

  // When top-anchored, the anchor is clamped to the last line (30), the position equals the
  // anchor, and the range is 41 = 31 lines + 10.
  s.top_anchored = 1;
  EXPECT_EQ(s.set_scrollbar_position(50), 50);
  EXPECT_EQ(s.get_anchor(), 30);
  s.get_scrollbar_data(&position, &thumb, &range);
  EXPECT_EQ(position, 30);
  EXPECT_EQ(range, 41);
  s.ShowPosition(35);
  EXPECT_EQ(s.get_anchor(), 30);
}

TEST(TextctrlStore, VisibleLineCountNeedsAFontHeight) {
  Store s(100);
  s.set_view_size(100, 5);
  // A 5-pixel view with 10-pixel lines still counts one visible line.
  EXPECT_EQ(s.get_visible_line_count(), 1);
  s.set_line_height(0);
  EXPECT_EQ(s.get_visible_line_count(), 20);
}

TEST(TextctrlStore, LineTableGrowsInSteps) {
  Store s(100);
  std::string block;
  for (int i = 0; i < 1000; i++) block += "l\n";
  for (int i = 0; i < 70; i++) s.AppendRawText(block.c_str());
  EXPECT_EQ(s.get_last_line(), 70000);
  EXPECT_EQ(s.get_line_capacity(), 131072);
  EXPECT_EQ(s.get_line_text(69999), "l");
  s.reserve_line(300000);
  EXPECT_EQ(s.get_line_capacity(), 327680);
}

}  // namespace
