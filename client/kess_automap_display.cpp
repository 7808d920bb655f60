// The automap panel: title strip, border, animation tick and flash; and the
// floating frame that holds the panel when it is not docked.
#include "kess_automap_display.h"

#include "kess_font.h"
#include "kess_mw.h"
#include "kess_themes.h"

namespace {

// The border in the button theme's first colour (a blue-grey before the
// first theme is set).
kess_color border_colour() { return current_button_theme ? current_button_theme[0] : kess_color(80, 96, 160); }

}  // namespace

// The renderer is a member child placed under the title strip. start_animation makes
// animation_callback tick, which drives the renderer's periodic_update and the flash countdown.
kess_automap_display::kess_automap_display(wxWindow* parent, int id, const wxString& name)
    : kess_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      renderer(this, id, name),
      combat(0) {
  renderer.SetName(name + " renderer");
  area_name.clear();
  Bind(wxEVT_SET_FOCUS, &kess_automap_display::focus_handler, this);
  recalc_size();
  start_animation();
}

// The panel takes get_x_size by get_y_size. The renderer gets a view_size square, one pixel in
// from the left and just below the title strip.
void kess_automap_display::recalc_size() {
  SetSize(get_x_size(), get_y_size());
  renderer.SetSize(1, title_height, renderer.view_size, renderer.view_size);
  repaint();
}

// Each size change goes to the renderer first, because recalc_size lays the panel out from the
// renderer's new view_size.
void kess_automap_display::set_size(int n) {
  renderer.set_size(n);
  recalc_size();
}

void kess_automap_display::incr_size() {
  renderer.incr_size();
  recalc_size();
}

void kess_automap_display::decr_size() {
  renderer.decr_size();
  recalc_size();
}

void kess_automap_display::full_clear() {
  combat = 0;
  area_name.clear();
  renderer.full_clear();
}

// The argument is ignored.
void kess_automap_display::set_combat_mode(const char*) {
  combat = 1;
  repaint();
}

void kess_automap_display::clear_combat_mode(const char*) {
  combat = 0;
  repaint();
}

void kess_automap_display::set_area_name(const char* text) {
  area_name.clear();
  area_name.add(text);
  repaint();
}

void kess_automap_display::start_newbie_demo_mode_flashing() { start_frame_animation(16, 200); }

// The countdown carries the overshoot. With a 200 ms period and 150 ms ticks, elapsed goes 150,
// then 300, which leaves 100 and drops one frame. When a tick is at least as long as the period
// the carry resets to 0, so at most one frame passes per tick. Always returns 1.
int kess_automap_display::animation_callback(int elapsed_ms) {
  renderer.periodic_update();
  // The frame change is shown on the tick after it happens.
  if (frames_remaining != frame_shown) {
    frame_shown = frames_remaining;
    repaint();
  }
  if (frames_remaining > 0) {
    elapsed += elapsed_ms;
    if (elapsed >= frame_period) {
      elapsed = frame_period > elapsed_ms ? elapsed - frame_period : 0;
      frames_remaining--;
    }
  }
  return 1;
}

// Paints the title and border around the area the renderer covers. The centring uses the width of
// "Combat!" for both the Map and Combat! titles, which have the same length; the area name is
// left-aligned at 4 pixels.
void kess_automap_display::repaint_dc(kess_bitmap& b) {
  const int w = b.GetWidth(), h = b.GetHeight();
  b.DrawFilledRectangle(1, 1, w - 2, title_height - 2, kess_BLACK);
  if (global_button_large_font) {
    int tw = 0, th = 0;
    global_button_large_font->GetTextSize("Combat!", &tw, &th);
    const int y = (title_height - 2 - th) / 2 + 1;
    // Keeps x at 5 or more.
    const int x = w / 2 - tw / 2 < 5 ? 5 : w / 2 - tw / 2;
    if (!main_window || main_window->login_state != 2)
      b.RenderTextTransparent(global_button_large_font, "  Map  ", x, y, kess_WHITE);
    else if (combat)
      b.RenderTextTransparent(global_button_large_font, "Combat!", x, y, kess_color(255, 128, 128));
    else
      b.RenderTextTransparent(global_button_large_font, area_name.get_text(), 4, y, kess_WHITE);
  }
  kess_color border = border_colour();
  // While flashing, an odd count gives white and an even one black; at 0 the theme colour returns.
  if (frames_remaining > 0) border = frames_remaining % 2 ? kess_WHITE : kess_BLACK;
  b.DrawLine(0, 0, w - 1, 0, border);
  b.DrawLine(0, 0, 0, h - 1, border);
  b.DrawLine(0, h - 1, w - 1, h - 1, border);
  b.DrawLine(w - 1, 0, w - 1, h - 1, border);
  // Separates the title strip from the map.
  b.DrawLine(0, title_height - 1, w - 1, title_height - 1, border);
  // Black corners soften the frame.
  for (const auto& corner : {wxPoint(0, 0), wxPoint(w - 1, 0), wxPoint(0, h - 1), wxPoint(w - 1, h - 1)})
    b.DrawPixel(corner.x, corner.y, kess_BLACK);
}

void kess_automap_display::focus_handler(wxFocusEvent& event) {
  if (!transfer_focus_main(this)) event.Skip();
}

// ---------------------------------------------------------------- the floating frame

kess_automap_frame::kess_automap_frame(wxWindow* parent, int id, const wxString& title)
    : kess_frame(parent, id, title, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxFRAME_TOOL_WINDOW |
                     wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN) {
  SetBackgroundColour(*wxBLACK);
  Bind(wxEVT_CLOSE_WINDOW, &kess_automap_frame::close_handler, this);
}

// Closing the floating map is switching the automap off; the frame stays for
// the next time it is shown.
void kess_automap_frame::close_handler(wxCloseEvent&) {
  if (main_window) main_window->set_automap_display_enable(0);
}
