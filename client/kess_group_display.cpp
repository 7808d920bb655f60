// The group display: member lines read from the "group" tag, rows of small
// gauges, and a tooltip naming the member under the mouse.
#include "kess_group_display.h"

#include <wx/tooltip.h>

#include <algorithm>
#include <cstring>

#include "kess_button.h"
#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_images.h"
#include "kess_mw.h"
#include "kess_string.h"
#include "kess_terminal_prefs.h"

namespace {

// Each gauge pairs a body fill with a lighter colour for its one-pixel top line.
const kess_color health_body(160, 0, 0), health_top(255, 64, 128);
const kess_color mana_body(0, 64, 160), mana_top(64, 128, 255);
const kess_color move_body(192, 192, 0), move_top(255, 255, 128);

// The status mode defaults to 1 (three stacked gauges beside the name); 0 keeps the display
// hidden, as update shows it only when this is non-zero, and other values draw three gauges side
// by side.
int group_status() { return terminal_pref(&character_config::group_status_display, 1); }

}  // namespace

// Fill is value*w/max, with max below 1 treated as 1, then clamped to 0..w. For example, 37 of 100
// over 40 pixels gives 14; a value above max fills all 40; a negative value gives 0. long long
// keeps value*w from overflowing.
int kess_bar_fill(long long value, long long max, int w) {
  const long long fill = value * w / std::max(max, 1LL);
  return static_cast<int>(std::clamp<long long>(fill, 0, std::max(w, 0)));
}

// A null text removes the tooltip. Otherwise the tooltip is replaced only when its text differs,
// so repeated mouse moves over the same row do not reset it.
void kess_set_panel_tooltip(wxWindow* w, const char* text) {
  if (!text) {
    if (w->GetToolTip()) w->UnsetToolTip();
    return;
  }
  const wxString wanted = wxString::FromUTF8(text);
  if (!w->GetToolTip() || w->GetToolTipText() != wanted) w->SetToolTip(wanted);
}

// ------------------------------------------------------------------ member

hpbar_display_data::hpbar_display_data()
    : hp(0), hp_max(0), mana(0), mana_max(0), move(0), move_max(0), kind(0), next(nullptr) {
  name.clear();
}

// The run of a gauge grows from the left for style 1, from the right
// otherwise; inverted draws the missing part instead. The frame goes first
// so that an empty gauge still shows its two start columns in colour.
void hpbar_display_data::draw_bar(kess_bitmap& b, kess_color body, kess_color top, int value, int max, int x, int y,
                                  int w, int h, int style, int inverted, int track) {
  // Nothing is drawn when both value and max are below 1; a zero value with a positive max still
  // draws its frame.
  if (value < 1 && max < 1) return;
  const int fill = kess_bar_fill(value, max, w);
  const kess_color frame = track ? kess_color(128, 128, 128) : kess_color(64, 64, 64);
  if (track) {
    b.DrawLine(x + 1, y + h / 2 - 1, x + w - 2, y + h / 2 - 1, kess_color(128, 128, 128));
    const int left = style == 1 ? x - 1 : x;
    b.DrawLine(left, y - 1, left, y + h - 1, frame);
    b.DrawLine(left + w, y - 1, left + w, y + h - 1, frame);
  } else if (style == 1 && !inverted) {
    b.DrawLine(x - 1, y - 1, x - 1, y + h - 1, frame);
    b.DrawLine(x, y + h - 1, x + w - 2, y + h - 1, frame);
  } else if (style == 1) {
    b.DrawLine(x + w - 1, y, x + w - 1, y + h - 1, frame);
    b.DrawLine(x, y + h - 1, x + w - 2, y + h - 1, frame);
  } else if (!inverted) {
    b.DrawLine(x + w, y - 1, x + w, y + h - 1, frame);
    b.DrawLine(x + 1, y + h - 1, x + w - 1, y + h - 1, frame);
  } else {
    b.DrawLine(x - 1, y, x - 1, y + h - 1, frame);
    b.DrawLine(x, y + h - 1, x + w - 1, y + h - 1, frame);
  }

  // from..to is the coloured run, end is the column of the black marker on the top row, and
  // track_end is the column of the lower marker for track gauges. For example, with style 1 not
  // inverted, x=10 and fill 14, the body covers columns 10 to 23 and the marker sits at 23.
  int from, to, end, track_end;
  bool run = true;
  if (style == 1 && !inverted) {
    from = x, to = x + fill - 1, end = x + fill - 1, track_end = x + fill - 1;
  } else if (style == 1) {
    from = x + fill - 1, to = x + w - 1, end = x + fill - 1, track_end = x + w - 1;
    // An inverted run is drawn only while some part is missing: when fill equals w there is
    // nothing to draw.
    run = fill < w;
  } else if (!inverted) {
    from = x + w - fill, to = x + w - 1, end = x + w - fill, track_end = x + w - fill;
  } else {
    from = x, to = x + w - fill, end = x + w - fill, track_end = x;
    run = w - fill > 0;
  }
  if (run) {
    b.DrawFilledRectangle(from, y + 1, to, y + h - 2, body);
    b.DrawLine(from, y, to, y, top);
  }
  b.DrawPixel(end, y, kess_BLACK);
  if (track) b.DrawPixel(track_end, y + h - 2, kess_BLACK);
}

