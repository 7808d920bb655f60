// The popup windows' data read without any window: the five lines of the
// "window_create" tag and the one way popup names are cut.
//
// Wire form of "window_create" (each of the first four lines ends in "\n"):
//   name \n title \n columns rows \n refresh command \n flags
// The flags line ("noscroll", "nowrap", "menuonly", any case, blank
// separated) ends at a newline or the end of the data and may be missing.
#pragma once

#include "buffer.h"

// Longest popup name kept: the placement record holds 99 characters.
constexpr int kess_popup_name_max = 99;
// Longest refresh command kept.
constexpr int kess_popup_command_max = 400;
// Columns and rows are clamped to 1..this before any size is computed.
constexpr int kess_popup_text_size_max = 400;

// A popup's text size and the client area it needs: columns * cw + 4 by
// rows * lh + lh / 2 + 2 pixels for characters cw wide and lines lh high.
struct kess_popup_text_fit {
  int columns, rows;
  int client_width, client_height;
};

// The text size that a client area of at most room_width by room_height
// pixels can show (the display less the frame's decorations): columns and
// rows clamped to 1..400, then to what fits, never below one by one.
kess_popup_text_fit kess_popup_fit_text(int columns, int rows, int cw, int lh, int room_width, int room_height);

// The first 99 characters of name (null: empty) into out.
void kess_popup_cut_name(const char* name, char (&out)[kess_popup_name_max + 1]);

enum class kess_window_create_error { none, no_name, no_title, no_size, no_command };

struct kess_window_create_data {
  char name[kess_popup_name_max + 1];
  Buffer title;
  char command[kess_popup_command_max + 1];
  int columns;  // 1..400
  int rows;     // 1..400
  int noscroll;
  int nowrap;
  int menuonly;
};

// Reads the tag's data into *out; on an error *out holds what was read so far.
kess_window_create_error kess_parse_window_create(const char* data, kess_window_create_data* out);

// The debug-log note of an error, or null for none.
const char* kess_window_create_error_text(kess_window_create_error e);
