// Process launch and browser opening.
#include "kess_process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "buffer.h"
#include "kess_debug_log.h"

extern char** environ;

int kess_core_system_libc_call_in_progress = 0;

namespace {

// The opener's command line (name, blank, the address in quotes) is limited to
// 1023 characters, which leaves 1016 for the address.
constexpr int max_url_length = 1016;
constexpr const char* url_opener = "xdg-open";

std::atomic<int> opener_wait_ms{200};

void notify(const Buffer& msg, int category) { library_code_notify(msg.get_text(), category, KESS_MODULE_LIBRARY); }

void report_http_fork_errno(int error) {
  Buffer msg;
  msg.add_printf("kess_http_fork() failed with errno %d.", error);
  notify(msg, KESS_NOTIFY_RUNTIME);
}

void sleep_ms(int ms) {
  struct timespec ts = {ms / 1000, long(ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Collects one child in the background, so that a long-lived opener leaves no zombie.
void* reap_child(void* arg) {
  const pid_t pid = pid_t(reinterpret_cast<intptr_t>(arg));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return nullptr;
}

void reap_in_background(pid_t pid) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, reap_child, reinterpret_cast<void*>(intptr_t(pid)));
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    Buffer msg;
    msg.add_printf("Warning in kess_http_fork(), cannot start a thread to collect opener %d, error code %d.",
                   int(pid), rc);
    notify(msg, KESS_NOTIFY_RUNTIME);
  }
}

// Starts the opener in a session of its own, with SIGPIPE back at its default
// and no blocked signals (the client ignores SIGPIPE; the browser should not).
int spawn_opener(pid_t* pid, const char* url) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char* argv[] = {const_cast<char*>(url_opener), const_cast<char*>(url), nullptr};
  const int rc = posix_spawnp(pid, url_opener, nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  return rc;
}

// Waits up to the opener wait time. 1 when the opener ended on its own (or
// was already collected), 0 when a signal killed it or waiting failed, -1
// when it is still running.
int wait_for_opener(pid_t pid) {
  const int limit = opener_wait_ms.load();
  for (int waited = 0;; waited++) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (!WIFSIGNALED(status)) return 1;
      report_http_fork_errno(errno);
      return 0;
    }
    if (r < 0 && errno != EINTR) {
      if (errno == ECHILD) return 1;
      report_http_fork_errno(errno);
      return 0;
    }
    if (waited >= limit) return -1;
    sleep_ms(1);
  }
}

// Prepares "<what> failed.  Return code %d, error code %d. Filename: <image>".
void add_failure(Buffer& msg, const char* what, int rc, int error, const char* image) {
  msg.add_printf("Error in %s failed.  Return code %d, error code %d.", what, rc, error);
  msg.add(" Filename: ");
  msg.add(image);
}

// chmod 0700 with the failure report of the launcher functions.
bool make_executable(const char* function, const char* image) {
  int rc = -1;
  int error = EFAULT;
  if (image) {
    rc = ::chmod(image, 0700);
    error = errno;
  }
  if (rc == 0) return true;
  Buffer msg;
  Buffer what(function);
  what.add(", chmod");
  add_failure(msg, what.get_text(), rc, error, image);
  notify(msg, KESS_NOTIFY_RUNTIME);
  return false;
}

char** argv_or_default(const char* image, const char** argv, char* (&fallback)[2]) {
  if (argv) return const_cast<char**>(argv);
  fallback[0] = const_cast<char*>(image);
  fallback[1] = nullptr;
  return fallback;
}

}  // namespace

void kess_http_fork_set_wait_ms(int milliseconds) { opener_wait_ms = milliseconds < 0 ? 0 : milliseconds; }

int kess_http_fork(const char* url) {
  if (!url || url[0] == '-') {
    // An address must never be read as an option of the opener.
    Buffer msg("Error in kess_http_fork(), refusing address '");
    msg.add(url);
    msg.add("'.");
    notify(msg, KESS_NOTIFY_BAD_ARGUMENT);
    return 0;
  }
  char address[max_url_length + 1];
  std::strncpy(address, url, max_url_length);
  address[max_url_length] = 0;

  kess_core_system_libc_call_in_progress = 1;
  pid_t pid = 0;
  const int rc = spawn_opener(&pid, address);
  int result = 0;
  if (rc != 0) {
    report_http_fork_errno(rc);
  } else {
    result = wait_for_opener(pid);
    if (result < 0) {
      reap_in_background(pid);
      result = 1;
    }
  }
  kess_core_system_libc_call_in_progress = 0;
  return result;
}

int kess_fork_exec(const char* image, const char** argv) {
  if (!make_executable("kess_fork_exec()", image)) return 0;
  Buffer msg("kess_fork_exec() - trying to run image '");
  msg.add(image);
  msg.add("'");
  notify(msg, KESS_NOTIFY_VERBOSE);
  std::fflush(nullptr);

  // Everything the child may need is prepared here: after fork it only makes
  // async-signal-safe calls (the parent may run other threads).
  char* fallback[2];
  char** args = argv_or_default(image, argv, fallback);
  const int log_fd = kess_client_debug_log_level.load() >= 1
                         ? kess_client_get_debug_logfile_pointer()->get_descriptor()
                         : -1;
  Buffer exec_failed("Error in kess_fork_exec(), exec failed.  Return code 0, error code ");
  Buffer exec_failed_tail(". Filename: ");
  exec_failed_tail.add(image);
  exec_failed_tail.add("\n");

  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    Buffer failed;
    add_failure(failed, "kess_fork_exec(), fork", int(pid), error, image);
    notify(failed, KESS_NOTIFY_RUNTIME);
    std::fflush(nullptr);
    return 0;
  }
  if (pid > 0) return 1;

  ::setsid();
  ::execv(image, args);
  const int error = errno;
  if (log_fd >= 0) {
    char number[12];
    signal_safe_print_decimal_integer(number, error);
    ssize_t ignored = ::write(log_fd, exec_failed.get_text(), size_t(exec_failed.get_length()));
    ignored = ::write(log_fd, number, std::strlen(number));
    ignored = ::write(log_fd, exec_failed_tail.get_text(), size_t(exec_failed_tail.get_length()));
    (void)ignored;
  }
  ::_exit(1);
}

void kess_boot_exec(const char* image, const char** argv) {
  if (!make_executable("kess_boot_exec()", image)) return;
  Buffer msg("kess_boot_exec() - trying to boot image '");
  msg.add(image);
  msg.add("'");
  notify(msg, KESS_NOTIFY_VERBOSE);
  std::fflush(nullptr);

  char* fallback[2];
  const int rc = ::execv(image, argv_or_default(image, argv, fallback));
  const int error = errno;
  Buffer failed;
  add_failure(failed, "kess_boot_exec(), exec", rc, error, image);
  notify(failed, KESS_NOTIFY_RUNTIME);
  std::fflush(nullptr);
}

int kess_is_boot_file_bad(const char* image) {
  FILE* f = image ? std::fopen(image, "rb") : nullptr;
  if (!f) {
    Buffer msg("kess_is_boot_file_bad() - cannot open image file '");
    msg.add(image);
    msg.add("'.");
    notify(msg, KESS_NOTIFY_VERBOSE);
    return 1;
  }
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  if (size > 99) return 0;
  Buffer msg("kess_is_boot_file_bad() - image '");
  msg.add(image);
  msg.add("' is too small to be valid.");
  notify(msg, KESS_NOTIFY_RUNTIME);
  return 1;
}
