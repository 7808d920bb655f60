// Word-level matching for command parsers beyond the basic word functions:
// a word or abbreviation anywhere in a list of words, dash options such as
// "-force" pulled out of a command line, filler words removed from a text, and
// keywords toggled in a space-separated keyword list.
//
// Matching folds A-Z only. Words are walked from the text itself (leading
// blanks are not skipped) and on with next_arg. Words and abbreviations of 400
// or more characters never match.
#pragma once

#include "buffer.h"

// 1 when the first word of abbr is a prefix of some word of text.
int insult_abbrev(const char* text, const char* abbr);
// 1 when every word of abbrs passes insult_abbrev against text (also for null abbrs).
int allword_abbrev(const char* text, const char* abbrs);
// 1 when the first word of abbr abbreviates some word of text with at least
// min_len characters, unless it is that whole word (min_len < 1: no minimum).
int multiword_is_abbrev(const char* abbr, const char* text, int min_len);
// 1 when some word of text equals the first word of word.
int insultcmp(const char* text, const char* word);
// 1 when the first word of word equals some word of list.
int multiword_insultcmp(const char* word, const char* list);
// 1 when every word of words equals some word of text.
int allword_required_insultcmp(const char* text, const char* words);

// Where extract_string_option may find the option.
enum kess_option_flags {
  KESS_OPTION_FIRST = 1,     // as the first word
  KESS_OPTION_LAST = 2,      // as the last word
  KESS_OPTION_ANYWHERE = 4,  // first, last or in between
  KESS_OPTION_ABBREV = 8,    // an abbreviation of the option is accepted
};

// Finds option as a word of text where flags allow; on success out holds the
// text without that word and the result is 1. out is emptied first.
int extract_string_option(const char* text, Buffer& out, const char* option, int flags);
// Looks for option anywhere, abbreviated or not. *found (when given) tells
// whether it was there; returns text itself when not, otherwise out's text or
// null when nothing else was left. Null or empty text returns null.
const char* extract_string_flag(const char* text, Buffer& out, const char* option, int* found);
const char* extract_force_flag(const char* text, Buffer& out, int* found);
// Appends text to out, then removes every occurrence of each word of chaff.
void remove_string_chaff(const char* text, Buffer& out, const char* chaff);

// Toggles the first word of keyword in the heap-string list *list (words
// separated by single blanks; null is empty); "NULL" deletes the whole list.
// Returns the message for the user, or null for a null argument.
const char* add_remove_keyword_line(const char* keyword, const char** list);
