// The debug log, its file object and the library notice sink.
//
// The log is shared by every thread. Its state lives in heap objects that are
// never destroyed, so a background thread may still log while static
// destructors run at exit.
#include "kess_debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "buffer.h"
#include "kess_hash_table.h"
#include "kess_string.h"

std::atomic<int> kess_client_debug_log_level{1};

namespace {

std::atomic<bool> notices_off{false};
std::atomic<int> notify_warning_exclude_mask{0};

// Re-entry limit of kess_signal_safe_logfile::write.
constexpr int max_write_depth = 25;
// Longest formatted message; longer output is cut.
constexpr int max_message = 10240;

// Notes of one kind that repeat are written only the first few times a
// minute; the rest are counted, and one line per kind says how many were left
// out once the minute is over. A kind is the format a note was written with,
// or, for a format that begins with a conversion ("%s", as the notice sink
// and the stream parser's warnings use), the leading words of the note
// itself. The table is fixed: a kind that finds no free slot counts under a
// shared one, so nothing from outside makes it grow.
constexpr int max_kinds = 64;
// The most of a kind kept for its name in the "left out" line.
constexpr int max_kind_label = 80;
constexpr int64_t rate_window_seconds = 60;

struct note_kind {
  uint32_t key = 0;  // 0: a free slot
  int written = 0;
  long long left_out = 0;
  char label[max_kind_label + 1] = {};
};

struct rate_limit {
  // The log's first minute holds the start-up, which writes runs of one kind
  // (the audio libraries' messages about each device they try): it allows more.
  int first_minute_notes_per_kind = kess_debug_log_first_minute_notes_per_kind;
  int notes_per_kind = kess_debug_log_notes_per_kind;
  bool first_minute = true;
  // All notes of a minute together; ordinary notes stop at three quarters of
  // it, so a flood of them leaves room for the serious ones (level 1).
  long long bytes_per_minute = kess_debug_log_bytes_per_minute;
  bool window_open = false;
  int64_t window_start = 0;
  long long window_bytes = 0;
  note_kind kinds[max_kinds];
  note_kind other;  // every kind that found no slot
};

int64_t steady_seconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

struct debug_log_state {
  std::recursive_mutex lock;
  rate_limit rate;
  int64_t (*clock)() = steady_seconds;
  kess_signal_safe_logfile file;
  const char* logfile_name = nullptr;   // null: standard output
  const char* autoopen_name = nullptr;  // bare name opened under /tmp/
  bool open_failed = false;
  long long size_limit = 16LL * 1024 * 1024;
  long long written = 0;  // size of the open log file
};

void report_left_out_at_exit();

debug_log_state& state() {
  // Intentionally leaked: must outlive every thread that logs.
  static debug_log_state* s = [] {
    debug_log_state* made = new debug_log_state;
    std::atexit(report_left_out_at_exit);
    return made;
  }();
  return *s;
}

// Writes all of text, looping over short writes and interrupted calls.
bool write_fully(int fd, const char* text, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, text, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    text += w;
    n -= size_t(w);
  }
  return true;
}

void forget_names(debug_log_state& s) {
  kess_string_free(&s.logfile_name);
  kess_string_free(&s.autoopen_name);
  s.open_failed = false;
}

void try_open(debug_log_state& s) {
  if (s.file.get_descriptor() >= 0) {
    library_code_notify("Error in kess_client_try_open_debug_logfile(), logfile already open.", KESS_NOTIFY_BAD_ARGUMENT,
                        KESS_MODULE_DEBUG_LOG);
    return;
  }
  if (!s.logfile_name) {
    if (s.file.use_stdout_fd()) {
      s.open_failed = false;
      library_code_notify("kess_client_try_open_debug_logfile() - using STDOUT.", KESS_NOTIFY_VERBOSE,
                          KESS_MODULE_DEBUG_LOG);
    } else {
      s.open_failed = true;
      library_code_notify("kess_client_try_open_debug_logfile() - unable to use STDOUT for log data.",
                          KESS_NOTIFY_VERBOSE, KESS_MODULE_DEBUG_LOG);
    }
    return;
  }
  Buffer msg;
  if (s.file.open(s.logfile_name)) {
    s.open_failed = false;
    struct stat st;
    s.written = ::fstat(s.file.get_descriptor(), &st) == 0 ? (long long)st.st_size : 0;
    msg.add("kess_client_try_open_debug_logfile() opened logfile '");
  } else {
    s.open_failed = true;
    msg.add("kess_client_try_open_debug_logfile() failed to open logfile '");
  }
  msg.add(s.logfile_name);
  msg.add("'");
  library_code_notify(msg.get_text(), KESS_NOTIFY_VERBOSE, KESS_MODULE_DEBUG_LOG);
}

