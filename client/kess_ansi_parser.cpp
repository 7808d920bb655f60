// ANSI escape parser: a small state machine emitting to a sink.
#include "kess_ansi_parser.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "kess_byte_scan.h"

namespace {

// The length of the stretch of bytes kept as they are (28..126 and TAB) at
// the start of the n bytes at p.
int kept_stretch(const unsigned char* p, int n) {
  using namespace kess_byte_scan;
  return static_cast<int>(stretch(
      p, static_cast<size_t>(n), [](uint64_t x) { return any_below(x, 28) | any_from_127(x); },
      [](unsigned char b) { return (b >= 28 && b <= 126) || b == '\t'; }));
}

}  // namespace

void kess_ansi_parser::parse(const char* data, int length, kess_ansi_sink& sink) {
  if (!data || length <= 0) return;
  char segment[segment_size];
  int used = 0;
  auto flush = [&] {
    if (used > 0) sink.ansi_text(segment, used);
    used = 0;
  };

  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  for (int i = 0; i < length; i++) {
    if (parser_state == plain_text) {
      // Most bytes are kept as they are: copy them in stretches.
      const int j = i + kept_stretch(bytes + i, length - i);
      while (i < j) {
        const int n = j - i < segment_size - used ? j - i : segment_size - used;
        std::memcpy(segment + used, data + i, static_cast<size_t>(n));
        used += n;
        i += n;
        if (used == segment_size) flush();
      }
      if (i == length) break;
    }
    const unsigned char b = bytes[i];
    if (parser_state == plain_text) {
      if (b == 27) {
        flush();
        // The usual whole sequence ESC [ digits m within this block.
        int end = i + 2;
        if (end < length && bytes[i + 1] == '[') {
          int value = 0;
          while (end < length && bytes[end] >= '0' && bytes[end] <= '9') {
            const int digit = bytes[end] - '0';
            value = value > (INT_MAX - digit) / 16 ? INT_MAX : value * 16 + digit;
            end++;
          }
          if (end < length && bytes[end] == 'm') {
            i = end;
            sink.ansi_sgr(value);
            continue;
          }
        }
        parser_state = escape;
        escape_state = after_escape;
        parameter = 0;
        continue;
      }
      if (b == '\n') {
        segment[used++] = '\n';
        flush();
        sink.ansi_line_end();
        continue;
      }
      if (b == '\t' || (b >= 28 && b <= 126))
        segment[used++] = static_cast<char>(b);
      else if (b >= 128)
        segment[used++] = '.';
      else
        continue;  // other controls, CR and DEL are dropped
      if (used == segment_size) flush();
    } else if (escape_state == after_escape) {
      parser_state = plain_text;
      if (b == '[') {
        parser_state = escape;
        escape_state = in_parameter;
      } else {
        sink.ansi_escape_code(b);
      }
    } else if (b >= '0' && b <= '9') {
      // Every value above 55 is bad anyway: saturate rather than overflow.
      const int digit = b - '0';
      parameter = parameter > (INT_MAX - digit) / 16 ? INT_MAX : parameter * 16 + digit;
    } else {
      parser_state = plain_text;
      if (b == 'm')
        sink.ansi_sgr(parameter);
      else
        sink.ansi_unhandled(b);
    }
  }
  flush();
}
