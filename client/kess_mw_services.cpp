// Services of the main frame for the panels: web addresses opened on the
// next tick (never inside a mouse handler) and client text queued for it.
#include <cstdio>

#include "kess_debug_log.h"
#include "kess_mw.h"
#include "kess_process.h"

char delayed_url_buffer[1024] = "";
int delayed_url_available = 0;

void kess_mw::open_url(const char* url) {
  if (!url) return;
  std::snprintf(delayed_url_buffer, sizeof delayed_url_buffer, "%s", url);
  KESS_LOG(2, "open_url() - '%s'.\n", delayed_url_buffer);
  delayed_url_available = 1;
}

int kess_mw::http_fork(const char* url) {
  if (url && kess_http_fork(url)) return 1;
  delayed_write("\n");
  delayed_write("\n");
  delayed_write("Sorry, but I can't seem open your browser.\n");
  delayed_write("\n");
  delayed_write(url);
  delayed_write("\n");
  delayed_write("\n");
  return 0;
}

void kess_mw::delayed_write(const char* text) {
  deferred_message.add(text);
  deferred_message_pending = 1;
}