// The open check run by the log function and the getters.
void open_check(debug_log_state& s) {
  if (s.file.get_descriptor() >= 0 || s.open_failed) return;
  if (!s.logfile_name && s.autoopen_name) {
    Buffer path("/tmp/");
    path.add(s.autoopen_name);
    s.logfile_name = kess_string_dup(path.get_text());
  }
  try_open(s);
}

// The ".old" name of a log file: "name.txt" -> "name.old.txt", else name + ".old".
std::string old_log_name(const char* name) {
  std::string path(name);
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
    return path.substr(0, dot) + ".old" + path.substr(dot);
  return path + ".old";
}

// The full log becomes the old one and a new log is started.
void start_new_log(debug_log_state& s) {
  s.file.close();
  const std::string old_name = old_log_name(s.logfile_name);
  // Should the rename fail, the full log goes rather than grow without end.
  if (::rename(s.logfile_name, old_name.c_str()) != 0) ::unlink(s.logfile_name);
  s.written = 0;
  try_open(s);
}

// The key of a kind: a hash of its n bytes, never 0, which marks a free slot.
uint32_t kind_key(const char* text, size_t n) {
  const uint32_t h = calc_data_uint32_hash(reinterpret_cast<const unsigned char*>(text), int(n));
  return h ? h : 1;
}

// The leading words of a note: letters, spaces and the punctuation of a
// function name, up to the first quote, digit, path or other byte that
// varies from one note of the kind to the next; at most max_kind_label bytes.
int leading_words(const char* text) {
  int n = 0;
  for (; n < max_kind_label; n++) {
    const unsigned char c = static_cast<unsigned char>(text[n]);
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c != 0 && std::strchr(" _:(),.?!", c));
    if (!word) break;
  }
  return n;
}

// The slot of the kind named by the n bytes at text (a format, or the leading
// words of a note), taken when the kind is new this minute.
note_kind& find_kind(rate_limit& r, const char* text, size_t n) {
  const uint32_t key = kind_key(text, n);
  note_kind* free_slot = nullptr;
  for (note_kind& k : r.kinds) {
    if (k.key == key) return k;
    if (!k.key && !free_slot) free_slot = &k;
  }
  if (!free_slot) return r.other;
  free_slot->key = key;
  size_t shown = n < size_t(max_kind_label) ? n : size_t(max_kind_label);
  while (shown > 0 && text[shown - 1] == '\n') shown--;
  std::memcpy(free_slot->label, text, shown);
  free_slot->label[shown] = 0;
  return *free_slot;
}

int notes_per_kind(const rate_limit& r) { return r.first_minute ? r.first_minute_notes_per_kind : r.notes_per_kind; }

// Writes text to the open log and counts it towards the file's size.
void write_counted(debug_log_state& s, const char* text, size_t n) {
  s.file.write(text);
  s.written += (long long)n;
}

// One line for each kind of the minute that had notes left out, and the
// table emptied. Each slot is emptied before its line is written, since a
// failed write reports back into the log.
void report_left_out(debug_log_state& s) {
  rate_limit& r = s.rate;
  const int cap = notes_per_kind(r);
  auto report = [&s, cap](note_kind& k, const char* name) {
    const long long count = k.left_out;
    kess_log_text label;
    kess_log_escape(label, name);
    k = note_kind();
    if (count == 0 || s.file.get_descriptor() < 0) return;
    char line[sizeof label.text + 160];
    const int n = std::snprintf(line, sizeof line,
                                "Debug log: %lld more notes like '%s' were left out (at most %d of a kind a minute).\n",
                                count, label.text, cap);
    if (n > 0) write_counted(s, line, std::strlen(line));
  };
  // The name is escaped before its slot is emptied.
  for (note_kind& k : r.kinds) report(k, k.label);
  report(r.other, "(notes of other kinds)");
}

