// Option, keyword and word-in-list matching.
#include "kess_option.h"

#include "kess_debug_log.h"
#include "kess_string.h"

namespace {

constexpr int max_word_length = 400;

// Words end only at NUL, blank, tab or newline; a carriage return counts as part of a word.
inline bool ends_word(char c) { return c == 0 || c == ' ' || c == '\t' || c == '\n'; }
inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Calls test on each word position of text, starting at the text itself;
// returns true as soon as test does.
template <class Test>
bool any_word(const char* text, Test test) {
  for (const char* p = text; p && *p; p = next_arg(p)) {
    if (test(p)) return true;
  }
  return false;
}

// An abbreviation of a dash option: "-f" for "-force"; "-" only for "-".
bool dash_abbreviates(const char* word, const char* option) {
  if (word[0] != '-') return false;
  if (ends_word(word[1])) return ends_word(option[1]);
  int i = 1;
  // The comparison ignores case and runs to the end of the word, so "-FO" abbreviates "-force" but
  // "-forcex" and "-forcex" against "-f" do not.
  for (; !ends_word(word[i]); i++) {
    // Words of 400 or more characters never match.
    if (i >= max_word_length) return false;
    if (fold(word[i]) != fold(option[i])) return false;
  }
  return true;
}

bool is_overlong(const char* word) {
  // True when no end of word appears within the first 400 characters.
  for (int i = 0; i < max_word_length; i++) {
    if (ends_word(word[i])) return false;
  }
  return true;
}

bool option_matches(const char* word, const char* option, int flags) {
  // An empty option (text starting with a blank) matches nothing: removing
  // it would change nothing, and chaff removal would repeat for ever.
  if (ends_word(option[0]) || is_overlong(word)) return false;
  if (ends_word(word[0])) return !(flags & KESS_OPTION_ABBREV) && wordcmp(word, option);
  const bool dashed = option[0] == '-';
  // A dash option also matches a word with any one character in front of it ("--force").
  if (dashed && wordcmp(word + 1, option)) return true;
  if (!(flags & KESS_OPTION_ABBREV)) return wordcmp(word, option);
  if (!dashed) return is_abbrev(word, option) != 0;
  return dash_abbreviates(word, option);
}

// Appends the characters of [begin, end) one by one (nothing past 5999).
void add_span(Buffer& out, const char* begin, const char* end) {
  for (const char* p = begin; p < end; p++) out.add_char(*p);
}

}  // namespace

int insult_abbrev(const char* text, const char* abbr) {
  if (!text || !abbr) return 0;
  // 1 when abbr is_abbrev of some word of text; words of 400 or more characters are skipped.
  return any_word(text, [abbr](const char* w) { return !is_overlong(w) && is_abbrev(abbr, w) != 0; });
}

int allword_abbrev(const char* text, const char* abbrs) {
  // 1 when every word of abbrs abbreviates some word of text. Null abbrs counts as met; null text
  // counts as not met.
  if (!abbrs) return 1;
  if (!text) return 0;
  return !any_word(abbrs, [text](const char* a) { return !insult_abbrev(text, a); });
}

int multiword_is_abbrev(const char* abbr, const char* text, int min_len) {
  if (!abbr || !text) return 0;
  return any_word(text,
                  [abbr, min_len](const char* w) { return !is_overlong(w) && is_abbrev(abbr, w, min_len) != 0; });
}

int insultcmp(const char* text, const char* word) {
  if (!text || !word) return 0;
  return any_word(text, [word](const char* w) { return wordcmp(w, word) != 0; });
}

int multiword_insultcmp(const char* word, const char* list) { return multiword_wordcmp(word, list); }

int allword_required_insultcmp(const char* text, const char* words) {
  if (!text || !words) return 0;
  // 1 only when each word of words appears whole in text.
  return !any_word(words, [text](const char* w) { return !insultcmp(text, w); });
}

int extract_string_option(const char* text, Buffer& out, const char* option, int flags) {
  out.clear();
  if (!text || !option) return 0;

  // With FIRST, the first word is tested, and a match puts the text after it into out.
  if ((flags & (KESS_OPTION_FIRST | KESS_OPTION_ANYWHERE)) && option_matches(text, option, flags)) {
    const char* rest = next_arg(text);
    if (rest) out.add(rest);
    return 1;
  }

  // With LAST, a matching last word leaves in out everything before it, with trailing blanks, tabs
  // and newlines trimmed.
  if (flags & (KESS_OPTION_LAST | KESS_OPTION_ANYWHERE)) {
    const char* last = last_arg(text);
    if (option_matches(last, option, flags)) {
      const char* end = last;
      while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n')) end--;
      add_span(out, text, end);
      return 1;
    }
  }

  if (!(flags & KESS_OPTION_ANYWHERE)) return 0;
  // ANYWHERE rebuilds the text word by word, single-spaced, up to the first match and then appends
  // the rest after it. With no match it returns 0, leaving the rebuilt words in out.
  out.add_word(text);
  for (const char* w = next_arg(text); w; w = next_arg(w)) {
    if (option_matches(w, option, flags)) {
      const char* rest = next_arg(w);
      if (rest) {
        out.add_char(' ');
        out.add(rest);
      }
      return 1;
    }
    out.add_char(' ');
    out.add_word(w);
  }
  return 0;
}

const char* extract_string_flag(const char* text, Buffer& out, const char* option, int* found) {
  if (found) *found = 0;
  if (!text || !*text) return nullptr;
  // With no match, text comes back as it was. With a match, the remainder comes back, or null when
  // the flag was all there was.
  if (!extract_string_option(text, out, option, KESS_OPTION_ANYWHERE | KESS_OPTION_ABBREV)) return text;
  if (found) *found = 1;
  return out.get_length() ? out.get_text() : nullptr;
}

const char* extract_force_flag(const char* text, Buffer& out, int* found) {
  return extract_string_flag(text, out, "-force", found);
}

void remove_string_chaff(const char* text, Buffer& out, const char* chaff) {
  out.add(text);
  for (const char* word = chaff; word && *word; word = next_arg(word)) {
    Buffer without;
    while (extract_string_option(out.get_text(), without, word, KESS_OPTION_ANYWHERE)) out.copy_from(without);
  }
}

const char* add_remove_keyword_line(const char* keyword, const char** list) {
  if (!keyword || !list) {
    library_code_notify("Error in add_remove_keyword_line(), null dest?", KESS_NOTIFY_BAD_ARGUMENT,
                        KESS_MODULE_LIBRARY);
    return nullptr;
  }
  const bool empty = !*list || !**list;

  // The keyword NULL empties the list.
  if (wordcmp(keyword, "NULL")) {
    if (empty) return "List is already empty.";
    kess_string_free(list);
    return "List deleted.";
  }

  Buffer fresh;
  // A keyword already present is removed: every matching word is dropped and the others keep their
  // order, single-spaced. When none remain, *list gets no new string.
  if (!empty && insultcmp(*list, keyword)) {
    any_word(*list, [&](const char* w) {
      if (!wordcmp(w, keyword)) {
        if (fresh.get_length()) fresh.add_char(' ');
        fresh.add_word(w);
      }
      return false;
    });
    kess_string_free(list);
    if (fresh.get_length()) *list = kess_string_dup(fresh.get_text());
    return "Keyword removed.";
  }

  // New keywords go to the front of the list.
  fresh.add_word(keyword);
  if (!empty) {
    fresh.add_char(' ');
    fresh.add(*list);
  }
  kess_string_free(list);
  *list = kess_string_dup(fresh.get_text());
  return "Keyword added.";
}
