// The scrollback window: drawing, mouse selection, copy, address clicks and
// colour flashes over the storage of kess_textctrl_store.
#include "kess_textctrl.h"

#include <climits>
#include <cstring>
#include <string>

#include "buffer.h"
#include "kess_ansi_display.h"
#include "kess_bitmap.h"
#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_images.h"
#include "kess_mw.h"
#include "kess_terminal_prefs.h"
#include "kess_url_extract.h"

// Background painted behind selected text; unselected text is drawn transparently over the shown
// background.
kess_color selected_background_color(64, 64, 64);

// Every mouse event goes to one handler, which sorts them by button state; the font is set last,
// so sizes are worked out once all members exist.
kess_textctrl::kess_textctrl(wxWindow* parent, int id, const wxString& name, const wxPoint& pos,
                             const wxSize& size, long style)
    : kess_embedded_window(parent, id, name, pos, size, style),
      owner(nullptr),
      background_shown(0, 0, 0),
      base_background(0, 0, 0),
      selection_active(0),
      selection_start_line(0),
      selection_start_offset(0),
      selection_end_line(0),
      selection_end_offset(0),
      press_line(0),
      press_offset(0),
      drag_line(0),
      drag_offset(0),
      address_clicked(0),
      mouse_captured(0),
      auto_scroll_amount(0),
      font(nullptr),
      last_width(-1) {
  colorflash.note_background(base_background, animation_frame);
  Bind(wxEVT_LEFT_DOWN, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_LEFT_UP, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_LEFT_DCLICK, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_MIDDLE_DOWN, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_MIDDLE_UP, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_MIDDLE_DCLICK, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_RIGHT_DOWN, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_RIGHT_UP, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_RIGHT_DCLICK, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_AUX1_DOWN, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_AUX1_UP, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_AUX1_DCLICK, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_AUX2_DOWN, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_AUX2_UP, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_AUX2_DCLICK, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_MOTION, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_ENTER_WINDOW, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_LEAVE_WINDOW, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_MOUSEWHEEL, &kess_textctrl::mouse_event_handler, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &kess_textctrl::mouse_capture_lost_handler, this);
  Bind(wxEVT_SET_FOCUS, &kess_textctrl::OnFocusGot, this);
  set_display_font(global_font);
}

// Releases a capture left by a drag still in progress.
kess_textctrl::~kess_textctrl() {
  if (HasCapture()) ReleaseMouse();
}

// ------------------------------------------------------------------ metrics

void kess_textctrl::recalc_font_sizes() {
  // Widths for all 256 byte values; with no font they and the height stay 0, which makes repaint
  // and hit-testing log and return early.
  int widths[256] = {};
  int height = 0;
  if (font) {
    for (int c = 0; c < 256; c++) font->GetCharacterSize(c, &widths[c], nullptr);
    font->GetCharacterSize('f', nullptr, &height);
  }
  set_character_widths(widths);
  // Compact mode packs lines one pixel closer.
  if (terminal_pref(&character_config::compact_mode, 0)) height--;
  set_line_height(height);
}

void kess_textctrl::set_display_font(kess_font* f) {
  font = f;
  recalc_font_sizes();
  recalc_line_sizes();
}

// The width is that of the widest printable ASCII character, 32 to 126.
void kess_textctrl::get_character_pixel_sizes(int* w, int* h) const {
  if (h) *h = get_line_height();
  if (w) {
    int widest = 0;
    for (int c = 32; c <= 126; c++)
      if (get_character_width(static_cast<unsigned char>(c)) > widest) widest = get_character_width(static_cast<unsigned char>(c));
    *w = widest;
  }
}

void kess_textctrl::SetTextColor(const kess_color& fg, const kess_color& bg) {
  text_color = fg;
  // While a flash runs it decides what is shown; it returns to the new base.
  if (!colorflash.busy()) {
    // The flash code is told of a background only when it actually changes.
    if (bg != base_background) colorflash.note_background(bg, animation_frame);
    background_shown = bg;
  }
  base_background = bg;
}

