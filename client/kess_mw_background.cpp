// The main frame's own background, shown wherever the panels leave the
// client area uncovered: a cached bitmap in one of six styles, the logo with
// the web site's name under it, a two-line frame on the left, right and
// bottom edges, and a click on the logo that opens the main web page.
//
// The patterns come from one generator restored to its start state at every
// row and stirred with the row's position, so a pixel's colour depends only on
// where it is, never on the bitmap's size. Patterns are painted only when the
// bitmap is replaced or the style or colours change; a paint copies them.
#include <wx/dcclient.h>
#include <wx/font.h>

#include <algorithm>
#include <cstdint>

#include "kess_bitmap.h"
#include "kess_debug_log.h"
#include "kess_images.h"
#include "kess_mw.h"
#include "kess_mw_background.h"
#include "kess_random.h"
#include "kess_themes.h"
#include "tconfig.h"

namespace {

// Background styles, as stored in the settings.
enum {
  style_none = 0,
  style_solid = 1,
  style_maze1 = 2,
  style_maze2 = 3,
  style_bubbles = 4,
  style_maze3 = 5,
};

constexpr int maze_cell = 5;
constexpr int bubble_cell = 16;
constexpr int main_web_page = 79;

Random background_prng;
// The site text's font, made by the first paint and kept for the run.
wxFont* background_small_font = nullptr;

const char site_text[] = EMBERMOOR_WEB_HOST;

// A shade of the current theme; black while the themes are not built.
kess_color background_shade(int slot) {
  return current_background_theme ? current_background_theme[slot] : kess_BLACK;
}

kess_color button_shade(int slot) { return current_button_theme ? current_button_theme[slot] : kess_BLACK; }

wxColour wx_colour(const kess_color& c) {
  return wxColour(static_cast<unsigned char>(c.red), static_cast<unsigned char>(c.green),
                  static_cast<unsigned char>(c.blue));
}

// Every row of a pattern starts from the generator's fixed state.
void start_row(uint32_t seed) {
  background_prng.reset();
  background_prng.stir(static_cast<int>(seed));
}

// The 5-pixel line from (x, y) that r's low two bits point along.
void draw_maze_step(kess_bitmap* b, int x, int y, uint32_t r, const kess_color& c) {
  static const int dx[4] = {maze_cell, 0, -maze_cell, 0};
  static const int dy[4] = {0, maze_cell, 0, -maze_cell};
  b->DrawLine(x, y, x + dx[r & 3], y + dy[r & 3], c);
}

// Walks the 5-pixel grid, one generator value per cell.
template <typename Cell>
void paint_maze(kess_bitmap* b, int w, int h, Cell cell) {
  b->Clear(kess_BLACK);
  for (int y = 0; y < h; y += maze_cell) {
    start_row(static_cast<uint32_t>(y));
    for (int x = 0; x < w; x += maze_cell) cell(x, y, background_prng.rnd());
  }
}

int round_up_past(int v) { return (std::max(v, 0) + 256) & ~255; }

}  // namespace

kess_background_plan kess_plan_background(int cw, int ch, int have_w, int have_h, int force, int settings_changed) {
  const bool exists = have_w >= 0 && have_h >= 0;
  const bool covers = exists && cw <= have_w && ch <= have_h;
  if (covers) return {force || settings_changed ? kess_background_plan::repaint : kess_background_plan::keep, have_w, have_h};
  return {kess_background_plan::replace, round_up_past(std::max(cw, have_w)), round_up_past(std::max(ch, have_h))};
}

void kess_mw::redraw_background(int force) {
  // The style and colour the cached bitmap shows.
  static int prev_bgstyle = -1, prev_bgcolor = -1;
  int cw = 0, ch = 0;
  GetClientSize(&cw, &ch);
  const int style = TConfig::GetBackgroundStyle(), color = TConfig::GetBackgroundColor();
  const int changed = style != prev_bgstyle || color != prev_bgcolor;
  const int have_w = background_bitmap ? background_width : -1, have_h = background_bitmap ? background_height : -1;
  const kess_background_plan plan = kess_plan_background(cw, ch, have_w, have_h, force, changed);
  if (plan.action == kess_background_plan::keep) return;
  if (plan.action == kess_background_plan::replace) {
    delete background_bitmap;
    background_bitmap = new kess_bitmap(plan.width, plan.height);
    background_width = plan.width;
    background_height = plan.height;
  }
  const int w = background_width, h = background_height;
  switch (style) {
    case style_none: background_bitmap->Clear(kess_BLACK); break;
    case style_solid: background_bitmap->Clear(background_shade(2)); break;
    case style_maze1: paint_maze1_background(background_bitmap, w, h); break;
    case style_bubbles: paint_circles_background(background_bitmap, w, h); break;
    case style_maze3: paint_maze3_background(background_bitmap, w, h); break;
    default: paint_maze2_background(background_bitmap, w, h); break;
  }
  prev_bgstyle = style;
  prev_bgcolor = color;
}

void kess_mw::paint_black_background(kess_bitmap* b, int, int) { b->Clear(kess_BLACK); }

void kess_mw::paint_solid_background(kess_bitmap* b, int, int) { b->Clear(background_shade(2)); }

void kess_mw::paint_maze1_background(kess_bitmap* b, int w, int h) {
  const kess_color c = background_shade(1);
  paint_maze(b, w, h, [&](int x, int y, uint32_t r) { draw_maze_step(b, x, y, r, c); });
}

// As maze 1, with about one line in eight in the bright shade.
void kess_mw::paint_maze2_background(kess_bitmap* b, int w, int h) {
  const kess_color bright = background_shade(0), mid = background_shade(1);
  paint_maze(b, w, h, [&](int x, int y, uint32_t r) { draw_maze_step(b, x, y, r, (r & 28) == 0 ? bright : mid); });
}

