// Writing settings files: their leaves, the atomic writer that saves them
// without ever losing the old file (kess_atomic_file.h), and what the player
// is told about files that did not load cleanly or could not be saved.
//
// A settings file that did not load cleanly (the reader met malformed data,
// elements were left open, or a character file held no record of that
// character) is kept beside itself before anything replaces it: as
// "<file>.damaged", or "<file>.damaged.2" to "<file>.damaged.9" while
// earlier kept copies are there, as a hard link (a copy where the file
// system has none). That happens once, when the file is loaded; the main
// display then says where the copy is. A file that could not be kept is
// tried again before each save of it and is not replaced until it is kept.
//
// A save that fails is told in the main display once per run, with the
// file and the reason; the old file stays as it was. Messages given before
// the main frame exists wait for it (kess_mw::queue_client_text).
#pragma once

#include <string>

#include "kess_atomic_file.h"
#include "kess_xml.h"

// Writes one leaf tag <key>value</key> of a settings file.
void settings_write_leaf(kess_xml_writer& w, const char* key, const char* value);
void settings_write_leaf(kess_xml_writer& w, const char* key, int value);

// A writer that builds a settings file's content in memory, so that a save
// can compare it with what the file already holds.
class settings_text_writer : public kess_xml_writer {
 public:
  std::string text;

 protected:
  int internal_print_function(const char* part) override;
};

// The settings file at `path` did not load cleanly: keeps it (see above) and
// tells the player. An empty file holds nothing to keep.
void settings_file_damaged(const char* path);
// 1 when the file at `path` may be replaced or removed: it did not load
// damaged in this run, or it is kept now (tried again here); 0 with errno set.
int settings_file_is_safe_to_replace(const char* path);
// Tells the player that the settings file (or folder) at `path` could not be
// saved, and why; only the first failure of a run is told.
void settings_save_failed(const char* path, const char* reason);
// Forgets the damaged files and the told failure (a new start-up in tests).
void settings_files_forget();

// A settings file saved through the atomic writer. Opening refuses to
// replace a damaged file that is not kept; a failed open or commit is told
// to the player (settings_save_failed) with the reason, errno kept.
class kess_settings_file_writer : public kess_atomic_file_writer {
 public:
  int open(const char* path);
  int commit(int content_ok);

 private:
  std::string target;
};