// The control has no border: its size is its client size, and reading the
// size is cheaper (it is read on every append).
int kess_textctrl::get_view_width() const { return GetSize().GetWidth(); }

int kess_textctrl::get_view_height() const { return GetSize().GetHeight(); }

// Line sizes are recomputed only when the width changed, yet every call repaints; the argument is
// unused.
void kess_textctrl::resize(int) {
  const int width = get_view_width();
  if (width != last_width) {
    recalc_line_sizes();
    last_width = width;
  }
  repaint();
}

// ------------------------------------------------------------------ drawing

void kess_textctrl::repaint_dc(kess_bitmap& b) {
  // Clearing to the shown background rather than the base one is what makes a colour flash
  // visible.
  b.Clear(background_shown);
  const int line_height = get_line_height();
  if (line_height < 1) {
    KESS_LOG(2, "Error in kess_textctrl::repaint_internal(), font height %d.\n", line_height);
    return;
  }
  std::lock_guard<kess_textctrl_lock> guard(lock);
  const int height = get_view_height();
  // Bottom-anchored: the anchor line is drawn last in the view, its top at height-1-line_height,
  // with lines going upward until one would lie wholly above. Height 100 and line height 20 put
  // lines at 79, 59, 39, 19 and -1.
  if (!top_anchored) {
    if (height > 1 && anchor >= 0) {
      int y = height - 1 - line_height;
      for (int i = anchor; i >= 0 && y > -line_height; i--, y -= line_height) render_line(b, i, y);
    }
  } else if (height >= 1) {
    int y = 0;
    for (int i = anchor > 0 ? anchor : 0; i <= get_last_line() && y < height; i++, y += line_height)
      render_line(b, i, y);
  }
}

// Run text is copied into scratch so the renderer gets a terminated string of exactly length
// bytes; x comes back advanced by their width, so calls chain along a line.
int kess_textctrl::render_piece(kess_bitmap& b, const kess_color& colour, const char* t, int length, int y, int x,
                                bool selected) {
  if (length <= 0) return x;
  scratch.assign(t, static_cast<size_t>(length));
  if (selected)
    b.RenderText(font, scratch.c_str(), x, y, colour, selected_background_color);
  else
    b.RenderTextTransparent(font, scratch.c_str(), x, y, colour);
  return x + calc_text_size(t, length);
}

int kess_textctrl::render_selected_chunk(kess_bitmap& b, const kess_color& colour, const char* t, int length, int y,
                                         int x) {
  return render_piece(b, colour, t, length, y, x, true);
}

int kess_textctrl::render_unselected_chunk(kess_bitmap& b, const kess_color& colour, const char* t, int length,
                                           int y, int x) {
  return render_piece(b, colour, t, length, y, x, false);
}

// Draws the runs of a line at x, the first character having the line offset
// `offset`; the characters with offsets from..to are selected.
void kess_textctrl::render_with_selection(kess_bitmap& b, int line, int y, int x, int offset, int from, int to) {
  // A run covers offsets offset..offset+length-1, and a..z is its overlap with from..to, around
  // which it is split into up to three chunks: a run at 10 of length 5 with from 12 and to 20
  // gives 2 plain bytes, then 3 selected. From INT_MAX and to INT_MIN leave every overlap empty.
  for_each_run(line, [&](const kess_textctrl_run& r) {
    const int a = from > offset ? from : offset;
    const int z = to < offset + r.length - 1 ? to : offset + r.length - 1;
    if (a > z) {
      x = render_unselected_chunk(b, r.color, r.text, r.length, y, x);
    } else {
      x = render_unselected_chunk(b, r.color, r.text, a - offset, y, x);
      x = render_selected_chunk(b, r.color, r.text + (a - offset), z - a + 1, y, x);
      x = render_unselected_chunk(b, r.color, r.text + (z - offset + 1), r.length - (z - offset + 1), y, x);
    }
    offset += r.length;
  });
}

