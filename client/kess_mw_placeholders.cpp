// Stand-ins for panels that are not built yet.
#include "kess_mw_placeholders.h"

#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_mw.h"
#include "tconfig.h"

void kess_mw::incr_automap_size() {
  automap_display->incr_size();
  resize();
  Refresh();
}

void kess_mw::decr_automap_size() {
  automap_display->decr_size();
  resize();
  Refresh();
}

// Stand-in: the menus give the "config" tag its panel actions.
void kess_mw::config_cmd_process(const char* data) {
  kess_log_text shown;
  KESS_LOG(3, "kess_mw::config_cmd_process() - '%s'.\n", kess_log_escape(shown, data));
}
