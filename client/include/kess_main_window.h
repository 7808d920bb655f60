// The main game-text terminal. In the embedded layout it also carries the
// automap and the group panel inside its text area, in the top-right corner.
#pragma once

#include "buffer.h"
#include "kess_ansi_display.h"

class kess_automap_display;
class kess_group_display;

class kess_main_window : public kess_ansi_display {
 public:
  kess_main_window(wxWindow* parent, int id, const wxString& name);
  ~kess_main_window() override;

  void resize(int force) override;
  void single_line_trigger(Buffer& line) override;

  // The panels docked in the text area (owned by the main frame).
  void set_automap_display(kess_automap_display* a) { automap_display = a; }
  void set_group_display(kess_group_display* g) { group_display = g; }
  wxWindow* text_area() { return text; }

  kess_automap_display* automap_display;
  kess_group_display* group_display;
};

// Wildcard match in which each run of '*' matches any text; the text matched
// by the first four stars is captured into c1..c4 (null captures nothing).
// A trailing star takes the rest of the line. Returns 1 on a match.
int iact_string_match(const char* pattern, const char* text, Buffer* c1, Buffer* c2, Buffer* c3, Buffer* c4);
