// The terminal view for server text: parses the game's ANSI subset, keeps the
// current colour, appends to its scrollback text control, records coloured
// runs in a render list (for rebuilding the view and for saved logs), manages
// scrolling (following new text, or locked while the player looks back) with
// a vertical scroll bar, and draws a two-pixel border that shows the lock
// state and can flash.
#pragma once

#include <wx/scrolbar.h>
#include <wx/string.h>

#include <cstdio>
#include <ctime>

#include "buffer.h"
#include "kess_ansi_parser.h"
#include "kess_embedded_window.h"
#include "kess_textctrl.h"

class kess_font;

// One run of text of one colour, as received.
class kess_render_list {
 public:
  kess_render_list() : next(nullptr), color(0, 0, 0), attributes(0), color_code(0) {}
  kess_render_list* next;
  wxString text;
  kess_color color;
  int attributes;
  int color_code;
};

// Deletes every node and leaves the head null; a null head pointer is ignored.
void delete_render_list(kess_render_list** head);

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
  const kess_render_list* get_render_list() const { return render_head; }
  const wxString& get_pending_run() const { return pending_run; }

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
  };

  // Parser sink.
  void ansi_text(const char* text, int length) override;
  void ansi_line_end() override;
  void ansi_sgr(int value) override;
  void ansi_escape_code(int code) override;
  void ansi_unhandled(int code) override;

  void flush_segment(const char* text);
  void apply_sgr(int value);
  void lock_view();
  void repaint_all();

  kess_render_list* render_head;
  kess_render_list** render_tail;
  wxString pending_run;
  run_color pending_color;
  run_color latest_color;
  int border_frame_painted;
};
