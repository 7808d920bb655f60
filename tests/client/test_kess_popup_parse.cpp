// The "window_create" data: every field, the incomplete forms with their
// notes, and hostile sizes, names and commands.
#include "kess_popup_parse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kess_fuzz.h"

// This supplies the kess_fuzz_kess_popup_parse entry that the hostile-data test runs.
KESS_FUZZ_ENTRY(kess_popup_parse);

namespace {

using err = kess_window_create_error;

// The lines are name, title, "columns rows", command, then one line of flag words. Flags match
// whole words in any case, separated by spaces or tabs, so "nowrapped" sets nothing and "menuonly"
// on a later line is ignored. Sizes are clamped to 1..400. A missing or non-numeric size gives 1.
// A command line without its newline counts as missing. Each error names the first missing line
// and keeps the fields read before it.
TEST(WindowCreate, FieldsFlagsAndIncompleteData) {
  struct row {
    std::string data;
    err error;
    const char* name;
    const char* title;
    int columns, rows;
    const char* command;
    int noscroll, nowrap, menuonly;
  } rows[] = {
      {"stats\nStatistics\n40 12\nscore\n\n", err::none, "stats", "Statistics", 40, 12, "score", 0, 0, 0},
      {"stats\nStatistics\n40 12\nscore\n", err::none, "stats", "Statistics", 40, 12, "score", 0, 0, 0},
      {"s\nT\n  7   3 \n\nNoWrap menuonly", err::none, "s", "T", 7, 3, "", 0, 1, 1},
      {"s\nT\n7 3\nx\nNOSCROLL\tbogus nowrapped\nmenuonly", err::none, "s", "T", 7, 3, "x", 1, 0, 0},
      {"s\nT\n0 -5\nx\n", err::none, "s", "T", 1, 1, "x", 0, 0, 0},
      {"s\nT\n401 99999999999999999999\nx\n", err::none, "s", "T", 400, 400, "x", 0, 0, 0},
      {"s\nT\n-99999999999999999999 400\nx\n", err::none, "s", "T", 1, 400, "x", 0, 0, 0},
      {"s\nT\n40\nx\n", err::none, "s", "T", 40, 1, "x", 0, 0, 0},
      {"s\nT\nwide tall\nx\n", err::none, "s", "T", 1, 1, "x", 0, 0, 0},
      {"\n\n\n\n", err::none, "", "", 1, 1, "", 0, 0, 0},
      {"stats\nStatistics\n40 12\n", err::no_command, "stats", "Statistics", 40, 12, "", 0, 0, 0},
      {"stats\nStatistics\n40 12\nscore", err::no_command, "stats", "Statistics", 40, 12, "", 0, 0, 0},
      {"stats\nStatistics\n40 12", err::no_size, "stats", "Statistics", 1, 1, "", 0, 0, 0},
      {"stats\nStatistics", err::no_title, "stats", "", 1, 1, "", 0, 0, 0},
      {"stats", err::no_name, "", "", 1, 1, "", 0, 0, 0},
      {"", err::no_name, "", "", 1, 1, "", 0, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.data);
    kess_window_create_data d;
    // Each row checks the error and every field, so missing fields must hold their defaults: 1 for
    // sizes and empty text.
    EXPECT_EQ(kess_parse_window_create(r.data.c_str(), &d), r.error);
    EXPECT_STREQ(d.name, r.name);
    EXPECT_STREQ(d.title.get_text(), r.title);
    EXPECT_EQ(d.columns, r.columns);
    EXPECT_EQ(d.rows, r.rows);
    EXPECT_STREQ(d.command, r.command);
    EXPECT_EQ(d.noscroll, r.noscroll);
    EXPECT_EQ(d.nowrap, r.nowrap);
    EXPECT_EQ(d.menuonly, r.menuonly);
  }
  kess_window_create_data d;
  // Null data is treated like empty data and reports the missing name.
  EXPECT_EQ(kess_parse_window_create(nullptr, &d), err::no_name);
}

TEST(WindowCreate, ErrorNotesNameTheMissingLine) {
  // No error means no note, so the result is null rather than empty text.
  EXPECT_EQ(kess_window_create_error_text(err::none), nullptr);
  EXPECT_STREQ(kess_window_create_error_text(err::no_name), "Error in kess_popup_manager::create_window(), no name.\n");
  EXPECT_STREQ(kess_window_create_error_text(err::no_command),
               "Error in kess_popup_manager::create_window(), no command.\n");
}

// Names are cut to 99 characters, commands to 400 and titles to 5999.
TEST(WindowCreate, LongNamesAndCommandsAreCutTheSameWayEverywhere) {
  const std::string name(150, 'n'), command(450, 'c'), title(7000, 't');
  kess_window_create_data d;
  ASSERT_EQ(kess_parse_window_create((name + "\n" + title + "\n1 1\n" + command + "\n").c_str(), &d), err::none);
  EXPECT_EQ(std::string(d.name), name.substr(0, 99));
  EXPECT_EQ(std::string(d.command), command.substr(0, 400));
  EXPECT_EQ(d.title.get_length(), 5999);

  // kess_popup_cut_name must cut exactly as the parser does. The buffer holds kess_popup_name_max
  // characters plus the terminator, and a null name gives empty text.
  char cut[kess_popup_name_max + 1];
  kess_popup_cut_name(name.c_str(), cut);
  EXPECT_STREQ(cut, d.name);
  kess_popup_cut_name(nullptr, cut);
  EXPECT_STREQ(cut, "");
}

// The fuzz runner must return 0 for each input: no data, 20000 newlines, an embedded NUL, sizes
// just past the int range, high bytes and a very long flag line.
TEST(WindowCreate, FuzzEntryTakesHostileData) {
  for (const std::string& input :
       {std::string(), std::string("\n\n\n\n\n"), std::string(20000, '\n'), std::string("a\0b\nc\n", 6),
        std::string("x\ny\n2147483648 -2147483649\n\xff\xfe\n") + std::string(9000, 'w')})
    EXPECT_EQ(kess_fuzz::run(kess_fuzz_kess_popup_parse, input), 0);
}

}  // namespace
