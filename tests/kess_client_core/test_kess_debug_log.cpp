// The debug log: lazy opening, naming rules, cuts, the notice filter and the
// guards of the log file object.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "kess_debug_log.h"
#include "kess_fuzz_input.h"
#include "kess_string.h"
#include "temp_home.h"

namespace {

// The search restarts one byte past each match, so overlapping copies count separately.
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

class DebugLog : public ::testing::Test {
 protected:
  // Each test starts with the log closed, level 1, nothing excluded from notices, notices switched
  // on and fresh rate-limit counters.
  void SetUp() override {
    reset();
    kess_client_debug_log_level = 1;
    set_library_code_notify_exclude_mask(0);
    enable_library_code_notify();
    kess_client_reset_debug_log_rate_limits();
  }
  // Also puts back the library's own clock, which rate-limit tests replace with fake_clock.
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
    // Setting a name is refused while the log is open (see NamesCannotChangeWhileOpen), so an open
    // log is only closed. A closed one loses its name by setting a null name.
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

// fflush first so that output buffered earlier does not end up in the captured file. reset closes
// the log before fd 1 is restored, so the message has reached the file by the time it is read.
TEST_F(DebugLog, WithoutANameTheFirstMessageGoesToStandardOutput) {
  const std::string captured = home.path() + "/stdout.txt";
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ::dup2(fd, 1);
  ::close(fd);
  kess_client_debug_log_function("to stdout %d\n", 7);
  // With no name set, the first message opens the log on standard output. The log counts as open
  // while its name stays null.
  EXPECT_EQ(kess_client_get_debug_logfile_name(), nullptr);
  EXPECT_EQ(kess_client_is_debug_logfile_open(), 1);
  reset();
  ::dup2(saved, 1);
  ::close(saved);
  EXPECT_EQ(kess_test::read_file(captured), "to stdout 7\n");
}

TEST_F(DebugLog, AutoOpenNameOpensUnderTmp) {
  // The process id in the name keeps runs started side by side from sharing a file.
  const std::string name = "kess-log-test-" + std::to_string(::getpid()) + ".txt";
  const std::string full = "/tmp/" + name;
  ::unlink(full.c_str());
  // Setting an auto-open name also sets the log name to the same name under /tmp.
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
  // Level 3 adds the "opened logfile" line that finish() expects ahead of the message.
  kess_client_debug_log_level = 3;
  use_log_file();
  // Naming the file does not open it; it is opened by the first message.
  EXPECT_EQ(kess_client_is_debug_logfile_open(), 0) << "opened before the first message";
  // A message of 20000 characters (a string a note quotes is cut at 512 bytes).
  const std::string part(500, 'm');
  const char* m = part.c_str();
  // Forty strings of 500 bytes each stay under the 512-byte cut for a quoted string, so only the
  // whole-note limit applies. 40 × 500 = 20000 characters are kept down to the first 10239.
  kess_client_debug_log_function("%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s", m, m,
                                 m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m,
                                 m, m, m, m, m, m, m, m);
  const std::string big(20000, 'm');
  struct stat st;
  ASSERT_EQ(::stat(log_path().c_str(), &st), 0);
  // The log is created readable and writable by the user only, 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string first_line = "kess_client_try_open_debug_logfile() opened logfile '" + log_path() + "'\n";
  EXPECT_EQ(finish(), first_line + big.substr(0, 10239));
}

TEST_F(DebugLog, FailedOpenSilencesTheLogUntilANewNameIsSet) {
  const std::string dir = home.path() + "/later";
  const std::string path = dir + "/log.txt";
  kess_client_set_debug_logfile_name(path.c_str());
  // The directory does not exist yet, so opening fails and the failure flag is set.
  kess_client_debug_log_function("lost\n");
  EXPECT_EQ(kess_client_get_debug_logfile_open_failed(), 1);
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  kess_client_debug_log_function("still lost\n");
  // Even once the directory exists, the earlier failure keeps the log shut, and no file appears at
  // the path.
  EXPECT_EQ(kess_client_try_debug_logfile_open(), 1) << "a failed open is not retried";
  EXPECT_NE(::access(path.c_str(), F_OK), 0);

  // Setting the name again clears the failure flag, so the next message opens the file.
  kess_client_set_debug_logfile_name(path.c_str());
  kess_client_debug_log_function("found\n");
  EXPECT_EQ(kess_client_get_debug_logfile_open_failed(), 0);
  reset();
  EXPECT_EQ(kess_test::read_file(path), "found\n");
}

TEST_F(DebugLog, NeverFollowsALinkPlantedAtTheLogPath) {
  const std::string victim = home.path() + "/victim";
  kess_test::write_file(victim, "keep");
  // A link is placed where the log would go; opening must fail rather than write through it.
  ASSERT_EQ(::symlink(victim.c_str(), log_path().c_str()), 0);
  use_log_file();
  kess_client_debug_log_function("planted\n");
  EXPECT_EQ(kess_client_get_debug_logfile_open_failed(), 1);
  // The linked file keeps its content.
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
  // Both refusals are written into the log that is already open, in the order the calls were made.
  EXPECT_EQ(finish(),
            "one\n"
            "Error in kess_client_set_debug_logfile_name(), logfile already open.\n"
            "Error in kess_client_set_autoopen_debug_logfile_name(), logfile already open.\n"
            "two\n");
  EXPECT_NE(::access(other.c_str(), F_OK), 0);
}

TEST_F(DebugLog, NoticeFilterAppliesSwitchMaskAndLevel) {
  // Each case is an exclude mask, a level, a category and whether the notice is written. Mask 2
  // with category 6 leaves bit 4 unmasked and is written. Mask 6 with category 6 masks every bit
  // and is not. Category 256 needs level 3, and level 0 writes nothing.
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
    // The "|" after the number makes every tag unique, so "notice-1|" cannot match inside
    // "notice-10|".
    library_code_notify(("notice-" + std::to_string(i++) + "|").c_str(), c.category, KESS_MODULE_LIBRARY);
  }
  set_library_code_notify_exclude_mask(0);
  kess_client_debug_log_level = 3;
  // Switched off, notices are dropped even at level 3 with nothing excluded.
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
  // This file object is separate from the debug log. Its write-failure reports go to the debug log
  // named above. /dev/full makes every write fail.
  kess_signal_safe_logfile file;
  ASSERT_EQ(file.open("/dev/full"), 1);
  EXPECT_EQ(file.write("a"), 0);
  // A second failure in a row adds no report.
  EXPECT_EQ(file.write("b"), 0);
  ASSERT_EQ(file.open(good.c_str()), 1);
  // A successful write ends the run of failures, so the null write after reopening on /dev/full is
  // reported again: two reports in all.
  EXPECT_EQ(file.write("c"), 1);
  ASSERT_EQ(file.open("/dev/full"), 1);
  EXPECT_EQ(file.write(nullptr), 0);
  file.close();
  EXPECT_EQ(count_of(finish(), "Error in kess_signal_safe_logfile::write(), write failed.\n"), 2);
  EXPECT_EQ(kess_test::read_file(good), "c");
}

TEST_F(DebugLog, WhenEveryWriteFailsTheReportsStopNesting) {
  // The log itself is on /dev/full, so reporting its own failed write would fail again. The calls
  // must return, and the log still counts as open.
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
  // Raises the per-minute cap well above 800 notes of one kind, so nothing is left out and every
  // line can be counted.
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
  // Exactly 800 line feeds and 800 intact line endings mean no line was split or interleaved with
  // another.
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
    // Twelve bytes hold "-2147483648" (11 characters) and the terminating NUL. INT_MIN is the case
    // that cannot be made positive as an int.
    char out[12];
    signal_safe_print_decimal_integer(out, c.value);
    EXPECT_STREQ(out, c.text);
  }
}

