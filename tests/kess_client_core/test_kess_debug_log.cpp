// The debug log: lazy opening, naming rules, cuts, the notice filter and the
// guards of the log file object.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "kess_debug_log.h"
#include "kess_string.h"
#include "temp_home.h"

namespace {

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

class DebugLog : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    kess_client_debug_log_level = 1;
    set_library_code_notify_exclude_mask(0);
    enable_library_code_notify();
    kess_client_reset_debug_log_rate_limits();
  }
  void TearDown() override {
    reset();
    kess_client_debug_log_level = 1;
    set_library_code_notify_exclude_mask(0);
    enable_library_code_notify();
    kess_client_set_debug_log_clock(nullptr);
    kess_client_reset_debug_log_rate_limits();
  }

  // Back to the state of a fresh process: closed, no names, no failure.
  static void reset() {
    if (kess_client_is_debug_logfile_open())
      kess_client_debug_logfile_close();
    else
      kess_client_set_debug_logfile_name(nullptr);
  }

  std::string log_path() const { return home.path() + "/log.txt"; }
  void use_log_file() { kess_client_set_debug_logfile_name(log_path().c_str()); }
  // Closes the log (so everything is on disk) and returns its content.
  std::string finish() {
    reset();
    return kess_test::read_file(log_path());
  }

  kess_test::temp_home home;
};

TEST_F(DebugLog, WithoutANameTheFirstMessageGoesToStandardOutput) {
  const std::string captured = home.path() + "/stdout.txt";
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ::dup2(fd, 1);
  ::close(fd);
  kess_client_debug_log_function("to stdout %d\n", 7);
  EXPECT_EQ(kess_client_get_debug_logfile_name(), nullptr);
  EXPECT_EQ(kess_client_is_debug_logfile_open(), 1);
  reset();
  ::dup2(saved, 1);
  ::close(saved);
  EXPECT_EQ(kess_test::read_file(captured), "to stdout 7\n");
}

TEST_F(DebugLog, AutoOpenNameOpensUnderTmp) {
  const std::string name = "kess-log-test-" + std::to_string(::getpid()) + ".txt";
  const std::string full = "/tmp/" + name;
  ::unlink(full.c_str());
  kess_client_set_autoopen_debug_logfile_name(name.c_str());
  EXPECT_STREQ(kess_client_get_debug_logfile_autoopen_name(), name.c_str());
  ASSERT_NE(kess_client_get_debug_logfile_name(), nullptr);
  EXPECT_EQ(std::string(kess_client_get_debug_logfile_name()), full);
  kess_client_debug_log_function("auto\n");
  reset();
  EXPECT_EQ(kess_test::read_file(full), "auto\n");
  ::unlink(full.c_str());
}

