// Writing settings files: their leaves, and the atomic writer that saves them
// without ever losing the old file (kess_atomic_file.h).
#pragma once

#include "kess_atomic_file.h"

class kess_xml_writer;

// Writes one leaf tag <key>value</key> of a settings file.
void settings_write_leaf(kess_xml_writer& w, const char* key, const char* value);
void settings_write_leaf(kess_xml_writer& w, const char* key, int value);

// Settings files are saved through the atomic writer.
using kess_settings_file_writer = kess_atomic_file_writer;
