// What the stream parser hands on: text runs for the displays and completed
// tags. Until the tag dispatcher exists, server text goes to the current
// display (the main display unless a popup took its place) and tags are only
// traced in the debug log.
#include "kess_debug_log.h"
#include "kess_mw.h"

void kess_mw::display_socket_data(const char* text, int count) {
  KESS_LOG(3, "server text (%d bytes): '%.*s'\n", count, count, text);
  current_display->display_socket_data(text, count);
}

void kess_mw::process_tagged_data(const char* name, const char* data, int length) {
  (void)data;
  KESS_LOG(3, "server tag '%s', %d bytes of data.\n", name, length);
}