// A diagonal across every cell, either way, in one of two shades.
void kess_mw::paint_maze3_background(kess_bitmap* b, int w, int h) {
  const kess_color bright = background_shade(0), mid = background_shade(1);
  paint_maze(b, w, h, [&](int x, int y, uint32_t r) {
    const kess_color& c = (r & 2) ? mid : bright;
    if (r & 1)
      b->DrawLine(x, y, x + maze_cell, y + maze_cell, c);
    else
      b->DrawLine(x + maze_cell, y, x, y + maze_cell, c);
  });
}

// Four passes of rings, one per 16-pixel cell, the later passes brighter and
// drawn over the earlier ones.
void kess_mw::paint_circles_background(kess_bitmap* b, int w, int h) {
  b->Clear(kess_BLACK);
  const kess_color pass_color[4] = {background_shade(2), background_shade(2), background_shade(1),
                                    background_shade(0)};
  for (uint32_t pass = 0; pass < 4; pass++) {
    for (int y = 0; y < h; y += bubble_cell) {
      // Wraps for tall bitmaps; the arithmetic is unsigned so that is defined.
      start_row((static_cast<uint32_t>(y) + 137u) * (pass + 1234567u));
      for (int x = -bubble_cell; x < w; x += bubble_cell) {
        const int dx = static_cast<int>(background_prng.rnd() & 15);
        const int dy = static_cast<int>(background_prng.rnd() & 15);
        const int k = static_cast<int>((background_prng.rnd() >> 2) & 3);
        b->DrawFilledCircle(x + dx, y + dy, k + 2, pass_color[pass]);
        b->DrawFilledCircle(x + dx, y + dy, k + 1, kess_BLACK);
      }
    }
  }
}

void kess_mw::repaint_handler(wxPaintEvent&) {
  wxPaintDC dc(this);
  paint_background_to(dc);
}

void kess_mw::paint_background_to(wxDC& dc) {
  if (!background_bitmap) {
    KESS_LOG(2, "Error in kess_mw::repaint_handler() - no background image?\n");
    return;
  }
  dc.DrawBitmap(background_bitmap->wx_bitmap(), 0, 0, false);
  if (!background_small_font)
    background_small_font = new wxFont(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, true);
  int cw = 0, ch = 0;
  GetClientSize(&cw, &ch);
  // The site name sits on black, whatever the pattern under it.
  dc.SetTextForeground(*wxWHITE);
  dc.SetTextBackground(*wxBLACK);
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  dc.SetFont(*background_small_font);
  wxCoord tw = 0, th = 0;
  dc.GetTextExtent(site_text, &tw, &th);
  const int lw = embermoor_logo_bitmap ? embermoor_logo_bitmap->GetWidth() : 0;
  const int lh = embermoor_logo_bitmap ? embermoor_logo_bitmap->GetHeight() : 0;

  // The logo and the text are centred on each other in a column mw wide.
  const int mw = std::max(lw, static_cast<int>(tw));
  logo_rect.width = mw;
  logo_rect.height = th + lh - 5;
  int centre_x = 0, logo_y = 0, text_y = 0;
  switch (TConfig::GetLayout()) {
    case KESS_LAYOUT_LEFT_BOTTOM:  // top left
      centre_x = mw / 2;
      logo_y = 0;
      text_y = lh - 5;
      logo_rect.x = 0;
      logo_rect.y = 0;
      break;
    case KESS_LAYOUT_LEFT_TOP:  // bottom left
      centre_x = mw / 2;
      logo_y = ch - th + 10 - lh;
      text_y = ch - th;
      logo_rect.x = 0;
      logo_rect.y = ch - logo_rect.height;
      break;
    default:  // bottom right
      centre_x = cw - mw / 2;
      logo_y = ch - th + 10 - lh;
      text_y = ch - th;
      logo_rect.x = cw - mw;
      logo_rect.y = ch - logo_rect.height;
      break;
  }
  if (embermoor_logo_bitmap) dc.DrawBitmap(embermoor_logo_bitmap->wx_bitmap(), centre_x - lw / 2, logo_y, false);
  dc.DrawText(site_text, centre_x - static_cast<int>(tw) / 2, text_y);

  // Two lines on the left, right and bottom edges; none at the top.
  dc.SetPen(wxPen(wx_colour(button_shade(3)), 1, wxPENSTYLE_SOLID));
  dc.DrawLine(1, 0, 1, ch);
  dc.DrawLine(cw - 2, 0, cw - 2, ch);
  dc.DrawLine(0, ch - 2, cw, ch - 2);
  dc.SetPen(wxPen(wx_colour(button_shade(0)), 1, wxPENSTYLE_SOLID));
  dc.DrawLine(0, 0, 0, ch);
  dc.DrawLine(cw - 1, 0, cw - 1, ch);
  dc.DrawLine(0, ch - 1, cw, ch - 1);
  dc.SetFont(wxNullFont);
  dc.SetPen(wxNullPen);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

// The frame paints everything itself.
void kess_mw::discard_erase_event_handler(wxEraseEvent&) {}

// A left-button press strictly inside the logo opens the main web page on
// the next tick; holding the button while moving does not open it again.
void kess_mw::mouse_event_handler(wxMouseEvent& event) {
  event.Skip();
  if (!event.LeftDown()) return;
  const int x = event.GetX(), y = event.GetY();
  if (x > logo_rect.x && x < logo_rect.x + logo_rect.width && y > logo_rect.y && y < logo_rect.y + logo_rect.height)
    open_web_page_later(main_web_page);
}
