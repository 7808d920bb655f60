// The terminal view for server text: parses the game's ANSI subset, keeps the
// current colour, appends to its scrollback text control, records coloured
// runs in a render list (for rebuilding the view and for saved logs), manages
// scrolling (following new text, or locked while the player looks back) with
// a vertical scroll bar, and draws a two-pixel border that shows the lock
// state and can flash.
#pragma once

#include <wx/scrolbar.h>
#include <wx/string.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "buffer.h"
#include "kess_ansi_parser.h"
#include "kess_embedded_window.h"
#include "kess_textctrl.h"

class kess_font;

// One run of text of one colour, as received: an entry of the render list.
// Its text is the positions from..to - 1 of the display's render text.
struct kess_render_run {
  uint64_t from, to;
  kess_color color;
  int attributes;
  int color_code;
};

// The display's scroll bar; it passes the keyboard focus on.
class kess_ansi_scrollbar : public wxScrollBar {
 public:
  kess_ansi_scrollbar(wxWindow* parent, int id, const wxString& name);
  void OnFocusGot(wxFocusEvent& event);
};

class kess_ansi_display : public kess_embedded_window, private kess_ansi_sink {
 public:
  kess_ansi_display(wxWindow* parent, int id, const wxString& name);
  ~kess_ansi_display() override;

  // Creation and layout.
  void set_initial_font(kess_font* f);
  void resize(int size_changed) override;
  void repaint_dc(kess_bitmap& b) override;
  int animation_callback(int elapsed_ms) override;
  void set_scrollbar_enable(int on);
  int get_scrollbar_width() const;
  void set_scrollbar();
  void refresh_text();
  void refresh();
  void OnFocusGot(wxFocusEvent& event);

  // Writing.
  void display_socket_data(const char* data, int length);
  void write(const char* text);
  void write_direct(const char* text);
  void set_color(int code1, int code2);
  void set_color(int rgb, int code, int attr);
  void set_color_direct(int rgb, int attr);
  void set_color_direct(const kess_color& c, int attr);
  void process_ansi_code(int value, char final);
  void process_ansi_code(char code);
  void reset_colors();
  void resync_colors();
  void process_ansi_color();

  // Triggers: called with each completed line.
  virtual void single_line_trigger(Buffer& line);
  void try_trigger_line(const char* text);
  int trigger_pending() const { return trigger_line.get_length() > 0; }
  void force_trigger_line();

  // Scrolling.
  void scroll_to_bottom();
  void enable_scrolling();
  void disable_scrolling();
  void scroll_amount(int delta);
  void scroll_up(int n);
  void scroll_down(int n);
  void scroll_up();
  void scroll_down();
  void mouseWheelEvent(wxMouseEvent& event);
  void handle_scroll_event(wxScrollEvent& event);
  void disable_and_set_scroll_position_i(int pos);
  void disable_and_set_scroll_position(int pos);
  int get_scroll_position() const;

  // Other.
  void change_font(kess_font* f);
  void suspend_updates();
  void resume_updates();
  void set_line_wrap_enable(int on);
  void rerender();
  void rerender_flush();
  void rerender_save_string(const char* text);
  void rerender_save_color(int rgb, int code, int attr);
  void clear_scrollback();
  // Saved logs of everything since the last clear: a web page in the
  // terminal's colours (stamped with the time `when`), or plain text. The
  // stream is left open; the caller checks it for errors.
  void render_html_to_file(std::FILE* f);
  void render_html_to_file(std::FILE* f, std::time_t when);
  void render_text_to_file(std::FILE* f);
  void start_newbie_demo_mode_flashing();
  void generate_debug_fill_data();

  int is_scroll_locked() const { return !scrolling_unlocked; }
  // The render list: runs in order, their text (8-bit, as received) in one
  // stream that the text control shares where it shows the same bytes.
  size_t get_render_list_size() const { return render_nodes.size(); }
  kess_render_run get_render_run(size_t index) const;
  const kess_text_stream& get_render_text() const { return render_text; }
  // The text received since the last colour change, not yet a run.
  std::string get_pending_run() const { return render_text.text(pending_start, render_text.size()); }

  // Called by every display as it is deleted, so that no one keeps pointing at it.
  static void (*deleted_hook)(kess_ansi_display* display);

  kess_textctrl* text;  // the scrollback, a child window
  Buffer trigger_line;  // the current line, not yet completed
  kess_ansi_scrollbar* scrollbar;
  int scrollbar_enabled;
  int display_changed;  // set by server text; the stream parser refreshes changed displays once per block
  kess_ansi_parser parser;
  int attributes;
  int last_attributes;  // -1 forces the next push
  int color_code;
  int last_color_code;
  int updates_suspended;
  int border;  // 1: the text control sits inside a 2-pixel border
  int scrolling_unlocked;
  int never_lock;
  int scroll_position;

 private:
  struct run_color {
    int attributes;
    int color_code;
    int rgb;
    bool operator==(const run_color& o) const {
      return attributes == o.attributes && color_code == o.color_code && rgb == o.rgb;
    }
  };

  // Parser sink.
  void ansi_text(const char* text, int length) override;
  void ansi_line_end() override;
  void ansi_sgr(int value) override;
  void ansi_escape_code(int code) override;
  void ansi_unhandled(int code) override;

  void flush_segment(const char* text, int length);
  // Appends to the pending run; returns where the bytes are kept (null for none).
  const char* save_text(const char* text, int length);
  uint32_t style_index(const run_color& c);
  const std::shared_ptr<const kess_text_pool>& render_pool();
  void apply_sgr(int value);
  void lock_view();
  void repaint_all();

  // Render list entries: start position in render_text (low 40 bits) and
  // the index of the run's colour in render_styles (high 24 bits).
  kess_text_stream render_text;
  kess_paged_array<uint64_t, 18> render_nodes;
  std::vector<run_color> render_styles;
  uint32_t style_cache[64];  // recent style indices by a hash of the colour
  std::shared_ptr<const kess_text_pool> shared_pool;
  uint64_t pending_start;  // the pending run is render_text from here to its end
  run_color pending_color;
  run_color latest_color;
  int border_frame_painted;
};
