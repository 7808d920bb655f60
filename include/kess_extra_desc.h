// Description lists: singly linked lists of small pooled records with three
// numbers and up to three texts, their tagged text file form, and a hex dump
// of raw bytes to the debug log.
//
// Tagged file form, one record after another, then "#end":
//   #E <n1> <n2> <n3>     unless the record has a text and all numbers are 0
//   #A <text>             to the end of the line
//   #S <text>             to the end of the line
//   #L <text>;            may span lines, ended by ";"
#pragma once

#include <cstdio>

struct extra_desc {
  int number1;
  int number2;
  int number3;
  const char* s_text;  // "#S"; also the name in the simple form and a file name in chain lists
  const char* l_text;  // "#L"; also the text in the simple form
  const char* a_text;  // "#A"
  extra_desc* next;
};

// A record from the pool with every field zero or null.
extra_desc* get_extra_struct();
// Frees the record's texts and gives it back to the pool (unlink it first).
void free_extra_struct(extra_desc* record);
// Frees every record of *list and sets it to null.
void free_string_list(extra_desc** list);
// Replaces *destination with a copy of source (same order, texts duplicated);
// returns the new head.
extra_desc* copy_string_list(extra_desc** destination, const extra_desc* source);
// Links record after the last record of *list; record->next is left as it is.
void add_extra_desc_to_list_tail(extra_desc** list, extra_desc* record);

void save_extra_list(FILE* stream, const extra_desc* list);
// Replaces *list with the records of the tagged form; returns how many were made.
int fget_extra_list(FILE* stream, extra_desc** list);
// Replaces *list with the "#name" / "text~" pairs of the simple form, up to "#END".
void fget_user_entered_string_list(FILE* stream, extra_desc** list);
// Called after a tagged file turned out malformed.
void post_file_load_anomaly();

// Writes the bytes to the debug log (level 2 and up), unprintable ones as ".".
void hexdump_data(const char* data, int length);