TEST_F(DebugLog, AFullLogBecomesTheOldOneAndANewOneStarts) {
  const std::string path = home.path() + "/tessary_log.txt";
  const std::string old_path = home.path() + "/tessary_log.old.txt";
  kess_test::write_file(old_path, "an older log\n");
  // With a 1000-byte limit, the 15 lines of 100 bytes (99 x's plus the line feed) pass it once.
  // The file rotates to the .old name and replaces the older log there.
  kess_client_set_debug_log_size_limit(1000);
  kess_client_set_debug_logfile_name(path.c_str());
  const std::string line(99, 'x');
  for (int i = 0; i < 15; i++) kess_client_debug_log_function("%s\n", line.c_str());
  reset();
  // Restores a large limit so later tests are not rotated.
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
  // NUL, control bytes and bytes from 0x7f upward become \xNN, while printable bytes such as "["
  // are kept. The cut is at 256 input bytes, not output bytes: 300 bytes of 0x01 yield 256
  // escapes, 1024 characters.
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
  // Without a length, the text is read up to its terminating NUL.
  EXPECT_STREQ(kess_log_escape(out, "nul-ended"), "nul-ended");
}

// Whatever a note is handed to quote, each note is one line of the log: the
// bytes a string or character brings are escaped, a string is cut at 512
// bytes, and the format's own text is written as it is.
TEST_F(DebugLog, WhatANoteQuotesIsEscapedAndCutSoEveryNoteIsOneLine) {
  use_log_file();
  // Line feeds in the quoted string would start forged lines, and the escape sequences would drive
  // a terminal. Both must come out as \xNN text.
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
  // %c is escaped like a string. %5.2f pads 3.14159 to " 3.14", hence two spaces after "ff". 1LL
  // << 40 prints as 1099511627776.
  kess_client_debug_log_function("byte '%c', numbers %d %lld %zu %x %5.2f %% '%5s|%-5s|%.3s'\n", '\x1b', -7, 1LL << 40,
                                 size_t(12), 255u, 3.14159, "ab", "cd", "truncated");
  library_code_notify(("Error in reader(), value '" + forged + "'.").c_str(), KESS_NOTIFY_MALFORMED, KESS_MODULE_LIBRARY);
  const std::string src = forged + std::string(14000, 'B');
  // The 36-byte buffer is too small, so safe_strcpy returns 0 and writes an overflow note quoting
  // the source.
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
    // ASSERT returns from the test at once rather than looping on a log that lacks a final line
    // feed.
    ASSERT_NE(end, std::string::npos) << "the log ends with a whole line";
    lines.push_back(log.substr(at, end - at));
    at = end + 1;
  }
  // The two lines past the expected ones are the overflow note and "last".
  ASSERT_EQ(lines.size(), expected.size() + 2);
  for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(lines[i], expected[i]) << "note " << i;
  // The overflow note quotes the string it was handed: escaped and cut.
  const std::string& overflow = lines[expected.size()];
  // rfind with position 0 checks that the line starts with the given text.
  EXPECT_EQ(overflow.rfind("Error in safe_strcpy(), src overflow. String was: ->" + escaped_forged + "BBB", 0), 0u);
  EXPECT_LE(overflow.size(), 600u);
  EXPECT_EQ(lines.back(), "last");
  // Every byte of the log must be printable ASCII or the line feed.
  for (const char c : log) {
    const unsigned char b = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (b >= 32 && b < 127)) << "raw byte " << int(b);
  }
}

