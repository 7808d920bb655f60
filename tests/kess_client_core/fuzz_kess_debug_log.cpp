// libFuzzer entry for the debug log's formatting of what notes quote: the
// input's first byte picks a note, the rest is cut at NUL bytes into the
// texts the note quotes. Whatever they hold, the note is one line of
// printable ASCII, each text escaped and cut, and a text without a backslash
// reads back exactly. Built as fuzz_kess_debug_log with clang
// (tools/fuzz.sh); the unit test replays its seeds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kess_debug_log.h"
#include "kess_fuzz_input.h"

namespace {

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

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int pick = data[0] % 6;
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
    default:
      library_code_notify(a, KESS_NOTIFY_MALFORMED, KESS_MODULE_LIBRARY);
      strings = 1, literal = 1;
      break;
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
