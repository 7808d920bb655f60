// The scrollback text control: the storage of kess_textctrl_store in a window
// that draws the lines in view, selects with the mouse (copying every
// selection to the clipboard), opens clicked web addresses and shows colour
// flashes on its background.
#pragma once

#include <wx/event.h>

#include <string>

#include "kess_colorflash.h"
#include "kess_embedded_window.h"
#include "kess_textctrl_store.h"

class kess_ansi_display;
class kess_font;

// Cell background of selected text.
extern kess_color selected_background_color;

class kess_textctrl : public kess_embedded_window, public kess_textctrl_store {
 public:
  kess_textctrl(wxWindow* parent, int id, const wxString& name, const wxPoint& pos, const wxSize& size, long style);
  ~kess_textctrl() override;

  // Font metrics: the width table and line height; set_display_font re-wraps.
  void set_display_font(kess_font* f);
  void recalc_font_sizes();
  void get_character_pixel_sizes(int* w, int* h) const;
  kess_font* get_font() const { return font; }

  // One text colour for new text and one background for the whole control.
  void SetTextColor(const kess_color& fg, const kess_color& bg);

  void resize(int size_changed) override;
  void repaint_dc(kess_bitmap& b) override;
  int animation_callback(int elapsed_ms) override;
  int get_view_width() const override;
  int get_view_height() const override;

  // Drawing steps. The run texts are not terminated: each takes a length.
  void render_line(kess_bitmap& b, int line, int y);
  int render_selected_chunk(kess_bitmap& b, const kess_color& colour, const char* text, int length, int y, int x);
  int render_unselected_chunk(kess_bitmap& b, const kess_color& colour, const char* text, int length, int y, int x);
  void render_partially_selected_ns_line(kess_bitmap& b, int line, int y);
  void render_partially_selected_sn_line(kess_bitmap& b, int line, int y, int x, int first_offset);
  void render_partially_selected_nsn_line(kess_bitmap& b, int line, int y);

  // Mouse selection, copying and address clicks.
  void translate_xy_to_line_and_offset(int x, int y, int* line, int* offset);
  void clear_mouse_selection() override;
  int has_mouse_selection() const { return selection_active; }
  void copy_selection_to_clipboard();
  void mouse_sync_and_copy_selection();
  int get_char_from_line_and_offset(int line, int offset);
  int url_clicked_on(int line, int offset);
  void mouse_event_handler(wxMouseEvent& event);
  void mouse_capture_lost_handler(wxMouseCaptureLostEvent& event);
  void OnFocusGot(wxFocusEvent& event);

  // Colour flashes.
  static kess_color GetColorFromHexString(const char* s);
  kess_color calc_colorflash_color();
  // Starts a flash; it shows from this frame's tick on.
  void parse_colorflash(const char* args);
  int colorflash_count() const { return colorflash.count(); }
  bool colorflash_busy() const { return colorflash.busy(); }
  // Ends this view's flashes at once: the base background on the next paint.
  void end_colorflash();
  // The same on every view: the colour flash setting was switched off.
  static void end_all_colorflashes();

  kess_ansi_display* owner;  // the display holding this control; scrolls for it
  kess_color background_shown;
  kess_color base_background;

  // Selection state (offsets count characters across the runs of a line).
  int selection_active;
  int selection_start_line, selection_start_offset;
  int selection_end_line, selection_end_offset;
  int press_line, press_offset;
  int drag_line, drag_offset;
  int address_clicked;
  int mouse_captured;
  int auto_scroll_amount;  // lines per auto-scroll step while dragging past an edge

 protected:
  void view_changed() override { repaint(); }

 private:
  void order_selection();
  void arm_frames(int frames, int period, bool start);
  void arm_auto_scroll();
  void render_with_selection(kess_bitmap& b, int line, int y, int x, int offset, int from, int to);
  int render_piece(kess_bitmap& b, const kess_color& colour, const char* text, int length, int y, int x,
                   bool selected);

  kess_font* font;
  int last_width;
  std::string scratch;  // a run's text, terminated for the font
  kess_colorflash_list colorflash;
};
