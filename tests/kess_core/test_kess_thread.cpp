// Threads, the counting semaphore, sleep, clocks, durations and angles.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "kess_thread.h"
#include "log_capture.h"

namespace {

// Shared by the test and the worker: the worker writes value, then releases started.
struct handoff {
  kess_thread_blocker started;
  std::atomic<int> value{0};
};

// Because value is stored before the release, the test sees 42 once block_wait returns.
int worker_entry(void* arg) {
  handoff* h = static_cast<handoff*>(arg);
  h->value = 42;
  h->started.unblock_thread();
  return 7;
}

TEST(Threads, CreatedThreadRunsItsEntryWithTheArgument) {
  handoff h;
  // A return of 1 means the thread was started; the wait then holds the test until the worker has
  // run.
  ASSERT_EQ(kess_thread_create("worker", worker_entry, &h), 1);
  h.started.block_wait();
  EXPECT_EQ(h.value, 42);
}

// Releases made before any wait are counted, so three releases let three waits pass at once. A
// fourth wait blocks until the next release, and the 50 ms sleep gives the waiter time to block
// before the check.
TEST(Threads, BlockerCountsReleasesMadeBeforeTheWaits) {
  kess_thread_blocker blocker;
  for (int i = 0; i < 3; i++) blocker.unblock_thread();
  for (int i = 0; i < 3; i++) blocker.block_wait();
  std::atomic<bool> fourth_done{false};
  std::thread waiter([&] {
    blocker.block_wait();
    fourth_done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fourth_done) << "a fourth wait must block until the next release";
  blocker.unblock_thread();
  waiter.join();
  EXPECT_TRUE(fourth_done);
}

// Destroying a blocker that still holds an unconsumed release logs an error.
TEST(Threads, BlockerWithPendingReleaseReportsOnDestruction) {
  kess_test::log_capture log(1);
  {
    kess_thread_blocker blocker;
    blocker.unblock_thread();
  }
  EXPECT_TRUE(log.has("Error in ~kess_thread_blocker(), unblock counter was nonzero on destruct?\n"));
}

// A sleep of 1005 ms, more than a whole second, must last at least 1005000 microseconds. The
// seconds clock and the microsecond clock agree to within one second.
TEST(Clocks, SleepSplitsSecondsAndClocksAgree) {
  EXPECT_EQ(kess_sleep_ms(0), 0);
  const int64_t before = kess_gettimeofday_useconds();
  EXPECT_EQ(kess_sleep_ms(1005), 0);
  const int64_t slept = kess_gettimeofday_useconds() - before;
  EXPECT_GE(slept, 1005000);
  const int64_t seconds = kess_gettimeofday_seconds();
  EXPECT_NEAR(double(seconds), double(kess_gettimeofday_useconds() / 1000000), 1.0);
  EXPECT_NE(kess_sleep_ms(-5), 0) << "a negative time is refused, not slept";
}

// The second field caps how many units are printed. 6600 seconds (1 hour 50 minutes) gives 2 hours
// with one part, while 6000 seconds gives 1 hours. 3630 seconds gives only 1 hours even with three
// parts.
TEST(Durations, UnitsPartsAndRounding) {
  struct {
    long seconds;
    int parts;
    const char* text;
  } cases[] = {
      {3725, 2, "1 hours, 2 minutes"},
      {3725, 3, "1 hours, 2 minutes, 5 seconds"},
      {3725, 1, "1 hours"},
      {6600, 1, "2 hours"},
      {6000, 1, "1 hours"},
      {3630, 3, "1 hours"},
      {30, 1, "30 seconds"},
      {30, 4, "30 seconds"},
      {30, 0, ""},
      {0, 1, "0 seconds"},
      {90061, 6, "1 days, 1 hours, 1 minutes, 1 seconds"},
      {31556736 + 2629728, 2, "1 years, 1 months"},
      {86400 + 80000, 1, "2 days"},
  };
  for (auto& c : cases) {
    Buffer out("");
    kess_print_time_string(out, c.seconds, c.parts);
    EXPECT_STREQ(out.get_text(), c.text) << c.seconds << " s, " << c.parts << " parts";
  }
  // The largest long still prints some text.
  Buffer huge;
  kess_print_time_string(huge, 9223372036854775807L, 1);
  EXPECT_GT(huge.get_length(), 0);
}

// Whole degrees counterclockwise from the positive x axis, 0 to 359; the origin gives 90.
TEST(Angles, WholeAndExactDegrees) {
  struct {
    int x, y, degrees;
  } cases[] = {{10, 0, 0},    {0, 10, 90},   {-10, 0, 180}, {0, -10, 270}, {10, 10, 45},
               {10, -10, 315}, {0, 0, 90},    {-10, 10, 135}, {-10, -10, 225}, {1, 1000000, 90}};
  for (auto& c : cases) EXPECT_EQ(kess_calc_angle(c.x, c.y), c.degrees) << c.x << ", " << c.y;

  // The double overload gives the same angles to within a millionth of a degree.
  struct {
    double x, y, degrees;
  } exact[] = {{1, 0, 0}, {0, 1, 90}, {0, -1, 270}, {-1, 0, 180}, {1, 1, 45}, {-1, -1, 225}, {1, -1, 315}};
  for (auto& c : exact) EXPECT_NEAR(kess_calc_angle(c.x, c.y), c.degrees, 1e-6) << c.x << ", " << c.y;
}

}  // namespace
