// The five small dialogs that ask before quitting or disconnecting while a
// character is in the game. The main frame builds one of each, hidden, and
// raises them modelessly; each button sends its lines through the frame's
// line entry point and hides its dialog. Cancel, the close box and Escape
// only hide the dialog.
#pragma once

#include <wx/dialog.h>
#include <wx/event.h>

// Logged in: "Save and Quit" from the File menu.
class kess_save_quit_dialog : public wxDialog {
 public:
  kess_save_quit_dialog(wxWindow* parent, int id, const wxString& title);
  void logoff_handler(wxCommandEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};

// Logged in: closing the main window.
class kess_pgm_exit_dialog : public wxDialog {
 public:
  kess_pgm_exit_dialog(wxWindow* parent, int id, const wxString& title);
  void logoff_handler(wxCommandEvent& event);
  void quit_handler(wxCommandEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};

// Logged in: "Disconnect" from the File menu.
class kess_disconnect_dialog : public wxDialog {
 public:
  kess_disconnect_dialog(wxWindow* parent, int id, const wxString& title);
  void logoff_handler(wxCommandEvent& event);
  void disconnect_handler(wxCommandEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};

// A new character is being created: disconnecting.
class kess_newbie_disconnect_dialog : public wxDialog {
 public:
  kess_newbie_disconnect_dialog(wxWindow* parent, int id, const wxString& title);
  void disconnect_handler(wxCommandEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};

// A new character is being created: quitting.
class kess_newbie_quit_dialog : public wxDialog {
 public:
  kess_newbie_quit_dialog(wxWindow* parent, int id, const wxString& title);
  void quit_handler(wxCommandEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};
