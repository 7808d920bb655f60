// Image, text and command buttons: states, mouse handling, painting.
#include "kess_button.h"

#include <algorithm>
#include <cstring>

#include "kess_audio_objects.h"
#include "kess_font.h"
#include "kess_images.h"
#include "kess_mw.h"
#include "kess_themes.h"

// Slots run 0 to 25, and any other slot gets the grey face. Without a theme, slots from 2 up that
// are not multiples of 3 are white: 4 and 16 are white, while 3, 15, 0 and 1 are grey.
const kess_color& button_theme_color(int slot) {
  // Before a theme is chosen: grey faces, white text and borders.
  static const kess_color plain_face(96, 96, 96), plain_line(255, 255, 255);
  if (slot < 0 || slot > 25) return plain_face;
  if (current_button_theme) return current_button_theme[slot];
  return (slot >= 2 && slot % 3 != 0) ? plain_line : plain_face;
}

// Adds each byte's width until the sum passes avail, and returns how many bytes fit: at least 1
// once a byte is measured, at most 254, and 0 for null or empty text. With 6-pixel glyphs and
// avail 20, three bytes use 18 and the fourth reaches 24, so 3 is returned.
int kess_fit_char_count(const char* text, int avail, int (*width)(unsigned char c, void* ctx), void* ctx) {
  if (!text) return 0;
  constexpr int most = 254;
  int used = 0, count = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    used += width(*p, ctx);
    if (used > avail) return std::max(count, 1);
    if (++count >= most) return most;
  }
  return count;
}

// The mixer owns the click and discards it at once while sound is off.
void kess_button_click_sound() { new kess_audio_noise_tick; }

// A server-defined line is only ever sent to the server as it is.
void kess_button_send_command(const char* command, int echo, kess_command_button::origin_kind origin) {
  // Without a main window or a command nothing is sent; only a server origin maps to
  // kess_line_origin::server.
  if (!main_window || !command) return;
  main_window->handle_async_control_command(
      command, echo, origin == kess_command_button::origin_server ? kess_line_origin::server : kess_line_origin::client);
}

// ------------------------------------------------------------- image button

kess_image_button::kess_image_button(wxWindow* parent, int id)
    : kess_embedded_window(parent, id, "image button", wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      has_default_hover(0),
      has_clicked_hover(0),
      toggle_mode(0),
      button_state(0),
      hover(0) {
  kess_bind_mouse_events(this, &kess_image_button::mouse_handler);
}

void kess_image_button::set_image_default(const kess_bitmap& b) {
  image_default = b;
  repaint();
}

// The flag lets repaint_dc pick this image; until a hover image is set, the plain default image
// shows under the mouse as well.
void kess_image_button::set_image_default_hover(const kess_bitmap& b) {
  image_default_hover = b;
  has_default_hover = 1;
  repaint();
}

void kess_image_button::set_image_clicked(const kess_bitmap& b) {
  image_clicked = b;
  repaint();
}

void kess_image_button::set_image_clicked_hover(const kess_bitmap& b) {
  image_clicked_hover = b;
  has_clicked_hover = 1;
  repaint();
}

void kess_image_button::set_image_disabled(const kess_bitmap& b) {
  image_disabled = b;
  repaint();
}

// State 0 is up, 1 pressed and 2 disabled; hover is cleared so the button starts in its non-hover
// image.
void kess_image_button::set_enabled(int enabled) {
  hover = 0;
  button_state = enabled ? 0 : 2;
  repaint();
}

void kess_image_button::set_button_state(int state) {
  button_state = state;
  repaint();
}

// Hover is dropped so a button shown again draws its non-hover image until the mouse enters it.
bool kess_image_button::Show(bool show) {
  hover = 0;
  return kess_embedded_window::Show(show);
}

void kess_image_button::start_newbie_demo_mode_flashing() { start_frame_animation(16, 200); }

int kess_image_button::animation_callback(int elapsed_ms) { return animation_frame_step(elapsed_ms); }

// The event goes to this window's own queue; the owner's handler runs once
// the mouse handler has returned.
void kess_image_button::press() {
  wxCommandEvent event(wxEVT_BUTTON, GetId());
  event.SetEventObject(this);
  wxPostEvent(this, event);
  kess_button_click_sound();
}

// A disabled button ignores every mouse event. In toggle mode any button press flips the state
// between 0 and 1. Otherwise a left press holds it at 1, and a left release or leaving the window
// returns it to 0. Each press posts a button event, and the button repaints only when state or
// hover changed.
void kess_image_button::mouse_handler(wxMouseEvent& event) {
  if (button_state == 2) return;
  const int old_state = button_state, old_hover = hover;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEAVE_WINDOW) hover = 0;
  if (type == wxEVT_ENTER_WINDOW) hover = 1;
  if (toggle_mode) {
    if (event.ButtonDown()) {
      button_state = button_state == 1 ? 0 : 1;
      press();
    }
  } else if (type == wxEVT_LEAVE_WINDOW) {
    button_state = 0;
  } else if (event.LeftDown()) {
    button_state = 1;
    press();
  } else if (event.LeftUp()) {
    button_state = 0;
  }
  if (button_state != old_state || hover != old_hover) repaint();
}

