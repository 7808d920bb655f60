// The application's network start-up and the process-wide frame icon bundle.
#include <wx/thread.h>

#include <csignal>

#include "kess_debug_log.h"
#include "kess_gui_app.h"
#include "kess_ssl.h"

wxIconBundle kess_gui_app::global_frame_icons;
int kess_gui_app::global_frame_icons_built = 0;

int kess_gui_app::kess_gui_app_network_startup() {
  // Writes to a closed socket then fail with an error code instead of
  // ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  if (kess_ssl_startup()) return 1;
  KESS_LOG(1, "Boot failed, SSL startup is broken.\n");
  return 0;
}

wxIconBundle* kess_gui_app::kess_gui_app_get_frame_icon_bundle() {
  return global_frame_icons_built ? &global_frame_icons : nullptr;
}

void kess_gui_app::kess_gui_app_set_frame_icon(wxIcon& icon) {
  global_frame_icons.AddIcon(icon);
  global_frame_icons_built = 1;
}

namespace {

// Only the main thread reads or writes these.
bool quiet_tick_marked = false;
bool quiet_ticks_off = false;

}  // namespace

void kess_gui_app::WakeUpIdle() {
  if (idle_wake_wanted()) wxApp::WakeUpIdle();
}

bool kess_gui_app::idle_wake_wanted() {
  if (!wxThread::IsMain() || !quiet_tick_marked) return true;
  quiet_tick_marked = false;
  return false;
}

void kess_gui_app::tick_begins() {
  if (quiet_tick_marked) quiet_ticks_off = true;
  quiet_tick_marked = false;
}

void kess_gui_app::note_quiet_tick() {
  if (!quiet_ticks_off) quiet_tick_marked = true;
}

bool kess_gui_app::quiet_ticks_in_use() { return !quiet_ticks_off; }
