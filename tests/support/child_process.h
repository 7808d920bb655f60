// Test helpers that run a piece of a test in a forked child process: for code
// with process-wide state, for permission checks that root would bypass, and
// for tests that need a private /tmp.
#pragma once

#include <functional>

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

}  // namespace kess_test