TEST_F(DebugLog, OpensPrivatelyCutsLongMessagesAndNamesItselfAtLevelThree) {
  kess_client_debug_log_level = 3;
  use_log_file();
  EXPECT_EQ(kess_client_is_debug_logfile_open(), 0) << "opened before the first message";
  // A message of 20000 characters (a string a note quotes is cut at 512 bytes).
  const std::string part(500, 'm');
  const char* m = part.c_str();
  kess_client_debug_log_function("%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s", m, m,
                                 m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m,
                                 m, m, m, m, m, m, m, m);
  const std::string big(20000, 'm');
  struct stat st;
  ASSERT_EQ(::stat(log_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string first_line = "kess_client_try_open_debug_logfile() opened logfile '" + log_path() + "'\n";
  EXPECT_EQ(finish(), first_line + big.substr(0, 10239));
}

TEST_F(DebugLog, FailedOpenSilencesTheLogUntilANewNameIsSet) {
  const std::string dir = home.path() + "/later";
  const std::string path = dir + "/log.txt";
  kess_client_set_debug_logfile_name(path.c_str());
  kess_client_debug_log_function("lost\n");
  EXPECT_EQ(kess_client_get_debug_logfile_open_failed(), 1);
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  kess_client_debug_log_function("still lost\n");
  EXPECT_EQ(kess_client_try_debug_logfile_open(), 1) << "a failed open is not retried";
  EXPECT_NE(::access(path.c_str(), F_OK), 0);

  kess_client_set_debug_logfile_name(path.c_str());
  kess_client_debug_log_function("found\n");
  EXPECT_EQ(kess_client_get_debug_logfile_open_failed(), 0);
  reset();
  EXPECT_EQ(kess_test::read_file(path), "found\n");
}

TEST_F(DebugLog, NeverFollowsALinkPlantedAtTheLogPath) {
  const std::string victim = home.path() + "/victim";
  kess_test::write_file(victim, "keep");
  ASSERT_EQ(::symlink(victim.c_str(), log_path().c_str()), 0);
  use_log_file();
  kess_client_debug_log_function("planted\n");
  EXPECT_EQ(kess_client_get_debug_logfile_open_failed(), 1);
  EXPECT_EQ(kess_test::read_file(victim), "keep");
}

TEST_F(DebugLog, NamesCannotChangeWhileOpen) {
  use_log_file();
  kess_client_debug_log_function("one\n");
  const std::string other = home.path() + "/other.txt";
  kess_client_set_debug_logfile_name(other.c_str());
  kess_client_set_autoopen_debug_logfile_name("other.txt");
  kess_client_debug_log_function("two\n");
  EXPECT_EQ(std::string(kess_client_get_debug_logfile_name()), log_path());
  EXPECT_EQ(finish(),
            "one\n"
            "Error in kess_client_set_debug_logfile_name(), logfile already open.\n"
            "Error in kess_client_set_autoopen_debug_logfile_name(), logfile already open.\n"
            "two\n");
  EXPECT_NE(::access(other.c_str(), F_OK), 0);
}

TEST_F(DebugLog, NoticeFilterAppliesSwitchMaskAndLevel) {
  struct {
    int mask, level, category;
    bool written;
  } cases[] = {
      {2, 1, 2, false},          {2, 1, 6, true},            {256, 1, 256 | 4, true}, {0, 3, 256, true},
      {0, 2, 256, false},        {0, 3, 0, false},           {0, 0, 4, false},        {0, 1, 16, true},
      {2 | 4, 1, 2 | 4, false},  {0, 2, 256 | 128, false},
  };
  use_log_file();
  kess_client_debug_log_function("start\n");
  int i = 0;
  for (auto& c : cases) {
    set_library_code_notify_exclude_mask(c.mask);
    kess_client_debug_log_level = c.level;
    library_code_notify(("notice-" + std::to_string(i++) + "|").c_str(), c.category, KESS_MODULE_LIBRARY);
  }
  set_library_code_notify_exclude_mask(0);
  kess_client_debug_log_level = 3;
  disable_library_code_notify();
  library_code_notify("switched-off|", 4, KESS_MODULE_LIBRARY);
  enable_library_code_notify();
  const std::string log = finish();
  i = 0;
  for (auto& c : cases) {
    const std::string tag = "notice-" + std::to_string(i++) + "|\n";
    EXPECT_EQ(count_of(log, tag), c.written ? 1 : 0)
        << "mask " << c.mask << " level " << c.level << " category " << c.category;
  }
  EXPECT_EQ(count_of(log, "switched-off"), 0);
}

TEST_F(DebugLog, AFailingWriteIsReportedOncePerRunOfFailures) {
  use_log_file();
  const std::string good = home.path() + "/good.txt";
  kess_signal_safe_logfile file;
  ASSERT_EQ(file.open("/dev/full"), 1);
  EXPECT_EQ(file.write("a"), 0);
  EXPECT_EQ(file.write("b"), 0);
  ASSERT_EQ(file.open(good.c_str()), 1);
  EXPECT_EQ(file.write("c"), 1);
  ASSERT_EQ(file.open("/dev/full"), 1);
  EXPECT_EQ(file.write(nullptr), 0);
  file.close();
  EXPECT_EQ(count_of(finish(), "Error in kess_signal_safe_logfile::write(), write failed.\n"), 2);
  EXPECT_EQ(kess_test::read_file(good), "c");
}

TEST_F(DebugLog, WhenEveryWriteFailsTheReportsStopNesting) {
  kess_client_set_debug_logfile_name("/dev/full");
  kess_client_debug_log_function("nowhere\n");  // must return, not recurse without end
  kess_client_debug_log_function("again\n");
  EXPECT_EQ(kess_client_is_debug_logfile_open(), 1);
  reset();
  use_log_file();
  kess_client_debug_log_function("works\n");
  EXPECT_EQ(finish(), "works\n");
}

TEST_F(DebugLog, ThreadsWriteWholeLines) {
  kess_client_set_debug_log_rate_limits(10000, 10000, kess_debug_log_bytes_per_minute);
  use_log_file();
  constexpr int threads = 4, lines = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; t++)
    workers.emplace_back([t] {
      for (int i = 0; i < lines; i++) kess_client_debug_log_function("thread %d line %03d ........\n", t, i);
    });
  for (auto& w : workers) w.join();
  const std::string log = finish();
  EXPECT_EQ(count_of(log, "\n"), threads * lines);
  for (int t = 0; t < threads; t++)
    EXPECT_EQ(count_of(log, "thread " + std::to_string(t) + " line "), lines);
  EXPECT_EQ(count_of(log, "........\n"), threads * lines);
}

TEST(SignalSafeDecimal, PrintsEveryIntWithoutStdio) {
  struct {
    int value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {-5, "-5"}, {1000, "1000"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (auto& c : cases) {
    char out[12];
    signal_safe_print_decimal_integer(out, c.value);
    EXPECT_STREQ(out, c.text);
  }
}

TEST_F(DebugLog, AFullLogBecomesTheOldOneAndANewOneStarts) {
  const std::string path = home.path() + "/tessary_log.txt";
  const std::string old_path = home.path() + "/tessary_log.old.txt";
  kess_test::write_file(old_path, "an older log\n");
  kess_client_set_debug_log_size_limit(1000);
  kess_client_set_debug_logfile_name(path.c_str());
  const std::string line(99, 'x');
  for (int i = 0; i < 15; i++) kess_client_debug_log_function("%s\n", line.c_str());
  reset();
  kess_client_set_debug_log_size_limit(16LL * 1024 * 1024);
  const std::string old_log = kess_test::read_file(old_path);
  const std::string new_log = kess_test::read_file(path);
  // The limit is passed by at most one message before the log moves on.
  EXPECT_GT(old_log.size(), 1000u);
  EXPECT_LE(old_log.size(), 1100u);
  EXPECT_EQ(old_log.find("an older log"), std::string::npos);
  EXPECT_LE(new_log.size(), 1100u);
  EXPECT_EQ(count_of(old_log + new_log, line), 15);
}

TEST_F(DebugLog, OutsideTextIsEscapedAndCut) {
  struct row {
    std::string in;
    std::string out;
  } rows[] = {
      {"plain", "plain"},
      {std::string("a\0" "b", 3), "a\\x00b"},
      {"tab\tnl\n\x1b[1m\x7f\xff", "tab\\x09nl\\x0a\\x1b[1m\\x7f\\xff"},
      {std::string(300, 'z'), std::string(256, 'z')},
      {std::string(300, '\x01'), [] {
         std::string s;
         for (int i = 0; i < 256; i++) s += "\\x01";
         return s;
       }()},
  };
  for (const row& r : rows) {
    kess_log_text out;
    EXPECT_EQ(std::string(kess_log_escape(out, r.in.data(), int(r.in.size()))), r.out);
  }
  kess_log_text out;
  EXPECT_STREQ(kess_log_escape(out, "nul-ended"), "nul-ended");
}

// Whatever a note is handed to quote, each note is one line of the log: the
// bytes a string or character brings are escaped, a string is cut at 512
// bytes, and the format's own text is written as it is.
TEST_F(DebugLog, WhatANoteQuotesIsEscapedAndCutSoEveryNoteIsOneLine) {
  use_log_file();
  const std::string forged = "X000000\nBOOT START forged line\n\x1b[2J\x1b[31mRED\x1b[0m";
  const std::string long_text = std::string(20000, 'B');
  const std::string high = "\xe9t\xe9 \xe2\x99\xaa";
  kess_log_text pre;
  const std::string controls(300, '\x01');
  kess_log_escape(pre, controls.data(), int(controls.size()));
  std::string pre_out;
  for (int i = 0; i < 256; i++) pre_out += "\\x01";

  kess_client_debug_log_function("tag '%s' seen.\n", forged.c_str());
  kess_client_debug_log_function("long '%s'.\n", long_text.c_str());
  kess_client_debug_log_function("high '%s'.\n", high.c_str());
  kess_client_debug_log_function("escaped already '%s'.\n", pre.text);
  kess_client_debug_log_function("%s", "whole note ends with line feeds\n\n\n");
  kess_client_debug_log_function("byte '%c', numbers %d %lld %zu %x %5.2f %% '%5s|%-5s|%.3s'\n", '\x1b', -7, 1LL << 40,
                                 size_t(12), 255u, 3.14159, "ab", "cd", "truncated");
  library_code_notify(("Error in reader(), value '" + forged + "'.").c_str(), KESS_NOTIFY_MALFORMED, KESS_MODULE_LIBRARY);
  const std::string src = forged + std::string(14000, 'B');
  char small[36];
  EXPECT_EQ(safe_strcpy(small, src.c_str(), int(sizeof small)), 0);
  KESS_LOG(1, "%s\n", "last");

  const std::string escaped_forged = "X000000\\x0aBOOT START forged line\\x0a\\x1b[2J\\x1b[31mRED\\x1b[0m";
  const std::vector<std::string> expected = {
      "tag '" + escaped_forged + "' seen.",
      "long '" + std::string(512, 'B') + "'.",
      "high '\\xe9t\\xe9 \\xe2\\x99\\xaa'.",
      "escaped already '" + pre_out + "'.",
      "whole note ends with line feeds",
      "byte '\\x1b', numbers -7 1099511627776 12 ff  3.14 % '   ab|cd   |tru'",
      "Error in reader(), value '" + escaped_forged + "'.",
  };
  const std::string log = finish();
  std::vector<std::string> lines;
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the log ends with a whole line";
    lines.push_back(log.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), expected.size() + 2);
  for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(lines[i], expected[i]) << "note " << i;
  // The overflow note quotes the string it was handed: escaped and cut.
  const std::string& overflow = lines[expected.size()];
  EXPECT_EQ(overflow.rfind("Error in safe_strcpy(), src overflow. String was: ->" + escaped_forged + "BBB", 0), 0u);
  EXPECT_LE(overflow.size(), 600u);
  EXPECT_EQ(lines.back(), "last");
  for (const char c : log) {
    const unsigned char b = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (b >= 32 && b < 127)) << "raw byte " << int(b);
  }
}

// The rate limit's clock, moved by the tests.
int64_t fake_seconds = 0;
int64_t fake_clock() { return fake_seconds; }

// The sum of the counts of the "left out" lines whose kind starts with `kind`.
long long left_out(const std::string& log, const std::string& kind) {
  long long sum = 0;
  const std::string head = "Debug log: ";
  for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
    const size_t like = log.find(" more notes like '", at);
    if (like == std::string::npos) break;
    if (log.compare(like + 18, kind.size(), kind) == 0) sum += std::stoll(log.substr(at + head.size(), like));
  }
  return sum;
}