// The log's lines (each without its line feed); the log ends with a whole line.
std::vector<std::string> lines_of(const std::string& log) {
  // ADD_FAILURE records the failure without returning early, since ASSERT cannot be used in a
  // function that returns a value. The lines gathered so far are still returned.
  std::vector<std::string> lines;
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find('\n', at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the log ends inside a line";
      break;
    }
    lines.push_back(log.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Writes a note and formats the same with vsnprintf beside it (with errno
// set alike, for "%m").
#define NOTE(...)                                                      \
  do {                                                                 \
    errno = EACCES;                                                    \
    kess_client_debug_log_function(__VA_ARGS__);                       \
    errno = EACCES;                                                    \
    const std::string expected = kess_fuzz::printf_text(__VA_ARGS__);  \
    expected_lines.push_back(expected.substr(0, expected.size() - 1)); \
  } while (0)

// With printable arguments a note reads exactly as vsnprintf writes it,
// whatever conversion, length modifier, flag, width or precision the
// compiler's format check lets through, and the argument list stays in step.
TEST_F(DebugLog, NotesWithPrintableArgumentsReadAsVsnprintfWritesThem) {
  // Every NOTE adds the line vsnprintf would write, less its line feed, to expected_lines. The log
  // must match it line for line.
  use_log_file();
  std::vector<std::string> expected_lines;
  int object = 0;
  // Conversions, with a string after each odd one: it must still find its argument.
  NOTE("a [%*d] b [%-*x]\n", -5, 3, 4, 255u);
  NOTE("Z %Zu %s\n", size_t(7), "x");
  NOTE("L %Ld %s\n", 5000000000LL, "x");
  NOTE("C %C %s\n", wint_t(L'A'), "x");
  NOTE("S %S %s\n", L"wide", "x");
  NOTE("b %b %s\n", 5u, "x");
  NOTE("%s %d %5.1f %zu\n", "plain", -42, 3.14159, size_t(99));
  NOTE("%d %i %o %u %x %X %b %B %s\n", -1, 2, 8u, 3u, 255u, 255u, 6u, 6u, "x");
  NOTE("%e %E %f %F %g %G %a %A %s\n", 1.5, -2.5e-10, 3.25, 1e20, 1e-5, 1e30, 1.0, -0.5, "x");
  // %m prints the text for errno, which the macro sets to EACCES before both the note and the
  // reference.
  NOTE("%c %s %p %p %m %% %s\n", 'q', "str", static_cast<void*>(&object), static_cast<void*>(nullptr), "x");
  NOTE("%lc %ls %C %S %s\n", wint_t(L'w'), L"ide", wint_t(L'c'), L"har", "x");
  // Every length modifier, at the ends of its range.
  NOTE("hh %hhd %hhu %hhx %hhb %hhd %s\n", SCHAR_MIN, UCHAR_MAX, 300, 257, 200, "x");
  NOTE("h %hd %hu %ho %hX %hd %s\n", SHRT_MIN, USHRT_MAX, 65535, 40000, 70000, "x");
  NOTE("l %ld %ld %lu %lx %lb %s\n", LONG_MIN, LONG_MAX, ULONG_MAX, ULONG_MAX, 5ul, "x");
  NOTE("ll %lld %lld %llu %llo %llb %s\n", LLONG_MIN, LLONG_MAX, ULLONG_MAX, ULLONG_MAX, ULLONG_MAX, "x");
  NOTE("L %Ld %Lu %Lx %Lf %Le %Lg %La %s\n", LLONG_MIN, ULLONG_MAX, 1ULL << 63, LDBL_MAX, LDBL_MIN, LDBL_TRUE_MIN,
       1.0L, "x");
  NOTE("q %qd %qu %qx %s\n", LLONG_MIN, ULLONG_MAX, 0x1234ULL, "x");
  NOTE("j %jd %jd %ju %jX %s\n", INTMAX_MIN, INTMAX_MAX, UINTMAX_MAX, UINTMAX_MAX, "x");
  NOTE("z %zd %zu %zx %Zd %Zu %Zx %s\n", std::numeric_limits<ssize_t>::min(), SIZE_MAX, SIZE_MAX, ssize_t(-5), size_t(5), SIZE_MAX, "x");
  NOTE("t %td %td %tx %s\n", PTRDIFF_MIN, PTRDIFF_MAX, PTRDIFF_MAX, "x");
  NOTE("doubles %f %e %g %a %e %g %s\n", DBL_MAX, DBL_MIN, DBL_TRUE_MIN, DBL_MAX, -0.0, 0.1, "x");
  // Infinities and NaNs of both signs must print as vsnprintf prints them.
  NOTE("%f %F %e %g %f %G %s\n", HUGE_VAL, -HUGE_VAL, NAN, -NAN, -HUGE_VAL, NAN, "x");
  NOTE("%lf %le %lg %la %LF %LE %LG %LA %s\n", 0.1, 0.1, 0.1, 0.1, -LDBL_MAX, 1e-300L, 1e300L, 2.0L, "x");
  // Flags, alone and together.
  NOTE("[%-5d][%+d][% d][%05d][%#o][%#x][%#X][%#b][%#B][%'d][%Id][%s]\n", 3, 3, 3, -3, 8u, 255u, 255u, 5u, 5u, 1234567,
       42, "x");
  NOTE("[%-+8d][% 8d][%0+8d][%- 8.3d][%#08x][%#-8o][%+.0d][%#.0o][%.0x][%s]\n", 7, 7, -7, 7, 255u, 8u, 0, 0u, 0u, "x");
  NOTE("[%#.0f][%#g][%+.3e][% .2f][%010.3f][%-10.2e][%#a][%+A][%'.2f][%s]\n", 1.0, 1.0, 1234.5, 2.5, -3.14159, 5e-5, 1.0,
       0.25, 1234567.891, "x");
  NOTE("[%5s][%-5s][%.2s][%5.1s][%-3c][%3c][%6ls][%-6lc][%.2ls][%s]\n", "ab", "ab", "abc", "abc", 'x', 'y', L"ab", wint_t('z'),
       L"abc", "x");
  NOTE("[%20p][%-20p][%10m][%-30m][%.5m][%s]\n", static_cast<void*>(&object), static_cast<void*>(nullptr), "x");
  // Widths and precisions from arguments, of both signs.
  NOTE("[%*d][%*d][%-*d][%.*d][%.*d][%*.*d][%s]\n", 5, 3, -5, 3, -5, 3, 4, 7, -1, 42, -8, 4, -12, "x");
  NOTE("[%*.*f][%*.*f][%.*e][%*.*g][%*u][%*X][%s]\n", -10, 2, 3.14159, 10, -1, 3.14159, -3, 1.5, 9, 0, 0.5, -4, 7u, 6,
       255u, "x");
  NOTE("[%*s][%-*s][%.*s][%.*s][%*c][%*ls][%.*ls][%*.*s][%s]\n", -6, "ab", -6, "cd", -1, "abc", 2, "abc", -3, 'x', -6,
       L"ab", 1, L"ab", 7, 3, "abcdef", "x");
  NOTE("[%*p][%*m][%.*m][%*.*lld][%*.*Lf][%s]\n", -16, static_cast<void*>(nullptr), -20, 5, 25, 20, LLONG_MIN, -30, -1,
       1.0L / 3, "x");
  // Long specifications, digits and fields wider than any line.
  NOTE("[%.0000000000000000000000000000000000008d][%-+'I12.00000000000000000000000000000000000000004f][%s]\n", 5, 2.5,
       "x");
  // Fields far wider than a line must still match vsnprintf byte for byte.
  NOTE("[%300d][%-200.150d][%.400f][%s]\n", 1, 2, 1e-300, "x");
  // A string that looks like an escape is counted by its bytes, as vsnprintf counts it.
  NOTE("[%8s][%-8s][%s]\n", "\\x41", "\\x4", "x");
  // Numbered arguments.
  NOTE("%2$s %1$d %3$5.1f\n", 7, "second", 2.25);

  // Formats the compiler's check rejects, written alike all the same.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#pragma GCC diagnostic ignored "-Wformat-overflow"
  NOTE("[%5%][%-5%][%*%][%d]\n", 9, 1);
  // Null string pointers, narrow and wide, must print whatever vsnprintf prints for them.
  NOTE("[%.3s][%.6s][%s][%5.2s][%.3ls][%ls][%d]\n", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr),
       static_cast<const char*>(nullptr), static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr),
       static_cast<const wchar_t*>(nullptr), 1);
  // Length modifiers on conversions that take none, and flags that do not apply, must still
  // consume the same arguments as vsnprintf.
  NOTE("[%llf][%qf][%Lc][%zs][%hhs][%#m][%05s][%+s][%.3c][%d]\n", 1.0L / 7, 2.5L, wint_t('L'), L"wide", "narrow", "ab",
       "x", 'c', 1);
#pragma GCC diagnostic pop

  const std::vector<std::string> lines = lines_of(finish());
  ASSERT_EQ(lines.size(), expected_lines.size());
  for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(lines[i], expected_lines[i]) << "note " << i;
}

#undef NOTE

// "%n" takes its pointer and writes nothing through it, whatever its length modifier.
TEST_F(DebugLog, PercentNWritesNothingBack) {
  use_log_file();
  // Each variable gets a distinct value, so a write through any one %n pointer would show.
  signed char c = 1;
  short h = 2;
  int i = 3;
  long l = 4;
  long long ll = 5;
  intmax_t j = 6;
  ssize_t z = 7;
  ptrdiff_t t = 8;
  // %n prints nothing, so the line is just "n|x".
  kess_client_debug_log_function("n%hhn%hn%n%ln%lln%jn%zn%tn|%s\n", &c, &h, &i, &l, &ll, &j, &z, &t, "x");
  EXPECT_EQ(finish(), "n|x\n");
  EXPECT_EQ(std::vector<long long>({c, h, i, l, ll, j, z, t}), std::vector<long long>({1, 2, 3, 4, 5, 6, 7, 8}));
}

// Beside the numbers and the odd conversions, what a note quotes (narrow or
// wide) is still escaped and cut: no line begins with quoted text and no
// control byte reaches the log.
TEST_F(DebugLog, QuotedTextBesideEveryConversionIsStillEscapedAndCut) {
  use_log_file();
  const std::string long_text(600, 'q');
  // The string after %Zu and before %Ld shows the odd conversion still reads its argument in step,
  // while the quoted text is escaped.
  kess_client_debug_log_function("Z %Zu '%s' %Ld\n", size_t(7), "line\nESC\x1b[2J", 5000000000LL);
  // Wide characters and strings are escaped like narrow ones. The e-acute has no byte in the C
  // locale and comes out as "?".
  kess_client_debug_log_function("C %C|%lc|%S|%ls|%d\n", wint_t(0x1b), wint_t('\n'), L"w\nx\x1b", L"caf\u00e9", 9);
  kess_client_debug_log_function("b %b '%s' %#B\n", 5u, long_text.c_str(), 2u);
  // Width counts the source bytes, and escaping comes after padding. Two bytes at width 8 get six
  // spaces; one byte at width 4 gets three.
  kess_client_debug_log_function("[%*s][%-*lc]\n", -8, "\x1b\x01", 4, wint_t(0x7f));
  // Trailing line feeds of a note collapse into one line end, here after "tail".
  kess_client_debug_log_function("wide at the end %ls", L"tail\n\n");
  const std::string log = finish();
  // The test runs in the C locale, which has no bytes for the e-acute.
  const std::vector<std::string> expected = {
      "Z 7 'line\\x0aESC\\x1b[2J' 5000000000",
      "C \\x1b|\\x0a|w\\x0ax\\x1b|caf?|9",
      "b 101 '" + std::string(512, 'q') + "' 0B10",
      "[\\x1b\\x01      ][\\x7f   ]",
      "wide at the end tail",
  };
  EXPECT_EQ(lines_of(log), expected);
  for (const char c : log) {
    const unsigned char b = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (b >= 32 && b < 127)) << "raw byte " << int(b);
  }
}

