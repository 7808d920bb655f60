// ANSI escape parser: a small state machine emitting to a sink.
#include "kess_ansi_parser.h"

#include <climits>

void kess_ansi_parser::parse(const char* data, int length, kess_ansi_sink& sink) {
  if (!data || length <= 0) return;
  char segment[segment_size];
  int used = 0;
  auto flush = [&] {
    if (used > 0) sink.ansi_text(segment, used);
    used = 0;
  };

  for (int i = 0; i < length; i++) {
    const unsigned char b = static_cast<unsigned char>(data[i]);
    if (parser_state == plain_text) {
      if (b == 27) {
        flush();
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