void hpbar_display_data::draw_hp_bars(kess_bitmap& b, int x, int y, int w, int h, int style) {
  const int g = group_status();
  const int inverted = terminal_pref(&character_config::group_status_inverted_bars, 1);
  int tw = 0, th = 0;
  if (global_button_large_font) global_button_large_font->GetTextSize(name.get_text(), &tw, &th);
  // Gauge width: with w=198, mode 1 gives 195*7/16-3 = 82, and other modes give 195/3-3 = 62.
  const int bw = std::max(g == 1 ? (w - 3) * 7 / 16 - 3 : (w - 3) / 3 - 3, 1);
  const bool marked = kind != 0;

  int nx, ny;
  // Style 1 puts the name to the right of the gauges, except for unmarked rows outside mode 1,
  // where the name sits at the top left. Other styles right-align the name.
  if (style == 1) {
    if (marked)
      nx = bw + 6, ny = std::max(y + (h - th) / 2, 1);
    else if (g == 1)
      nx = bw + 6, ny = std::max(y + (h - th) / 2 + 1, 1);
    else
      nx = 3, ny = y;
  } else if (g == 1) {
    nx = bw + 6, ny = std::max(y + 1 + (h - th) / 2, 1);
  } else if (marked) {
    nx = std::max(w - tw, bw + 6), ny = std::max(y + (h - th) / 2, 1);
  } else {
    nx = w - tw, ny = y;
  }
  if (global_button_large_font) b.RenderTextTransparent(global_button_large_font, name.get_text(), nx, ny, kess_WHITE);

  const int gx = x + 3;
  // Marked rows (kind not 0) are short and show two gauges, health and move, without mana.
  if (marked) {
    const int bh = std::max((h - 3) / 2, 1), y1 = std::max(y + 1, 1);
    draw_bar(b, health_body, health_top, hp, hp_max, gx, y1, bw, bh, style, inverted, 0);
    draw_bar(b, move_body, move_top, move, move_max, gx, y1 + bh + 1, bw, bh, style, inverted, 0);
  } else if (g == 1) {
    const int bh = std::max((h - 4) / 3, 1), y1 = std::max(y + 2, 1);
    draw_bar(b, health_body, health_top, hp, hp_max, gx, y1, bw, bh, style, inverted, 0);
    draw_bar(b, mana_body, mana_top, mana, mana_max, gx, y1 + bh + 1, bw, bh, style, inverted, 0);
    draw_bar(b, move_body, move_top, move, move_max, gx, y1 + 2 * (bh + 1), bw, bh, style, inverted, 0);
  } else {
    // Side-by-side track gauges sit in the lower part of the row. For example, h=30 gives q=7 and
    // y1=y+20.
    const int q = std::max(h / 4, 1), y1 = std::max(y + h - 3 * q / 2, 1);
    draw_bar(b, health_body, health_top, hp, hp_max, gx, y1, bw, q, style, inverted, 1);
    draw_bar(b, mana_body, mana_top, mana, mana_max, gx + bw + 3, y1, bw, q, style, inverted, 1);
    draw_bar(b, move_body, move_top, move, move_max, gx + 2 * (bw + 3), y1, bw, q, style, inverted, 1);
  }
}

