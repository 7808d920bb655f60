// libFuzzer entry for the debug log's formatting of what notes quote: the
// input's first byte picks a note, the rest is cut at NUL bytes into the
// texts the note quotes. Whatever they hold, the note is one line of
// printable ASCII, each text escaped and cut, and a text without a backslash
// reads back exactly. One more pick builds the note's format itself from the
// input, out of numeric conversions with any flags, length modifiers, widths
// and precisions (from arguments, of either sign, or as digits), and checks
// that it reads exactly as vsnprintf writes it. Built as fuzz_kess_debug_log
// with clang (tools/fuzz.sh); the unit test replays its seeds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kess_debug_log.h"
#include "kess_fuzz_input.h"

namespace {

using kess_fuzz::printf_text;
using kess_fuzz::require;

constexpr size_t max_quoted = 512;

// The bytes of text as a note shows them when nothing was escaped before.
std::string escaped(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 32 || b >= 127) {
      out += "\\x";
      out += digits[b >> 4];
      out += digits[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// The input's bytes one by one, zeros once it is used up.
class byte_reader {
 public:
  byte_reader(const uint8_t* data, size_t size) : data(data), size(size) {}
  uint8_t next() { return at < size ? data[at++] : 0; }
  template <typename T>
  T value() {
    T v{};
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&v);
    for (size_t i = 0; i < sizeof v; i++) bytes[i] = next();
    return v;
  }
  // A width or precision up to a few thousand, either sign.
  int field() { return value<int16_t>() % 3000; }

 private:
  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

// One numeric conversion of the built format: its flags and length
// modifier picked from the input, its letter from those that read the
// argument the call passes there. Each conversion has an int width and an
// int precision before its value in the argument list; those it does not
// take with "*" (its width or precision given as digits, or none) are
// written by a "%d" of their own just before it, so the list stays the same.
void add_conversion(std::string& format, byte_reader& in, const char* sizes[], size_t size_count, const char* letters,
                    int width, int precision) {
  static const char text[] = "ab:=[] ,.x";
  for (int n = in.next() % 3; n > 0; n--) format += text[in.next() % (sizeof text - 1)];
  const uint8_t form = in.next();
  const bool star_width = form & 1;
  const int precision_form = (form >> 1) % 3;  // 0 ".*", 1 digits, 2 none
  if (!star_width) format += "%d";
  if (precision_form != 0) format += "%d";
  format += '%';
  static const char flags[] = "-+ #0'I";
  const uint8_t chosen = in.next();
  for (int i = 0; i < 7; i++)
    if (chosen & (1 << i)) format += flags[i];
  if (star_width)
    format += '*';
  else if (width != 0)
    format += std::to_string(width < 0 ? -width : width);
  if (precision_form == 0)
    format += ".*";
  else if (precision_form == 1)
    format += "." + std::to_string(precision < 0 ? -precision : precision);
  format += sizes[in.next() % size_count];
  format += letters[in.next() % std::strlen(letters)];
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int pick = data[0] % 7;
  const std::vector<std::string> texts = kess_fuzz::split_texts(data + 1, size - 1, 3);
  const char* a = texts[0].c_str();
  const char* b = texts[1].c_str();
  const char* c = texts[2].c_str();

  const std::string path = "/tmp/kess-fuzz-debug-log-" + std::to_string(::getpid()) + ".txt";
  if (kess_client_is_debug_logfile_open()) kess_client_debug_logfile_close();
  ::unlink(path.c_str());
  kess_client_set_debug_logfile_name(path.c_str());
  kess_client_set_debug_log_rate_limits(1 << 30, 1 << 30, 1LL << 40);
  // At level 1 the log's opening writes no line of its own.
  const int level = kess_client_debug_log_level;
  kess_client_debug_log_level = 1;
  size_t strings = 0, literal = 0;
  switch (pick) {
    case 0:
      kess_client_debug_log_function("'%s'\n", a);
      strings = 1, literal = 3;
      break;
    case 1:
      kess_client_debug_log_function("%s", a);
      strings = 1, literal = 1;
      break;
    case 2:
      kess_client_debug_log_function("%s\n", a);
      strings = 1, literal = 1;
      break;
    case 3:
      kess_client_debug_log_function("%s|%c|%s\n", a, b[0], c);
      strings = 3, literal = 3;
      break;
    case 4:
      kess_client_debug_log_function("%.*s|%-7s|%5s\n", int(size % 700), a, b, c);
      strings = 3, literal = 3 + 7 + 5;
      break;
    case 5:
      library_code_notify(a, KESS_NOTIFY_MALFORMED, KESS_MODULE_LIBRARY);
      strings = 1, literal = 1;
      break;
    default: {
      // Five conversions: an int, a long-sized integer, a double, a long
      // double and a pointer, each with its width and precision.
      byte_reader in(data + 1, size - 1);
      int w[5], p[5];
      for (int i = 0; i < 5; i++) w[i] = in.field(), p[i] = in.field();
      const int i0 = in.value<int>();
      const long long i1 = in.value<long long>();
      const double d = in.value<double>();
      const long double ld = in.value<long double>();
      void* const pointer = in.value<void*>();
      const char* int_sizes[] = {"", "h", "hh"};
      const char* long_sizes[] = {"l", "ll", "L", "q", "j", "z", "Z", "t"};
      const char* double_sizes[] = {"", "l"};
      const char* long_double_sizes[] = {"L", "ll", "q"};
      const char* no_size[] = {""};
      std::string format;
      add_conversion(format, in, int_sizes, 3, "diouxXbB", w[0], p[0]);
      add_conversion(format, in, long_sizes, 8, "diouxXbB", w[1], p[1]);
      add_conversion(format, in, double_sizes, 2, "eEfFgGaA", w[2], p[2]);
      add_conversion(format, in, long_double_sizes, 3, "eEfFgGaA", w[3], p[3]);
      add_conversion(format, in, no_size, 1, "p", w[4], p[4]);
      format += "\n";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      kess_client_debug_log_function(format.c_str(), w[0], p[0], i0, w[1], p[1], i1, w[2], p[2], d, w[3], p[3], ld, w[4],
                                     p[4], pointer);
      const std::string expected = printf_text(format.c_str(), w[0], p[0], i0, w[1], p[1], i1, w[2], p[2], d, w[3], p[3],
                                               ld, w[4], p[4], pointer);
#pragma GCC diagnostic pop
      kess_client_debug_log_level = level;
      kess_client_debug_logfile_close();
      kess_client_reset_debug_log_rate_limits();
      const std::string note = read_all(path);
      ::unlink(path.c_str());
      require(note == expected);
      return 0;
    }
  }
  kess_client_debug_log_level = level;
  kess_client_debug_logfile_close();
  kess_client_reset_debug_log_rate_limits();
  const std::string note = read_all(path);
  ::unlink(path.c_str());

  // One line of printable ASCII, no longer than its quotes may make it.
  for (size_t i = 0; i < note.size(); i++) {
    const unsigned char byte = static_cast<unsigned char>(note[i]);
    require(byte < 127 && (byte >= 32 || (byte == '\n' && i + 1 == note.size())));
  }
  require(note.size() <= strings * max_quoted * 4 + literal);
  // A text that holds no escape of its own reads back exactly.
  if (pick == 0 && texts[0].find('\\') == std::string::npos)
    require(note == "'" + escaped(texts[0].substr(0, max_quoted)) + "'\n");
  return 0;
}
