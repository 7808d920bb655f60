// What the stream parser hands on: text runs for the displays and completed
// tags. Until the tag dispatcher exists, server text goes to the current
// display (the main display unless a popup took its place) and tags are
// traced in the debug log; the "sound" tag plays its sound while sound is on.
#include <cstring>

#include "kess_debug_log.h"
#include "kess_mw.h"
#include "kess_soundpack.h"
#include "tconfig.h"

void kess_mw::display_socket_data(const char* text, int count) {
  KESS_LOG(3, "server text (%d bytes): '%.*s'\n", count, count, text);
  current_display->display_socket_data(text, count);
}

void kess_mw::process_tagged_data(const char* name, const char* data, int length) {
  KESS_LOG(3, "server tag '%s', %d bytes of data.\n", name, length);
  if (!std::strcmp(name, "sound") && TConfig::GetSystemAudio()) kess_soundpack::parse_audio_tag(data);
}
