// Small helpers shared by the receive and transmit halves of the HTTP engine.
#pragma once

#include "buffer.h"
#include "kess_debug_log.h"

namespace kess_http_detail {

// Copies src into dst (size bytes), cutting it without notice; null empties.
inline void copy_cut(char* dst, const char* src, int size) {
  int i = 0;
  if (src)
    for (; i < size - 1 && src[i]; i++) dst[i] = src[i];
  dst[i] = 0;
}

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Skips blanks, tabs and newlines.
inline const char* skip_blanks(const char* s) {
  while (s && is_blank(*s)) s++;
  return s;
}

// 1 when text holds a CR or LF, which would end a head line early.
inline int has_line_break(const char* text) {
  for (; text && *text; text++)
    if (*text == '\r' || *text == '\n') return 1;
  return 0;
}

inline void notify(const Buffer& msg, int category) {
  library_code_notify(msg.get_text(), category, KESS_MODULE_HTTP);
}

// "<prefix><text><suffix>" to the notice sink.
inline void notify3(const char* prefix, const char* text, const char* suffix, int category) {
  Buffer msg(prefix);
  msg.add(text);
  msg.add(suffix);
  notify(msg, category);
}

}  // namespace kess_http_detail