// At exit the counts of the minute so far are written, so that a flood in
// the session's last minute shows too.
void report_left_out_at_exit() {
  debug_log_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  report_left_out(s);
}

// Starts a new minute when the current one is over (or the clock went back),
// after reporting what the last one left out.
void roll_window(debug_log_state& s) {
  rate_limit& r = s.rate;
  const int64_t now = s.clock();
  if (r.window_open && now >= r.window_start && now - r.window_start < rate_window_seconds) return;
  // The new minute starts before the report: a failed write reports back
  // into the log, and that note belongs to the new minute.
  const bool ended = r.window_open;
  r.window_open = true;
  r.window_start = now;
  r.window_bytes = 0;
  if (ended) {
    report_left_out(s);
    r.first_minute = false;
  }
}

// A note is formatted here rather than by vsnprintf, so that whatever it was
// handed to quote (a name, a tag, a line of a file: often text from outside)
// can neither start a line of its own, nor put a control byte in the log,
// nor fill a line with kilobytes of somebody else's text. The format's own
// text is written as it is; the bytes a string or character conversion
// (narrow or wide) brings are written as \xNN when below 32 or from 127 on,
// except line feeds that end the note (written as one), and each string is
// cut at max_quoted bytes. An escape "\xNN" that the caller already made
// counts as the one byte it stands for, so text cut and escaped by
// kess_log_escape passes whole.
//
// Everything else reads as vsnprintf writes it: a conversion is read as
// glibc's printf reads it (the same flags, widths, precisions and length
// modifiers, so it takes the same arguments), and numbers, pointers and "%m"
// are formatted by snprintf itself.
constexpr int max_quoted = 512;
// The widest field and the longest precision passed on: more could only
// pad or extend a conversion past the end of the longest message.
constexpr int max_field = 100000;

class note_builder {
 public:
  note_builder(char* out, size_t size) : out(out), size(size) { out[0] = 0; }
  size_t length() const { return n; }
  bool full() const { return n + 1 >= size; }

  void add(const char* text, size_t count) {
    for (size_t i = 0; i < count && !full(); i++) out[n++] = text[i];
    out[n] = 0;
  }
  // Room left for a number or other plain conversion formatted in place.
  char* tail() { return out + n; }
  size_t room() const { return size - n; }
  void grew(int written) {
    if (written <= 0) return;
    n += std::min(size_t(written), room() - 1);
  }

  // Adds count bytes that came from outside the format, escaped and cut;
  // `ends_note` keeps a final run of line feeds as one line feed. The field
  // is padded to `width` by the bytes taken, as vsnprintf pads it.
  void add_quoted(const char* text, size_t count, bool ends_note, int width, bool left) {
    size_t body = count;
    bool line_feed = false;
    if (ends_note)
      while (body > 0 && text[body - 1] == '\n') {
        body--;
        line_feed = true;
      }
    char quoted[max_quoted * 4 + 1];
    size_t q = 0;
    size_t i = 0;
    for (int shown = 0; i < body && shown < max_quoted; i++, shown++) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '\\' && i + 3 < body && text[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
          std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
        std::memcpy(quoted + q, text + i, 4);
        q += 4;
        i += 3;
      } else if (c < 32 || c >= 127) {
        static const char digits[] = "0123456789abcdef";
        quoted[q++] = '\\';
        quoted[q++] = 'x';
        quoted[q++] = digits[c >> 4];
        quoted[q++] = digits[c & 15];
      } else {
        quoted[q++] = char(c);
      }
    }
    const size_t taken = i == body ? count : i;
    const size_t pad = size_t(width) > taken ? size_t(width) - taken : 0;
    if (!left) add_blanks(pad);
    add(quoted, q);
    if (left) add_blanks(pad);
    if (line_feed) add("\n", 1);
  }

 private:
  void add_blanks(size_t count) {
    for (size_t i = 0; i < count && !full(); i++) out[n++] = ' ';
    out[n] = 0;
  }

  char* out;
  size_t size;
  size_t n = 0;
};

