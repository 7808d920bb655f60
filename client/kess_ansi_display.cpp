// The ANSI terminal display: colours, render list, scrolling and border.
#include "kess_ansi_display.h"

#include <algorithm>
#include <cstring>

#include "kess_ansi_palette.h"
#include "kess_bitmap.h"
#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_mw.h"
#include "kess_random.h"

namespace {

// One display runs its trigger at a time: while a trigger runs, no display
// collects trigger lines.
int trigger_disable = 0;

// Unpacks a 0xRRGGBB int into its channels, e.g. 0x123456 gives red 18, green 52, blue 86; bits
// above 23 are ignored.
kess_color rgb_color(int rgb) { return kess_color((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }

// Only REVERSE changes the background, to a dark grey; every other attribute set gives black.
kess_color background_for(int attributes) {
  return (attributes & KESS_ANSI_REVERSE) ? kess_color(64, 64, 64) : kess_color(0, 0, 0);
}

// Pieces fed back to the text control when the view is rebuilt: short enough
// that tab expansion always fits one append.
constexpr int rerender_piece = 512;

}  // namespace

// A vertical scroll bar whose one added behaviour is passing focus on.
kess_ansi_scrollbar::kess_ansi_scrollbar(wxWindow* parent, int id, const wxString& name)
    : wxScrollBar(parent, id, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL, wxDefaultValidator, name) {
  Bind(wxEVT_SET_FOCUS, &kess_ansi_scrollbar::OnFocusGot, this);
}

// When transfer_focus_main reports success the event is not skipped, so the default focus handling
// does not run; otherwise Skip lets the bar keep focus.
void kess_ansi_scrollbar::OnFocusGot(wxFocusEvent& event) {
  if (!transfer_focus_main(this)) event.Skip();
}

// last_attributes and last_color_code start at -1, so the first process_ansi_color can never be
// skipped as unchanged. border_frame_painted starts at -1, so the first flash frame counts as a
// change.
kess_ansi_display::kess_ansi_display(wxWindow* parent, int id, const wxString& name)
    : kess_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      text(nullptr),
      scrollbar(nullptr),
      scrollbar_enabled(1),
      display_changed(0),
      attributes(0),
      last_attributes(-1),
      color_code(0),
      last_color_code(-1),
      updates_suspended(0),
      border(1),
      scrolling_unlocked(1),
      never_lock(0),
      scroll_position(0),
      style_cache{},
      pending_start(0),
      pending_color{0, 0, 0},
      latest_color{0, 0, 0},
      border_frame_painted(-1) {
  // The text control is a child window. owner lets it reach back to this display, and the
  // destructor clears it again.
  text = new kess_textctrl(this, id, name, wxDefaultPosition, wxDefaultSize, 0);
  text->owner = this;
  scrollbar = new kess_ansi_scrollbar(this, id, "scrollBar");
  // Every scroll bar event, from an arrow click to a thumb drag, ends in
  // disable_and_set_scroll_position_i with the bar's new position.
  for (const auto& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                           wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                           wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
    scrollbar->Bind(type, &kess_ansi_display::handle_scroll_event, this);
  Bind(wxEVT_MOUSEWHEEL, &kess_ansi_display::mouseWheelEvent, this);
  Bind(wxEVT_SET_FOCUS, &kess_ansi_display::OnFocusGot, this);

  // Applying yellow before white makes the white step differ from the last applied pair, so it
  // always reaches SetTextColor and rerender_save_color. reset_colors and clear_scrollback use the
  // same two steps.
  attributes = 0;
  color_code = KESS_ANSI_YELLOW;
  process_ansi_color();
  color_code = KESS_ANSI_WHITE;
  process_ansi_color();
}

void (*kess_ansi_display::deleted_hook)(kess_ansi_display*) = nullptr;

// The text control is a child that the window base destroys after this body has run. Clearing its
// owner keeps it from calling back into this display.
kess_ansi_display::~kess_ansi_display() {
  if (deleted_hook) deleted_hook(this);
  if (text) text->owner = nullptr;
}

void kess_ansi_display::repaint_all() {
  repaint();
  text->repaint();
}

// ------------------------------------------------------------------ layout

void kess_ansi_display::set_initial_font(kess_font* f) { text->set_display_font(f); }

// Returns 0 while the bar is hidden, so repaint_dc draws the border across the full width.
int kess_ansi_display::get_scrollbar_width() const { return scrollbar_enabled ? scrollbar->GetSize().GetWidth() : 0; }

void kess_ansi_display::set_scrollbar_enable(int on) {
  // An unchanged setting skips the relayout.
  if (on == scrollbar_enabled) return;
  scrollbar_enabled = on;
  resize(1);
}

// Puts the bar at the right edge and insets the text by 2 pixels on each side when the border is
// on. Example: a 400x300 client with a 16-pixel bar places the text control at (2, 2) with size
// 380x296; with the bar off it gets 396x296.
void kess_ansi_display::resize(int) {
  const wxSize client = GetClientSize();
  const int width = client.GetWidth(), height = client.GetHeight();
  const int bar = scrollbar->GetSize().GetWidth();
  // The toolkit cannot draw a scroll bar shorter than its own minimum: in a
  // shorter display it keeps that height and the display clips it.
  const int bar_height = std::max(height, scrollbar->GetBestSize().GetHeight());
  // Every size is held at 1 or more, so a collapsed window never passes zero or negative sizes to
  // the toolkit.
  scrollbar->SetSize(width - bar, 0, bar > 1 ? bar : 1, bar_height > 1 ? bar_height : 1);
  const int b = border ? 2 : 0;
  // Any relayout unlocks a locked view, and unlocking also jumps it to the bottom.
  if (!scrolling_unlocked) enable_scrolling();
  scrollbar->Show(scrollbar_enabled != 0);
  const int used = scrollbar_enabled ? bar : 0;
  const int text_width = width - 2 * b - used;
  const int text_height = height - 2 * b;
  text->SetSize(b, b, text_width > 1 ? text_width : 1, text_height > 1 ? text_height : 1);
  // The thumb is recomputed last because the new size changes how many lines are visible.
  set_scrollbar();
}

// Copies the text control's position, thumb and range into the bar. Setting position - 1 first
// means the second call always differs from the state that was just set.
void kess_ansi_display::set_scrollbar() {
  int position = 0, thumb = 0, range = 0;
  text->get_scrollbar_data(&position, &thumb, &range);
  scrollbar->SetScrollbar(position - 1, thumb, range, thumb, true);
  scrollbar->SetScrollbar(position, thumb, range, thumb, true);
}

void kess_ansi_display::refresh_text() {
  text->repaint();
  set_scrollbar();
}

void kess_ansi_display::refresh() { repaint_all(); }

void kess_ansi_display::OnFocusGot(wxFocusEvent& event) {
  if (!transfer_focus_main(this)) event.Skip();
}

// Paints a two-line frame beside the scroll bar: the outer line at the edge and the inner line one
// pixel in. The default is grey inside white. During a flash both lines are white on an odd
// frame_shown and black on an even one. While scrolling is locked the frame is dark red inside
// bright red.
void kess_ansi_display::repaint_dc(kess_bitmap& b) {
  const int w = GetClientSize().GetWidth() - get_scrollbar_width();
  const int h = GetClientSize().GetHeight();
  kess_color inner(128, 128, 128), outer(255, 255, 255);
  const bool frame_changed = frame_shown != border_frame_painted;
  // With the border off, the flash colours apply only on the repaint where frame_shown first
  // changes. border_frame_painted records which frame that was, so the next repaint of the same
  // frame falls back.
  if (frames_remaining > 0 && (border || frame_changed)) {
    if (frame_shown & 1)
      inner = outer = kess_color(255, 255, 255);
    else
      inner = outer = kess_color(0, 0, 0);
    border_frame_painted = frame_shown;
  } else if (!scrolling_unlocked) {
    inner = kess_color(192, 0, 0);
    outer = kess_color(255, 0, 0);
  }
  b.DrawLine(1, 1, w - 1, 1, inner);
  b.DrawLine(1, 1, 1, h - 1, inner);
  b.DrawLine(1, h - 2, w - 1, h - 2, inner);
  b.DrawLine(w - 2, 1, w - 2, h - 1, inner);
  b.DrawLine(0, 0, w, 0, outer);
  b.DrawLine(0, 0, 0, h, outer);
  b.DrawLine(0, h - 1, w, h - 1, outer);
  b.DrawLine(w - 1, 0, w - 1, h, outer);
}

// The scroll bar is refreshed only on ticks where animation_frame_step changed frame_shown. Its
// return value is passed back unchanged.
int kess_ansi_display::animation_callback(int elapsed_ms) {
  const int before = frame_shown;
  const int alive = animation_frame_step(elapsed_ms);
  if (frame_shown != before) set_scrollbar();
  return alive;
}

// Sets up 16 frames of 200 ms each. frame_shown starts at 0, so unless start_animation changed
// either field, it is raised to 16 and the display is repainted at once.
void kess_ansi_display::start_newbie_demo_mode_flashing() {
  frame_shown = 0;
  frames_remaining = 16;
  elapsed = 0;
  frame_period = 200;
  start_animation();
  if (frames_remaining != frame_shown) {
    frame_shown = frames_remaining;
    repaint();
  }
}

// ------------------------------------------------------------------ server text

void kess_ansi_display::display_socket_data(const char* data, int length) {
  // Null or empty data changes nothing, not even display_changed.
  if (length <= 0 || !data) return;
  display_changed = 1;
  // The parser calls ansi_text, ansi_line_end, ansi_sgr, ansi_escape_code and ansi_unhandled on
  // this display as it walks the bytes. Text and colour changes therefore reach flush_segment and
  // process_ansi_color in stream order.
  parser.parse(data, length, *this);
  // The segment is flushed at the end of the data also when it is empty: an
  // empty append still ends the dropping of leading newlines after a clear.
  flush_segment("", 0);
}

void kess_ansi_display::ansi_text(const char* segment, int length) { flush_segment(segment, length); }

// The current colour is applied again after each newline; process_ansi_color returns early when it
// has not changed.
void kess_ansi_display::ansi_line_end() { process_ansi_color(); }

void kess_ansi_display::ansi_sgr(int value) {
  apply_sgr(value);
  process_ansi_color();
}

// Receives the byte that follows ESC when it is not '[', such as the c of ESC c.
void kess_ansi_display::ansi_escape_code(int code) { process_ansi_code(static_cast<char>(code)); }

void kess_ansi_display::ansi_unhandled(int code) {
  KESS_LOG(2, "process_ansi_code(2) - ignoring unhandled code %d.\n", code);
}

// kess_ansi_apply_sgr writes attributes and color_code only for values it accepts, so a bad value
// leaves both as they were.
void kess_ansi_display::apply_sgr(int value) {
  if (!kess_ansi_apply_sgr(value, &attributes, &color_code))
    KESS_LOG(2, "error in kess_ansi_display::process_ansi_code() - bad value '%d'.\n", value);
}

// Only SGR ('m') is acted on; it applies the value and updates the colour at once.
void kess_ansi_display::process_ansi_code(int value, char final) {
  if (final == 'm') {
    apply_sgr(value);
    process_ansi_color();
  } else {
    KESS_LOG(2, "process_ansi_code(2) - ignoring unhandled code %d.\n", final);
  }
}

void kess_ansi_display::process_ansi_code(char code) {
  // ESC c resets the colours and then pushes 2 * visible + 1 newlines, e.g. 61 for 30 visible
  // lines, so the old text scrolls out of view. The newlines go through write, so they are
  // recorded and fed to triggers like server text.
  if (code == 'c') {
    reset_colors();
    const int lines = 2 * text->get_visible_line_count() + 1;
    for (int i = 0; i < lines; i++) write("\n");
    return;
  }
  KESS_LOG(2, "process_ansi_code(1) - got unhandled code %d.\n", code);
}

// Records a segment, shows it unless suspended and feeds the trigger line.
// The text control refers to the recorded bytes instead of copying them.
void kess_ansi_display::flush_segment(const char* segment, int length) {
  // save_text returns the copy appended to render_text, or null for empty input. Text is recorded
  // even while updates are suspended, so resume_updates can rebuild it.
  const char* kept = save_text(segment, length);
  if (!updates_suspended) {
    if (kept)
      text->append_shared(kept, length, render_pool());
    else
      text->append_shared(segment, length, nullptr);
  }
  // trigger_disable is shared by every display. A segment written from inside single_line_trigger
  // is still shown and recorded, but it never re-enters the trigger.
  if (trigger_disable) return;
  trigger_disable = 1;
  const char* p = segment;
  const char* end = segment + length;
  // Each newline completes trigger_line, fires the trigger and clears the line. Bytes after the
  // last newline stay in trigger_line for the next segment. Example: the bytes a, b, newline, c, d
  // fire on "ab" and leave "cd" pending.
  while (p < end) {
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    trigger_line.add_bytes(p, static_cast<int>((newline ? newline : end) - p));
    if (!newline) break;
    single_line_trigger(trigger_line);
    trigger_line.clear();
    p = newline + 1;
  }
  trigger_disable = 0;
}

void kess_ansi_display::write(const char* t) {
  if (t) flush_segment(t, static_cast<int>(std::strlen(t)));
}

// Goes straight to the text control, so the text is not recorded, coloured or triggered, and a
// later rerender drops it.
void kess_ansi_display::write_direct(const char* t) {
  if (t) text->AppendRawText(t);
}

// Does nothing here. It receives each completed line without its newline.
void kess_ansi_display::single_line_trigger(Buffer&) {}

// Feeds text to the trigger without showing it. Each newline fires single_line_trigger and starts
// a new line; nothing happens while a trigger is running.
void kess_ansi_display::try_trigger_line(const char* t) {
  if (!t || trigger_disable) return;
  for (const char* p = t; *p; p++) {
    if (*p == '\n') {
      trigger_disable = 1;
      single_line_trigger(trigger_line);
      trigger_disable = 0;
      trigger_line.clear();
    } else {
      trigger_line.add_char(*p);
    }
  }
}

// Fires the trigger on a line that has no newline yet. An empty line or a running trigger makes
// the call a no-op.
void kess_ansi_display::force_trigger_line() {
  if (trigger_line.get_length() == 0 || trigger_disable) return;
  trigger_disable = 1;
  single_line_trigger(trigger_line);
  trigger_disable = 0;
  trigger_line.clear();
}

// ------------------------------------------------------------------ colour

void kess_ansi_display::set_color(int code1, int code2) {
  // Applies two SGR values in order, each followed by its colour update, e.g. an attribute and
  // then a colour.
  apply_sgr(code1);
  process_ansi_color();
  apply_sgr(code2);
  process_ansi_color();
}

// Records an explicit rgb as the run colour without touching attributes, color_code or last_*. A
// later SGR that repeats the current pair is therefore skipped, and this colour stays until
// resync_colors or a real change.
void kess_ansi_display::set_color(int rgb, int code, int attr) {
  rerender_save_color(rgb, code, attr);
  if (!updates_suspended) text->SetTextColor(rgb_color(rgb), background_for(attr));
}

// Neither direct variant is recorded, so a rerender brings back the recorded colours instead.
void kess_ansi_display::set_color_direct(int rgb, int attr) { text->SetTextColor(rgb_color(rgb), background_for(attr)); }

void kess_ansi_display::set_color_direct(const kess_color& c, int attr) { text->SetTextColor(c, background_for(attr)); }

void kess_ansi_display::reset_colors() {
  attributes = 0;
  color_code = KESS_ANSI_YELLOW;
  process_ansi_color();
  color_code = KESS_ANSI_WHITE;
  process_ansi_color();
}

// Forgetting last_attributes makes the next process_ansi_color apply and record the palette colour
// even when nothing changed.
void kess_ansi_display::resync_colors() {
  last_attributes = -1;
  process_ansi_color();
}

// Maps color_code and attributes through the current palette. The colour is recorded and applied
// only when the pair differs from the last one applied.
void kess_ansi_display::process_ansi_color() {
  int rgb = 0;
  // An unknown color_code is logged and leaves everything, including last_*, as it was.
  if (!kess_ansi_palette_rgb(ansi_palette, color_code, attributes, &rgb)) {
    KESS_LOG(2, "error in kess_ansi_display::process_ansi_color() - bad color '%d'?\n", color_code);
    return;
  }
  if (attributes == last_attributes && color_code == last_color_code) return;
  rerender_save_color(rgb, color_code, attributes);
  // While updates are suspended only the record changes; rerender applies the colour later.
  if (!updates_suspended) text->SetTextColor(rgb_color(rgb), background_for(attributes));
  last_attributes = attributes;
  last_color_code = color_code;
}

// ------------------------------------------------------------------ render list

const std::shared_ptr<const kess_text_pool>& kess_ansi_display::render_pool() {
  // Returns a reference to a cached shared pointer, so the text control can share ownership of the
  // recorded bytes. The cache is replaced only when render_text reports a different pool object.
  if (shared_pool.get() != render_text.pool().get()) shared_pool = render_text.pool();
  return shared_pool;
}

// Finds c in render_styles, or adds it, and returns its index. A 64-slot cache maps a colour hash
// to the index last found there. A hit is used only after the stored style compares equal, so the
// zero-filled starting cache is harmless. A miss falls back to a linear search and appends c if it
// is absent.
uint32_t kess_ansi_display::style_index(const run_color& c) {
  const unsigned hash = (unsigned(c.rgb) * 2654435761u ^ unsigned(c.attributes) * 40503u ^ unsigned(c.color_code)) % 64;
  const uint32_t cached = style_cache[hash];
  if (cached < render_styles.size() && render_styles[cached] == c) return cached;
  uint32_t index = 0;
  while (index < render_styles.size() && !(render_styles[index] == c)) index++;
  // The index has 24 bits; the client uses a few dozen colours.
  if (index == render_styles.size()) {
    if (index >= (1u << 24)) return index - 1;
    render_styles.push_back(c);
  }
  style_cache[hash] = index;
  return index;
}

// A node packs the style index in its top 24 bits and the run's starting byte offset in the low 40
// bits. A run ends where the next node starts, and the last run ends at pending_start. Example:
// nodes (style 0, offset 0) and (style 3, offset 120) with pending_start 200 give the runs [0,
// 120) and [120, 200).
kess_render_run kess_ansi_display::get_render_run(size_t index) const {
  const uint64_t mask = (uint64_t(1) << 40) - 1;
  const uint64_t node = render_nodes[index];
  const uint64_t to = index + 1 < render_nodes.size() ? render_nodes[index + 1] & mask : pending_start;
  const run_color& c = render_styles[size_t(node >> 40)];
  return kess_render_run{node & mask, to, rgb_color(c.rgb), c.attributes, c.color_code};
}

// latest_color always follows the new colour. pending_color adopts it only while no bytes have
// arrived since the last flush, so a colour change with no text in between replaces the pending
// run's colour instead of making an empty run. As a result, pending and latest differ only when
// the pending run holds bytes.
void kess_ansi_display::rerender_save_color(int rgb, int code, int attr) {
  latest_color = run_color{attr, code, rgb};
  if (render_text.size() == pending_start) pending_color = latest_color;
}

const char* kess_ansi_display::save_text(const char* t, int length) {
  if (!t || length <= 0) return nullptr;
  // Runs split only where text actually arrives in a new colour. color_code is not compared, so
  // two codes that map to the same rgb and attributes stay in one run.
  if (latest_color.attributes != pending_color.attributes || latest_color.rgb != pending_color.rgb) rerender_flush();
  return render_text.append(t, static_cast<size_t>(length));
}

void kess_ansi_display::rerender_save_string(const char* t) {
  if (t) save_text(t, static_cast<int>(std::strlen(t)));
}

// Closes the pending run [pending_start, size) into a node and opens a new run at the end in the
// latest colour. With no pending bytes it logs and adds nothing, so no node is ever empty.
void kess_ansi_display::rerender_flush() {
  if (render_text.size() == pending_start) {
    KESS_LOG(2, "kess_ansi_display - rerender_flush() - temp space was empty, WTF?\n");
    return;
  }
  render_nodes.push_back((uint64_t(style_index(pending_color)) << 40) | pending_start);
  pending_start = render_text.size();
  pending_color = latest_color;
}

// Rebuilds the text control from the record. The pending run is closed first so its bytes become a
// node, then each run is replayed in its own colour. Example: a 1300-byte stretch goes out as 512,
// 512 and 276 bytes.
void kess_ansi_display::rerender() {
  if (render_text.size() != pending_start) rerender_flush();
  text->Clear();
  // The recorded bytes go back as they came, in pieces short enough that tab
  // expansion always fits one append, so the view shows exactly what it did.
  const std::shared_ptr<const kess_text_pool>& pool = render_pool();
  for (size_t i = 0; i < render_nodes.size(); i++) {
    const kess_render_run run = get_render_run(i);
    text->SetTextColor(run.color, background_for(run.attributes));
    render_text.for_each_piece(run.from, run.to, [&](const char* bytes, size_t n) {
      for (size_t at = 0; at < n; at += rerender_piece) {
        const size_t piece = n - at < size_t(rerender_piece) ? n - at : size_t(rerender_piece);
        text->append_shared(bytes + at, static_cast<int>(piece), pool);
      }
    });
  }
  // The rebuilt view carries on in the current colour.
  resync_colors();
  scroll_to_bottom();
}

// Drops the recorded text and nodes. render_styles and the style cache are kept, so colours seen
// before keep their indices. The text control is cleared only when not suspended; resume_updates
// rebuilds from the now empty record anyway.
void kess_ansi_display::clear_scrollback() {
  if (render_text.size() != pending_start) rerender_flush();
  render_nodes.clear();
  render_text.clear();
  pending_start = 0;
  if (!updates_suspended) text->Clear();
  // Zeroing both pending and latest makes them agree, so save_text cannot flush an empty run
  // before the yellow-then-white steps record white.
  pending_color = run_color{0, 0, 0};
  attributes = 0;
  latest_color = run_color{0, 0, 0};
  color_code = KESS_ANSI_YELLOW;
  process_ansi_color();
  color_code = KESS_ANSI_WHITE;
  process_ansi_color();
}

void kess_ansi_display::suspend_updates() { updates_suspended = 1; }

// Rebuilds the view from everything recorded while suspended. An unmatched call is logged and
// ignored.
void kess_ansi_display::resume_updates() {
  if (!updates_suspended) {
    KESS_LOG(2, "Error in kess_ansi_display::resume_updates(), updates were not suspended?\n");
    return;
  }
  updates_suspended = 0;
  rerender();
  repaint_all();
}

// The view is rebuilt from the record, so existing text is laid out again with the new setting.
void kess_ansi_display::set_line_wrap_enable(int on) {
  text->word_wrap = on;
  rerender();
}

// After the font change, the current colour is applied again and the bar is recomputed from the
// new line layout.
void kess_ansi_display::change_font(kess_font* f) {
  text->set_display_font(f);
  resync_colors();
  set_scrollbar();
  repaint_all();
}

// ------------------------------------------------------------------ scrolling

void kess_ansi_display::scroll_to_bottom() {
  scroll_position = text->top_anchored ? text->get_last_line() + 1 - text->get_visible_line_count()
                                       : text->get_last_line();
  text->ShowPosition(scroll_position);
  set_scrollbar();
}

// Unlocks the view, jumps to the bottom and repaints, so the red locked border goes away.
void kess_ansi_display::enable_scrolling() {
  if (scrolling_unlocked) return;
  scrolling_unlocked = 1;
  text->scroll_locked = 0;
  scroll_to_bottom();
  repaint_all();
  if (main_window) main_window->repaint_status_bar();
}

void kess_ansi_display::lock_view() {
  scrolling_unlocked = 0;
  text->scroll_locked = 1;
}

// With never_lock set, the view is not locked and is only repainted; otherwise it is locked and
// moved to the bottom.
void kess_ansi_display::disable_scrolling() {
  if (!scrolling_unlocked) return;
  if (!never_lock) {
    lock_view();
    scroll_to_bottom();
  }
  repaint_all();
  if (main_window) main_window->repaint_status_bar();
}

void kess_ansi_display::scroll_amount(int delta) {
  int lower, upper;
  if (text->top_anchored) {
    lower = 0;
    upper = text->get_last_line() + 1 - text->get_visible_line_count();
  } else {
    lower = text->get_visible_line_count() - 1;
    upper = text->get_last_line();
  }
  int position = scroll_position + delta;
  if (position < lower) position = lower;
  if (position > upper) position = upper;
  scroll_position = position;
  // enable_scrolling rewrites scroll_position through scroll_to_bottom, so the clamped value is
  // stored again after it.
  if (position >= upper && !scrolling_unlocked) enable_scrolling();
  scroll_position = position;
  text->ShowPosition(position);
  set_scrollbar();
}

namespace {
// Returns the smaller of n and half the visible lines, at least 1. With 30 visible, n = 3 gives 3
// and n = 40 gives 15; with 1 visible the half is 0, so the step is 1.
int half_page_step(int n, int visible) {
  const int half = visible * 50 / 100;
  const int m = n < half ? n : half;
  return m < 1 ? 1 : m;
}
}  // namespace

void kess_ansi_display::scroll_up(int n) { scroll_amount(-half_page_step(n, text->get_visible_line_count())); }

void kess_ansi_display::scroll_down(int n) { scroll_amount(half_page_step(n, text->get_visible_line_count())); }

// Scrolls half a page, at least one line.
void kess_ansi_display::scroll_up() {
  const int half = text->get_visible_line_count() * 50 / 100;
  scroll_amount(-(half < 1 ? 1 : half));
}

void kess_ansi_display::scroll_down() {
  const int half = text->get_visible_line_count() * 50 / 100;
  scroll_amount(half < 1 ? 1 : half);
}

// Locks the view first (unless never_lock is set), then moves three lines per event, capped at
// half a page. A positive rotation scrolls toward older text. Reaching the bottom again unlocks
// the view through scroll_amount.
void kess_ansi_display::mouseWheelEvent(wxMouseEvent& event) {
  const int rotation = event.GetWheelRotation();
  if (rotation == 0) return;
  disable_scrolling();
  const int m = half_page_step(3, text->get_visible_line_count());
  scroll_amount(rotation > 0 ? -m : m);
}

void kess_ansi_display::handle_scroll_event(wxScrollEvent& event) { disable_and_set_scroll_position_i(event.GetPosition()); }

// last also counts the visible lines when the text is top anchored. When everything fits, pos is
// stored and the view unlocked. Otherwise the text control takes pos and reports where it went:
// above last locks the view (unless never_lock), at or past last unlocks it. Focus is then passed
// on or taken.
void kess_ansi_display::disable_and_set_scroll_position_i(int pos) {
  const int visible = text->get_visible_line_count();
  const int last = text->get_last_line() + (text->top_anchored ? visible : 0);
  if (last <= visible) {
    scroll_position = pos;
    if (!scrolling_unlocked) enable_scrolling();
  } else {
    scroll_position = text->set_scrollbar_position(pos);
    if (scroll_position < last && scrolling_unlocked) {
      if (!never_lock) lock_view();
      repaint_all();
    } else if (scroll_position >= last && !scrolling_unlocked) {
      enable_scrolling();
    }
  }
  if (!transfer_focus_main(this)) SetFocus();
}

// Unlike the _i variant, this changes neither the lock state nor focus.
void kess_ansi_display::disable_and_set_scroll_position(int pos) {
  repaint_all();
  scroll_position = text->set_scrollbar_position(pos);
  set_scrollbar();
}

// Reads the bar's thumb, which can differ from scroll_position.
int kess_ansi_display::get_scroll_position() const { return scrollbar->GetThumbPosition(); }

// ------------------------------------------------------------------ debug filler

void kess_ansi_display::generate_debug_fill_data() {
  long characters = 0;
  char line[1024];
  for (int i = 0; i < 100000; i++) {
    int used = 0;
    const int words = xrand(50);
    for (int w = 0; w < words; w++) {
      const int n = xrand(10);
      // Letters count down from 'a' + n + 1, e.g. n = 2 writes dcb.
      for (int k = n + 1; k >= 1; k--) line[used++] = static_cast<char>('a' + k);
      line[used++] = ' ';
    }
    line[used++] = '\n';
    line[used] = 0;
    text->SetTextColor(kess_color(xrand(255), xrand(255), xrand(255)),
                       kess_color(xrand(255), xrand(255), xrand(255)));
    text->AppendRawText(line);
    characters += used;
  }
  char summary[128];
  // Here kb is characters / 1000.
  std::snprintf(summary, sizeof summary, "%ld characters written (%ld kb).\n", characters, characters / 1000);
  text->AppendRawText(summary);
  // The records behind a run, a line and a render list entry are one
  // 64-bit index entry each.
  std::printf("size of kess_textctrl_chunk %5d\n", static_cast<int>(sizeof(uint64_t)));
  std::printf("size of kess_textctrl_line  %5d\n", static_cast<int>(sizeof(uint64_t)));
  std::printf("size of wxString            %5d\n", static_cast<int>(sizeof(wxString)));
  std::printf("size of kess_render_list    %5d\n", static_cast<int>(sizeof(uint64_t)));
  std::printf("entries in render list   %8ld\n", static_cast<long>(render_nodes.size()));
}
