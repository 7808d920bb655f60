// The exit and disconnect dialogs, and the frame's decisions on quitting,
// "Save and Quit" and "Disconnect" that raise them.
#include "kess_dialogs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "control_commands.h"
#include "kess_debug_log.h"
#include "kess_mw.h"

namespace {

// Bit of the connection status word that frame_connected tests; the other bits of the status are
// ignored.
constexpr int state_connected = 8;

// True whenever the state_connected bit is set, whatever the other bits hold: a status of 9 (8 |
// 1) counts as connected, a status of 4 does not.
bool frame_connected(kess_mw& frame) { return (frame.connection.get_connection_status() & state_connected) != 0; }

// Routes a line through the main window's control-command handler, marked as coming from the
// client, and passes `echo` through unchanged; with no main window the line is silently dropped.
void send(const char* line, int echo) {
  if (main_window) main_window->handle_async_control_command(line, echo, kess_line_origin::client);
}

// The text centred above the buttons. `no_label` null: no negative button.
void build_dialog(wxDialog* d, const char* text, const char* ok_label, const char* no_label, bool bottom_spacer) {
  // SetSizer hands the sizer to the dialog, and every control is created with `d` as its parent,
  // so nothing built here is freed by hand.
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  d->SetSizer(sizer);
  sizer->Add(new wxStaticText(d, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL), 0,
             wxALL | wxALIGN_CENTER, 10);
  // The standard button sizer puts OK, No and Cancel in the platform's order only when Realize
  // runs, so Realize must come after the last AddButton.
  auto* buttons = new wxStdDialogButtonSizer;
  buttons->AddButton(new wxButton(d, wxID_OK, ok_label));
  if (no_label) buttons->AddButton(new wxButton(d, wxID_NO, no_label));
  // Cancel has no entry in the event tables, so wxDialog's own wxID_CANCEL handling closes the
  // dialog and nothing is sent.
  buttons->AddButton(new wxButton(d, wxID_CANCEL, "&Cancel"));
  buttons->Realize();
  sizer->Add(buttons, 0, wxALL | wxALIGN_CENTER, 10);
  if (bottom_spacer) sizer->AddSpacer(12);
  // The minimum size comes from the laid-out text and buttons, and Fit shrinks the dialog to it;
  // raise_dialog later reads this size to centre the dialog.
  sizer->SetSizeHints(d);
  d->Fit();
}

// The orderly log-off of the two quit dialogs: leave any fight or place
// first, then quit without the server's questions; twice, in case the first
// recall is refused.
void send_forced_logoff() {
  // All five lines go without echo, unlike the disconnect dialog, which echoes its last quit.
  send("", 0);
  send("recall", 0);
  send("quit -f", 0);
  send("recall", 0);
  send("quit -f", 0);
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(kess_save_quit_dialog, wxDialog)
  EVT_BUTTON(wxID_OK, kess_save_quit_dialog::logoff_handler)
wxEND_EVENT_TABLE()
wxBEGIN_EVENT_TABLE(kess_pgm_exit_dialog, wxDialog)
  EVT_BUTTON(wxID_NO, kess_pgm_exit_dialog::quit_handler)
  EVT_BUTTON(wxID_OK, kess_pgm_exit_dialog::logoff_handler)
wxEND_EVENT_TABLE()
wxBEGIN_EVENT_TABLE(kess_disconnect_dialog, wxDialog)
  EVT_BUTTON(wxID_NO, kess_disconnect_dialog::disconnect_handler)
  EVT_BUTTON(wxID_OK, kess_disconnect_dialog::logoff_handler)
wxEND_EVENT_TABLE()
wxBEGIN_EVENT_TABLE(kess_newbie_disconnect_dialog, wxDialog)
  EVT_BUTTON(wxID_OK, kess_newbie_disconnect_dialog::disconnect_handler)
wxEND_EVENT_TABLE()
wxBEGIN_EVENT_TABLE(kess_newbie_quit_dialog, wxDialog)
  EVT_BUTTON(wxID_OK, kess_newbie_quit_dialog::quit_handler)
wxEND_EVENT_TABLE()
// clang-format on

kess_save_quit_dialog::kess_save_quit_dialog(wxWindow* parent, int id, const wxString& title)
    : wxDialog(parent, id, title) {
  // Passing a null `no_label` leaves only Save and Quit and Cancel.
  build_dialog(this, "Log off and save your character?", "&Save and Quit", nullptr, false);
}

// Only hides the dialog; the object stays alive so that raise_dialog can show it again.
void kess_save_quit_dialog::logoff_handler(wxCommandEvent& event) {
  (void)event;
  KESS_LOG(2, "kess_save_quit_dialog::logoff_handler()\n");
  send_forced_logoff();
  Hide();
}

kess_pgm_exit_dialog::kess_pgm_exit_dialog(wxWindow* parent, int id, const wxString& title)
    : wxDialog(parent, id, title) {
  // OK logs off, No (Exit Program) shuts down at once, and Cancel keeps playing.
  build_dialog(this, "You are currently connected to the game.\n\nLog off and save your character?", "&Logoff",
               "&Exit Program", false);
}

void kess_pgm_exit_dialog::logoff_handler(wxCommandEvent& event) {
  (void)event;
  KESS_LOG(2, "kess_pgm_exit_dialog::logoff_handler()\n");
  send_forced_logoff();
  Hide();
}

// Shuts the program down without sending any log-off lines to the server.
void kess_pgm_exit_dialog::quit_handler(wxCommandEvent& event) {
  (void)event;
  KESS_LOG(2, "kess_pgm_exit_dialog::quit_handler()\n");
  if (main_window) main_window->system_shutdown_handler();
  Hide();
}

kess_disconnect_dialog::kess_disconnect_dialog(wxWindow* parent, int id, const wxString& title)
    : wxDialog(parent, id, title) {
  build_dialog(this,
               "You are currently connected to the game.\n\n"
               "If possible, you should 'recall' and 'quit'\n"
               "to log off your character instead of disconnecting.\n"
               "Otherwise, your character may be stranded in\n"
               "the game world without you controlling it.\n\n"
               "To try to log off the game, click the 'Logoff' button.\n"
               "If you really just want to disconnect, click 'Disconnect'.",
               "&Logoff", "&Disconnect", true);
}

// Offline, "quit" would be the client's own command and end the program; the
// player only asked to leave the game, so a dialog raised before the link
// dropped just closes.
void kess_disconnect_dialog::logoff_handler(wxCommandEvent& event) {
  (void)event;
  KESS_LOG(2, "kess_disconnect_dialog::logoff_handler()\n");
  // The connection is checked again at click time because the link may have dropped while the
  // dialog was open. This path sends plain quit rather than quit -f, and echoes only the final
  // quit.
  if (main_window && frame_connected(*main_window)) {
    send("", 0);
    send("recall", 0);
    send("quit", 0);
    send("recall", 0);
    send("quit", 1);
  }
  Hide();
}

void kess_disconnect_dialog::disconnect_handler(wxCommandEvent& event) {
  (void)event;
  KESS_LOG(2, "kess_disconnect_dialog::disconnect_handler()\n");
  // Sent without checking the connection, unlike logoff_handler.
  send("//disconnect", 0);
  Hide();
}

kess_newbie_disconnect_dialog::kess_newbie_disconnect_dialog(wxWindow* parent, int id, const wxString& title)
    : wxDialog(parent, id, title) {
  // The OK button carries the Disconnect label; there is no No button.
  build_dialog(this, "If you disconnect now, your new character may be lost!\n\nAre you sure?", "&Disconnect", nullptr,
               true);
}

void kess_newbie_disconnect_dialog::disconnect_handler(wxCommandEvent& event) {
  (void)event;
  KESS_LOG(2, "kess_newbie_disconnect_dialog::disconnect_handler()\n");
  send("//disconnect", 0);
  Hide();
}

kess_newbie_quit_dialog::kess_newbie_quit_dialog(wxWindow* parent, int id, const wxString& title)
    : wxDialog(parent, id, title) {
  build_dialog(this,
               "Your new character is not yet fully created.\nIf you quit now, your work may be lost.\n\nAre you sure?",
               "&Quit", nullptr, true);
}

// Same path as the exit dialog's Exit Program button: shutdown with nothing sent to the server.
void kess_newbie_quit_dialog::quit_handler(wxCommandEvent& event) {
  (void)event;
  KESS_LOG(2, "kess_newbie_quit_dialog::quit_handler()\n");
  if (main_window) main_window->system_shutdown_handler();
  Hide();
}

// Centred over the frame, in front; an open dialog is brought back.
void kess_mw::raise_dialog(wxDialog* d) {
  // For a frame at x=100 that is 800 wide and a dialog 300 wide, x = 100 + (800 - 300) / 2 = 350.
  // A dialog wider than the frame gets a negative offset and sits past the frame's left edge.
  const wxRect frame = GetRect();
  const wxSize size = d->GetSize();
  d->Move(frame.x + (frame.width - size.x) / 2, frame.y + (frame.height - size.y) / 2);
  // Show on a dialog that is already shown would do nothing; hiding it first makes Show act again.
  if (d->IsShown()) d->Hide();
  // The dialog is modeless, so this returns at once and the player's choice is acted on later in
  // the button handlers.
  d->Show();
}

// Offline, the program quits at once. At login_state 2 the server is asked with quit -check and
// the exit dialog is raised. At login_state 1 the newbie warning is raised. Any other state while
// connected also quits at once.
void kess_mw::verify_program_exit() {
  KESS_LOG(2, "kess_mw::verify_program_exit()\n");
  if (!frame_connected(*this)) {
    system_shutdown_handler();
  } else if (login_state == 2) {
    // Sent before the dialog appears, and whatever the player then picks.
    handle_async_control_command("quit -check", 0, kess_line_origin::client);
    raise_dialog(pgm_exit_dialog);
  } else if (login_state == 1) {
    KESS_LOG(2, "kess_mw::verify_program_exit() - raising dialog for newbie create mode\n");
    raise_dialog(newbie_quit_dialog);
  } else {
    system_shutdown_handler();
  }
}

void kess_mw::menu_file_quit(wxCommandEvent& event) {
  (void)event;
  verify_program_exit();
}

void kess_mw::menu_file_save_and_quit(wxCommandEvent& event) {
  (void)event;
  KESS_LOG(2, "kess_mw::menu_file_save_and_quit()\n");
  // Unlike verify_program_exit, the logged-in case sends no quit -check and raises the save-quit
  // dialog, which has no Exit Program button.
  const bool connected = frame_connected(*this);
  if (connected && login_state == 2)
    raise_dialog(save_quit_dialog);
  else if (connected && login_state == 1)
    raise_dialog(newbie_quit_dialog);
  else
    system_shutdown_handler();
}

// Does nothing offline. At login_state 1 the newbie warning is raised; any other connected state
// gets the general disconnect dialog.
void kess_mw::verify_disconnect() {
  KESS_LOG(2, "kess_mw::verify_disconnect\n");
  if (!frame_connected(*this)) return;
  // The cast gives both branches of the conditional the common type wxDialog*, since the two
  // dialog pointers differ in type.
  raise_dialog(login_state == 1 ? static_cast<wxDialog*>(newbie_disconnect_dialog) : disconnect_dialog);
}

void kess_mw::menu_file_disconnect(wxCommandEvent& event) {
  (void)event;
  if (!frame_connected(*this)) {
    display_set_default_colors();
    display_write("\nYou are not connected to the server.\n");
  } else if (login_state == 1 || login_state == 2) {
    verify_disconnect();
  } else {
    handle_async_control_command("//disconnect", 0, kess_line_origin::client);
  }
  // Runs in all three branches, including the one where raise_dialog has only shown a dialog.
  main_display->refresh_text();
}