// One conversion of a format as glibc's printf reads it: "%", flags, width,
// precision, one length modifier, letter.
struct conversion {
  const char* start;
  size_t length = 0;
  char flags[8] = {};  // those of "-+ #0'I" given, each once
  bool left = false;   // '-' flag
  bool star_width = false;  // width from an argument
  int width = 0;
  bool star_precision = false;
  int precision = -1;  // none
  char size[3] = {};   // "hh", "h", "l", "ll", "L", "q", "j", "z", "Z", "t"
  char letter = 0;
  bool positional = false;  // "%1$s": not handled here
};

// The number written in digits at q, held at max_field; q moves past them.
int read_number(const char*& q) {
  int value = 0;
  while (*q >= '0' && *q <= '9') value = std::min(value * 10 + (*q++ - '0'), max_field);
  return value;
}

conversion read_conversion(const char* p) {
  conversion c;
  c.start = p;
  const char* q = p + 1;
  const char* digits = q;
  while (*q >= '0' && *q <= '9') q++;
  if (*q == '$' && q > digits) c.positional = true;
  q = p + 1;
  for (size_t f = 0; *q && std::strchr("-+ #0'I", *q); q++) {
    if (!std::strchr(c.flags, *q)) c.flags[f++] = *q;
    if (*q == '-') c.left = true;
  }
  if (*q == '*') {
    c.star_width = true;
    q++;
  } else {
    c.width = read_number(q);
  }
  if (*q == '.') {
    q++;
    if (*q == '*') {
      c.star_precision = true;
      q++;
    } else {
      c.precision = read_number(q);
    }
  }
  if (*q == 'h' || *q == 'l') {
    c.size[0] = *q++;
    if (*q == c.size[0]) c.size[1] = *q++;
  } else if (*q && std::strchr("LqjzZt", *q)) {
    c.size[0] = *q++;
  }
  c.letter = *q;
  c.length = size_t(q - p) + (*q ? 1 : 0);
  return c;
}

// Every length modifier but "h" and "hh" makes glibc read a character or
// string conversion as a wide one ("%lc", "%zs", ...).
bool wide_size(const conversion& c) { return c.size[0] && c.size[0] != 'h'; }

// "ll", "L" and "q" read a long long integer, or a long double.
bool long_long_size(const conversion& c) {
  const std::string_view size = c.size;
  return size == "ll" || size == "L" || size == "q";
}

// Formats one plain conversion (a number, a pointer, "%m") in place with
// snprintf, its width and precision passed as arguments ("*", ".*": a
// negative width pads on the right, a negative precision counts as none).
template <typename... Value>
void add_plain(note_builder& note, const conversion& c, int width, int precision, Value... value) {
  char spec[24] = "%";
  std::strcat(spec, c.flags);
  std::strcat(spec, "*.*");
  std::strcat(spec, c.size);
  const size_t n = std::strlen(spec);
  spec[n] = c.letter;
  spec[n + 1] = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  note.grew(std::snprintf(note.tail(), note.room(), spec, width, precision, value...));
#pragma GCC diagnostic pop
}

// An integer conversion: the argument's type follows the length modifier.
template <typename Int, typename Long, typename LongLong, typename Max, typename Size, typename Difference>
void add_integer(note_builder& note, const conversion& c, int width, int precision, va_list* ap) {
  const std::string_view size = c.size;
  if (long_long_size(c))
    add_plain(note, c, width, precision, va_arg(*ap, LongLong));
  else if (size == "l")
    add_plain(note, c, width, precision, va_arg(*ap, Long));
  else if (size == "j")
    add_plain(note, c, width, precision, va_arg(*ap, Max));
  else if (size == "z" || size == "Z")
    add_plain(note, c, width, precision, va_arg(*ap, Size));
  else if (size == "t")
    add_plain(note, c, width, precision, va_arg(*ap, Difference));
  else
    add_plain(note, c, width, precision, va_arg(*ap, Int));
}

// The bytes of count wide characters in the locale's multibyte encoding, as
// "%ls" and "%lc" write them: at most `precision` bytes when that is not
// negative, never part of a character. A character the locale has no bytes
// for (where vsnprintf would fail the whole note) is written as '?'.
size_t narrow_wide(const wchar_t* text, size_t count, int precision, char* out, size_t size) {
  std::mbstate_t state{};
  size_t n = 0;
  for (size_t i = 0; i < count; i++) {
    char bytes[MB_LEN_MAX];
    size_t k = std::wcrtomb(bytes, text[i], &state);
    if (k == size_t(-1)) {
      state = std::mbstate_t();
      bytes[0] = '?';
      k = 1;
    }
    if ((precision >= 0 && n + k > size_t(precision)) || n + k > size) break;
    std::memcpy(out + n, bytes, k);
    n += k;
  }
  return n;
}

