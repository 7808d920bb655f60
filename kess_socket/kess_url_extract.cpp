// Web address extraction from running text.
#include "kess_url_extract.h"

#include <cstring>

namespace {

// Bytes that can never be part of an address: controls, DEL, bytes of 128 and
// above, the blank and the quoting characters of prose.
bool is_url_delimiter(char c) {
  const signed char s = static_cast<signed char>(c);
  if (s < 32 || s == 127) return true;
  return std::strchr(" !\"'*<>`", c) != nullptr;
}

// Whether [text, stop) begins with prefix.
bool starts_with(const char* text, const char* stop, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return static_cast<size_t>(stop - text) >= n && std::memcmp(text, prefix, n) == 0;
}

bool has_scheme(const char* text, const char* stop) {
  return starts_with(text, stop, "http://") || starts_with(text, stop, "https://") ||
         starts_with(text, stop, "ftp://");
}

bool is_digit_1_9(char c) { return c >= '1' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// The text after a domain ending: nothing, a path, or a port ":N..." with a
// leading digit 1-9, followed by nothing or a path.
bool is_valid_after_ending(const char* p, const char* end) {
  if (p == end || *p == '/') return true;
  if (*p != ':') return false;
  ++p;
  if (p == end || !is_digit_1_9(*p)) return false;
  while (p != end && *p >= '0' && *p <= '9') ++p;
  return p == end || *p == '/';
}

// A candidate without scheme or "www." must look like a host name: no "..",
// ports that start with 1-9, and one '.' followed by 2 to 4 lower-case
// letters ending the host.
bool looks_like_host(const char* begin, const char* end) {
  for (const char* p = begin; p != end; ++p) {
    if (*p == '.' && p + 1 != end && p[1] == '.') return false;
    if (*p == ':' && (p + 1 == end || !is_digit_1_9(p[1]))) return false;
  }
  for (const char* p = begin; p != end; ++p) {
    if (*p != '.') continue;
    const char* q = p + 1;
    while (q != end && is_lower(*q)) ++q;
    const long letters = q - (p + 1);
    if (letters >= 2 && letters <= 4 && is_valid_after_ending(q, end)) return true;
  }
  return false;
}

}  // namespace

int kess_extract_url_from_string(Buffer& out, const char* line, int pos, int* start, int* end) {
  if (!line || pos < 0) return 0;
  const int length = static_cast<int>(std::strlen(line));
  if (pos >= length || is_url_delimiter(line[pos])) return 0;

  // Left edge: a delimiter, or a scheme that starts the address.
  int first = pos;
  for (;;) {
    if (is_url_delimiter(line[first])) {
      ++first;
      break;
    }
    if (has_scheme(line + first, line + length) || first == 0) break;
    --first;
  }

  // Right edge: up to the next delimiter or the end of the line.
  int last = pos;
  while (last + 1 < length && !is_url_delimiter(line[last + 1])) ++last;

  // Leading punctuation of prose, counting the brackets opened in front.
  int parens = 0, squares = 0, braces = 0;
  while (first < last && std::strchr("()[]{},.?", line[first])) {
    switch (line[first]) {
      case '(': ++parens; break;
      case ')': --parens; break;
      case '[': ++squares; break;
      case ']': --squares; break;
      case '{': ++braces; break;
      case '}': --braces; break;
      default: break;
    }
    ++first;
  }

  // Trailing punctuation; a closing bracket goes only when one was opened in
  // front, so an address ending in a bracket of its own keeps it.
  if (parens < 0) parens = 0;
  if (squares < 0) squares = 0;
  if (braces < 0) braces = 0;
  while (last > first) {
    const char c = line[last];
    int* count = c == ')' ? &parens : c == ']' ? &squares : c == '}' ? &braces : nullptr;
    if (c == ',' || c == '.' || c == '?') {
      --last;
    } else if (count && *count > 0) {
      --*count;
      --last;
    } else {
      break;
    }
  }

  if (pos < first || pos > last) return 0;

  const char* begin = line + first;
  const char* stop = line + last + 1;
  const bool scheme = has_scheme(begin, stop);
  if (!scheme && std::memchr(begin, '@', stop - begin)) return 0;

  for (const char* p = begin; p != stop; ++p) out.add_char(*p);
  if (!std::memchr(begin, '.', stop - begin)) return 0;

  if (!scheme && !starts_with(begin, stop, "www.") && !looks_like_host(begin, stop)) return 0;

  if (start) *start = first;
  if (end) *end = last;
  return 1;
}
