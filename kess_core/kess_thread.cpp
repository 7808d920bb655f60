// Threads, the counting semaphore, sleep, the run lock, clocks, durations and
// angles.
#include "kess_thread.h"

#include <sys/time.h>

#include <climits>
#include <cmath>
#include <ctime>
#include <new>

#include "kess_debug_log.h"
#include "kess_files.h"

namespace {

// What travels to a new thread.
struct thread_start_record {
  int (*entry)(void*);
  void* argument;
};

// The run lock: no lock is held until one is taken.
int run_lock_descriptor = -1;
bool run_lock_not_held = true;

// A vector angle already in degrees, placed in its quadrant.
template <typename T>
T place_in_quadrant(T a, bool x_negative, bool y_negative) {
  if (!x_negative && !y_negative) return a;
  if (x_negative && !y_negative) return 180 - a;
  if (x_negative) return a - 180;
  return -a;
}

}  // namespace

extern "C" void* kess_thread_linkage_function(void* data) {
  thread_start_record* record = static_cast<thread_start_record*>(data);
  record->entry(record->argument);
  delete record;
  return nullptr;
}

int kess_thread_create(const char* /*name*/, int (*entry)(void*), void* argument) {
  thread_start_record* record = new (std::nothrow) thread_start_record{entry, argument};
  pthread_attr_t attr;
  bool started = false;
  if (record && entry && pthread_attr_init(&attr) == 0) {
    pthread_t thread;
    if (pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0)
      started = pthread_create(&thread, &attr, kess_thread_linkage_function, record) == 0;
    pthread_attr_destroy(&attr);
  }
  if (started) return 1;
  delete record;
  library_code_notify("Error in kess_thread_create(), thread create failed?", KESS_NOTIFY_STARTUP,
                      KESS_MODULE_THREADS);
  return 0;
}

// ---------------------------------------------------------------- blocker

kess_thread_blocker::kess_thread_blocker() {
  pthread_mutex_init(&mutex, nullptr);
  pthread_cond_init(&condition, nullptr);
}

kess_thread_blocker::~kess_thread_blocker() {
  if (counter != 0) {
    library_code_notify("Error in ~kess_thread_blocker(), unblock counter was nonzero on destruct?",
                        KESS_NOTIFY_RUNTIME, KESS_MODULE_THREADS);
    return;
  }
  pthread_cond_destroy(&condition);
  pthread_mutex_destroy(&mutex);
}

void kess_thread_blocker::unblock_thread() {
  pthread_mutex_lock(&mutex);
  pthread_cond_signal(&condition);
  counter++;
  pthread_mutex_unlock(&mutex);
}

void kess_thread_blocker::block_wait() {
  pthread_mutex_lock(&mutex);
  while (counter < 1) pthread_cond_wait(&condition, &mutex);
  counter--;
  pthread_mutex_unlock(&mutex);
}

// ---------------------------------------------------------------- sleep and run lock

int kess_sleep_ms(int milliseconds) {
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = long(milliseconds % 1000) * 1000000L;
  return nanosleep(&ts, nullptr);
}

int kess_get_program_run_lock(const char* path) {
  // A lock taken earlier is given up first: closing its descriptor later
  // would drop a new lock on the same file anyway.
  kess_release_program_run_lock();
  const int fd = kess_try_get_file_lock(path);
  if (fd < 0) return 0;
  run_lock_descriptor = fd;
  run_lock_not_held = false;
  return 1;
}

int kess_release_program_run_lock() {
  if (run_lock_not_held) return 1;
  const int result = kess_release_file_lock(run_lock_descriptor);
  run_lock_descriptor = -1;
  run_lock_not_held = true;
  return result;
}

// ---------------------------------------------------------------- clocks

namespace {
// The wall clock; a failure is reported with the caller's text and reads as 0.
bool read_clock(struct timeval& tv, const char* failure_report) {
  if (gettimeofday(&tv, nullptr) == 0) return true;
  library_code_notify(failure_report, KESS_NOTIFY_BAD_ARGUMENT, KESS_MODULE_LIBRARY);
  return false;
}
}  // namespace

int64_t kess_gettimeofday_seconds() {
  struct timeval tv;
  if (!read_clock(tv, "Error in kess_gettimeofday_seconds(), syscall failed.")) return 0;
  return int64_t(tv.tv_sec);
}

int64_t kess_gettimeofday_useconds() {
  struct timeval tv;
  if (!read_clock(tv, "Error in kess_gettimeofday_useconds(), syscall failed.")) return 0;
  return int64_t(tv.tv_sec) * 1000000 + int64_t(tv.tv_usec);
}

// ---------------------------------------------------------------- durations

void kess_print_time_string(Buffer& out, long seconds, int parts) {
  struct unit {
    long long length;
    long long added_when_last;  // a quarter unit: rounds the last unit shown
    const char* text;
  };
  static const unit units[] = {
      {31556736, 7889184, "%lld years"}, {2629728, 657432, "%lld months"}, {86400, 21600, "%lld days"},
      {3600, 900, "%lld hours"},         {60, 15, "%lld minutes"},
  };
  long long r = seconds;
  int p = parts;
  bool shown = false;
  bool minutes_appended = false;
  for (const unit& u : units) {
    long long v = r;
    if (p == 1 && r <= LLONG_MAX - u.added_when_last) v += u.added_when_last;
    const long long n = v / u.length;
    if (p >= 1 && v >= u.length) {
      if (shown) out.add(", ");
      out.add_printf(u.text, n);
      shown = true;
      if (u.length == 60) minutes_appended = true;
    }
    r -= n * u.length;
    // Once a unit has appeared, every following unit uses up one part.
    if (shown) p--;
  }
  if (p < 1 || (shown && !minutes_appended)) return;
  if (shown) out.add(", ");
  out.add_printf("%lld seconds", r);
}

// ---------------------------------------------------------------- angles

int kess_calc_angle(int x, int y) {
  if (x == 0 && y == 0) return 90;
  // The 0.001 keeps x = 0 finite; 6.2832 stands for a full turn.
  const double a = std::floor(std::atan(std::fabs(double(y) / (double(x) + 0.001))) * 360.0 / 6.2832 + 0.5);
  int result = place_in_quadrant(int(a), x < 0, y < 0);
  while (result < 0) result += 360;
  while (result >= 360) result -= 360;
  return result;
}

double kess_calc_angle(double x, double y) {
  if (x == 0) return y >= 0 ? 90.0 : 270.0;
  const double a = std::atan(std::fabs(y / x)) * 180.0 / 3.141592654;
  double result = place_in_quadrant(a, x < 0, y < 0);
  while (result < 0) result += 360;
  while (result > 360) result -= 360;
  return result;
}