// Any state other than 0 or 1 shows the disabled image, and a hover image is used only once its
// setter has been called. While frames_remaining is positive, a border alternates white and black
// with its parity.
void kess_image_button::repaint_dc(kess_bitmap& b) {
  const kess_bitmap* image = &image_disabled;
  if (button_state == 1)
    image = (has_clicked_hover && hover) ? &image_clicked_hover : &image_clicked;
  else if (button_state == 0)
    image = (has_default_hover && hover) ? &image_default_hover : &image_default;
  b.DrawBitmapIgnoreAlpha(*image, 0, 0);
  if (frames_remaining > 0)
    draw_thin_border(b, (frames_remaining & 1) ? kess_WHITE : kess_BLACK, b.GetWidth(), b.GetHeight());
}

void kess_image_button::draw_button_background(kess_bitmap& b, const kess_color& face, const kess_color& other,
                                               int style) {
  (void)other;
  b.Clear(face);
  int w = 0, h = 0;
  GetSize(&w, &h);
  draw_shading(b, w, h, face, style);
}

// Style 0 draws nothing, style 1 raises the button with light top and left edges, and any other
// style sinks it. Each edge is two pixels wide; dark halves each component, and light maps 96 to
// 192 and anything from 138 up to 255.
void kess_image_button::draw_shading(kess_bitmap& b, int w, int h, const kess_color& c, int style) {
  if (style == 0) return;
  auto light_of = [](int v) { return 3 * v + 96 > 511 ? 255 : (3 * v + 96) / 2; };
  const kess_color dark(c.red / 2, c.green / 2, c.blue / 2);
  const kess_color light(light_of(c.red), light_of(c.green), light_of(c.blue));
  const kess_color& upper_left = style == 1 ? light : dark;
  const kess_color& lower_right = style == 1 ? dark : light;
  b.DrawLine(0, 1, 0, h - 1, upper_left);
  b.DrawLine(1, 1, 1, h - 2, upper_left);
  b.DrawLine(1, 0, w - 1, 0, upper_left);
  b.DrawLine(1, 1, w - 2, 1, upper_left);
  b.DrawLine(w - 1, 1, w - 1, h - 1, lower_right);
  b.DrawLine(w - 2, 2, w - 2, h - 2, lower_right);
  b.DrawLine(1, h - 1, w - 1, h - 1, lower_right);
  b.DrawLine(2, h - 2, w - 2, h - 2, lower_right);
}

// Without a font the byte count stands, capped at 254. With a font, bytes are measured by their
// low seven bits against the width less two pixels.
int kess_image_button::get_max_char_count(kess_font* font, const char* text, int w, int h) {
  (void)h;
  if (!font) return text ? std::min<int>(static_cast<int>(std::strlen(text)), 254) : 0;
  auto glyph_width = [](unsigned char c, void* f) {
    int cw = 0;
    static_cast<kess_font*>(f)->GetCharacterSize(c & 127, &cw, nullptr);
    return cw;
  };
  return kess_fit_char_count(text, w - 2, glyph_width, font);
}

// ------------------------------------------------------------- text button