void kess_textctrl::render_partially_selected_ns_line(kess_bitmap& b, int line, int y) {
  // From the start offset to the line's end; text begins one pixel in.
  render_with_selection(b, line, y, 1, 0, selection_start_offset, INT_MAX);
}

void kess_textctrl::render_partially_selected_sn_line(kess_bitmap& b, int line, int y, int x, int first_offset) {
  render_with_selection(b, line, y, x, first_offset, 0, selection_end_offset);
}

void kess_textctrl::render_partially_selected_nsn_line(kess_bitmap& b, int line, int y) {
  render_with_selection(b, line, y, 1, 0, selection_start_offset, selection_end_offset);
}

// Chooses by where the line lies: outside the selection, on its first or last line or both, or
// wholly inside.
void kess_textctrl::render_line(kess_bitmap& b, int i, int y) {
  if (!has_line(i) || !font) return;
  if (!selection_active || i < selection_start_line || i > selection_end_line) {
    render_with_selection(b, i, y, 1, 0, INT_MAX, INT_MIN);
  } else if (i == selection_start_line && i == selection_end_line) {
    render_partially_selected_nsn_line(b, i, y);
  } else if (i == selection_start_line) {
    render_partially_selected_ns_line(b, i, y);
  } else if (i == selection_end_line) {
    render_partially_selected_sn_line(b, i, y, 1, 0);
  } else {
    render_with_selection(b, i, y, 1, 0, 0, INT_MAX);
  }
}

// ------------------------------------------------------------------ positions

void kess_textctrl::translate_xy_to_line_and_offset(int x, int y, int* line_out, int* offset_out) {
  const int line_height = get_line_height();
  if (line_height < 1) {
    KESS_LOG(2, "Error in kess_textctrl::translate_xy_to_line_and_offset(), font height %d.\n", line_height);
    *line_out = 0;
    *offset_out = 0;
    return;
  }
  // Integer division rounding down for rows above the anchor line as well.
  int line;
  if (top_anchored) {
    // With line height 20, height 100 and bottom anchoring (top 80), y 70 gives (200000 - 10) / 20
    // - 10000 = -1, the line above the anchor, where -10 / 20 alone would give 0. This holds for
    // rows within 10000 lines of the anchor.
    line = (anchor > 0 ? anchor : 0) + (line_height * 10000 + y) / line_height - 10000;
  } else {
    const int top = get_view_height() - line_height;
    line = anchor + (line_height * 10000 + y - top) / line_height - 10000;
  }
  if (line > get_last_line()) line = get_last_line();
  if (line < 0) line = 0;

  // A missing line maps to the last line, offset 0.
  if (!has_line(line)) {
    if (line != 0) KESS_LOG(2, "Error in kess_textctrl::translate_xy_to_line_and_offset(), null line %d\n", line);
    *line_out = get_last_line();
    *offset_out = 0;
    return;
  }
  // The offset counts characters whose running width stays below x: with 8-pixel characters, x 20
  // stops at sums 8, 16, 24 and gives 2; an x past the line's end gives the line length.
  const int target = x > 0 ? x : 0;
  const std::string whole = get_line_text(line);
  int sum = 0, offset = 0;
  for (const unsigned char c : whole) {
    sum += get_character_width(c);
    if (sum >= target) break;
    offset++;
  }
  *line_out = line;
  *offset_out = offset;
}

// Returns the byte as 0..255, or 'x' with a log entry when the line or offset is missing.
int kess_textctrl::get_char_from_line_and_offset(int line, int offset) {
  if (!has_line(line)) {
    KESS_LOG(2, "Error in get_char_from_line_and_offset(), null line %d.\n", line);
    return 'x';
  }
  const std::string whole = get_line_text(line);
  if (offset >= 0 && size_t(offset) < whole.size()) return static_cast<unsigned char>(whole[size_t(offset)]);
  const int remaining = offset - static_cast<int>(whole.size());
  KESS_LOG(2, "Error in get_char_from_line_and_offset(), remaining offset was %d for line %d.\n", remaining, line);
  return 'x';
}

