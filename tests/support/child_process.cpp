#include "child_process.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace kess_test {

namespace {

int run_forked(const std::function<int()>& prepare, const std::function<int()>& fn) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int rc = prepare();
    ::_exit(rc != 0 ? rc : fn());
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int run_in_child(const std::function<int()>& fn) {
  return run_forked([] { return 0; }, fn);
}

int run_unprivileged(const std::function<int()>& fn) {
  return run_forked(
      [] {
        if (::geteuid() != 0) return 0;
        return (::setgid(65534) == 0 && ::setuid(65534) == 0) ? 0 : child_skipped;
      },
      fn);
}

int run_with_private_tmp(const std::function<int()>& fn) {
  return run_forked(
      [] {
        if (::unshare(CLONE_NEWNS) != 0) return child_skipped;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return child_skipped;
        if (::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) return child_skipped;
        return 0;
      },
      fn);
}

}  // namespace kess_test
