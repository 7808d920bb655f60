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
