// The main output window: the main terminal, which also places the automap
// and the group panel when they are docked inside its text area.
#include "kess_main_window.h"

#include <cstring>

#include "kess_mw.h"
#include "kess_terminal_prefs.h"

kess_main_window::kess_main_window(wxWindow* parent, int id, const wxString& name)
    : kess_ansi_display(parent, id, name), automap_display(nullptr), group_display(nullptr) {}

kess_main_window::~kess_main_window() = default;

void kess_main_window::single_line_trigger(Buffer&) {}

void kess_main_window::resize(int force) {
  const int scrollbar_setting = terminal_pref(&character_config::mw_scrollbar_enable, 1);
  if (force || scrollbar_enabled != scrollbar_setting) {
    // set_scrollbar_enable lays out itself only when the setting changes.
    scrollbar_enabled = scrollbar_setting;
    kess_ansi_display::resize(force);
  }

  const int width = text->GetClientSize().GetWidth();
  int panel_width = width / 5;
  int x, margin;
  if (automap_display) {
    const int cell = automap_display->get_cell_size();
    margin = 2 * cell;
    const wxSize size = automap_display->GetSize();
    panel_width = size.GetWidth();
    const int automap_height = size.GetHeight();
    x = width - panel_width - margin;
    if (automap_display->GetParent() == text) {
      automap_display->SetSize(x, margin, panel_width > 1 ? panel_width : 1, automap_height > 1 ? automap_height : 1);
      if (main_window && main_window->login_state == 2) {
        const bool on = terminal_pref(&character_config::automap_display, 1) != 0;
        automap_display->Show(on);
        if (on) margin += automap_height + 10;
      } else {
        automap_display->Hide();
      }
    }
  } else {
    x = width - 10 - panel_width;
    margin = 10;
  }

  if (group_display && group_display->GetParent() == text) {
    if (terminal_pref(&character_config::group_status_display, 1) == 0 || group_display->member_count() == 0)
      group_display->Hide();
    const int needed = group_display->get_ysize();
    group_display->SetSize(x, margin, panel_width > 1 ? panel_width : 1, needed > 1 ? needed : 1);
  }
}

// Wildcard matching with captures: each run of '*' matches any text, and the
// text matched by the first four stars is captured in order.
int iact_string_match(const char* pattern, const char* text, Buffer* c1, Buffer* c2, Buffer* c3, Buffer* c4) {
  if (!pattern || !text) return 0;
  Buffer* captures[4] = {c1, c2, c3, c4};
  int next_capture = 0;
  const char* p = pattern;
  const char* t = text;

  // Literal prefix: a text that ends early still matches.
  while (*p && *p != '*') {
    if (*t != *p) return *t == 0 ? 1 : 0;
    p++;
    t++;
  }
  if (!*p) return *t == 0 ? 1 : 0;

  for (;;) {
    while (*p == '*') p++;
    Buffer* capture = next_capture < 4 ? captures[next_capture] : nullptr;
    next_capture++;
    if (!*p) {
      // A trailing star takes the rest of the line.
      if (capture) {
        capture->clear();
        for (const char* q = t; *q && *q != '\n'; q++) capture->add_char(*q);
      }
      return 1;
    }
    if (!*t) return 0;

    const char* literal = p;
    size_t literal_length = 0;
    while (literal[literal_length] && literal[literal_length] != '*') literal_length++;
    const bool final_literal = literal[literal_length] == 0;
    const size_t text_length = std::strlen(t);

    const char* found = nullptr;
    if (final_literal) {
      // The last literal is anchored at the end of the text.
      if (text_length >= literal_length && std::memcmp(t + text_length - literal_length, literal, literal_length) == 0)
        found = t + text_length - literal_length;
    } else {
      for (const char* q = t; q + literal_length <= t + text_length; q++)
        if (std::memcmp(q, literal, literal_length) == 0) {
          found = q;
          break;
        }
    }
    if (!found) return 0;
    if (capture)
      for (const char* q = t; q < found; q++) capture->add_char(*q);
    if (final_literal) return 1;
    t = found + literal_length;
    p = literal + literal_length;
  }
}
