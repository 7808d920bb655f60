// "window_create" data and popup names.
#include "kess_popup_parse.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "kess_string.h"

namespace {

// The first max characters of text (null: empty) into out, which holds max + 1.
void cut_copy(char* out, int max, const char* text) {
  int i = 0;
  if (text)
    for (; i < max && text[i]; i++) out[i] = text[i];
  // Writing out[i] after the loop ends the text in every case, even for a null text or one longer
  // than max.
  out[i] = 0;
}

// One line ending in a newline into out (at most 5999 characters kept); the
// position after the newline, or null when the data ends first.
const char* read_line(const char* p, Buffer& out) {
  out.clear();
  const char* end = std::strchr(p, '\n');
  // Text after the last newline is not a line, so data without a newline yields null.
  if (!end) return nullptr;
  out.add_line(p);
  return end + 1;
}

// The decimal number at the start of text, clamped to 1..400 (none: 1).
int clamped_size(const char* text) {
  // Clearing errno first lets the ERANGE test below tell an overflow from a stale error.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text) return 1;
  // An underflow also lands here, since strtol then gives LONG_MIN: "0", "-5" and a huge negative
  // number all give 1.
  if (v < 1) return 1;
  // "500" and an overflowing "99999999999999999999" both give kess_popup_text_size_max.
  if (v > kess_popup_text_size_max || errno == ERANGE) return kess_popup_text_size_max;
  return int(v);
}

}  // namespace

void kess_popup_cut_name(const char* name, char (&out)[kess_popup_name_max + 1]) {
  cut_copy(out, kess_popup_name_max, name);
}

kess_window_create_error kess_parse_window_create(const char* data, kess_window_create_data* out) {
  // The defaults are written before any check, so even a failed parse leaves an empty name, title
  // and command, a 1 by 1 size and no flags.
  out->name[0] = 0;
  out->title.clear();
  out->command[0] = 0;
  out->columns = out->rows = 1;
  out->noscroll = out->nowrap = out->menuonly = 0;
  if (!data) return kess_window_create_error::no_name;

  Buffer line;
  const char* p = read_line(data, line);
  if (!p) return kess_window_create_error::no_name;
  kess_popup_cut_name(line.get_text(), out->name);
  p = read_line(p, out->title);
  if (!p) return kess_window_create_error::no_title;
  p = read_line(p, line);
  if (!p) return kess_window_create_error::no_size;
  // Rows come from a second word when next_arg finds one; a size line with one number means a
  // single row.
  out->columns = clamped_size(line.get_text());
  const char* second = next_arg(line.get_text());
  out->rows = second ? clamped_size(second) : 1;
  p = read_line(p, line);
  if (!p) return kess_window_create_error::no_command;
  cut_copy(out->command, kess_popup_command_max, line.get_text());

  // The rest of the data is the option line. Its words match without regard to case, unknown words
  // are ignored, and a repeated word only sets its flag again.
  line.clear();
  line.add_line(p);
  for (const char* w = line.get_text(); w && *w; w = next_arg(w)) {
    Buffer word;
    word.add_word(w);
    if (!strcasecmp(word.get_text(), "noscroll"))
      out->noscroll = 1;
    else if (!strcasecmp(word.get_text(), "nowrap"))
      out->nowrap = 1;
    else if (!strcasecmp(word.get_text(), "menuonly"))
      out->menuonly = 1;
  }
  return kess_window_create_error::none;
}

const char* kess_window_create_error_text(kess_window_create_error e) {
  switch (e) {
    case kess_window_create_error::no_name: return "Error in kess_popup_manager::create_window(), no name.\n";
    case kess_window_create_error::no_title: return "Error in kess_popup_manager::create_window(), no title.\n";
    case kess_window_create_error::no_size: return "Error in kess_popup_manager::create_window(), no size.\n";
    case kess_window_create_error::no_command: return "Error in kess_popup_manager::create_window(), no command.\n";
    case kess_window_create_error::none: break;
  }
  // Only none gives null; each failure has a message that ends in a newline.
  return nullptr;
}

kess_popup_text_fit kess_popup_fit_text(int columns, int rows, int cw, int lh, int room_width, int room_height) {
  // Negative sizes count as 0. A zero size is divided as 1, so the room alone then limits the
  // count.
  cw = std::max(0, cw);
  lh = std::max(0, lh);
  // Both rooms are at most a display's size, so no product below can overflow.
  room_width = std::clamp(room_width, 0, 1 << 20);
  room_height = std::clamp(room_height, 0, 1 << 20);
  // Example: cw 8 and room_width 804 give (804 - 4) / 8 = 100 columns at most, and a client width
  // of 100 * 8 + 4 = 804. With lh 16 and room_height 500, at most (500 - 8 - 2) / 16 = 30 rows
  // fit.
  const int most_columns = std::max(1, (room_width - 4) / std::max(1, cw));
  const int most_rows = std::max(1, (room_height - lh / 2 - 2) / std::max(1, lh));
  kess_popup_text_fit fit;
  fit.columns = std::min(std::clamp(columns, 1, kess_popup_text_size_max), most_columns);
  fit.rows = std::min(std::clamp(rows, 1, kess_popup_text_size_max), most_rows);
  fit.client_width = fit.columns * cw + 4;
  fit.client_height = fit.rows * lh + lh / 2 + 2;
  return fit;
}
