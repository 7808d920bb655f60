// The File, Help and web-page commands of the main frame: connecting, the
// saved log, clearing the scrollback, the in-game help requests, the About
// text and the game's web pages.
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <cerrno>
#include <cstdio>

#include "buffer.h"
#include "control_commands.h"
#include "kess_boot.h"
#include "kess_config_dir.h"
#include "kess_mw.h"
#include "kess_wx_unicode.h"

namespace {

// The same status bit that the dialogs test.
constexpr int state_connected = 8;

// The game's two web endpoints: the main site and the page server.
#define KESS_WEB_SITE "http://" EMBERMOOR_WEB_HOST
// The page server runs on the same host as the main site, on port 8080.
#define KESS_PAGE_SERVER "http://" EMBERMOOR_WEB_HOST ":8080"

// `id` is the key that find_web_page matches; `confirmation` is written to the display once the
// page has been opened.
struct web_page {
  int id;
  const char* url;
  const char* confirmation;
};

// Holds ids 79 to 92, one for each web menu handler. Lookup is by id, so the order of the rows
// does not matter.
const web_page web_pages[] = {
    {79, KESS_WEB_SITE "/?tq", "\nOpening the main Embermoor web page in your browser..."},
    {80, KESS_WEB_SITE "/forum", "\nOpening the Embermoor Player Forums in your browser..."},
    {81, KESS_WEB_SITE "/guides?tq", "\nOpening the Embermoor Player Guides page in your browser..."},
    {82, KESS_PAGE_SERVER "/help", "\nOpening the help page search engine in your browser..."},
    {83, KESS_WEB_SITE "/maps?tq", "\nOpening the Embermoor Maps page in your web browser..."},
    {84, KESS_PAGE_SERVER "/shops", "\nOpening the Embermoor Stores and Shops page in your web browser..."},
    {85, KESS_PAGE_SERVER "/spells", "\nOpening the Embermoor Spells and Skills page in your web browser..."},
    {86, KESS_WEB_SITE "/quests?tq", "\nOpening the Embermoor Quest Guides in your web browser..."},
    {87, KESS_PAGE_SERVER "/areas", "\nOpening the Embermoor Area list in your web browser..."},
    {88, KESS_PAGE_SERVER "/rules", "\nOpening the Embermoor Rules in your web browser..."},
    {89, KESS_PAGE_SERVER "/commands", "\nOpening the Embermoor Command list in your web browser..."},
    {90, KESS_PAGE_SERVER "/socials", "\nOpening the Embermoor Social list in your web browser..."},
    {91, KESS_PAGE_SERVER "/faq", "\nOpening the Embermoor FAQ in your web browser..."},
    {92, KESS_PAGE_SERVER "/changes", "\nOpening the Embermoor Changelog in your web browser..."},
};

}  // namespace

void kess_mw::display_write_menu_separator() {
  // The separator colour is switched on and then set to a fixed colour afterwards; the colour that
  // was active before is not restored.
  main_display->set_color(1, 51);
  display_write("\n=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=");
  main_display->set_color(0, 55);
}

void kess_mw::menu_file_connect(wxCommandEvent& event) {
  (void)event;
  if (connection.get_connection_status() & state_connected) {
    display_set_default_colors();
    display_write("\nYou are already connected to the server.\n");
  } else {
    // The connect is issued as a client control command, just as typing it would be.
    handle_async_control_command("connect", 0, kess_line_origin::client);
  }
  main_display->refresh_text();
}

