// Browser opening through a stand-in opener, and the launcher helpers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "kess_process.h"
#include "log_capture.h"
#include "temp_home.h"

namespace {

using kess_test::read_file;
using kess_test::write_file;

// Success from stat is enough: the path may be a file or a directory.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Polls until the file exists (at most about thirty seconds).
bool wait_for_file(const std::string& path) {
  // The last exists() check gives the result, so a file created during the final sleep still
  // counts.
  for (int i = 0; i < 3000 && !exists(path); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return exists(path);
}

// The "#!/bin/sh" line and mode 0755 let exec run the body as a shell script.
void write_script(const std::string& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

// A temporary directory placed first on PATH, holding a stand-in xdg-open
// whose behaviour each test chooses. The stand-in writes its argument count
// and its arguments to "args" in that directory.
class opener_test : public ::testing::Test {
 protected:
  void SetUp() override {
    bin = home.path() + "/bin";
    ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    old_path = path ? path : "";
    ::setenv("PATH", (bin + ":" + old_path).c_str(), 1);
    ::setenv("KESS_TEST_OPENER_DIR", bin.c_str(), 1);
    kess_http_fork_set_wait_ms(10000);
  }
  void TearDown() override {
    ::setenv("PATH", old_path.c_str(), 1);
    // PATH is restored and the wait is set back to 200 ms.
    kess_http_fork_set_wait_ms(200);
  }

  // Installs the stand-in: it records its arguments, then runs tail.
  void install_opener(const std::string& tail = "") {
    // The record goes to args.tmp and is then moved, so "args" only ever appears complete. Each
    // argument is wrapped in brackets after the count, so one untouched address reads "1\n[url]".
    write_script(bin + "/xdg-open",
                 "exec >/dev/null 2>&1\n"
                 "printf '%s\\n' \"$#\" > \"$KESS_TEST_OPENER_DIR/args.tmp\"\n"
                 "for a in \"$@\"; do printf '[%s]' \"$a\" >> \"$KESS_TEST_OPENER_DIR/args.tmp\"; done\n"
                 "mv \"$KESS_TEST_OPENER_DIR/args.tmp\" \"$KESS_TEST_OPENER_DIR/args\"\n" +
                     tail);
  }
  std::string args() { return read_file(bin + "/args"); }

  kess_test::temp_home home;
  std::string bin, old_path;
};

}  // namespace

// The addresses hold spaces, quotes, semicolons, backticks, $( ), pipes, backslashes and globs.
// Expecting exactly one argument equal to the address and no "pwned" files shows that no shell
// reads the address.
TEST_F(opener_test, AddressReachesOpenerAsOneUntouchedArgument) {
  install_opener();
  const std::string cases[] = {
      "https://example.test/a b",
      "http://x/?q=\"quoted\"&r='single';touch " + bin + "/pwned1",
      "http://x/`touch " + bin + "/pwned2`$(touch " + bin + "/pwned3)|echo\\ *",
  };
  for (const std::string& url : cases) {
    std::remove((bin + "/args").c_str());
    EXPECT_EQ(kess_http_fork(url.c_str()), 1) << url;
    EXPECT_EQ(args(), "1\n[" + url + "]") << url;
  }
  EXPECT_FALSE(exists(bin + "/pwned1") || exists(bin + "/pwned2") || exists(bin + "/pwned3"));
  // The in-progress counter must be back to 0 once the call has returned.
  EXPECT_EQ(kess_core_system_libc_call_in_progress, 0);
}

TEST_F(opener_test, LongAddressIsCutTo1016Characters) {
  install_opener();
  // The address is 9 + 1991 = 2000 characters, and only its first 1016 reach the opener.
  const std::string url = "http://x/" + std::string(1991, 'p');
  ASSERT_EQ(url.size(), 2000u);
  EXPECT_EQ(kess_http_fork(url.c_str()), 1);
  EXPECT_EQ(args(), "1\n[" + url.substr(0, 1016) + "]");
}

// A nonzero exit still counts as success (1), but an opener killed by a signal gives 0 and a
// logged errno.
TEST_F(opener_test, ExitStatusIgnoredButSignalDeathFails) {
  install_opener("exit 3\n");
  EXPECT_EQ(kess_http_fork("http://x/"), 1);
  install_opener("kill -KILL $$\n");
  kess_test::log_capture log(1);
  EXPECT_EQ(kess_http_fork("http://x/"), 0);
  EXPECT_TRUE(log.has("kess_http_fork() failed with errno ")) << log.text();
}

TEST_F(opener_test, RefusesOptionLikeAddressAndMissingOpener) {
  install_opener();
  kess_test::log_capture log(1);
  // The address is refused before any child runs, so "args" never appears.
  EXPECT_EQ(kess_http_fork("--help"), 0);
  EXPECT_EQ(kess_http_fork(nullptr), 0);
  EXPECT_TRUE(log.has("refusing address '--help'")) << log.text();
  EXPECT_FALSE(exists(bin + "/args"));

  ::setenv("PATH", bin.c_str(), 1);
  std::remove((bin + "/xdg-open").c_str());
  EXPECT_EQ(kess_http_fork("http://x/"), 0);
  EXPECT_TRUE(log.has("kess_http_fork() failed with errno 2.\n")) << log.text();
}

TEST_F(opener_test, DoesNotWaitForAnOpenerThatStays) {
  // The stand-in stays like an opener that waits for the browser to close.
  install_opener("echo $$ > \"$KESS_TEST_OPENER_DIR/pid\"\nexec sleep 60\n");
  // A 20 ms wait shows that kess_http_fork returns 1 while the opener is still running.
  kess_http_fork_set_wait_ms(20);
  EXPECT_EQ(kess_http_fork("http://x/"), 1);
  ASSERT_TRUE(wait_for_file(bin + "/pid"));
  const int pid = std::atoi(read_file(bin + "/pid").c_str());
  ASSERT_GT(pid, 1);
  // Signal 0 only checks that the process exists; the SIGKILL that follows stops the 60-second
  // sleep.
  EXPECT_EQ(::kill(pid, 0), 0);  // still running after the call returned
  ::kill(pid, SIGKILL);
}

TEST(Launcher, BootFileSizeCheck) {
  kess_test::temp_home home;
  // 99 bytes is bad and 100 is acceptable, so 100 is the smallest size that passes.
  write_file("small", std::string(99, 'x'));
  write_file("enough", std::string(100, 'x'));
  kess_test::log_capture log(3);
  EXPECT_EQ(kess_is_boot_file_bad("missing"), 1);
  EXPECT_EQ(kess_is_boot_file_bad("small"), 1);
  EXPECT_EQ(kess_is_boot_file_bad("enough"), 0);
  EXPECT_EQ(kess_is_boot_file_bad(nullptr), 1);
  EXPECT_TRUE(log.has("kess_is_boot_file_bad() - cannot open image file 'missing'.\n"));
  EXPECT_TRUE(log.has("kess_is_boot_file_bad() - image 'small' is too small to be valid.\n"));
  // A null name is reported like a missing file, with the name printed as "(null)".
  EXPECT_TRUE(log.has("kess_is_boot_file_bad() - cannot open image file '(null)'.\n"));
}

TEST(Launcher, ForkExecRunsDetachedAndReportsExecFailureFromTheChild) {
  kess_test::temp_home home;
  const std::string marker = home.path() + "/ran";
  write_script("image", "echo \"$1\" > '" + marker + "'\n");
  ::chmod("image", 0600);  // made executable by the launcher
  const char* argv[] = {"image", "hello", nullptr};
  kess_test::log_capture log(3);
  EXPECT_EQ(kess_fork_exec("image", argv), 1);
  // kess_fork_exec returns before the child finishes, so the marker is polled for.
  ASSERT_TRUE(wait_for_file(marker));
  EXPECT_EQ(read_file(marker).substr(0, 5), "hello");
  EXPECT_TRUE(log.has("kess_fork_exec() - trying to run image 'image'\n"));

  // Not a program: the caller still gets 1; the child logs and ends.
  write_file("garbage", "\x01\x02 not a program");
  // Exec fails only in the child (errno 8), so the caller still gets 1, and the log is polled for
  // the child's message.
  EXPECT_EQ(kess_fork_exec("garbage", argv), 1);
  for (int i = 0; i < 3000 && !log.has("exec failed"); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(log.has("Error in kess_fork_exec(), exec failed.  Return code 0, error code 8. Filename: garbage\n"))
      << log.text();

  // A missing file fails at chmod in the caller (errno 2), so the call returns 0.
  EXPECT_EQ(kess_fork_exec("missing", argv), 0);
  EXPECT_TRUE(log.has("Error in kess_fork_exec(), chmod failed.  Return code -1, error code 2. Filename: missing\n"));
}

TEST(Launcher, BootExecReplacesTheProcessOrReportsWhy) {
  kess_test::temp_home home;
  write_script("image", "exit 7\n");
  // On success kess_boot_exec replaces the process, so it runs in a forked child. Exit status 7
  // shows the script ran, and _exit(1) is reached only if the exec returned.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char* argv[] = {"image", nullptr};
    kess_boot_exec("image", argv);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);

  kess_test::log_capture log(1);
  write_file("garbage", "\x01\x02 not a program");
  // These failures happen in the test process itself, which shows that kess_boot_exec returns
  // after logging when exec or chmod fails.
  kess_boot_exec("garbage", nullptr);
  EXPECT_TRUE(log.has("Error in kess_boot_exec(), exec failed.  Return code -1, error code 8. Filename: garbage\n"))
      << log.text();
  kess_boot_exec("missing", nullptr);
  EXPECT_TRUE(log.has("Error in kess_boot_exec(), chmod failed.  Return code -1, error code 2. Filename: missing\n"));
}