TEST_F(DebugLog, RepeatedNotesOfAKindAreCappedAndCountedEachMinute) {
  fake_seconds = 1000;
  kess_client_set_debug_log_clock(fake_clock);
  use_log_file();
  kess_client_debug_log_function("session start\n");
  for (int minute = 0; minute < 3; minute++) {
    for (int i = 0; i < 1000; i++) {
      fake_seconds = 1000 + minute * 60 + i * 60 / 1000;
      kess_client_debug_log_function("flood %d\n", i);
      // A notice's kind is its leading words: the quoted value varies.
      library_code_notify(("Error in reader(), bad byte '" + std::to_string(i) + "'.").c_str(), KESS_NOTIFY_MALFORMED,
                          KESS_MODULE_LIBRARY);
      if (i % 100 == 0) kess_client_debug_log_function("rare %d\n", i);
    }
  }
  const size_t size_during = kess_test::read_file(log_path()).size();
  const std::string log = finish();  // closing reports the last minute
  // The first minute holds the start-up and allows 200 of a kind, the later ones 20.
  EXPECT_EQ(log.rfind("session start\n", 0), 0u);
  EXPECT_EQ(count_of(log, "\nflood "), 200 + 2 * 20);
  EXPECT_EQ(count_of(log, "\nError in reader(), bad byte '"), 200 + 2 * 20);
  EXPECT_EQ(count_of(log, "\nrare "), 3 * 10) << "a rare kind is not starved by a flood of another";
  EXPECT_EQ(count_of(log, "Debug log: 800 more notes like 'flood %d' were left out (at most 200 of a kind"), 1);
  EXPECT_EQ(count_of(log, "Debug log: 980 more notes like 'flood %d' were left out (at most 20 of a kind"), 2);
  EXPECT_EQ(count_of(log, "Debug log: 800 more notes like 'Error in reader(), bad byte ' were left out"), 1);
  EXPECT_EQ(count_of(log, "Debug log: 980 more notes like 'Error in reader(), bad byte ' were left out"), 2);
  EXPECT_EQ(count_of(log, "like 'rare"), 0);
  // A minute's counts come before the next minute's notes.
  const size_t second_minute = log.find("\nflood 0\n", log.find("\nflood 0\n") + 1);
  ASSERT_NE(second_minute, std::string::npos);
  EXPECT_LT(log.find("Debug log: 800 more notes like 'flood %d'"), second_minute);
  EXPECT_LT(size_during, (200 + 2 * 20) * 2 * 64u) << "6000 notes and more in three minutes";
}