void kess_mw::menu_file_logfile_save(wxCommandEvent& event) {
  (void)event;
  // Filter index 0 is HTML and index 1 is plain text, and this becomes the `html` flag.
  wxFileDialog dialog(this, "Save Logfile", "", "", "Save as HTML|*.html|Save as Plain Text|*.txt",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
  if (dialog.ShowModal() == wxID_OK) save_logfile_as(dialog.GetPath(), dialog.GetFilterIndex() == 0);
  main_display->refresh_text();
}

// The dialog asked about replacing the name as typed; a file that already
// has the longer name is asked about here.
int kess_mw::save_logfile_as(const wxString& chosen, int html) {
  // Choosing "log" with the HTML filter saves "log.html", asking first if that file exists. A name
  // that already has an extension keeps it, even if it differs from the filter. A refusal returns
  // 0 and writes nothing to the display.
  wxFileName name(chosen);
  if (name.HasName() && !name.HasExt()) {
    name.SetExt(html ? "html" : "txt");
    if (name.FileExists()) {
      wxMessageDialog ask(this, "A file named '" + name.GetFullName() + "' already exists. Do you want to replace it?",
                          "Save Logfile", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
      if (ask.ShowModal() != wxID_YES) return 0;
    }
  }
  return save_logfile(name.GetFullPath(), html);
}

// The path is opened in the file system's own encoding, so any folder name
// works; the file counts as saved only when every byte reached it and it
// closed cleanly.
int kess_mw::save_logfile(const wxString& path, int html) {
  // A UTF-8 copy of the path, used only in the messages shown to the player.
  Buffer shown;
  wx_utf8_buffer_print(path, shown);
  // Mode "wb" truncates an existing file.
  std::FILE* f = std::fopen(path.fn_str(), "wb");
  if (!f) {
    display_write("\n\nError - unable to open file '");
    display_write(shown.get_text());
    display_write("'.\nLogfile was not saved!\n\n");
    return 0;
  }
  if (html)
    main_display->render_html_to_file(f);
  else
    main_display->render_text_to_file(f);
  // ferror catches a write that failed during rendering, and fflush pushes out the buffered bytes.
  // fclose is always called and its result checked too, because the final write can fail there.
  const bool written = !std::ferror(f) && std::fflush(f) == 0;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    display_write("\n\nError - unable to write file '");
    display_write(shown.get_text());
    display_write("'.\nLogfile was not saved!\n\n");
    return 0;
  }
  display_write(html ? "\n\nHTML log saved to file '" : "\n\nPlain text log saved to file '");
  display_write(shown.get_text());
  display_write("'.\n\n");
  return 1;
}

void kess_mw::menu_view_clear_scrollback(wxCommandEvent& event) {
  (void)event;
  // Clears the channel window as well as the main scrollback.
  main_display->clear_scrollback();
  channel_window->clear();
  display_set_default_colors();
  display_write("\n");
  display_write("\n");
  display_write("Scrollback cleared.\n");
  display_write("\n");
  main_display->refresh_text();
}

namespace {

// The in-game help: asked of the server once logged in, else explained.
void mud_help(kess_mw& frame, const char* request) {
  const bool connected = frame.connection.get_connection_status() & state_connected;
  // Only at login_state 2 is the request sent to the server; otherwise the message explains
  // whether the player is offline or not yet logged in.
  if (connected && frame.login_state == 2) {
    frame.socket_send_command(request);
    return;
  }
  frame.display_set_default_colors();
  frame.display_write("\n");
  frame.display_write_menu_separator();
  frame.display_write("\n");
  frame.display_write(connected ? "\nSorry, but in-game help isn't available until after you have logged in."
                                : "\nYou must be connected to the server to view the in-game help.");
  frame.display_write("\n(The on-line help is the same, you could try there instead.)");
  frame.display_write("\n");
  frame.display_write_menu_separator();
  frame.display_write("\n");
  frame.main_display->refresh_text();
}

}  // namespace

void kess_mw::menu_help_mud_basic_help(wxCommandEvent& event) {
  (void)event;
  mud_help(*this, "help");
}

void kess_mw::menu_help_mud_more_help(wxCommandEvent& event) {
  (void)event;
  mud_help(*this, "help me");
}

void kess_mw::menu_help_about(wxCommandEvent& event) {
  (void)event;
  display_set_default_colors();
  display_write("\n");
  display_write_menu_separator();
  display_write("\nEmbermoor Client Version: ");
  display_write(kess_client_version);
  // The launcher line is shown only when that version string is non-empty.
  if (bootloader_version[0]) {
    display_write("\nLauncher Version:          ");
    display_write(bootloader_version);
  }
  display_write("\nClient config directory:   ");
  display_write(kess_client_get_config_directory_path());
  display_write("\n");
  display_write("Type //commands for the client's own commands, //help for its keys.");
  display_write_menu_separator();
  display_write("\n");
  // The server's version arrives later as ordinary output; it is asked for only when logged in.
  if ((connection.get_connection_status() & state_connected) && login_state == 2)
    socket_send_command("version");
  else
    display_write("\nUnable to retrieve server version.");
  main_display->refresh_text();
}

namespace {

// An id that is not in the table gives null, and both callers then do nothing.
const web_page* find_web_page(int id) {
  for (const web_page& page : web_pages)
    if (page.id == id) return &page;
  return nullptr;
}

}  // namespace

void kess_mw::open_web_page(int id) {
  const web_page* page = find_web_page(id);
  // The confirmation is shown only when http_fork reports success; an unknown id does nothing at
  // all.
  if (page && http_fork(page->url)) confirm_web_page(page->confirmation);
}

void kess_mw::open_web_page_later(int id) {
  // Hands the URL and its confirmation to open_url, which decides when and whether the
  // confirmation is shown.
  if (const web_page* page = find_web_page(id)) open_url(page->url, page->confirmation);
}

void kess_mw::confirm_web_page(const char* confirmation) {
  display_set_default_colors();
  display_write("\n");
  display_write(confirmation);
  display_write("\n");
  main_display->refresh_text();
}

// clang-format off
void kess_mw::menu_help_web_main(wxCommandEvent&) { open_web_page(79); }
// Each handler maps to one id in web_pages; an id missing from the table would make its menu item
// do nothing.
void kess_mw::menu_help_web_forum(wxCommandEvent&) { open_web_page(80); }
void kess_mw::menu_help_web_guides(wxCommandEvent&) { open_web_page(81); }
void kess_mw::menu_help_web_help(wxCommandEvent&) { open_web_page(82); }
void kess_mw::menu_help_web_maps(wxCommandEvent&) { open_web_page(83); }
void kess_mw::menu_help_web_shops(wxCommandEvent&) { open_web_page(84); }
void kess_mw::menu_help_web_skills(wxCommandEvent&) { open_web_page(85); }
void kess_mw::menu_help_web_quests(wxCommandEvent&) { open_web_page(86); }
void kess_mw::menu_help_web_areas(wxCommandEvent&) { open_web_page(87); }
void kess_mw::menu_help_web_rules(wxCommandEvent&) { open_web_page(88); }
void kess_mw::menu_help_web_commands(wxCommandEvent&) { open_web_page(89); }
void kess_mw::menu_help_web_socials(wxCommandEvent&) { open_web_page(90); }
void kess_mw::menu_help_web_faq(wxCommandEvent&) { open_web_page(91); }
void kess_mw::menu_help_web_changes(wxCommandEvent&) { open_web_page(92); }
// clang-format on
