// Line and field readers, number blocks, row arrays, queries and file locks.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "kess_files.h"
#include "kess_thread.h"
#include "log_capture.h"
#include "temp_home.h"

namespace {

// A read-only stream over the given bytes (NULs included).
struct mem_stream {
  // fmemopen can refuse an empty buffer, so an empty temporary file stands in; the bytes are
  // copied into the member so they outlive the stream.
  explicit mem_stream(const std::string& bytes) : data(bytes) {
    f = fmemopen(data.empty() ? nullptr : &data[0], data.size(), "r");
    if (!f) f = std::tmpfile();
  }
  ~mem_stream() { std::fclose(f); }
  // Reads whatever the reader under test left unread, showing exactly how much it consumed.
  std::string rest() {
    std::string out;
    for (int c; (c = std::getc(f)) != EOF;) out += char(c);
    return out;
  }
  std::string data;
  FILE* f;
};

TEST(LineReaders, LinesAndTheirLimits) {
  kess_test::log_capture log(1);
  mem_stream s("0123456789\nab\r\nlast");
  char out[5] = "????";
  // A line that overflows keeps its first 4 characters and returns 5, and the rest of that line
  // ("456789") is dropped, so the next read gives "ab"; a CR ends a line, returning length plus
  // one (3 for "ab").
  EXPECT_EQ(fget_line(s.f, out, 5), 5);
  EXPECT_STREQ(out, "0123");
  EXPECT_TRUE(log.has("Warning in fget_line(), string overflow.  String was:\n0123\n"));
  EXPECT_EQ(fget_line(s.f, out, 5), 3);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(fget_line(s.f, out, 5), 1) << "the LF of a CR LF pair reads as an empty line";
  EXPECT_STREQ(out, "");
  EXPECT_EQ(fget_line(s.f, out, 5), 5) << "a line that fits exactly also warns";
  EXPECT_STREQ(out, "last");
  std::strcpy(out, "keep");
  // At end of input the result is 0 and the output is left as it was.
  EXPECT_EQ(fget_line(s.f, out, 5), 0);
  EXPECT_STREQ(out, "keep");

  mem_stream nul(std::string("ab\0cd", 5));
  char line[16];
  // A NUL ends the line like a newline, and the bytes after it stay in the stream.
  EXPECT_EQ(fget_line(nul.f, line, 16), 3);
  EXPECT_STREQ(line, "ab");
  EXPECT_EQ(nul.rest(), "cd");
}

TEST(LineReaders, TagsLongFieldsAndPoundStrings) {
  char out[64];
  mem_stream tag("xx #name rest");
  // fget_tag skips to '#', reads the word, returns its length plus one, and also consumes the
  // blank after it; with no '#' it returns 0 and empties the output.
  EXPECT_EQ(fget_tag(tag.f, out, 64), 5);
  EXPECT_STREQ(out, "name");
  EXPECT_EQ(tag.rest(), "rest");
  mem_stream no_tag("no pound here");
  std::strcpy(out, "x");
  EXPECT_EQ(fget_tag(no_tag.f, out, 64), 0);
  EXPECT_STREQ(out, "");

  mem_stream longs("one\ntwo;Xthree");
  // fget_long keeps newlines and reads up to ';', returning 8 for the 7 characters.
  EXPECT_EQ(fget_long(longs.f, out, 64), 8);
  EXPECT_STREQ(out, "one\ntwo");
  EXPECT_EQ(longs.rest(), "three") << "one character after ';' is skipped";

  mem_stream pound(std::string("junk#a\0b\nnext", 13));
  // fget_pound_string skips to '#' and copies up to the newline, NULs included, returning 4 for 3
  // bytes and consuming the newline.
  EXPECT_EQ(fget_pound_string(pound.f, out, 64), 4);
  EXPECT_EQ(std::string(out, 3), std::string("a\0b", 3));
  EXPECT_EQ(pound.rest(), "next");
  const std::string big = "#" + std::string(100, 'p') + "\nafter";
  mem_stream bounded(big);
  char small[8];
  // A line longer than the output keeps 7 characters, returns 8, and drops the rest of the line so
  // "after" is next.
  EXPECT_EQ(fget_pound_string(bounded.f, small, 8), 8);
  EXPECT_STREQ(small, "ppppppp");
  EXPECT_EQ(bounded.rest(), "after");
}

TEST(LineReaders, SemiAndTildeStrings) {
  char out[kess_semi_string_size];
  mem_stream semi("xabc;Zrest");
  // fget_semi_string skips the first character ("x") before reading up to ';', then skips one
  // more.
  EXPECT_EQ(fget_semi_string(semi.f, out), 4);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(semi.rest(), "rest");
  mem_stream huge("x" + std::string(5000, 's'));
  // With no ';' in 5000 characters the result stops at 4000.
  EXPECT_EQ(fget_semi_string(huge.f, out), 4000);

  char tilde[kess_tilde_string_size];
  mem_stream t("keep ~~ and ~A text~\nafter");
  // "~~" and "~A" are kept; only the '~' before the newline ends the text, and 19 characters give
  // 20.
  EXPECT_EQ(fget_tilde_string(t.f, tilde), 20);
  EXPECT_STREQ(tilde, "keep ~~ and ~A text");
  EXPECT_EQ(t.rest(), "after");
  mem_stream long_tilde(std::string(3989, 't') + "~~~~~~");
  // Near the size limit the text is cut at 3991 characters and 3992 is returned, keeping the
  // length-plus-one pattern.
  EXPECT_EQ(fget_tilde_string(long_tilde.f, tilde), 3992);
  EXPECT_EQ(std::string(tilde).size(), 3991u);
}

TEST(LineReaders, HeaderPrefixes) {
  // The header test is a case-sensitive prefix match; an empty prefix matches any text, but a null
  // text gives 0.
  EXPECT_EQ(file_header_cmp("KESS v2 data", "KESS v2"), 1);
  EXPECT_EQ(file_header_cmp("kess v2", "KESS"), 0);
  EXPECT_EQ(file_header_cmp("anything", ""), 1);
  EXPECT_EQ(file_header_cmp(static_cast<const char*>(nullptr), ""), 0);
  mem_stream s("HEAD line\nbody");
  // The stream form consumes the whole header line, and an empty stream matches only the empty
  // prefix.
  EXPECT_EQ(file_header_cmp(s.f, "HEAD"), 1);
  EXPECT_EQ(s.rest(), "body");
  mem_stream empty("");
  EXPECT_EQ(file_header_cmp(empty.f, ""), 1);
  mem_stream empty2("");
  EXPECT_EQ(file_header_cmp(empty2.f, "X"), 0);
}

TEST(NumberBlocks, ReadOneLineOfNumbers) {
  kess_test::log_capture log(1);
  fblock b;
  mem_stream three("1 2 3\n4 5\n");
  // fget_block reads the numbers of one line, up to 12, returns how many it read, and sets the
  // remaining slots to 0.
  EXPECT_EQ(fget_block(three.f, &b), 3);
  EXPECT_EQ(b[0] + b[1] + b[2], 6);
  for (int i = 3; i < 12; i++) EXPECT_EQ(b[i], 0);
  EXPECT_EQ(fget_block(three.f, &b), 2) << "the next line is the next block";

  mem_stream trailing("7 \t\n8\n");
  EXPECT_EQ(fget_block(trailing.f, &b), 1) << "blanks before the line end do not reach into the next line";
  EXPECT_EQ(trailing.rest(), "8\n");

  mem_stream many("1 2 3 4 5 6 7 8 9 10 11 12 13 14\nnext");
  // Numbers past the 12th are dropped with the rest of their line.
  EXPECT_EQ(fget_block(many.f, &b), 12);
  EXPECT_EQ(b[11], 12);
  EXPECT_EQ(many.rest(), "next");

  mem_stream odd("-4 99999999999999 x5\n");
  // An out-of-range number is clamped to the largest int, and a token that does not start as a
  // number ends the block ("x5" leaves the count at 2).
  EXPECT_EQ(fget_block(odd.f, &b), 2);
  EXPECT_EQ(b[0], -4);
  EXPECT_EQ(b[1], 2147483647);

  mem_stream eof("5 6");
  EXPECT_EQ(fget_block(eof.f, &b), 2);
  // Input ending without a newline logs an error but still returns the numbers read.
  EXPECT_TRUE(log.has("Error in fget_block(), EOF encountered.\n"));

  dblock d;
  mem_stream doubles("1.5 -2e3 .25\n");
  // The double form accepts exponents and a leading '.', and also zeroes the slots it did not
  // fill.
  EXPECT_EQ(fget_dblock(doubles.f, &d), 3);
  EXPECT_DOUBLE_EQ(d[0], 1.5);
  EXPECT_DOUBLE_EQ(d[1], -2000);
  EXPECT_DOUBLE_EQ(d[2], 0.25);
  EXPECT_DOUBLE_EQ(d[3], 0);
}

TEST(NumberBlocks, RowArraysRoundTrip) {
  kess_test::temp_home home;
  std::vector<int> values(25);
  for (int i = 0; i < 25; i++) values[i] = i * (i % 2 ? -1 : 1);
  FILE* f = std::fopen("rows.txt", "w+");
  ASSERT_NE(f, nullptr);
  // Rows hold at most 10 values, each prefixed by the name and row number, and a blank line
  // follows the array; a count of 0 writes only that blank line, and char arrays are written as
  // signed values.
  file_array_write(f, "X", values.data(), 25);
  char bytes[3] = {-1, 127, -128};
  file_array_write(f, "C", bytes, 3);
  file_array_write(f, "Z", values.data(), 0);
  std::fflush(f);
  EXPECT_EQ(kess_test::read_file("rows.txt"),
            "X0 0 -1 2 -3 4 -5 6 -7 8 -9\n"
            "X1 10 -11 12 -13 14 -15 16 -17 18 -19\n"
            "X2 20 -21 22 -23 24\n"
            "\n"
            "C0 -1 127 -128\n"
            "\n"
            "\n");

  std::rewind(f);
  std::vector<int> back(25, 99);
  char line[64];
  // Each row's two prefix characters are read first, and name + 1 passes just the row number, so
  // row 2 fills values 20 to 24.
  for (int row = 0; row < 3; row++) {
    char name[3];
    ASSERT_EQ(std::fread(name, 1, 2, f), 2u);
    name[2] = 0;
    EXPECT_EQ(file_array_read(f, name + 1, back.data(), 25), 1);
  }
  EXPECT_EQ(back, values);
  // Skips the blank line that follows the X rows.
  fget_line(f, line, 64);
  char back_bytes[3] = {0, 0, 0};
  ASSERT_EQ(std::fread(line, 1, 2, f), 2u);
  EXPECT_EQ(file_array_read(f, "0", back_bytes, 3), 1);
  EXPECT_EQ(std::string(back_bytes, 3), std::string(bytes, 3));
  std::fclose(f);

  mem_stream outside("1 2\n3\n4\n");
  // Row numbers outside the array (25 values allow rows 0 to 2), negative or too large for an int
  // return 0.
  EXPECT_EQ(file_array_read(outside.f, "3", back.data(), 25), 0);
  EXPECT_EQ(file_array_read(outside.f, "-1", back.data(), 25), 0);
  EXPECT_EQ(file_array_read(outside.f, "99999999999", back.data(), 25), 0);
  EXPECT_EQ(outside.rest(), "") << "each call consumes its line";
}

TEST(FileQueries, StatBasedAnswers) {
  kess_test::temp_home home;
  kess_test::write_file("f", "12345");
  ASSERT_EQ(::mkdir("d", 0700), 0);
  // Existing entries of any kind count as in use, and a null name gives 0.
  EXPECT_EQ(kess_filename_in_use("f"), 1);
  EXPECT_EQ(kess_filename_in_use("missing"), 0);
  EXPECT_EQ(kess_filename_is_regular_file("f"), 1);
  EXPECT_EQ(kess_filename_is_regular_file("d"), 0);
  EXPECT_EQ(kess_filename_is_directory("d"), 1);
  EXPECT_EQ(kess_filename_is_directory(nullptr), 0);
  kess_file_stat_info info{};
  EXPECT_EQ(kess_filename_get_file_info("f", &info), 1);
  EXPECT_EQ(info.size, 5);
  EXPECT_EQ(info.is_regular_file, 1);
  EXPECT_EQ(info.is_directory, 0);
  EXPECT_NEAR(double(info.modification_time), double(kess_gettimeofday_seconds()), 60);
  EXPECT_EQ(kess_filename_get_file_info("missing", &info), 0);
  kess_test::log_capture log(1);
  // A null destination logs an error and returns 0.
  EXPECT_EQ(kess_filename_get_file_info("f", nullptr), 0);
  EXPECT_TRUE(log.has("Error in kess_filename_get_file_info(), NULL dest.\n"));
  // Unlink and chdir return 0 on success, unlike the queries above, which return 1.
  EXPECT_EQ(kess_file_unlink("f"), 0);
  EXPECT_EQ(kess_filename_in_use("f"), 0);
  char cwd[4096];
  ASSERT_NE(kess_getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(kess_chdir("d"), 0);
  EXPECT_EQ(kess_chdir(cwd), 0);
}

// The folder of a path in each form it is written: bare name, nested, with
// a doubled slash (as the sound-pack paths have), at the root, missing.
TEST(FileSync, SyncsAFileAndTheFolderHoldingAPath) {
  kess_test::temp_home home;
  kess_test::write_file("f", "12345");
  ASSERT_EQ(::mkdir("d", 0700), 0);
  // Syncing a file needs an existing name; a missing, empty or null name gives 0.
  EXPECT_EQ(kess_file_sync_data("f"), 1);
  EXPECT_EQ(kess_file_sync_data("missing"), 0);
  EXPECT_EQ(kess_file_sync_data(""), 0);
  EXPECT_EQ(kess_file_sync_data(nullptr), 0);
  const struct {
    const char* path;
    int expected;
  } cases[] = {{"f", 1},           {"d/new", 1}, {"d//new", 1}, {"/new", 1},
               {"missing/new", 0}, {"f/new", 0}, {"", 0},       {nullptr, 0}};
  // Only the folder must exist, not the path ("d/new" gives 1), and it must be a directory
  // ("f/new" gives 0); a bare name syncs the current directory.
  for (const auto& c : cases) EXPECT_EQ(kess_sync_folder_of(c.path), c.expected) << (c.path ? c.path : "(null)");
}

// The lock keeps a second process out until the first releases it.
TEST(FileLocks, ContentionBetweenTwoProcesses) {
  kess_test::temp_home home;
  const std::string path = home.path() + "/run.lck";
  int to_child[2], to_parent[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(to_parent), 0);
  // The child takes the lock and reports 'L', waits for the parent's byte, then releases and
  // reports 'R', so the parent's checks run while the child holds the lock; _exit skips the test
  // framework's exit handlers in the child.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char c = 0;
    const int fd = kess_try_get_file_lock(path.c_str());
    c = fd >= 0 ? 'L' : 'F';
    if (::write(to_parent[1], &c, 1) != 1) ::_exit(2);
    if (::read(to_child[0], &c, 1) != 1) ::_exit(3);
    c = kess_release_file_lock(fd) == 1 ? 'R' : 'F';
    if (::write(to_parent[1], &c, 1) != 1) ::_exit(4);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(to_parent[0], &c, 1), 1);
  EXPECT_EQ(c, 'L');
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The lock file is created with mode 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(kess_try_get_file_lock(path.c_str()), -1);
  // The run lock reports 0 while another process holds the file.
  EXPECT_EQ(kess_get_program_run_lock(path.c_str()), 0);
  ASSERT_EQ(::write(to_child[1], "go", 1), 1);
  ASSERT_EQ(::read(to_parent[0], &c, 1), 1);
  EXPECT_EQ(c, 'R');
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A status of 0 means the child exited normally with code 0, after every pipe step succeeded.
  EXPECT_EQ(status, 0);

  const int fd = kess_try_get_file_lock(path.c_str());
  ASSERT_GE(fd, 0);
  // FD_CLOEXEC keeps the lock descriptor from passing into programs started with exec.
  EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  const int second = kess_try_get_file_lock(path.c_str());
  EXPECT_GE(second, 0) << "locks belong to the process";
  EXPECT_EQ(kess_release_file_lock(second), 1);
  EXPECT_EQ(kess_release_file_lock(fd), 1);
  // Releasing -1 returns 0, and a lock file whose folder is missing cannot be made, so that lock
  // gives -1.
  EXPECT_EQ(kess_release_file_lock(-1), 0);
  for (int p : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) ::close(p);
  EXPECT_EQ(kess_try_get_file_lock((home.path() + "/missing/x.lck").c_str()), -1);
}

TEST(FileLocks, ProgramRunLock) {
  kess_test::temp_home home;
  const std::string path = home.path() + "/program.lck";
  // Releasing with nothing held still returns 1.
  EXPECT_EQ(kess_release_program_run_lock(), 1) << "nothing held";
  // Checked after that release: a release with nothing held must leave descriptor 0 open.
  EXPECT_NE(::fcntl(0, F_GETFD), -1) << "descriptor 0 must stay open";
  EXPECT_EQ(kess_get_program_run_lock(path.c_str()), 1);
  const int rc = kess_test::run_in_child([&] { return kess_try_get_file_lock(path.c_str()) < 0 ? 0 : 1; });
  EXPECT_EQ(rc, 0) << "another process is kept out";
  EXPECT_EQ(kess_release_program_run_lock(), 1);
  // A second release also returns 1, after which another process can take the lock.
  EXPECT_EQ(kess_release_program_run_lock(), 1);
  const int after = kess_test::run_in_child([&] { return kess_try_get_file_lock(path.c_str()) >= 0 ? 0 : 1; });
  EXPECT_EQ(after, 0);
  // A lock file whose folder is missing cannot be made, so the run lock gives 0.
  EXPECT_EQ(kess_get_program_run_lock((home.path() + "/missing/x.lck").c_str()), 0);
}

}  // namespace
