// Recursive directory creation and the writable-directory probe.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "child_process.h"
#include "kess_files.h"
#include "temp_home.h"

namespace {

// lstat does not follow links, so a symlink to a directory is not counted as one.
bool is_dir(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Only the part before the last separator is made: "a//b/c" creates a/b but not c, a trailing
// slash makes the whole path, a backslash also separates, and a bare name creates nothing yet
// still returns 1.
TEST(RecursiveMkdir, CreatesUpToTheLastSeparator) {
  struct {
    const char* path;
    const char* created;
    const char* not_created;
  } cases[] = {
      {"a//b/c", "a/b", "a/b/c"},
      {"d/e/f/", "d/e/f", nullptr},
      {"g\\h\\i", "g/h", "g/h/i"},
      {"j", nullptr, "j"},
  };
  kess_test::temp_home home;
  for (auto& c : cases) {
    EXPECT_EQ(kess_recursive_mkdir(c.path, 0700, nullptr), 1) << c.path;
    if (c.created) {
      EXPECT_TRUE(is_dir(c.created)) << c.path;
    }
    if (c.not_created) {
      EXPECT_FALSE(is_dir(c.not_created)) << c.path;
    }
  }
  const std::string absolute = home.path() + "/abs/dir/";
  EXPECT_EQ(kess_recursive_mkdir(absolute.c_str(), 0700, nullptr), 1);
  EXPECT_TRUE(is_dir(absolute));
}

TEST(RecursiveMkdir, ReportsThePathThatFailed) {
  kess_test::temp_home home;
  kess_test::write_file("f", "in the way");
  // The failed path is appended to what the buffer held, and only the first directory that could
  // not be made is named: f is a file, so f/x fails and f/x/y is never tried.
  Buffer failed("prior:");
  EXPECT_EQ(kess_recursive_mkdir("f/x/y/", 0700, &failed), 0);
  EXPECT_STREQ(failed.get_text(), "prior:f/x");
  // Null paths return 0 and leave the buffer as it was.
  EXPECT_EQ(kess_recursive_mkdir(nullptr, 0700, &failed), 0);
  EXPECT_EQ(kess_create_and_check_writeable_directory(nullptr, 0700, &failed), 0);
  EXPECT_STREQ(failed.get_text(), "prior:f/x");
}

// The probe file xx-rw-test.qqq is created and removed again; an empty name probes the current
// directory.
TEST(WriteableDirectory, CreatesProbesAndRemovesTheProbe) {
  kess_test::temp_home home;
  EXPECT_EQ(kess_create_and_check_writeable_directory("new/sub", 0700, nullptr), 1);
  EXPECT_TRUE(is_dir("new/sub"));
  EXPECT_NE(::access("new/sub/xx-rw-test.qqq", F_OK), 0);
  EXPECT_EQ(kess_create_and_check_writeable_directory("", 0700, nullptr), 1);
  EXPECT_NE(::access("xx-rw-test.qqq", F_OK), 0);
}

// A symlink already sitting at the probe name must not lead to writing the file it points to; the
// call still reports the directory as writable.
TEST(WriteableDirectory, ALinkAtTheProbeNameIsNotFollowed) {
  kess_test::temp_home home;
  kess_test::write_file("victim", "keep");
  ASSERT_EQ(::mkdir("dir", 0700), 0);
  ASSERT_EQ(::symlink((home.path() + "/victim").c_str(), "dir/xx-rw-test.qqq"), 0);
  EXPECT_EQ(kess_create_and_check_writeable_directory("dir", 0700, nullptr), 1);
  EXPECT_EQ(kess_test::read_file("victim"), "keep");
}

// Runs in an unprivileged child, since a privileged user could write into a 0500 directory; the
// codes 10, 20 and 21 tell which step failed, and on failure the buffer holds the probe path, not
// the directory.
TEST(WriteableDirectory, ReadOnlyDirectoryFailsWithTheProbePath) {
  const int rc = kess_test::run_unprivileged([] {
    char tmpl[] = "/tmp/kess-ro-XXXXXX";
    if (!::mkdtemp(tmpl)) return 10;
    const std::string dir = tmpl;
    ::chmod(dir.c_str(), 0500);
    Buffer failed;
    const int result = kess_create_and_check_writeable_directory(dir.c_str(), 0700, &failed);
    ::chmod(dir.c_str(), 0700);
    ::rmdir(dir.c_str());
    if (result != 0) return 20;
    if (std::string(failed.get_text()) != dir + "/xx-rw-test.qqq") return 21;
    return 0;
  });
  if (rc == kess_test::child_skipped) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(rc, 0);
}

}  // namespace