kess_button::kess_button(wxWindow* parent, int id) : kess_image_button(parent, id), highlighted(1) { label[0] = 0; }

// Null becomes an empty label, and a longer text is cut to fit label; every state image is then
// rebuilt.
void kess_button::set_name(const char* text) {
  std::snprintf(label, sizeof label, "%s", text ? text : "");
  redraw_bitmaps();
}

void kess_button::highlight(int on) {
  highlighted = on;
  redraw_bitmaps();
}

void kess_button::resize(int changed) {
  if (changed) redraw_bitmaps();
}

// Draws nothing without the large button font. Otherwise the label is cut to what fits and
// centred, with x and y kept at 0 or more: a 100-pixel text in an 80-pixel button starts at 0, not
// -10.
void kess_button::draw_button_text(kess_bitmap& b, const char* text, const kess_color& c) {
  kess_font* font = global_button_large_font;
  if (!font || !text) return;
  char shown[256];
  const int n = get_max_char_count(font, text, GetSize().GetWidth(), GetSize().GetHeight());
  std::snprintf(shown, sizeof shown, "%.*s", n, text);
  int tw = 0, th = 0;
  font->GetTextSize(shown, &tw, &th);
  const int x = std::max(GetSize().GetWidth() / 2 - tw / 2, 0);
  const int y = std::max(GetSize().GetHeight() / 2 - th / 2, 0);
  b.RenderTextTransparent(font, shown, x, y, c);
}

// Builds every state image from theme slots given as border, face and text. Pressed images sink
// (style 2) and up images rise (style 1), and hover images add a thin border. Toggle buttons use
// slots 17 to 22 when pressed, and highlighting picks slots 2 to 7 over 8 to 13.
void kess_button::redraw_bitmaps() {
  int w = 0, h = 0;
  GetSize(&w, &h);
  kess_bitmap b(std::max(w, 1), std::max(h, 1));
  // One image: face and shading, a border in the mouse-over looks, the label.
  auto paint = [&](int border, int face, int text, int style, bool with_border) {
    draw_button_background(b, button_theme_color(face), button_theme_color(border), style);
    if (with_border) draw_thin_border(b, button_theme_color(border), w, h);
    draw_button_text(b, label, button_theme_color(text));
  };
  if (toggle_mode) {
    paint(17, 18, 19, 2, false);
    set_image_clicked(b);
    paint(20, 21, 22, 2, true);
    set_image_clicked_hover(b);
  } else {
    paint(14, 15, 16, 2, false);
    set_image_clicked(b);
    paint(14, 15, 16, 2, true);
    set_image_clicked_hover(b);
  }
  if (highlighted) {
    paint(2, 3, 4, 1, false);
    set_image_default(b);
    paint(5, 6, 7, 1, true);
    set_image_default_hover(b);
  } else {
    paint(8, 9, 10, 1, false);
    set_image_default(b);
    paint(11, 12, 13, 1, true);
    set_image_default_hover(b);
  }
  // The disabled image uses slots 23 to 25 and has no border.
  paint(23, 24, 25, 1, false);
  set_image_disabled(b);
}

// ---------------------------------------------------------- command button

kess_command_button::kess_command_button(wxWindow* parent) : kess_button(parent, wxID_ANY), origin(origin_client) {
  command[0] = 0;
  // A command button starts disabled, with an empty command, until setup gives it both.
  set_enabled(0);
  Bind(wxEVT_BUTTON, &kess_command_button::button_handler, this);
}

void kess_command_button::setup(const char* text, const char* line, int enabled, origin_kind from) {
  std::snprintf(command, sizeof command, "%s", line ? line : "");
  origin = from;
  set_name(text);
  set_enabled(enabled);
}

void kess_command_button::clear() { setup("", nullptr, 0); }

// Button events from other objects are skipped so they keep travelling. The state is checked here
// because press only posted the event, so a button disabled before the event runs sends nothing.
void kess_command_button::button_handler(wxCommandEvent& event) {
  if (event.GetEventObject() != this) {
    event.Skip();
    return;
  }
  if (button_state != 2) kess_button_send_command(command, 1, origin);
  transfer_focus_main(this);
  if (main_window) main_window->enable_scrolling();
}