// What "%s" and "%ls" write for a null pointer: "(null)", or nothing when
// the precision is too short for it.
const char* null_text(int precision) { return precision < 0 || precision >= 6 ? "(null)" : ""; }

// Formats a whole note into out (size bytes) as described above; returns
// its length.
size_t format_note(char* out, size_t size, const char* format, va_list* ap, int error) {
  note_builder note(out, size);
  for (const char* p = format; *p && !note.full();) {
    if (*p != '%') {
      const char* next = std::strchr(p, '%');
      const size_t n = next ? size_t(next - p) : std::strlen(p);
      note.add(p, n);
      p += n;
      continue;
    }
    if (p[1] == '%') {
      note.add("%", 1);
      p += 2;
      continue;
    }
    const conversion c = read_conversion(p);
    if (c.positional) {
      // No note of this program numbers its arguments; should one ever, it
      // is written whole and escaped.
      char message[max_message];
      std::vsnprintf(message, sizeof message, p, *ap);
      note.add_quoted(message, std::strlen(message), true, 0, false);
      break;
    }
    p += c.length;
    const int width = c.star_width ? std::clamp(va_arg(*ap, int), -max_field, max_field) : c.width;
    const int precision = c.star_precision ? std::min(va_arg(*ap, int), max_field) : c.precision;
    // The field of a quoted conversion; a negative width pads on the right.
    const int field = width < 0 ? -width : width;
    const bool left = c.left || width < 0;
    const bool ends_note = *p == 0;
    const bool wide = wide_size(c) || c.letter == 'S' || c.letter == 'C';
    char narrow[max_message];
    switch (c.letter) {
      case 's':
      case 'S':
        if (wide) {
          const wchar_t* text = va_arg(*ap, const wchar_t*);
          if (!text) {
            note.add_quoted(null_text(precision), std::strlen(null_text(precision)), ends_note, field, left);
            break;
          }
          const size_t count = precision >= 0 ? wcsnlen(text, size_t(precision)) : std::wcslen(text);
          note.add_quoted(narrow, narrow_wide(text, count, precision, narrow, sizeof narrow), ends_note, field, left);
        } else {
          const char* text = va_arg(*ap, const char*);
          if (!text) text = null_text(precision);
          const size_t n = precision >= 0 ? strnlen(text, size_t(precision)) : std::strlen(text);
          note.add_quoted(text, n, ends_note, field, left);
        }
        break;
      case 'c':
      case 'C':
        if (wide) {
          const wchar_t character = wchar_t(va_arg(*ap, wint_t));
          note.add_quoted(narrow, narrow_wide(&character, 1, -1, narrow, sizeof narrow), ends_note, field, left);
        } else {
          const char byte = char(va_arg(*ap, int));
          note.add_quoted(&byte, 1, ends_note, field, left);
        }
        break;
      case 'd':
      case 'i':
        add_integer<int, long, long long, intmax_t, std::make_signed_t<size_t>, ptrdiff_t>(note, c, width, precision,
                                                                                          ap);
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X':
      case 'b':
      case 'B':
        add_integer<unsigned, unsigned long, unsigned long long, uintmax_t, size_t, std::make_unsigned_t<ptrdiff_t>>(
            note, c, width, precision, ap);
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (long_long_size(c))
          add_plain(note, c, width, precision, va_arg(*ap, long double));
        else
          add_plain(note, c, width, precision, va_arg(*ap, double));
        break;
      case 'p':
        add_plain(note, c, width, precision, va_arg(*ap, void*));
        break;
      case 'n':
        // Writes nothing back: a note has no business changing the caller's memory.
        (void)va_arg(*ap, void*);
        break;
      case 'm':
        // The error's text (or with '#' its name) from the errno of the call.
        errno = error;
        add_plain(note, c, width, precision);
        break;
      case '%':
        // Its width and flags change nothing.
        note.add("%", 1);
        break;
      default:
        // Not a conversion: written as it stands.
        note.add(c.start, c.length);
        break;
    }
  }
  return note.length();
}

