// The command line at the bottom of the main frame: a text control with three
// command histories (offline, connected, logged in), hidden typing while the
// server asks for a password, and the client's whole keyboard map; and the
// framed panel around it.
#pragma once

#include <wx/textctrl.h>

#include <memory>

#include "kess_embedded_window.h"
#include "kess_mw_layout.h"

class kess_font;
class wxClipboardTextEvent;

// History slots of one set: 0 is always empty (below the newest command), 1
// the line being edited, 2..99 the stored commands, newest first.
constexpr int kess_history_sets = 3;
constexpr int kess_history_slots = 100;
// Longest command line handed on; longer text is cut.
constexpr int kess_command_line_max = 4999;

class kess_line_edit : public wxTextCtrl {
 public:
  kess_line_edit();
  kess_line_edit(wxWindow* parent, int id, const wxString& name);
  ~kess_line_edit() override;
  // Creates the control of a default-constructed line edit.
  void create(wxWindow* parent, int id, const wxString& name);

  // Enter: hands the line on and remembers it.
  void handle_line_input();

  void history_store(const wxString& line);
  void history_up();
  void history_down();
  // Makes set 0 (offline), 1 (connected) or 2 (logged in) the active one.
  void swap_history(int set);
  void history_display();

  // Normal colours, or the hidden ones while typing is hidden.
  void force_set_color();
  void set_initial_font(kess_font* f);
  void change_font(kess_font* f);
  void enable_echo();
  void disable_echo();
  int local_echo_enabled() const { return echo_disabled == 0; }

  void manual_clipboard_paste();
  void pasteEvent(wxClipboardTextEvent& event);
  void copyEvent(wxClipboardTextEvent& event);
  void mouseWheelEvent(wxMouseEvent& event);
  void keyDownEvent(wxKeyEvent& event);
  void keyUpEvent(wxKeyEvent& event);
  void focusLostEvent(wxFocusEvent& event);
  void updateUIEvent(wxUpdateUIEvent& event);

  // Keyboard map helpers (command_parser_keyboard.cpp).
  const char* get_keypad_command_string(wxKeyEvent& event);
  void process_keypad_key_press(const char* command);
  int process_function_key_press(wxKeyEvent& event);
  int is_selection_empty();

  std::unique_ptr<wxString> history[kess_history_sets][kess_history_slots];
  int history_saved_position[kess_history_sets];
  int history_position;
  int history_set;
  int echo_disabled;
  int key_held;
  int last_key_control;
  int last_key_code;
  int wheel_rotation;

 private:
  // Whether the line's selection is offered to other programs as the X11
  // PRIMARY selection: never while typing is hidden.
  void offer_primary(bool offer);
  int primary_withheld = 0;

  void show_history_slot();
  void caret_to_start();
  void caret_to_end();
  void clear_line();
  int whole_line_selected();
  void copy_selection_or_break();
  int handle_ctrl_key(wxKeyEvent& event, int code, int shift);
  int handle_plain_key(int code);
  void escape_key();
  wxDECLARE_EVENT_TABLE();
};

class kess_input_window : public kess_embedded_window {
 public:
  kess_input_window(wxWindow* parent, int id, const wxString& name);
  ~kess_input_window() override;

  void place(const kess_rect& r) { SetSize(r.x, r.y, r.width, r.height); }
  void resize(int size_changed) override;
  void repaint_dc(kess_bitmap& b) override;
  int animation_callback(int elapsed_ms) override;
  void start_newbie_demo_mode_flashing();
  void SetFocus() override;

  kess_line_edit line_edit;
};
