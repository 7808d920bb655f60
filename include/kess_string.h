// Word walking and matching over 8-bit NUL-terminated text, and heap strings.
//
// A word ends at NUL, TAB, LF or a blank. Matching folds A-Z to a-z only.
// Comparison functions return 1 on a match (unlike strcmp).
#pragma once

const char* next_arg(const char* s);
const char* next_arg_eol(const char* s);
const char* last_arg(const char* s);
int wordcmp(const char* a, const char* b);
int multiword_wordcmp(const char* word, const char* list);
int is_abbrev(const char* abbr, const char* word);
int is_abbrev(const char* abbr, const char* word, int min_len);
int switch_abbrev(const char* arg, const char* name);
int is_int(const char* s, int* value);
int safe_strcpy(char* dest, const char* src, int size);
int kess_wildcard_string_match(const char* text, const char* pattern);

char* kess_string_dup(const char* s);
void kess_string_free(const char** p);
void sfree(const char** p);

// Parses a decimal integer prefix like atoi, but clamps to the int range
// instead of overflowing. Leading blanks and a sign are accepted.
int kess_parse_int_clamped(const char* s);