// ------------------------------------------------------------------ selection

void kess_textctrl::clear_mouse_selection() {
  selection_active = 0;
  selection_start_line = selection_start_offset = 0;
  selection_end_line = selection_end_offset = 0;
  press_line = press_offset = 0;
  drag_line = drag_offset = 0;
  repaint();
}

// press is where the button went down and drag is the moving end; whichever comes first in the
// text becomes the start, and equal positions keep press as the start.
void kess_textctrl::order_selection() {
  if (press_line < drag_line || (press_line == drag_line && press_offset <= drag_offset)) {
    selection_start_line = press_line;
    selection_start_offset = press_offset;
    selection_end_line = drag_line;
    selection_end_offset = drag_offset;
  } else {
    selection_start_line = drag_line;
    selection_start_offset = drag_offset;
    selection_end_line = press_line;
    selection_end_offset = press_offset;
  }
}

// Both end offsets are inclusive, so 2 and 5 on one line copy substr(2, 4). A newline follows only
// lines for which line_ended holds, never the last; a missing line ends the copy with the
// clipboard untouched, and the clipboard is set after the lock is released.
void kess_textctrl::copy_selection_to_clipboard() {
  std::string text;
  {
    std::lock_guard<kess_textctrl_lock> guard(lock);
    for (int i = selection_start_line; i <= selection_end_line; i++) {
      if (!has_line(i)) {
        KESS_LOG(2, "Error in copy_selection_to_clipboard(), line %d NULL.\n", i);
        return;
      }
      const std::string whole = get_line_text(i);
      const size_t from = i == selection_start_line ? static_cast<size_t>(selection_start_offset) : 0;
      size_t count = std::string::npos;
      if (i == selection_end_line) {
        const long n = static_cast<long>(selection_end_offset) - static_cast<long>(from) + 1;
        count = n > 0 ? static_cast<size_t>(n) : 0;
      }
      if (from < whole.size()) text += whole.substr(from, count);
      if (i != selection_end_line && line_ended(i)) text += '\n';
    }
  }
  wxString clip = wxString::FromAscii(text.c_str());
  set_clipboard_data(clip);
}

// Every change of the selection reaches the clipboard at once.
void kess_textctrl::mouse_sync_and_copy_selection() {
  order_selection();
  copy_selection_to_clipboard();
  repaint();
}

// With hotlinking on, the address around offset is opened, selected from first to last and copied,
// and address_clicked makes the handler ignore events until this click's button is released.
int kess_textctrl::url_clicked_on(int line, int offset) {
  if (!terminal_pref(&character_config::url_hotlinking, 1)) return 0;
  if (!has_line(line)) {
    if (line != 0) KESS_LOG(2, "Error in url_clicked_on(), null line %d.\n", line);
    return 0;
  }
  Buffer joined;
  joined.add(get_line_text(line).c_str());
  Buffer url;
  int first = 0, last = 0;
  if (!kess_extract_url_from_string(url, joined.get_text(), offset, &first, &last)) return 0;

  if (main_window) main_window->open_url(url.get_text());
  selection_active = 1;
  selection_start_line = press_line = line;
  selection_start_offset = press_offset = first;
  selection_end_line = drag_line = line;
  selection_end_offset = drag_offset = last;
  copy_selection_to_clipboard();
  repaint();
  address_clicked = 1;
  return 1;
}

void kess_textctrl::arm_frames(int frames, int period, bool start) {
  frame_shown = 0;
  frames_remaining = frames;
  elapsed = 0;
  frame_period = period;
  if (start) start_animation();
}

// Keeps at least 15 frames of 15 ms: a running animation is topped up rather than restarted, and
// one with 15 or more left is untouched.
void kess_textctrl::arm_auto_scroll() {
  if (frames_remaining == 0)
    arm_frames(15, 15, true);
  else if (frames_remaining < 15)
    arm_frames(15, 15, false);
}

