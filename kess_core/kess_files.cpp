// Line and field readers, number blocks, header tests, stat queries and file
// locks over plain stdio and POSIX calls.
#include "kess_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kess_debug_log.h"
#include "kess_string.h"

namespace {

void notify(const char* text, int category) { library_code_notify(text, category, KESS_MODULE_LIBRARY); }

// The warning of a reader whose field filled its whole buffer, with the text.
void overflow_warning(const char* reader, const char* stored) {
  // Sends two separate notes: the fixed warning line naming the reader, then the stored text on
  // its own.
  Buffer msg("Warning in ");
  msg.add(reader);
  msg.add("(), string overflow.  String was:");
  notify(msg.get_text(), KESS_NOTIFY_RUNTIME);
  notify(stored, KESS_NOTIFY_RUNTIME);
}

// Stores c while fewer than size-1 characters are held; drops it otherwise.
inline void store(char* out, int size, int& n, int c) {
  // n never passes size-1, so out[n] always has room for the terminator that finish_field writes.
  if (n < size - 1) out[n++] = char(c);
}

// Reads until one of the stop characters (or EOF), storing at most size-1
// characters; the stop character is consumed. Returns it, or EOF.
int read_until(FILE* f, char* out, int size, int& n, const char* stops, bool stop_at_nul) {
  for (;;) {
    const int c = std::getc(f);
    if (c == EOF) return EOF;
    // A NUL stops the read only when stop_at_nul is set; otherwise it is stored like any
    // character. The c != 0 test is needed because strchr would always find the terminator of
    // stops.
    if ((c == 0 && stop_at_nul) || (c != 0 && std::strchr(stops, c))) return c;
    store(out, size, n, c);
  }
}

// Skips to just after the next "#"; false at EOF.
bool skip_past_pound(FILE* f) {
  for (;;) {
    const int c = std::getc(f);
    if (c == EOF) return false;
    if (c == '#') return true;
  }
}

// Finishes a sized field: terminates it and warns when it filled the buffer.
int finish_field(const char* reader, char* out, int size, int n) {
  out[n] = 0;
  // A field of exactly size-1 characters is reported too, since it cannot be told apart from a cut
  // one. With size 8, the 7-character "abcdefg" warns.
  if (n == size - 1) overflow_warning(reader, out);
  // The count includes the terminator, so an empty line gives 1 and 0 is left to mean nothing was
  // read.
  return n + 1;
}

// One number of a block: blanks and tabs are skipped; a line end (consumed)
// or a token that is no number ends the block. At most 20 characters make the
// token, as with a field width of 20.
enum class token_result { number, line_end, no_number, eof };

// token holds at most 20 characters plus the terminator. A longer digit run is split: 25 digits
// become a 20-digit token and then a 5-digit one.
token_result read_number_token(FILE* f, bool floating, char (&token)[21]) {
  int c = std::getc(f);
  while (c == ' ' || c == '\t') c = std::getc(f);
  if (c == EOF) return token_result::eof;
  if (c == '\n' || c == '\r') return token_result::line_end;
  int n = 0;
  for (; c != EOF && n < 20; c = std::getc(f)) {
    const bool sign = (c == '+' || c == '-');
    const bool digit = (c >= '0' && c <= '9');
    const bool fraction = floating && (c == '.' || c == 'e' || c == 'E');
    // A sign is taken only as the first character or, for floating tokens, right after an exponent
    // letter. "-1.5e-3" stays whole. In "12-3" the token stops at "12" and the '-' is pushed back.
    if (!(digit || fraction || (sign && (n == 0 || (floating && (token[n - 1] == 'e' || token[n - 1] == 'E'))))))
      break;
    token[n++] = char(c);
  }
  // c is the first character not taken into the token.
  if (c != EOF) std::ungetc(c, f);
  token[n] = 0;
  // The token may be empty, for example when a letter comes first. parse then finds no number and
  // the block ends, with that letter still unread.
  return token_result::number;
}

// Reads up to 12 numbers of the current line through parse(token, index).
template <typename Parse>
int read_block(FILE* f, bool floating, const char* eof_report, Parse parse) {
  // count is the number of values stored, in indexes 0 to count-1. Reading stops at EOF (which is
  // reported), at a line end, or at the first token parse rejects.
  int count = 0;
  while (count < 12) {
    char token[21];
    const token_result r = read_number_token(f, floating, token);
    if (r == token_result::eof) {
      notify(eof_report, KESS_NOTIFY_RUNTIME);
      return count;
    }
    if (r == token_result::line_end) return count;
    if (!parse(token, count)) return count;
    count++;
  }
  // After twelve numbers, the rest of the line is skipped. The ending newline or NUL is consumed,
  // so the next read starts past it.
  for (;;) {
    const int c = std::getc(f);
    if (c == EOF || c == 0 || c == '\n') break;
  }
  return count;
}

int32_t clamp_to_int32(long v) {
  // Values outside the int32 range are pinned to the nearest limit, so 3000000000 becomes
  // 2147483647.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

template <typename T>
void write_rows(FILE* f, const char* name, const T* values, int count) {
  if (!f) return;
  // Rows hold ten values each and are headed by name and row index. Name "hp" with 23 values gives
  // lines hp0, hp1 and hp2, the last with three values, then a blank line. A count of 0 writes
  // only the blank line.
  for (int row = 0; row * 10 < count; row++) {
    std::fprintf(f, "%s%d", name ? name : "(null)", row);
    for (int i = row * 10; i < count && i < row * 10 + 10; i++) std::fprintf(f, " %d", int(values[i]));
    std::fputc('\n', f);
  }
  std::fputc('\n', f);
}

template <typename T>
int read_row(FILE* f, const char* row_text, T* values, int count) {
  const long long row = kess_parse_int_clamped(row_text);
  fblock block;
  // The block line is read before the row is checked, so the stream moves past it even when 0 is
  // returned.
  fget_block(f, &block);
  // Row r fills values[10r] onward. A negative row, or one starting at or past count, stores
  // nothing.
  if (!values || row < 0 || row * 10 >= count) return 0;
  const long long first = row * 10;
  // The last row may be short: with count 23, row 2 copies three values. Slots missing from the
  // line come in as the zeros fget_block set.
  const long long n = (count - first) < 10 ? (count - first) : 10;
  for (long long i = 0; i < n; i++) values[first + i] = T(block[i]);
  return 1;
}

// 1 only for a non-null path that stat succeeds on. Because stat is used, a symbolic link is
// judged by its target.
int stat_path(const char* path, struct stat* st) { return path && ::stat(path, st) == 0; }

}  // namespace

// ---------------------------------------------------------------- readers

int fget_line(FILE* f, char* out, int size) {
  if (!f || !out || size < 1) return 0;
  // Peeking one character tells end of file (0) apart from an empty line (1).
  const int first = std::getc(f);
  if (first == EOF) return 0;
  std::ungetc(first, f);
  int n = 0;
  // Only the first line-end character is consumed. A CR LF pair leaves the LF, which the next call
  // reads as an empty line.
  read_until(f, out, size, n, "\n\r", true);
  return finish_field("fget_line", out, size, n);
}

int fget_tag(FILE* f, char* out, int size) {
  if (!f || !out || size < 1) return 0;
  out[0] = 0;
  // Everything before the next '#' is discarded. The tag is the text right after it, up to a
  // blank, tab or line end, which is consumed.
  if (!skip_past_pound(f)) return 0;
  int n = 0;
  read_until(f, out, size, n, "\t\n\r ", false);
  return finish_field("fget_tag", out, size, n);
}

int fget_long(FILE* f, char* out, int size) {
  if (!f || !out || size < 1) return 0;
  const int first = std::getc(f);
  if (first == EOF) return 0;
  std::ungetc(first, f);
  int n = 0;
  // When a ';' or a NUL ends the field, the character after it is consumed as well.
  if (read_until(f, out, size, n, ";", true) != EOF) std::getc(f);
  return finish_field("fget_long", out, size, n);
}

int fget_semi_string(FILE* f, char* out) {
  if (!out) return 0;
  out[0] = 0;
  // A null stream still gives an empty string and 1, unlike the sized readers, which give 0.
  if (!f) return 1;
  // One character in front of the field is discarded unread.
  std::getc(f);
  int n = 0;
  while (n < kess_semi_string_size - 1) {
    const int c = std::getc(f);
    if (c == EOF || c == ';') break;
    out[n++] = char(c);
  }
  out[n] = 0;
  // Discards one more character, the one after the ';' when the field ended there.
  std::getc(f);
  return n + 1;
}

int fget_pound_string(FILE* f, char* out, int size) {
  if (!f || !out || size < 1) return 0;
  if (!skip_past_pound(f)) return 0;
  int n = 0;
  // No NUL stop and no overflow warning here; text past size-1 characters is read and dropped up
  // to the line end.
  read_until(f, out, size, n, "\n\r", false);
  out[n] = 0;
  return n + 1;
}

int fget_tilde_string(FILE* f, char* out) {
  if (!out) return 0;
  out[0] = 0;
  if (!f) return 1;
  int n = 0;
  // The loop stops two short of the size because an escape pair stores two characters at once.
  while (n < kess_tilde_string_size - 2) {
    const int c = std::getc(f);
    if (c == EOF) break;
    if (c != '~') {
      out[n++] = char(c);
      continue;
    }
    const int next = std::getc(f);
    // "~~" and '~' before a capital are kept as pairs. Any other character after '~' ends the
    // string and is consumed: "ab~\n" gives "ab", with the newline gone.
    if (next != '~' && !(next >= 'A' && next <= 'Z')) break;
    out[n++] = '~';
    out[n++] = char(next);
  }
  out[n] = 0;
  return n + 1;
}

// ---------------------------------------------------------------- headers

int file_header_cmp(const char* text, const char* header) {
  if (!text || !header) return 0;
  // Prefix test: header "#MOB" matches the text "#MOBILES".
  return std::strncmp(text, header, std::strlen(header)) == 0;
}

int file_header_cmp(FILE* f, const char* header) {
  char line[2048];
  // Only the first line, up to 2047 characters, is compared, and the stream is left after it. At
  // EOF the empty line is tested instead.
  if (!fget_line(f, line, sizeof line)) line[0] = 0;
  return file_header_cmp(line, header);
}

// ---------------------------------------------------------------- number blocks

int fget_block(FILE* f, fblock* out) {
  if (!out) return 0;
  // The block is zeroed before any other check, so every slot not read holds 0, even for a null
  // stream.
  std::memset(*out, 0, sizeof *out);
  if (!f) return 0;
  return read_block(f, false, "Error in fget_block(), EOF encountered.", [out](const char* token, int i) {
    char* end = nullptr;
    const long v = std::strtol(token, &end, 10);
    if (end == token) return false;
    (*out)[i] = clamp_to_int32(v);
    return true;
  });
}

int fget_dblock(FILE* f, dblock* out) {
  if (!out) return 0;
  for (double& d : *out) d = 0;
  if (!f) return 0;
  return read_block(f, true, "Error in fget_dblock(), EOF encountered.", [out](const char* token, int i) {
    char* end = nullptr;
    const double v = std::strtod(token, &end);
    if (end == token) return false;
    (*out)[i] = v;
    return true;
  });
}

void file_array_write(FILE* f, const char* name, int* values, int count) { write_rows(f, name, values, count); }

void file_array_write(FILE* f, const char* name, char* values, int count) {
  // Bytes go through signed char, so each prints as -128 to 127 whatever the signedness of char.
  write_rows(f, name, reinterpret_cast<const signed char*>(values), count);
}

int file_array_read(FILE* f, const char* row_text, int* values, int count) {
  return read_row(f, row_text, values, count);
}

int file_array_read(FILE* f, const char* row_text, char* values, int count) {
  return read_row(f, row_text, reinterpret_cast<signed char*>(values), count);
}

// ---------------------------------------------------------------- directories

char* kess_getcwd(char* buffer, int size) {
  if (!buffer || size < 1) return nullptr;
  // Returns buffer on success, or null when the path does not fit or getcwd fails.
  return ::getcwd(buffer, size_t(size));
}

int kess_chdir(const char* path) { return path ? ::chdir(path) : -1; }

int kess_file_unlink(const char* path) { return path ? ::unlink(path) : -1; }

// ---------------------------------------------------------------- durability

namespace {

int sync_opened(const char* path, int flags) {
  // The file is opened read-only so that folders can be opened as well; flags adds O_DIRECTORY for
  // them.
  const int fd = ::open(path, flags | O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int ok = ::fsync(fd) == 0;
  // Some file systems cannot sync a folder: the entry is then as safe as it gets.
  if (!ok && (flags & O_DIRECTORY) && (errno == EINVAL || errno == ENOTSUP)) ok = 1;
  // errno is kept across close so that the caller still sees the fsync error.
  const int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

}  // namespace

// 1 once fsync of the file succeeded; 0 for a null or empty path, or on any failure.
int kess_file_sync_data(const char* path) { return path && *path ? sync_opened(path, 0) : 0; }

int kess_sync_folder_of(const char* path) {
  if (!path || !*path) return 0;
  // The folder is the text before the last '/': "a/b/c" syncs "a/b", "c" syncs "." and "/c" syncs
  // "/".
  const char* slash = std::strrchr(path, '/');
  if (!slash) return sync_opened(".", O_DIRECTORY);
  if (slash == path) return sync_opened("/", O_DIRECTORY);
  Buffer folder;
  folder.add_bytes(path, int(slash - path));
  // A full buffer may hold a cut name, so nothing is synced and 0 is returned.
  if (folder.is_full()) return 0;
  return sync_opened(folder.get_text(), O_DIRECTORY);
}

// ---------------------------------------------------------------- queries

int kess_filename_in_use(const char* path) {
  struct stat st;
  return stat_path(path, &st);
}

int kess_filename_is_directory(const char* path) {
  struct stat st;
  return stat_path(path, &st) && S_ISDIR(st.st_mode);
}

int kess_filename_is_regular_file(const char* path) {
  struct stat st;
  return stat_path(path, &st) && S_ISREG(st.st_mode);
}

int kess_filename_get_file_info(const char* path, kess_file_stat_info* info) {
  if (!info) {
    notify("Error in kess_filename_get_file_info(), NULL dest.", KESS_NOTIFY_BAD_ARGUMENT);
    return 0;
  }
  struct stat st;
  // info is left untouched when stat fails; only a null info is reported.
  if (!stat_path(path, &st)) return 0;
  info->is_directory = S_ISDIR(st.st_mode) ? 1 : 0;
  info->is_regular_file = S_ISREG(st.st_mode) ? 1 : 0;
  info->size = int64_t(st.st_size);
  info->modification_time = int64_t(st.st_mtime);
  return 1;
}

// ---------------------------------------------------------------- locks

int kess_try_get_file_lock(const char* path) {
  if (!path) return -1;
  // The lock file is created if needed, with owner-only access. A fresh descriptor is at offset 0,
  // so the lock covers the whole file. F_TLOCK fails at once, without waiting, while another
  // process holds the lock.
  const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::lockf(fd, F_TLOCK, 0) != 0) {
    ::close(fd);
    return -1;
  }
  // The descriptor is the lock: it has to stay open until it is given to kess_release_file_lock,
  // and closing it by other means drops the lock too.
  return fd;
}

int kess_release_file_lock(int descriptor) {
  // Negative descriptors, such as the -1 a failed lock attempt returns, are ignored with 0.
  if (descriptor < 0) return 0;
  // lockf works from the current offset: unlock the whole file from its start.
  ::lseek(descriptor, 0, SEEK_SET);
  const int ok = ::lockf(descriptor, F_ULOCK, 0) == 0;
  ::close(descriptor);
  return ok;
}
