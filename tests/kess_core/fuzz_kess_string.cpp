// libFuzzer entry for the word functions that read text from the server: the
// input is cut at NUL bytes into two texts a and b, which every function gets
// in both orders; the first byte also sizes a copy. Built as fuzz_kess_string
// with clang (tools/fuzz.sh); the unit test replays its seeds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_fuzz_input.h"
#include "kess_string.h"

namespace {

using kess_fuzz::require;

// A pointer returned into s lies inside it, past its start when `after`.
void require_inside(const char* p, const char* s, bool after) {
  if (!p) return;
  const size_t length = std::strlen(s);
  require(p >= s + (after ? 1 : 0) && p <= s + length);
}

size_t first_word_length(const char* s) { return std::strcspn(s, " \t\n"); }

void words(const std::string& a_text, const std::string& b_text) {
  const char* a = a_text.c_str();
  const char* b = b_text.c_str();
  const char* next = next_arg(a);
  require_inside(next, a, true);
  require(!next || (*next != ' ' && *next != '\t' && *next != '\n'));
  require_inside(next_arg_eol(a), a, true);
  require_inside(last_arg(a), a, false);

  const int same = wordcmp(a, b);
  require(same == wordcmp(b, a));
  const size_t length = first_word_length(a);
  if (same && length > 0 && length < 300) require(is_abbrev(a, b) == int(length));
  const int abbreviation = is_abbrev(a, b, int(length % 7));
  require(abbreviation >= 0 && abbreviation < 400);
  multiword_wordcmp(a, b);
  switch_abbrev(a, b);
  int value = 0;
  is_int(a, &value);
  kess_parse_int_clamped(a);

  if (!std::strchr(a, '*')) require(kess_wildcard_string_match(a, a) == 1);
  require(kess_wildcard_string_match(a, "*") == 1);
  kess_wildcard_string_match(a, b);

  char copy[64];
  const int size = a_text.empty() ? 1 : 1 + static_cast<unsigned char>(a_text[0]) % sizeof copy;
  const int whole = safe_strcpy(copy, a, size);
  require(std::strlen(copy) < size_t(size) && whole == (a_text.size() < size_t(size)));

  const char* dup = kess_string_dup(a);
  require(dup && std::strcmp(dup, a) == 0);
  kess_string_free(&dup);
  require(!dup);

  Buffer buffer(a);
  buffer.add_word(b);
  buffer.add_line(b);
  buffer.add_char(*a);
  require(std::strlen(buffer.get_text()) < size_t(Buffer::capacity));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  disable_library_code_notify();
  const auto texts = kess_fuzz::split_texts(data, size, 2);
  words(texts[0], texts[1]);
  words(texts[1], texts[0]);
  enable_library_code_notify();
  return 0;
}