void kess_textctrl::mouse_event_handler(wxMouseEvent& event) {
  // Cleared by every event, so auto-scrolling stops unless this one is a drag outside the view;
  // motion with no button, entering and leaving return just below.
  auto_scroll_amount = 0;
  const bool left = event.LeftIsDown(), middle = event.MiddleIsDown(), right = event.RightIsDown();
  const int wheel = event.GetEventType() == wxEVT_MOUSEWHEEL ? event.GetWheelRotation() : 0;
  const bool left_release = event.LeftUp();
  if (!left && !middle && !right && wheel == 0 && !left_release) return;

  if (address_clicked) {
    if (left_release) address_clicked = 0;
    return;
  }

  // Each wheel event scrolls 3 lines, whatever its rotation.
  if (wheel != 0) {
    if (owner) {
      owner->disable_scrolling();
      if (wheel > 0)
        owner->scroll_up(3);
      else
        owner->scroll_down(3);
    }
    return;
  }
  if (right || middle) {
    if (owner) owner->enable_scrolling();
    return;
  }
  if (!left && !left_release) return;

  const int line_height = get_line_height();
  int x = event.GetX(), y = event.GetY();
  if (x < 0) {
    // Left of the text: select through the end of the line above.
    x = get_view_width();
    y -= line_height;
  }
  int line = 0, offset = 0;
  translate_xy_to_line_and_offset(x, y, &line, &offset);

  // A press on an address opens it instead of starting a selection; otherwise both ends go to the
  // press, and capture keeps drags beyond the window reported.
  if (event.LeftDown()) {
    if (url_clicked_on(line, offset)) return;
    selection_active = 0;
    press_line = drag_line = line;
    press_offset = drag_offset = offset;
    if (!mouse_captured) {
      mouse_captured = 1;
      if (!HasCapture()) CaptureMouse();
    }
    repaint();
  }

  if (event.Dragging()) {
    drag_line = line;
    drag_offset = offset;
    int height = get_view_height();
    if (height < 1) height = 1;
    const int pointer_y = event.GetY();
    // Above the view the amount is negative and grows with distance: pointer y -50, line height 20
    // and height 400 give -50 * 40 / 400 = -5. The drag end is pinned to the top row, or to a row
    // far below the view when the pointer is under it.
    if (pointer_y < 0) {
      auto_scroll_amount = (pointer_y * line_height * 2) / height;
      arm_auto_scroll();
      translate_xy_to_line_and_offset(0, 0, &drag_line, &drag_offset);
    } else if (pointer_y > height) {
      auto_scroll_amount = ((pointer_y - height) * line_height * 2) / height;
      arm_auto_scroll();
      translate_xy_to_line_and_offset(0, 2 * height, &drag_line, &drag_offset);
    } else if ((press_line != drag_line || press_offset != drag_offset) && owner) {
      owner->disable_scrolling();
    }
  }

  if (left_release && mouse_captured) {
    mouse_captured = 0;
    drag_line = line;
    drag_offset = offset;
    if (HasCapture()) ReleaseMouse();
  }

  // A press and release at one spot with no earlier selection ends here; a drag or an existing
  // selection is ordered, copied and repainted.
  if (press_line != drag_line || press_offset != drag_offset)
    selection_active = 1;
  else if (!selection_active)
    return;
  mouse_sync_and_copy_selection();
}

// Losing capture mid-drag still copies the selection as it stands, then drops it.
void kess_textctrl::mouse_capture_lost_handler(wxMouseCaptureLostEvent&) {
  if (selection_active) mouse_sync_and_copy_selection();
  mouse_captured = 0;
  selection_active = 0;
}

void kess_textctrl::OnFocusGot(wxFocusEvent& event) {
  if (!transfer_focus_main(this)) event.Skip();
}