TEST_F(DebugLog, NoMixOfKindsPassesTheBudgetAndSeriousNotesStillGetThrough) {
  fake_seconds = 5000;
  kess_client_set_debug_log_clock(fake_clock);
  use_log_file();
  kess_client_debug_log_function("session start\n");
  // 300 kinds, more than the table holds, each 20 times: 6 MB without a budget.
  // Notes of 1000 bytes; a string a note quotes is cut at 512, so the filler comes in two.
  const std::string half(500, '#');
  constexpr int kinds = 300, each = 20;
  for (int k = 0; k < kinds; k++) {
    const std::string name = {char('a' + k % 26), char('a' + k / 26 % 26)};
    for (int i = 0; i < each; i++)
      kess_client_debug_log_function("%s %s%s\n", ("kind " + name).c_str(), half.c_str(), half.c_str());
  }
  KESS_LOG(1, "serious note after the flood\n");
  library_code_notify("Error in something(), a serious notice.", KESS_NOTIFY_RUNTIME, KESS_MODULE_LIBRARY);
  // The flood's notes leave less room than one of them: a note as long is left out.
  kess_client_debug_log_function("ordinary note after the flood %s%s\n", half.c_str(), half.c_str());
  const std::string minute = kess_test::read_file(log_path());
  EXPECT_LE(minute.size(), size_t(kess_debug_log_bytes_per_minute));
  EXPECT_GT(minute.size(), size_t(kess_debug_log_bytes_per_minute) * 3 / 4 - 1100) << "the budget is used";
  EXPECT_EQ(minute.rfind("session start\n", 0), 0u);
  EXPECT_TRUE(minute.find("\nserious note after the flood\n") != std::string::npos);
  EXPECT_TRUE(minute.find("\nError in something(), a serious notice.\n") != std::string::npos);
  EXPECT_EQ(minute.find("ordinary note after the flood"), std::string::npos);

  fake_seconds += 60;
  kess_client_debug_log_function("ordinary note after the flood %s%s\n", half.c_str(), half.c_str());
  const std::string log = finish();
  EXPECT_EQ(count_of(log, "\nordinary note after the flood #"), 1) << "the next minute has room again";
  // The ordinary note came when the table was full, so it counts among the other kinds.
  const long long written = count_of(log, "\nkind ");
  EXPECT_EQ(left_out(log, "kind ") + left_out(log, "(notes of other kinds)"), kinds * each - written + 1);
  EXPECT_GT(left_out(log, "(notes of other kinds)"), 0) << "kinds past the table share one count";
}

}  // namespace