// ----------------------------------------------------------------- display

kess_group_display::kess_group_display(wxWindow* parent, int id, const wxString& name)
    : kess_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      display_mode(0),
      members(nullptr),
      tall_row_height(0),
      short_row_height(0) {
  kess_bind_mouse_events(this, &kess_group_display::mouse_handler);
  Bind(wxEVT_SET_FOCUS, &kess_group_display::focus_handler, this);
  // The display stays hidden until update finds at least one member.
  Hide();
  set_row_heights();
  reposition_window();
  repaint();
}

kess_group_display::~kess_group_display() { delete_members(); }

void kess_group_display::set_row_heights() {
  int w = 0, th = 0;
  if (global_button_large_font) global_button_large_font->GetTextSize("Abcdefg", &w, &th);
  // Unmarked rows use the tall height and marked rows the short one. A text height of 16 gives 26
  // and 14.
  tall_row_height = 2 * th - 6;
  short_row_height = th - 2;
}

void kess_group_display::delete_members() {
  while (members) {
    hpbar_display_data* next = members->next;
    delete members;
    members = next;
  }
}

// Reads six integers (hp, hp_max, mana, mana_max, move, move_max) and then the name. A leading '-'
// gives kind 2 and a leading '.' gives kind 1. For example, ".Aldo." becomes kind 1, name "Aldo",
// and "-Al-do" becomes kind 2, name "Al-do".
hpbar_display_data* kess_group_display::parse_update_line(const char* line) {
  if (!line) return nullptr;
  while (*line == ' ' || *line == '\t') line++;
  if (!*line || *line == '\n') return nullptr;
  int values[6];
  const char* p = line;
  for (int i = 0; i < 6; i++) {
    // A missing or non-numeric value rejects the whole line, which also ends the update at that
    // line.
    if (!p || !is_int(p, &values[i])) {
      KESS_LOG(2, "kess_group_display::parse_update_line() - bad value at offset %d.\n", i);
      return nullptr;
    }
    p = next_arg(p);
  }
  hpbar_display_data* m = new hpbar_display_data;
  m->hp = values[0], m->hp_max = values[1], m->mana = values[2];
  m->mana_max = values[3], m->move = values[4], m->move_max = values[5];
  if (!p) return m;
  auto line_end = [](char c) { return c == 0 || c == '\n' || c == '\r'; };
  if (*p == '-' || *p == '.') {
    m->kind = *p == '-' ? 2 : 1;
    p++;
    // A '-' or '.' right before the end of the line closes the name.
    const char* end = p;
    while (!line_end(*end) && !((*end == '-' || *end == '.') && line_end(end[1]))) end++;
    m->name.add_printf("%.*s", static_cast<int>(std::min<long>(end - p, 5999)), p);
  } else {
    // Without a leading mark, kind stays 0 and the rest of the line is added as it stands.
    m->name.add_line(p);
  }
  return m;
}

// Rebuilds the list in server order through the tail pointer, taking at most max_members lines and
// stopping at the first empty or unparseable line. It returns 1 when the window height changed.
int kess_group_display::update(const char* text) {
  delete_members();
  hpbar_display_data** tail = &members;
  int count = 0;
  for (const char* line = text; line && *line && count < max_members; count++) {
    const char* newline = std::strchr(line, '\n');
    const size_t length = newline ? static_cast<size_t>(newline - line) : std::strlen(line);
    if (length == 0) break;
    Buffer one;
    one.clear();
    // Each line is copied into its own buffer so that parse_update_line sees a terminated single
    // line.
    one.add_printf("%.*s", static_cast<int>(std::min<size_t>(length, 5999)), line);
    hpbar_display_data* m = parse_update_line(one.get_text());
    if (!m) break;
    *tail = m;
    tail = &m->next;
    line = newline ? newline + 1 : nullptr;
  }
  // With no members the display hides and reports no change.
  if (!members) {
    Hide();
    return 0;
  }
  const int changed = reposition_window();
  if (group_status() != 0) Show();
  repaint();
  return changed;
}

