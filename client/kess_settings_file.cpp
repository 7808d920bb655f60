// Settings file leaves; the files themselves are replaced atomically.
#include "kess_settings_file.h"

#include <cstdio>

#include "kess_xml.h"

void settings_write_leaf(kess_xml_writer& w, const char* key, const char* value) {
  w.start_tag(key, 0, nullptr);
  w.write_string(value);
  w.end_tag(nullptr, 0);
}

void settings_write_leaf(kess_xml_writer& w, const char* key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  settings_write_leaf(w, key, text);
}
