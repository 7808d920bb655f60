// Program entry and the boot sequence of the application object.
#include <wx/display.h>
#include <wx/image.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "buffer.h"
#include "kess_boot.h"
#include "kess_config_dir.h"
#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_gui_app.h"
#include "kess_images.h"
#include "kess_mw.h"
#include "kess_soundpack.h"
#include "kess_random.h"
#include "kess_themes.h"
#include "kess_wx_unicode.h"
#include "tconfig.h"

wxIMPLEMENT_APP(kess_gui_app);

namespace {

// Hands the command line to kess_read_command_line in 8-bit form.
void read_toolkit_command_line(int argc, const wxCmdLineArgsArray& args) {
  std::vector<Buffer> texts(size_t(argc > 0 ? argc : 0));
  std::vector<const char*> argv8;
  for (size_t i = 0; i < texts.size(); i++) {
    wx_utf8_buffer_print(args[int(i)], texts[i]);
    argv8.push_back(texts[i].get_text());
  }
  kess_read_command_line(int(argv8.size()), argv8.data());
}

// Records the client area of the display that shows the window.
void record_display_size(const wxWindow* window) {
  int index = wxDisplay::GetFromWindow(window);
  if (index == wxNOT_FOUND) index = 0;
  const wxRect area = wxDisplay(unsigned(index)).GetClientArea();
  global_display_xsize = area.GetWidth();
  global_display_ysize = area.GetHeight();
  if (global_display_xsize < 1) {
    KESS_LOG(1, "Error in OnInit(), got bogus screen/display xsize of %d.  Setting to 640.\n", global_display_xsize);
    global_display_xsize = 640;
  }
  if (global_display_ysize < 1) {
    KESS_LOG(1, "Error in OnInit(), got bogus screen/display ysize of %d.  Setting to 480.\n", global_display_ysize);
    global_display_ysize = 480;
  }
  KESS_LOG(2, "OnInit(), got screen/display size of %d, %d.\n", global_display_xsize, global_display_ysize);
}

}  // namespace

namespace {

// The client draws everything itself and never uses OpenGL, so the toolkit
// need not load a GL driver to choose its visuals (some hundred ms of the
// start-up). Set before main, so before the toolkit starts; a setting of the
// user's own stays. Taken away again once the toolkit runs, so that programs
// the client starts (the browser) do not inherit it.
struct toolkit_environment {
  toolkit_environment() : gl_disabled(std::getenv("GDK_GL") == nullptr && setenv("GDK_GL", "disable", 0) == 0) {}
  void restore() {
    if (gl_disabled) unsetenv("GDK_GL");
    gl_disabled = false;
  }
  bool gl_disabled;
} startup_environment;

}  // namespace

bool kess_gui_app::OnInit() {
  startup_environment.restore();
  // No window of the client handles idle or update-UI events: the toolkit
  // need not offer them to every window after every event (the 20 ms tick
  // would otherwise walk the whole window tree fifty times a second).
  wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  if (!kess_client_set_up_config_directory("Embermoor")) {
    std::fputs("Boot failed, unable to get at system config directory.\n", stdout);
    std::fflush(stdout);
    std::exit(1);
  }
  downloader_verbose_level = 1;
  kess_client_debug_log_level = 3;
  Buffer log_name(kess_client_get_config_directory_path());
  log_name.add("/tessary_log.txt");
  kess_client_set_debug_logfile_name(log_name.get_text());
  KESS_LOG(2, "--------------------------- BOOT START --------------------------\n");
  // From here on SIGTERM and SIGHUP wait for the main frame's tick.
  kess_install_termination_handlers();

  // TLS start-up reads the whole system trust store (tens of ms); it runs
  // beside the rest of the boot, which touches no TLS, and is waited for
  // once the window is shown: before the sound pack updater starts and
  // before the window's first tick can connect.
  std::thread network_startup([] { kess_gui_app_network_startup(); });
  xrand_initialize();
  initialize_themes();
  wxImage::AddHandler(new wxPNGHandler);
  construct_all_images();
  kess_create_shared_fonts();
  // After the fonts: a new character record takes its font defaults from them.
  load_system_config();
  read_toolkit_command_line(argc, argv);
  reset_theme();

  kess_mw* window = new kess_mw("Embermoor", wxDefaultPosition, wxSize(984, 728));
  window->Show(true);
  SetTopWindow(window);
  record_display_size(window);
  // The end of the desktop session ends the client as closing its window
  // does, without waiting on any dialog.
  Bind(wxEVT_END_SESSION, &kess_mw::OnEndSession, window);

  network_startup.join();
  kess_soundpack::start_updater();
  return true;
}

int kess_gui_app::OnExit() {
  KESS_LOG(2, "--------------------------- PROGRAM EXIT --------------------------\n");
  return 0;
}
