// What the stream parser hands on: text runs for the displays and completed
// tags. Until the tag dispatcher exists, server text goes to the current
// display (the main display unless a popup took its place); the automap's
// tags reach the automap and the others are only traced in the debug log.
#include <cstring>

#include "kess_debug_log.h"
#include "kess_mw.h"

void kess_mw::display_socket_data(const char* text, int count) {
  KESS_LOG(3, "server text (%d bytes): '%.*s'\n", count, count, text);
  current_display->display_socket_data(text, count);
}

void kess_mw::process_tagged_data(const char* name, const char* data, int length) {
  KESS_LOG(3, "server tag '%s', %d bytes of data.\n", name, length);
  // The automap's tags.
  if (!std::strcmp(name, "map"))
    automap_display->renderer.display_socket_data(data, length);
  else if (!std::strcmp(name, "walkfail"))
    automap_display->renderer.walk_fail(data, length);
  else if (!std::strcmp(name, "areaname"))
    automap_display->set_area_name(data);
  else if (!std::strcmp(name, "combat"))
    automap_display->set_combat_mode(data);
  else if (!std::strcmp(name, "ncombat"))
    automap_display->clear_combat_mode(data);
}