// Formats and writes one note of the given level, unless the rate limit
// leaves it out.
void log_note(int level, const char* format, va_list ap) {
  const int error = errno;  // for "%m"
  debug_log_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (s.file.get_descriptor() < 0) {
    if (s.open_failed) return;
    open_check(s);
    if (s.open_failed || s.file.get_descriptor() < 0) return;
  }
  if (!format) format = "(null)";
  rate_limit& r = s.rate;
  roll_window(s);
  // Most kinds are known before formatting, so a note left out costs no formatting.
  const bool kind_by_text = format[0] == '%' && format[1] != '%';
  note_kind* kind = kind_by_text ? nullptr : &find_kind(r, format, std::strlen(format));
  if (kind && kind->written >= notes_per_kind(r)) {
    kind->left_out++;
    return;
  }
  char message[max_message];
  va_list args;
  va_copy(args, ap);
  const size_t length = format_note(message, sizeof message, format, &args, error);
  va_end(args);
  if (!kind) {
    kind = &find_kind(r, message, size_t(leading_words(message)));
    if (kind->written >= notes_per_kind(r)) {
      kind->left_out++;
      return;
    }
  }
  const long long room = level <= 1 ? r.bytes_per_minute : r.bytes_per_minute - r.bytes_per_minute / 4;
  if (r.window_bytes + (long long)length > room) {
    kind->left_out++;
    return;
  }
  kind->written++;
  r.window_bytes += (long long)length;
  write_counted(s, message, length);
  if (s.logfile_name && s.written > s.size_limit) start_new_log(s);
}
}  // namespace

// ---------------------------------------------------------------- notices

void library_code_notify(const char* text, int category, int /*module*/) {
  if (notices_off.load(std::memory_order_relaxed)) return;
  const int left = category & ~notify_warning_exclude_mask.load(std::memory_order_relaxed);
  if (left == 0) return;
  const int needed = (left & KESS_NOTIFY_VERBOSE) ? 3 : 1;
  if (kess_client_debug_log_level.load(std::memory_order_relaxed) < needed) return;
  kess_client_debug_log_at(needed, "%s\n", text ? text : "(null)");
}

void enable_library_code_notify() { notices_off = false; }
void disable_library_code_notify() { notices_off = true; }
void set_library_code_notify_exclude_mask(int mask) { notify_warning_exclude_mask = mask; }

// ---------------------------------------------------------------- logfile

kess_signal_safe_logfile::~kess_signal_safe_logfile() { close(); }

int kess_signal_safe_logfile::open(const char* path) {
  close();
  if (!path) return 0;
  // Private to the user, and never through a planted symbolic link.
  descriptor = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  return descriptor >= 0;
}

int kess_signal_safe_logfile::use_stdout_fd() {
  close();
  descriptor = ::fcntl(1, F_DUPFD_CLOEXEC, 0);
  return descriptor >= 0;
}

void kess_signal_safe_logfile::close() {
  if (descriptor >= 0) {
    ::close(descriptor);
    descriptor = -1;
  }
}

int kess_signal_safe_logfile::write(const char* text) {
  if (depth > max_write_depth) return 0;
  if (depth == max_write_depth) {
    depth++;
    library_code_notify("Error in kess_signal_safe_logfile::write(), recursion limiter triggered.",
                        KESS_NOTIFY_RUNTIME, KESS_MODULE_LOGFILE);
    depth--;
    return 0;
  }
  if (!text) text = "(null)";
  depth++;
  const bool ok = descriptor >= 0 && write_fully(descriptor, text, std::strlen(text));
  if (ok) {
    failure_reported = 0;
    depth--;
    return 1;
  }
  if (!failure_reported) {
    library_code_notify("Error in kess_signal_safe_logfile::write(), write failed.", KESS_NOTIFY_RUNTIME,
                        KESS_MODULE_LOGFILE);
    failure_reported = 1;
  }
  depth--;
  return 0;
}

int kess_signal_safe_logfile::write_integer(int value) {
  char text[12];
  signal_safe_print_decimal_integer(text, value);
  return write(text);
}

namespace {
// Writes the digits of a non-zero value most significant first; returns the end.
char* print_digits(char* out, int value) {
  if (value == 0) return out;
  out = print_digits(out, value / 10);
  const int digit = value % 10;
  *out++ = char('0' + (digit < 0 ? -digit : digit));
  return out;
}
}  // namespace

