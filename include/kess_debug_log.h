// The debug log and the library notice sink.
//
// kess_client_debug_log_function writes one formatted message to the log file
// (opened lazily on the first message). Callers test kess_client_debug_log_level
// before calling it; library code reports through library_code_notify, which
// applies the off switch, the exclusion mask and the level itself.
//
// Every note is one line, whatever it quotes: the bytes a "%s" or "%c"
// conversion (or a wide one: "%ls", "%lc", "%S", "%C") brings are written with
// every byte below 32 or from 127 on as \xNN (except the line feeds that end
// the note), and each string is cut at 512 bytes, an escape "\xNN" already
// made counting as one. The format's own text is written as it is; every
// other conversion reads as vsnprintf writes it.
//
// Whatever a server sends, the log grows by about 1 MB a minute at most: notes
// of one kind (the format they were written with, or the leading words of the
// note when the format begins with a conversion such as "%s") are written the
// first 20 times a minute (200 in the log's first minute, which holds the
// start-up), the rest are counted, and the first note after the minute
// writes one line per kind saying how many were left out. All notes of
// a minute together stop at 1 MB, the ordinary ones already at 768 KB, so that
// serious notes (level 1, and library notices that are not tracing) still get
// through a flood. Kinds are tracked in a fixed table; kinds that find no room
// share one slot. Closing the log, and the process's exit, write the counts
// of the minute so far.
#pragma once

#include <atomic>
#include <cstdint>

// Verbosity shared by every subsystem: 1 serious failures, 2 notes, 3 tracing.
extern std::atomic<int> kess_client_debug_log_level;

// Notice categories (bits) passed to library_code_notify.
enum kess_notify_category {
  KESS_NOTIFY_STARTUP = 1,
  KESS_NOTIFY_RUNTIME = 2,
  KESS_NOTIFY_BAD_ARGUMENT = 4,
  KESS_NOTIFY_HASH_OVERLOAD = 8,
  KESS_NOTIFY_GIVE_UP = 16,
  KESS_NOTIFY_STORED_DATA = 32,
  KESS_NOTIFY_MALFORMED = 64,
  KESS_NOTIFY_PEER = 128,
  KESS_NOTIFY_VERBOSE = 256,
};

// Module numbers passed to library_code_notify (the sink ignores them).
enum kess_notify_module {
  KESS_MODULE_LIBRARY = 1,
  KESS_MODULE_SOCKETS = 2,
  KESS_MODULE_HTTP = 3,
  KESS_MODULE_TLS = 5,
  KESS_MODULE_XML = 6,
  KESS_MODULE_THREADS = 7,
  KESS_MODULE_OGG = 8,
  KESS_MODULE_BULK_ALLOCATOR = 9,
  KESS_MODULE_LOGFILE = 10,
  KESS_MODULE_DOWNLOADER = 11,
  KESS_MODULE_UPDATER = 12,
  KESS_MODULE_DEBUG_LOG = 70,
  KESS_MODULE_CONFIG_DIR = 71,
};

void library_code_notify(const char* text, int category, int module);
void enable_library_code_notify();
void disable_library_code_notify();
void set_library_code_notify_exclude_mask(int mask);

// A log file written with plain system calls only (open, dup, write, close),
// so it may be used from a signal handler. write() guards against endless
// re-entry: reports of its own failures come back into it.
class kess_signal_safe_logfile {
 public:
  kess_signal_safe_logfile() = default;
  ~kess_signal_safe_logfile();
  kess_signal_safe_logfile(const kess_signal_safe_logfile&) = delete;
  kess_signal_safe_logfile& operator=(const kess_signal_safe_logfile&) = delete;

  int open(const char* path);
  int use_stdout_fd();
  void close();
  int write(const char* text);
  int write_integer(int value);
  int get_descriptor() const { return descriptor; }

 private:
  int descriptor = -1;
  int depth = 0;
  int failure_reported = 0;
};

// Writes the decimal text of value into out (at least 12 bytes) without stdio.
void signal_safe_print_decimal_integer(char* out, int value);

void kess_client_debug_log_function(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a note of a known level (1 serious, 2 ordinary, 3 tracing);
// kess_client_debug_log_function writes ordinary notes.
void kess_client_debug_log_at(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void kess_client_set_debug_logfile_name(const char* path);
void kess_client_set_autoopen_debug_logfile_name(const char* name);
void kess_client_debug_logfile_close();
int kess_client_is_debug_logfile_open();
const char* kess_client_get_debug_logfile_name();
int kess_client_get_debug_logfile_open_failed();
int kess_client_try_debug_logfile_open();
kess_signal_safe_logfile* kess_client_get_debug_logfile_pointer();
const char* kess_client_get_debug_logfile_autoopen_name();

// The log file is kept below a size: once it passes the limit (16 MB unless
// changed) it is renamed to its ".old" name ("tessary_log.txt" becomes
// "tessary_log.old.txt", replacing an older one) and a new log is started.
void kess_client_set_debug_log_size_limit(long long bytes);

// The rate limit's figures (the defaults below unless changed); setting them
// (or resetting them to the defaults) also makes the next minute the log's
// first again, with nothing counted.
constexpr int kess_debug_log_first_minute_notes_per_kind = 200;
constexpr int kess_debug_log_notes_per_kind = 20;
constexpr long long kess_debug_log_bytes_per_minute = 1024 * 1024;
void kess_client_set_debug_log_rate_limits(int first_minute_notes_per_kind, int notes_per_kind,
                                           long long bytes_per_minute);
void kess_client_reset_debug_log_rate_limits();
// The clock of the rate limit's minutes, in seconds; null restores the
// monotonic clock.
void kess_client_set_debug_log_clock(int64_t (*seconds)());

// Text from outside (server text, tag names and data) as it may appear in
// the log: at most its first 256 bytes, each byte below 32 or from 127 on
// written as \xNN. Returns out.text.
struct kess_log_text {
  static constexpr int max_input = 256;
  char text[max_input * 4 + 1];
};
const char* kess_log_escape(kess_log_text& out, const char* in, int length = -1);

// Logs a printf-style message when the debug level is at least `level`;
// the arguments are not evaluated otherwise.
#define KESS_LOG(level, ...)                                                 \
  do {                                                                       \
    if (kess_client_debug_log_level.load(std::memory_order_relaxed) >= (level)) \
      kess_client_debug_log_at((level), __VA_ARGS__);                        \
  } while (0)
