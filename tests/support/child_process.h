// Test helpers that run a piece of a test in a forked child process: for code
// with process-wide state, for permission checks that root would bypass, and
// for tests that need a private /tmp. A fork copies only the calling thread:
// a lock another thread held at that moment (the allocator's, a test server's)
// stays held in the child for good. Once a test has started a thread (a test
// server, the updater), it runs its other process as a test process instead.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace kess_test {

// Exit code a child uses to say that its set-up is not possible here.
constexpr int child_skipped = 77;

// Runs fn in a forked child and returns its result (0..255), or -1 when the
// child died from a signal. The child ends with _exit, so nothing of the
// parent's test state is torn down twice.
int run_in_child(const std::function<int()>& fn);

// As run_in_child, but when running as root the child first becomes user and
// group nobody (65534), so that permission bits apply to it.
int run_unprivileged(const std::function<int()>& fn);

// As run_in_child, but the child gets its own mount namespace with an empty
// tmpfs on /tmp, so it may create fixed names there without touching the
// real /tmp. Returns child_skipped when the system does not allow that.
int run_with_private_tmp(const std::function<int()>& fn);

// A test process: this test executable started afresh (fork and exec at
// once, so nothing of this process's threads carries over) with only the
// current test selected and KESS_TEST_ROLE=role in its environment, plus
// `env` ("NAME=value" entries). The test sees its role through
// test_process_role() and ends with _exit. Its descriptors 3 and 4 are `in`
// and `out` when they are not -1. Returns its process id, or -1.
pid_t start_test_process(const std::string& role, const std::vector<std::string>& env = {}, int in = -1,
                         int out = -1);

// The role this process was started for by start_test_process; empty in the
// test process itself.
std::string test_process_role();

// Waits up to `timeout_ms` for a test process to end and returns its exit
// code; -1 when it died from a signal or did not end in time (it is then
// killed).
int wait_test_process(pid_t pid, int timeout_ms);

}  // namespace kess_test