void signal_safe_print_decimal_integer(char* out, int value) {
  if (value == 0) {
    out[0] = '0';
    out[1] = 0;
    return;
  }
  if (value < 0) *out++ = '-';
  *print_digits(out, value) = 0;
}

// ---------------------------------------------------------------- log function

void kess_client_debug_log_function(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  log_note(2, format, ap);
  va_end(ap);
}

void kess_client_debug_log_at(int level, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  log_note(level, format, ap);
  va_end(ap);
}

void kess_client_set_debug_log_size_limit(long long bytes) {
  debug_log_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  s.size_limit = bytes;
}

void kess_client_set_debug_log_rate_limits(int first_minute_notes_per_kind, int notes_per_kind,
                                           long long bytes_per_minute) {
  debug_log_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  s.rate = rate_limit();
  s.rate.first_minute_notes_per_kind = first_minute_notes_per_kind;
  s.rate.notes_per_kind = notes_per_kind;
  s.rate.bytes_per_minute = bytes_per_minute;
}

void kess_client_reset_debug_log_rate_limits() {
  kess_client_set_debug_log_rate_limits(kess_debug_log_first_minute_notes_per_kind, kess_debug_log_notes_per_kind,
                                        kess_debug_log_bytes_per_minute);
}

void kess_client_set_debug_log_clock(int64_t (*seconds)()) {
  debug_log_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  // The minute of the old clock ends here.
  report_left_out(s);
  s.clock = seconds ? seconds : steady_seconds;
  s.rate.window_open = false;
}

const char* kess_log_escape(kess_log_text& out, const char* in, int length) {
  static const char digits[] = "0123456789abcdef";
  char* o = out.text;
  if (!in) in = "(null)";
  if (length < 0) length = int(std::strlen(in));
  if (length > kess_log_text::max_input) length = kess_log_text::max_input;
  for (int i = 0; i < length; i++) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 32 || c >= 127) {
      *o++ = '\\';
      *o++ = 'x';
      *o++ = digits[c >> 4];
      *o++ = digits[c & 15];
    } else {
      *o++ = char(c);
    }
  }
  *o = 0;
  return out.text;
}

void kess_client_set_debug_logfile_name(const char* path) {
  debug_log_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (s.file.get_descriptor() >= 0) {
    library_code_notify("Error in kess_client_set_debug_logfile_name(), logfile already open.",
                        KESS_NOTIFY_BAD_ARGUMENT, KESS_MODULE_DEBUG_LOG);
    return;
  }
  forget_names(s);
  s.logfile_name = kess_string_dup(path);
}

void kess_client_set_autoopen_debug_logfile_name(const char* name) {
  debug_log_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (s.file.get_descriptor() >= 0) {
    library_code_notify("Error in kess_client_set_autoopen_debug_logfile_name(), logfile already open.",
                        KESS_NOTIFY_BAD_ARGUMENT, KESS_MODULE_DEBUG_LOG);
    return;
  }
  forget_names(s);
  s.autoopen_name = kess_string_dup(name);
}

void kess_client_debug_logfile_close() {
  debug_log_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (s.file.get_descriptor() < 0) {
    library_code_notify("Error in kess_client_debug_logfile_close(), no logfile open.", KESS_NOTIFY_BAD_ARGUMENT,
                        KESS_MODULE_DEBUG_LOG);
  }
  report_left_out(s);
  s.file.close();
  forget_names(s);
}

int kess_client_is_debug_logfile_open() {
  debug_log_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  return s.file.get_descriptor() >= 0;
}

const char* kess_client_get_debug_logfile_name() {
  debug_log_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  open_check(s);
  return s.logfile_name;
}

int kess_client_get_debug_logfile_open_failed() {
  debug_log_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  open_check(s);
  return s.open_failed;
}

int kess_client_try_debug_logfile_open() { return kess_client_get_debug_logfile_open_failed(); }

kess_signal_safe_logfile* kess_client_get_debug_logfile_pointer() {
  debug_log_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  open_check(s);
  return &s.file;
}

const char* kess_client_get_debug_logfile_autoopen_name() {
  debug_log_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  return s.autoopen_name;
}