// ------------------------------------------------------------------ animation

int kess_textctrl::animation_callback(int elapsed_ms) {
  // One frame is used up per frame_period of accumulated time, and the surplus carries over unless
  // one tick lasts a whole period, so a long tick uses at most one frame. Period 15 with 10 ms
  // ticks: 10, then 20 (frame, 5 left), then 15 (frame, 0 left).
  elapsed += elapsed_ms;
  if (elapsed >= frame_period) {
    elapsed = frame_period > elapsed_ms ? elapsed - frame_period : 0;
    frames_remaining--;
  }

  if (colorflash.busy()) {
    // The setting switched off by any path ends the flashes on this frame.
    const kess_color shown = terminal_pref(&character_config::colorflash_enable, 1)
                                 ? colorflash.calc(base_background, animation_frame)
                                 : colorflash.end_all(base_background, animation_frame);
    if (shown != background_shown) {
      background_shown = shown;
      repaint();
    }
    // Run on while the flashes are busy, so the background always returns;
    // flashes ended early leave no idle frames behind.
    if (colorflash.busy() && frames_remaining < 1) frames_remaining = 1;
    if (!colorflash.busy() && auto_scroll_amount == 0) frames_remaining = 0;
  }

  // While auto-scrolling, every fourth frame scrolls and re-pins the drag end to the top row or
  // far below the view, re-arming 4 frames when fewer remain, so the scroll goes on until an event
  // clears auto_scroll_amount.
  if (auto_scroll_amount != 0 && frames_remaining % 4 == 1) {
    if (frames_remaining < 4) arm_frames(4, 15, false);
    if (owner) {
      owner->disable_scrolling();
      if (auto_scroll_amount < 0) {
        owner->scroll_up(-auto_scroll_amount);
        translate_xy_to_line_and_offset(0, 0, &drag_line, &drag_offset);
      } else {
        owner->scroll_down(auto_scroll_amount);
        translate_xy_to_line_and_offset(0, 4 * get_view_height(), &drag_line, &drag_offset);
      }
    }
    mouse_sync_and_copy_selection();
  }

  // A change in the frame count repaints; the result keeps the control animated while frames
  // remain.
  if (frames_remaining != frame_shown) {
    frame_shown = frames_remaining;
    repaint();
  }
  return frames_remaining > 0;
}

kess_color kess_textctrl::GetColorFromHexString(const char* s) { return kess_color_from_hex_string(s); }

// Works out the current flash colour without applying it.
kess_color kess_textctrl::calc_colorflash_color() { return colorflash.calc(base_background, animation_frame); }

void kess_textctrl::parse_colorflash(const char* args) {
  // parse returns the frames the flash needs; the control is then animated for at least that many,
  // and started if idle.
  const int total = colorflash.parse(args, animation_frame);
  if (total < 1) return;
  // The flash's first frame is worked out now, but a view paints one colour
  // a frame: the one this frame's tick works out, whatever tags came before
  // it (the tick runs right after the read, and the flash is on the
  // animation list from here on).
  calc_colorflash_color();
  if (frames_remaining == 0)
    arm_frames(total, 15, true);
  else if (frames_remaining < total)
    arm_frames(total, 15, false);
  if (frames_remaining != frame_shown) {
    frame_shown = frames_remaining;
    repaint();
  }
}

// Snaps the background to where all flashes end and repaints at once.
void kess_textctrl::end_colorflash() {
  if (!colorflash.busy()) return;
  background_shown = colorflash.end_all(base_background, animation_frame);
  repaint();
  // The next tick takes the control off the animation list.
  if (auto_scroll_amount == 0 && frames_remaining > 1) frames_remaining = 1;
}

void kess_textctrl::end_all_colorflashes() {
  // A view with a flash is animated until its flashes are over.
  for (kess_embedded_window* w = animation_list; w; w = w->next)
    if (auto* text = dynamic_cast<kess_textctrl*>(w)) text->end_colorflash();
}
