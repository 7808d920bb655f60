// Services of the main frame for the panels.
#include "kess_debug_log.h"
#include "kess_mw.h"

// The browser is not started from inside a mouse handler; until the tick
// opens deferred addresses, a clicked address is only noted in the log.
void kess_mw::open_url(const char* url) {
  if (!url) return;
  KESS_LOG(2, "open_url() - '%.1023s'.\n", url);
}
