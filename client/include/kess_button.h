// The client's own buttons.
//
// kess_image_button shows one of five prepared images by its state and
// reports a press as the toolkit's button event (posted to itself, so the
// owner's handler runs after the mouse handler returned) with a click sound.
// kess_button paints its five images from the current button theme with a
// centred text label; kess_command_button sends a stored line when pressed.
//
// Button theme slots 2..25 come in eight (border, face, text) groups, one per
// look: 2-4 highlighted, 5-7 highlighted under the mouse, 8-10 plain, 11-13
// plain under the mouse, 14-16 pressed, 17-19 toggled on, 20-22 toggled on
// under the mouse, 23-25 disabled. A border is drawn in the mouse-over looks
// only. Slot 0 is the line colour of panel backgrounds, slot 1 the thin frame
// of the group and compact status displays. GUI thread only.
#pragma once

#include <wx/event.h>

#include "kess_bitmap.h"
#include "kess_embedded_window.h"

class kess_font;

// Colour of one slot (0..25) of the current button theme; a plain grey look
// before the first theme is chosen.
const kess_color& button_theme_color(int slot);

// How many leading characters of text fit in `avail` pixels when character c
// is width(c, ctx) wide: the whole length when all fit, otherwise the largest
// count that fits but at least 1; never more than 254.
int kess_fit_char_count(const char* text, int avail, int (*width)(unsigned char c, void* ctx), void* ctx);

// Sends every mouse event of w (buttons, double clicks, motion, wheel,
// entering and leaving) to one handler.
template <typename W>
void kess_bind_mouse_events(W* w, void (W::*handler)(wxMouseEvent&)) {
  for (const wxEventTypeTag<wxMouseEvent>& type :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
        wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DCLICK,
        wxEVT_RIGHT_DCLICK, wxEVT_MOTION, wxEVT_MOUSEWHEEL, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
    w->Bind(type, handler, w);
}

// The click of a pressed button.
void kess_button_click_sound();

class kess_image_button : public kess_embedded_window {
 public:
  kess_image_button(wxWindow* parent, int id);

  void set_image_default(const kess_bitmap& b);
  void set_image_default_hover(const kess_bitmap& b);
  void set_image_clicked(const kess_bitmap& b);
  void set_image_clicked_hover(const kess_bitmap& b);
  void set_image_disabled(const kess_bitmap& b);

  // Rest when enabled, disabled otherwise; the mouse-over look is dropped.
  void set_enabled(int enabled);
  // 0 rest, 1 pressed or toggled on, 2 disabled.
  void set_button_state(int state);
  bool Show(bool show = true) override;

  void start_newbie_demo_mode_flashing();
  int animation_callback(int elapsed_ms) override;
  void repaint_dc(kess_bitmap& b) override;

  // Clears b to face and shades its edges (style 0 none, 1 raised, else sunken).
  void draw_button_background(kess_bitmap& b, const kess_color& face, const kess_color& other, int style);
  static void draw_shading(kess_bitmap& b, int w, int h, const kess_color& c, int style);
  // Leading characters of text that fit in w - 2 pixels of font.
  static int get_max_char_count(kess_font* font, const char* text, int w, int h);

  kess_bitmap image_default;
  kess_bitmap image_default_hover;
  int has_default_hover;
  kess_bitmap image_clicked;
  kess_bitmap image_clicked_hover;
  int has_clicked_hover;
  kess_bitmap image_disabled;
  int toggle_mode;   // 0 push button, 1 toggle button
  int button_state;  // 0 rest, 1 pressed or toggled on, 2 disabled
  int hover;         // 1 while the mouse is inside

 private:
  void mouse_handler(wxMouseEvent& event);
  void press();
};

class kess_button : public kess_image_button {
 public:
  static constexpr int label_max = 400;

  kess_button(wxWindow* parent, int id);

  void set_name(const char* label);
  void highlight(int on);
  void resize(int changed) override;
  // Draws the part of text that fits, centred, in colour c.
  void draw_button_text(kess_bitmap& b, const char* text, const kess_color& c);
  // Paints the five images from the current button theme.
  virtual void redraw_bitmaps();

  char label[label_max + 1];
  int highlighted;
};

class kess_command_button : public kess_button {
 public:
  // Who defined the command: the client itself (its walking and Connect and
  // Quit buttons) or the game server (hint buttons). A server-defined line is
  // only ever sent to the server, never run as a client command.
  enum origin_kind { origin_client, origin_server };

  explicit kess_command_button(wxWindow* parent);

  void setup(const char* label, const char* command, int enabled, origin_kind from = origin_client);
  void clear();

  char command[label_max + 1];
  origin_kind origin;

 private:
  void button_handler(wxCommandEvent& event);
};

// Runs a button's line as if typed (with local echo when echo is 1).
void kess_button_send_command(const char* command, int echo, kess_command_button::origin_kind origin);
