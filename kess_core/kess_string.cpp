// Word walking and matching, safe copies and heap strings.
#include "kess_string.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "buffer.h"
#include "kess_debug_log.h"

namespace {

// Longest word that wordcmp compares and longest abbreviation is_abbrev takes.
constexpr int max_word_compare = 400;

// Only space, tab and newline separate words; a carriage return counts as part of a word.
inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
inline bool ends_word(char c) { return c == 0 || is_blank(c); }
// Folds ASCII capitals only, so comparisons ignore case for A-Z alone.
inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

// Skips leading blanks, the current word and the blanks after it: "  go north" gives "north", and
// a last word gives null.
const char* next_arg(const char* s) {
  if (!s) {
    library_code_notify("Error in next_arg(), NULL pointer passed in.", KESS_NOTIFY_VERBOSE, KESS_MODULE_LIBRARY);
    return nullptr;
  }
  while (is_blank(*s)) s++;
  while (!ends_word(*s)) s++;
  while (is_blank(*s)) s++;
  return *s ? s : nullptr;
}

// Only spaces separate words here, and a newline ends the line: "look\nat" gives null, and a tab
// stays inside a word.
const char* next_arg_eol(const char* s) {
  if (!s) {
    library_code_notify("Error in next_arg_eol(), NULL pointer passed in.", KESS_NOTIFY_VERBOSE,
                        KESS_MODULE_LIBRARY);
    return nullptr;
  }
  while (*s == ' ') s++;
  while (*s && *s != '\n' && *s != ' ') s++;
  while (*s == ' ') s++;
  return (*s && *s != '\n') ? s : nullptr;
}

// With a single word the input itself comes back, leading blanks included; otherwise the result is
// the start of the last word.
const char* last_arg(const char* s) {
  if (!s) {
    library_code_notify("Error in last_arg(), NULL pointer passed in.", KESS_NOTIFY_VERBOSE, KESS_MODULE_LIBRARY);
    return nullptr;
  }
  const char* last = s;
  for (const char* p = next_arg(s); p; p = next_arg(p)) last = p;
  return last;
}

// Compares the first words only, ignoring case: "North gate" against "north" gives 1, while "nor"
// against "north" gives 0. Words of 400 or more characters never match, and neither does a null.
int wordcmp(const char* a, const char* b) {
  if (!a || !b) return 0;
  for (int i = 0; i < max_word_compare; i++) {
    const bool end_a = ends_word(a[i]);
    const bool end_b = ends_word(b[i]);
    if (end_a || end_b) return end_a && end_b;
    if (fold(a[i]) != fold(b[i])) return 0;
  }
  return 0;
}

int multiword_wordcmp(const char* word, const char* list) {
  if (!word || !list) return 0;
  const char* p = list;
  while (is_blank(*p)) p++;
  // Leading blanks are skipped so that the first entry is tested too; next_arg returning null ends
  // the walk.
  for (; p && *p; p = next_arg(p)) {
    if (wordcmp(word, p)) return 1;
  }
  return 0;
}

int is_abbrev(const char* abbr, const char* word) { return is_abbrev(abbr, word, 0); }

// Returns how many characters of abbr matched and checks no further into word, so "no" against
// "north" gives 2. An empty abbr gives 0, and an abbr running past the end of word fails at word's
// terminator.
int is_abbrev(const char* abbr, const char* word, int min_len) {
  if (!abbr || !word) return 0;
  int i = 0;
  // The first characters are compared before any end test.
  if (fold(abbr[0]) != fold(word[0])) return 0;
  if (ends_word(abbr[0])) return 0;
  for (i = 1; !ends_word(abbr[i]); i++) {
    if (i >= max_word_compare - 1) return 0;
    if (fold(abbr[i]) != fold(word[i])) return 0;
  }
  // Below min_len the abbreviation must be the whole word: with min_len 2, "n" fails against
  // "north" but gives 1 against "n".
  if (min_len >= 1 && i < min_len && !ends_word(word[i])) return 0;
  return i;
}

// Matches a dash option prefix that ends at a terminator or a space. A name without dashes takes
// one leading dash off arg; a dashed name needs exactly its own count of dashes, so "--ver"
// matches "--verbose" but "---ver" does not.
int switch_abbrev(const char* arg, const char* name) {
  if (!arg || !name) return 0;
  if (arg[0] != '-') return 0;
  const char* a;
  const char* n;
  if (name[0] != '-') {
    a = arg + 1;
    n = name;
  } else {
    int dashes = 0;
    while (name[dashes] == '-') dashes++;
    for (int i = 0; i < dashes; i++)
      if (arg[i] != '-') return 0;
    if (arg[dashes] == '-') return 0;
    a = arg + dashes;
    n = name + dashes;
  }
  if (*a != *n || *a == '-') return 0;
  if (*a == 0) return 1;
  for (;; a++, n++) {
    if (*a == 0 || *a == ' ') return 1;
    // An arg running past the name meets the name's terminator and fails.
    if (*a != *n) return 0;
  }
}

// strtol skips leading white space and stops at the first non-digit; text with no number gives 0,
// and values beyond int are clamped to its limits.
int kess_parse_int_clamped(const char* s) {
  if (!s) return 0;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

int is_int(const char* s, int* value) {
  if (!s) return 0;
  // Only the first one or two characters are tested, so "12abc" passes with the value 12.
  const bool looks_int = (s[0] >= '0' && s[0] <= '9') || (s[0] == '-' && s[1] >= '0' && s[1] <= '9') || s[0] == '+';
  if (!looks_int) return 0;
  if (value) *value = kess_parse_int_clamped(s);
  return 1;
}

// Copies at most size - 1 characters and always terminates dest once dest and size pass their
// checks; a return of 1 means src fit whole.
int safe_strcpy(char* dest, const char* src, int size) {
  if (!dest) {
    library_code_notify("Error in safe_strcpy(), NULL dest.", KESS_NOTIFY_BAD_ARGUMENT, KESS_MODULE_LIBRARY);
    return 0;
  }
  if (size < 1) {
    library_code_notify("Error in safe_strcpy(), dest too short.", KESS_NOTIFY_BAD_ARGUMENT, KESS_MODULE_LIBRARY);
    return 0;
  }
  if (!src) {
    dest[0] = 0;
    library_code_notify("Error in safe_strcpy(), NULL src.", KESS_NOTIFY_BAD_ARGUMENT, KESS_MODULE_LIBRARY);
    return 0;
  }
  int i = 0;
  for (; i < size - 1 && src[i]; i++) dest[i] = src[i];
  dest[i] = 0;
  // The loop stops at src's end or at size - 1 characters. For size 4, "abc" returns 1, while
  // "abcd" leaves "abc" and returns 0 after the full text is reported.
  if (src[i] == 0) return 1;
  Buffer msg("Error in safe_strcpy(), src overflow. String was: ->");
  msg.add(src);
  msg.add("<-");
  library_code_notify(msg.get_text(), KESS_NOTIFY_BAD_ARGUMENT, KESS_MODULE_LIBRARY);
  return 0;
}

// A case-sensitive match where '*' stands for any run of characters, the empty run included; there
// is no single-character wildcard.
int kess_wildcard_string_match(const char* text, const char* pattern) {
  if (!text || !pattern) return 0;
  // Literal prefix up to the first star.
  while (*pattern && *pattern != '*') {
    if (*text != *pattern) return 0;
    text++;
    pattern++;
  }
  if (!*pattern) return *text == 0;
  for (;;) {
    while (*pattern == '*') pattern++;
    if (!*pattern) return 1;
    if (!*text) return 0;
    const char* seg_end = std::strchr(pattern, '*');
    const size_t seg_len = seg_end ? size_t(seg_end - pattern) : std::strlen(pattern);
    if (!seg_end) {
      // The last segment must match the end of the text.
      const size_t text_len = std::strlen(text);
      if (text_len < seg_len) return 0;
      return std::memcmp(text + text_len - seg_len, pattern, seg_len) == 0;
    }
    const char* found = nullptr;
    // Each middle segment is taken at its leftmost match, and the text resumes right after it:
    // "a*b*c" on "axbyc" finds "b" at position 2 and then checks "c" against the end.
    for (const char* t = text; *t; t++) {
      if (std::strncmp(t, pattern, seg_len) == 0) {
        found = t;
        break;
      }
    }
    if (!found) return 0;
    text = found + seg_len;
    pattern = seg_end;
  }
}

// Returns null for null input or a failed allocation; the caller owns the copy and frees it with
// kess_string_free.
char* kess_string_dup(const char* s) {
  if (!s) return nullptr;
  const size_t n = std::strlen(s) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, s, n);
  return copy;
}

// Nulls the pointer after freeing, so a second call does nothing.
void kess_string_free(const char** p) {
  if (p && *p) {
    std::free(const_cast<char*>(*p));
    *p = nullptr;
  }
}

void sfree(const char** p) { kess_string_free(p); }