void kess_group_display::reset() {
  Hide();
  delete_members();
}

void kess_group_display::change_button_font() {
  set_row_heights();
  reposition_window();
  repaint();
}

int kess_group_display::member_count() const {
  int n = 0;
  for (const hpbar_display_data* m = members; m; m = m->next) n++;
  return n;
}

int kess_group_display::get_ysize() const {
  int height = 0, count = 0, marked = 0;
  for (const hpbar_display_data* m = members; m; m = m->next) {
    // For example, two unmarked rows of 26 give 52+2+1 = 55, and one unmarked and one marked row
    // (26 and 14) give 40+2+7 = 49.
    height += m->kind == 0 ? tall_row_height : short_row_height;
    count++;
    if (m->kind != 0) marked = 1;
  }
  return height + count + (marked ? 7 : 1);
}

int kess_group_display::reposition_window() {
  const int wanted = get_ysize();
  const wxRect r = GetRect();
  if (r.height == wanted) return 0;
  // Layout 2 keeps the bottom edge, so the list grows upwards.
  const int top = terminal_pref(&character_config::current_layout, 2) == 2 ? r.y + r.height - wanted : r.y;
  SetSize(r.x, top, r.width, wanted);
  return 1;
}

void kess_group_display::resize(int changed) { (void)changed; }

void kess_group_display::repaint_dc(kess_bitmap& b) {
  const int w = b.GetWidth(), h = b.GetHeight();
  b.Clear(kess_BLACK);
  int y = 1;
  bool drawn = false, separated = false;
  for (hpbar_display_data* m = members; m; m = m->next) {
    // Only the first kind-2 member opens a gap of three pixels; the dividing line is drawn only
    // when rows come before it.
    if (m->kind == 2 && !separated) {
      separated = true;
      if (drawn) {
        y++;
        b.DrawLine(2, y, w - 3, y, button_theme_color(1));
      }
      y += 3;
    }
    const int row = m->kind == 0 ? tall_row_height : short_row_height;
    m->draw_hp_bars(b, 1, y, w - 2, row, display_mode);
    y += row + 1;
    drawn = true;
  }
  draw_thin_border(b, button_theme_color(1), w, h);
}

// Walks the rows the way repaint_dc lays them out, subtracting each row and its one-pixel gap.
// With tall rows of 26, y=20 hits the first member, and y=30 leaves 3 and hits the second. Using
// <= gives a boundary pixel to the upper row.
void kess_group_display::mouse_handler(wxMouseEvent& event) {
  int y = event.GetY();
  const char* name = nullptr;
  bool separated = false;
  if (y >= 1) {
    for (hpbar_display_data* m = members; m; m = m->next) {
      int t = y - 1;
      if (m->kind == 2 && !separated) {
        separated = true;
        // The first kind-2 row also skips the three-pixel gap.
        t = y - 4;
      }
      const int row = m->kind == 0 ? tall_row_height : short_row_height;
      if (t <= row) {
        name = m->name.get_text();
        break;
      }
      y = t - row;
    }
  }
  // A pointer above the rows or below the last row removes the tooltip.
  if (!name) {
    kess_set_panel_tooltip(this, nullptr);
    return;
  }
  Buffer tip;
  tip.clear();
  tip.add_printf("Status for group member '%s'.", name);
  kess_set_panel_tooltip(this, tip.get_text());
}

void kess_group_display::focus_handler(wxFocusEvent& event) {
  // The event goes on to default handling only when focus could not be moved to the main window.
  if (!transfer_focus_main(this)) event.Skip();
}