// The rate limit's clock, moved by the tests.
int64_t fake_seconds = 0;
// Returns whatever fake_seconds holds, so a test sets the time each note sees.
int64_t fake_clock() { return fake_seconds; }

// The sum of the counts of the "left out" lines whose kind starts with `kind`.
long long left_out(const std::string& log, const std::string& kind) {
  // The count sits between "Debug log: " and " more notes like '". std::stoll stops at the first
  // non-digit, so the generous length passed to substr does no harm. The kind starts 18 bytes past
  // the match, the length of " more notes like '".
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
      // Within each minute, time climbs from 0 to 59 seconds as i goes from 0 to 999, so every
      // note falls in the right minute.
      fake_seconds = 1000 + minute * 60 + i * 60 / 1000;
      kess_client_debug_log_function("flood %d\n", i);
      // A notice's kind is its leading words: the quoted value varies.
      library_code_notify(("Error in reader(), bad byte '" + std::to_string(i) + "'.").c_str(), KESS_NOTIFY_MALFORMED,
                          KESS_MODULE_LIBRARY);
      // Ten rare notes each minute must all appear, though two other kinds are flooding.
      if (i % 100 == 0) kess_client_debug_log_function("rare %d\n", i);
    }
  }
  // Read before closing, to measure what the flood wrote while it ran.
  const size_t size_during = kess_test::read_file(log_path()).size();
  const std::string log = finish();  // closing reports the last minute
  // The first minute holds the start-up and allows 200 of a kind, the later ones 20.
  EXPECT_EQ(log.rfind("session start\n", 0), 0u);
  EXPECT_EQ(count_of(log, "\nflood "), 200 + 2 * 20);
  EXPECT_EQ(count_of(log, "\nError in reader(), bad byte '"), 200 + 2 * 20);
  EXPECT_EQ(count_of(log, "\nrare "), 3 * 10) << "a rare kind is not starved by a flood of another";
  EXPECT_EQ(count_of(log, "Debug log: 800 more notes like 'flood %d' were left out (at most 200 of a kind"), 1);
  // Later minutes keep 20 of 1000, so 980 are counted as left out in each of them.
  EXPECT_EQ(count_of(log, "Debug log: 980 more notes like 'flood %d' were left out (at most 20 of a kind"), 2);
  EXPECT_EQ(count_of(log, "Debug log: 800 more notes like 'Error in reader(), bad byte ' were left out"), 1);
  EXPECT_EQ(count_of(log, "Debug log: 980 more notes like 'Error in reader(), bad byte ' were left out"), 2);
  EXPECT_EQ(count_of(log, "like 'rare"), 0);
  // A minute's counts come before the next minute's notes.
  const size_t second_minute = log.find("\nflood 0\n", log.find("\nflood 0\n") + 1);
  ASSERT_NE(second_minute, std::string::npos);
  EXPECT_LT(log.find("Debug log: 800 more notes like 'flood %d'"), second_minute);
  // Two kinds keep 240 notes each; 64 bytes a note is a generous upper bound for what was written.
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
    // Two letters from k % 26 and k / 26 % 26 give a distinct name for each of the 300 kinds.
    const std::string name = {char('a' + k % 26), char('a' + k / 26 % 26)};
    for (int i = 0; i < each; i++)
      kess_client_debug_log_function("%s %s%s\n", ("kind " + name).c_str(), half.c_str(), half.c_str());
  }
  // A level-1 KESS_LOG note and a runtime notice still get through after the budget is spent.
  KESS_LOG(1, "serious note after the flood\n");
  library_code_notify("Error in something(), a serious notice.", KESS_NOTIFY_RUNTIME, KESS_MODULE_LIBRARY);
  // The flood's notes leave less room than one of them: a note as long is left out.
  kess_client_debug_log_function("ordinary note after the flood %s%s\n", half.c_str(), half.c_str());
  const std::string minute = kess_test::read_file(log_path());
  EXPECT_LE(minute.size(), size_t(kess_debug_log_bytes_per_minute));
  // The budget counts as used when the file holds more than three quarters of it, less about one
  // note of 1000 bytes.
  EXPECT_GT(minute.size(), size_t(kess_debug_log_bytes_per_minute) * 3 / 4 - 1100) << "the budget is used";
  EXPECT_EQ(minute.rfind("session start\n", 0), 0u);
  EXPECT_TRUE(minute.find("\nserious note after the flood\n") != std::string::npos);
  EXPECT_TRUE(minute.find("\nError in something(), a serious notice.\n") != std::string::npos);
  EXPECT_EQ(minute.find("ordinary note after the flood"), std::string::npos);

  // Moving the clock one minute ahead opens a new budget.
  fake_seconds += 60;
  kess_client_debug_log_function("ordinary note after the flood %s%s\n", half.c_str(), half.c_str());
  const std::string log = finish();
  EXPECT_EQ(count_of(log, "\nordinary note after the flood #"), 1) << "the next minute has room again";
  // The ordinary note came when the table was full, so it counts among the other kinds.
  const long long written = count_of(log, "\nkind ");
  // Every kind note not written is counted once, split between its own kind and the shared count.
  // The +1 is the ordinary note left out in the first minute, counted among the other kinds.
  EXPECT_EQ(left_out(log, "kind ") + left_out(log, "(notes of other kinds)"), kinds * each - written + 1);
  EXPECT_GT(left_out(log, "(notes of other kinds)"), 0) << "kinds past the table share one count";
}

}  // namespace
