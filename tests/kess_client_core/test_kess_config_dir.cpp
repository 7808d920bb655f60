// Choosing the configuration directory among its candidates.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "child_process.h"
#include "kess_config_dir.h"
#include "kess_debug_log.h"
#include "temp_home.h"

namespace {

// Returns the permission bits together with the setuid, setgid and sticky bits (07777), or -1 when
// the path cannot be read. lstat is used, so a symbolic link reports its own mode and not its
// target's.
int mode_of(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return -1;
  return int(st.st_mode & 07777);
}

// lstat is used, so a symbolic link to a directory does not count as a directory here.
bool is_dir(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// rmdir succeeds only on an empty directory, so this fails for a non-empty directory or a
// non-directory and leaves it alone. On success the directory is made again with mode 0700, so
// later checks still find it, though its old mode is lost.
bool is_empty_dir(const std::string& path) { return ::rmdir(path.c_str()) == 0 && ::mkdir(path.c_str(), 0700) == 0; }

// Every test sees a fresh HOME (also the working directory) and a verbose log
// in a file beside it.
class ConfigDir : public ::testing::Test {
 protected:
  // Level 3 makes the library write its "Checking config directory" and "got final config
  // directory" lines, which the tests search for. The log file lives inside the temporary HOME, so
  // it goes away with it.
  void SetUp() override {
    log = home.path() + "/test.log";
    kess_client_set_debug_logfile_name(log.c_str());
    kess_client_debug_log_level = 3;
  }
  // Closes a log a test opened and restores level 1, so the next test starts from the library's
  // default state.
  void TearDown() override {
    if (kess_client_is_debug_logfile_open()) kess_client_debug_logfile_close();
    kess_client_set_debug_logfile_name(nullptr);
    kess_client_debug_log_level = 1;
  }
  std::string log_text() { return kess_test::read_file(log); }

  kess_test::temp_home home;
  std::string log;
};

TEST_F(ConfigDir, FreshHomeGetsAPrivateDirectoryUnderDotConfig) {
  // A fresh HOME has no .config yet, so both it and the named directory must be created, each with
  // mode 0700.
  ASSERT_EQ(kess_client_set_up_config_directory("Embermoor"), 1);
  const std::string expected = home.path() + "/.config/Embermoor";
  EXPECT_EQ(std::string(kess_client_get_config_directory_path()), expected);
  EXPECT_EQ(mode_of(expected), 0700);
  EXPECT_EQ(mode_of(home.path() + "/.config"), 0700);
  // The chosen directory must be empty: whatever file was written to prove it writable has to be
  // removed again.
  EXPECT_TRUE(is_empty_dir(expected)) << "the write probe was left behind";
  EXPECT_NE(log_text().find("got final config directory '" + expected + "'"), std::string::npos);
}

TEST_F(ConfigDir, SecondSetUpReportsAndChoosesAgain) {
  ASSERT_EQ(kess_client_set_up_config_directory("Embermoor"), 1);
  const std::string first = kess_client_get_config_directory_path();
  // The second call is reported as an error in the log, yet it still returns 1 and switches to the
  // new base name.
  ASSERT_EQ(kess_client_set_up_config_directory("Other"), 1);
  EXPECT_EQ(std::string(kess_client_get_config_directory_path()), home.path() + "/.config/Other");
  const std::string text = log_text();
  EXPECT_NE(text.find("Error in kess_client_set_up_config_directory(), attempt to change config directory path "
                      "after initial configuration.\n"
                      "Old path '" +
                      first + "', new base name 'Other'\n"),
            std::string::npos)
      << text;
}

TEST_F(ConfigDir, UnusableHomeFallsBackToHiddenDirectoryInWorkingDirectory) {
  // A regular file named .config makes the HOME candidate fail. The fallback is the relative
  // ".Embermoor", which lands in HOME only because HOME is also the working directory.
  kess_test::write_file(home.path() + "/.config", "not a directory");
  ASSERT_EQ(kess_client_set_up_config_directory("Embermoor"), 1);
  EXPECT_STREQ(kess_client_get_config_directory_path(), ".Embermoor");
  EXPECT_TRUE(is_dir(home.path() + "/.Embermoor"));
  EXPECT_NE(log_text().find("Checking config directory: " + home.path() + "/.config/Embermoor [FAIL]\n"),
            std::string::npos);
}

// Each of the three values makes the call return 0 before any candidate is checked, and no
// fallback directory is made in the working directory.
TEST_F(ConfigDir, MissingEmptyOrRelativeHomeTriesNoCandidate) {
  const char* homes[] = {nullptr, "", "relative/home"};
  for (const char* h : homes) {
    if (h)
      ::setenv("HOME", h, 1);
    else
      ::unsetenv("HOME");
    EXPECT_EQ(kess_client_set_up_config_directory("Embermoor"), 0) << (h ? h : "(unset)");
  }
  const std::string text = log_text();
  EXPECT_EQ(text.find("Checking config directory"), std::string::npos);
  const std::string refusal =
      "Error in kess_client_set_up_config_directory(), unable to fetch home directory - please set HOME environment "
      "variable and restart.\n";
  size_t n = 0;
  // The search restarts one byte past each match, so every copy of the refusal is counted. Three
  // copies are expected, one per HOME value.
  for (size_t at = text.find(refusal); at != std::string::npos; at = text.find(refusal, at + 1)) n++;
  EXPECT_EQ(n, 3u);
  EXPECT_FALSE(is_dir(home.path() + "/.Embermoor"));
}

// In a directory that others may write to, only a real directory owned by
// the user and closed to others is taken; in the user's own directory a link
// the user made is fine.
TEST_F(ConfigDir, CandidateInSharedDirectoryMustBeAPrivateRealDirectory) {
  // The shared directory gets the sticky, world-writable mode 01777. Inside it sit a link to a
  // private directory, a group-writable directory (0770) and a regular file. A link owned by the
  // user sits in the 0700 HOME.
  const std::string shared = home.path() + "/shared";
  const std::string target = home.path() + "/target";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(target.c_str(), (shared + "/link").c_str()), 0);
  ASSERT_EQ(::mkdir((shared + "/open").c_str(), 0700), 0);
  ASSERT_EQ(::chmod((shared + "/open").c_str(), 0770), 0);
  kess_test::write_file(shared + "/file", "x");
  ASSERT_EQ(::symlink(target.c_str(), (home.path() + "/own-link").c_str()), 0);
  struct {
    std::string path;
    int expected;
  } cases[] = {
      {shared + "/fresh", 1}, {shared + "/link", 0},        {shared + "/open", 0},
      {shared + "/file", 0},  {home.path() + "/own-link", 1},
  };
  // For every refused candidate the link target must still be empty, so nothing was created or
  // probed through the link.
  for (auto& c : cases) {
    EXPECT_EQ(kess_client_verify_config_directory_path(c.path.c_str()), c.expected) << c.path;
    if (c.expected == 0) {
      EXPECT_TRUE(is_empty_dir(target)) << c.path;
    }
  }
  // The fresh candidate is created by the check itself, with mode 0700.
  EXPECT_EQ(mode_of(shared + "/fresh"), 0700);
  // Only root can hand a directory to another owner, so this case runs only under uid 0. A
  // directory with the wrong owner is refused even with mode 0700.
  if (::geteuid() == 0) {
    ASSERT_EQ(::mkdir((shared + "/foreign").c_str(), 0700), 0);
    ASSERT_EQ(::chown((shared + "/foreign").c_str(), 65534, 65534), 0);
    EXPECT_EQ(kess_client_verify_config_directory_path((shared + "/foreign").c_str()), 0);
  }
}

// The full candidate order with the fixed name /tmp/Embermoor, in a private
// /tmp so that the real one is never touched.
TEST(ConfigDirTmpCandidate, TmpIsTriedThirdAndRefusedWhenLinkedOrOpen) {
  // The lambda runs in a child process with its own /tmp. Each failing step returns its own code,
  // so a nonzero result names the step that broke.
  const int rc = kess_test::run_with_private_tmp([] {
    if (::mkdir("/tmp/home", 0700) || ::mkdir("/tmp/work", 0700) || ::mkdir("/tmp/target", 0700)) return 10;
    // A regular file at HOME's .config and one at the working directory's .Embermoor block the
    // first two candidates, so /tmp/Embermoor is the third one tried.
    kess_test::write_file("/tmp/home/.config", "file");
    kess_test::write_file("/tmp/work/.Embermoor", "file");
    ::setenv("HOME", "/tmp/home", 1);
    if (::chdir("/tmp/work") != 0) return 11;

    if (kess_client_set_up_config_directory("Embermoor") != 1) return 20;
    if (std::string(kess_client_get_config_directory_path()) != "/tmp/Embermoor") return 21;
    if (mode_of("/tmp/Embermoor") != 0700) return 22;
    ::rmdir("/tmp/Embermoor");

    // With a link at /tmp/Embermoor that candidate is refused. Choice moves on to the plain
    // relative name "Embermoor" in the working directory.
    if (::symlink("/tmp/target", "/tmp/Embermoor") != 0) return 30;
    if (kess_client_set_up_config_directory("Embermoor") != 1) return 31;
    if (std::string(kess_client_get_config_directory_path()) != "Embermoor") return 32;
    ::rmdir("Embermoor");
    // A file now sits where the last candidate would go, so every candidate fails and the call
    // returns 0. The link's target must have stayed empty.
    kess_test::write_file("Embermoor", "file");
    if (kess_client_set_up_config_directory("Embermoor") != 0) return 33;
    if (!is_empty_dir("/tmp/target")) return 34;

    ::unlink("/tmp/Embermoor");
    // A real directory in /tmp with group write (0730) is refused too. The working directory still
    // holds the file, so no candidate is left.
    if (::mkdir("/tmp/Embermoor", 0700) || ::chmod("/tmp/Embermoor", 0730)) return 40;
    if (kess_client_set_up_config_directory("Embermoor") != 0) return 41;
    return 0;
  });
  // The child reports this code when it cannot get a private mount namespace; the test is then
  // skipped instead of failed.
  if (rc == kess_test::child_skipped) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(rc, 0);
}

}  // namespace
