// Threads, a counting semaphore, sleeping, the program run lock, clocks, a
// duration formatter and vector angles.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "buffer.h"

// Starts a detached thread running entry(argument); its result is discarded.
// Returns 1 when the thread was started. The name is for the reader only.
int kess_thread_create(const char* name, int (*entry)(void*), void* argument);

// Counting semaphore: each unblock_thread() lets exactly one block_wait()
// return, whether the wait comes before or after the release.
class kess_thread_blocker {
 public:
  kess_thread_blocker();
  // Destroys the mutex and condition only when no release is left unconsumed
  // (then it reports and leaves them).
  ~kess_thread_blocker();
  kess_thread_blocker(const kess_thread_blocker&) = delete;
  kess_thread_blocker& operator=(const kess_thread_blocker&) = delete;

  void unblock_thread();
  void block_wait();

 private:
  pthread_mutex_t mutex;
  pthread_cond_t condition;
  int counter = 0;
};

// Sleeps; an interrupted sleep is not resumed. Returns nanosleep's result.
int kess_sleep_ms(int milliseconds);

// A process-wide lock on a file that keeps a second running program out.
// Meant for the main thread only.
int kess_get_program_run_lock(const char* path);
int kess_release_program_run_lock();

int64_t kess_gettimeofday_seconds();
int64_t kess_gettimeofday_useconds();

// Appends a duration in words, e.g. "1 hours, 2 minutes", with at most `parts`
// units; the last unit shown is rounded.
void kess_print_time_string(Buffer& out, long seconds, int parts);

// Direction of (x, y) counted from +x towards +y: whole degrees 0..359
// ((0, 0) gives 90), or exact degrees in the double form.
int kess_calc_angle(int x, int y);
double kess_calc_angle(double x, double y);
