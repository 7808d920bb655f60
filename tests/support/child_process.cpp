/*
 * Runs test code in a child process in two ways. run_forked forks, lets a prepare step set the
 * child up (dropping to nobody, or a private mount namespace with a tmpfs on /tmp), then runs fn
 * and ends with _exit. start_test_process instead spawns this executable afresh through
 * /proc/self/exe, with a gtest filter naming the current test and a KESS_TEST_ROLE variable that
 * test_process_role reads back in the child. wait_test_process polls such a child and kills it
 * once its time runs out.
 */
#include "child_process.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace kess_test {

namespace {

int run_forked(const std::function<int()>& prepare, const std::function<int()>& fn) {
  // Flushes every stdio stream before forking, so that output buffered so far is written once by
  // the parent and is not copied into the child to come out again when the child flushes.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // A non-zero prepare result, such as child_skipped, becomes the exit code and fn never runs;
    // otherwise fn's result is the exit code, which the kernel keeps to its low 8 bits.
    const int rc = prepare();
    ::_exit(rc != 0 ? rc : fn());
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  // A child killed by a signal yields -1, outside the 0..255 exit range, so callers can tell the
  // two apart.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int run_in_child(const std::function<int()>& fn) {
  return run_forked([] { return 0; }, fn);
}

int run_unprivileged(const std::function<int()>& fn) {
  return run_forked(
      [] {
        // Already unprivileged: permission bits apply as they are, so nothing needs to change.
        if (::geteuid() != 0) return 0;
        // The group goes first, because once setuid has dropped root the process may no longer
        // change its group; if either call fails, the child reports child_skipped rather than
        // running fn as root.
        return (::setgid(65534) == 0 && ::setuid(65534) == 0) ? 0 : child_skipped;
      },
      fn);
}

int run_with_private_tmp(const std::function<int()>& fn) {
  return run_forked(
      [] {
        if (::unshare(CLONE_NEWNS) != 0) return child_skipped;
        // Makes every existing mount private, recursively, so that the tmpfs mounted next stays
        // inside this namespace and does not propagate to the parent's /tmp.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return child_skipped;
        if (::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) return child_skipped;
        return 0;
      },
      fn);
}

pid_t start_test_process(const std::string& role, const std::vector<std::string>& env, int in, int out) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!test) return -1;
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::vector<std::string> entries;
  // Drops any inherited KESS_TEST_ROLE, so that a test process which starts another one does not
  // pass its own role along next to the new one.
  for (char** e = environ; *e; e++)
    if (std::string(*e).rfind("KESS_TEST_ROLE=", 0) != 0) entries.push_back(*e);
  entries.push_back("KESS_TEST_ROLE=" + role);
  entries.insert(entries.end(), env.begin(), env.end());
  std::vector<char*> envp;
  // envp points into the strings held by entries, so entries must stay alive until posix_spawn has
  // copied them.
  for (std::string& e : entries) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  char program[] = "/proc/self/exe";
  char* argv[] = {program, const_cast<char*>(filter.c_str()), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, `in` becomes descriptor 3 and `out` becomes descriptor 4.
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 3);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 4);
  std::fflush(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string test_process_role() {
  const char* role = std::getenv("KESS_TEST_ROLE");
  return role ? role : "";
}

int wait_test_process(pid_t pid, int timeout_ms) {
  // A -1 from start_test_process is refused here and never reaches waitpid, where -1 would mean
  // any child.
  if (pid <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    // Polls with WNOHANG every 20 ms rather than blocking, so the deadline can be checked; on a
    // time-out the child is killed and then reaped, so it leaves no zombie.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kess_test
