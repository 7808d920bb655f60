// The application's network start-up and the process-wide frame icon bundle.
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
