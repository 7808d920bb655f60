// A popup window: a small floating frame holding one terminal view that the
// server writes through the "divert" and "append" tags. Its text is laid out
// from the top down and its view never locks when the player scrolls back.
// The window belongs to its toggle button (the controller), which opens,
// closes and deletes it. GUI thread only.
#pragma once

#include <wx/event.h>

#include "kess_frame.h"
#include "kess_popup_parse.h"

class kess_ansi_display;
class kess_font;
class kess_popup_button;

class kess_popup_window : public kess_frame {
 public:
  // Created hidden, floating on parent.
  kess_popup_window(wxWindow* parent, int id, const wxString& title);
  // Tells the controller, which then forgets the window.
  ~kess_popup_window() override;

  void change_font(kess_font* font);
  // Keeps the first 400 characters.
  void set_refresh_command(const char* text);
  // Sends the refresh command to the server as a server-defined line (never
  // a client command), without local echo.
  void cmd_refresh();
  // The client area for columns by rows characters of the display's font,
  // as many of them as a window on the display can show.
  void set_text_size(int columns, int rows);
  // An outer size (a saved one), no larger than the display.
  void set_outer_size(int width, int height);
  // The popup form of the display: no border inset, text from the top down,
  // a view that never locks.
  void setup_popup_display();
  // A minimized window is restored before it is shown; a shown one is
  // raised. A hidden one gives its back buffers back.
  bool Show(bool show = true) override;
  // Places the display for the current client size.
  void resize();
  void close_handler(wxCommandEvent& event);

  kess_ansi_display* display;  // a child window of the frame
  kess_popup_button* controller;
  char refresh_command[kess_popup_command_max + 1];

 private:
  void OnResize(wxSizeEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnIconize(wxIconizeEvent& event);
  void repaint_handler(wxPaintEvent& event);
  void discard_erase_event_handler(wxEraseEvent& event);
  void close_window();
};
