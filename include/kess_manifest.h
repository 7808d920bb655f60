// Manifests of the sound-pack updater: (hash, size, name) records, the line
// format shared by the local manifest file and the server's list, the local
// manifest with its name index, and the user's exclude list.
//
// A line is: optional blanks and tabs, a hash word whose first ten characters
// are lowercase hexadecimal, a size, and the name (the rest of the line,
// blanks included). Empty lines and lines starting with '#' are comments.
// The hash is opaque text: it is compared, never computed.
//
// The local manifest reads back every line it writes: its reader takes lines
// of rbq_max_manifest_line characters, and a record whose line would be
// longer is never recorded (rbq_manifest_entry_refusal tells the updater
// before it fetches such a file).
#pragma once

#include <cstddef>

#include "buffer.h"
#include "kess_hash_table.h"

struct rbq_file_manifest_entry {
  rbq_file_manifest_entry() = default;
  ~rbq_file_manifest_entry();
  rbq_file_manifest_entry(const rbq_file_manifest_entry&) = delete;
  rbq_file_manifest_entry& operator=(const rbq_file_manifest_entry&) = delete;

  // Replaces the hash by a copy of `new_hash` (null leaves none).
  void update_hash(const char* new_hash);

  const char* name = nullptr;  // relative to the sound-pack directory
  const char* hash = nullptr;
  int size = 0;
  rbq_file_manifest_entry* next = nullptr;
};

// Longest hash text kept from a line.
constexpr int rbq_max_hash_length = Buffer::capacity - 1;
// Longest line of the local manifest file, its LF not counted: as long as
// a line of the server's list.
constexpr int rbq_max_manifest_line = Buffer::capacity - 1;

// Length of the line that the local manifest file holds for a record
// ("%s %10d %s": hash, size, name), its LF not counted.
size_t rbq_manifest_line_length(const rbq_file_manifest_entry* entry);

// Parses one manifest line. Returns 1 with *out set to a new record, 1 with
// *out null for a comment, 0 for a malformed line (reported with `source`,
// "file manifest" or "downloaded data", and the line itself).
int parse_manifest_entry(const char* source, const char* line, rbq_file_manifest_entry** out);

// Why a relative path would not stay inside its folder, or null when it
// does: it must not be empty or absolute, nor hold a "." or ".." component, a
// backslash or a control byte.
const char* kess_relative_path_refusal(const char* path);

// Why a record's name must not be installed, or null when it may be: the
// name must stay inside the sound-pack directory, away from the user's
// "custom/" sounds, the updater's "tmp/" and its own bookkeeping files.
const char* rbq_manifest_name_refusal(const char* name);

// Why a record of the server's list must not be installed, or null when it
// may be: its name is refused, or its line would not fit the local manifest.
const char* rbq_manifest_entry_refusal(const rbq_file_manifest_entry* entry);

// Appends text for a log or status line: control bytes and bytes above 126
// as \xNN, and at most `cap` characters of the text with "..." after a cut.
void rbq_append_printable(Buffer& out, const char* text, int cap = 200);

class rbq_file_manifest {
 public:
  rbq_file_manifest();
  ~rbq_file_manifest();
  rbq_file_manifest(const rbq_file_manifest&) = delete;
  rbq_file_manifest& operator=(const rbq_file_manifest&) = delete;

  // Reads a manifest file into this new, empty object: the number of records,
  // or -1 when it cannot be opened or a line is malformed (records read
  // before that line stay). A record that could not be written back whole
  // (only a hand-edited file holds one) is dropped with a note.
  int load_file(const char* path);
  // Replaces the file at `path` atomically: 1 written, 0 when anything failed
  // (the old file is then kept).
  int save_file(const char* path);
  rbq_file_manifest_entry* get(const rbq_file_manifest_entry* like) const;
  // Records `from`'s hash and size under its name (new names go first): 1,
  // or 0 with a note when its line would be longer than the file takes.
  int update_entry(const rbq_file_manifest_entry* from);
  // Drops the records whose file under `directory` is not a regular file;
  // returns how many remain.
  int remove_entries_for_deleted_files(const char* directory);

  rbq_file_manifest_entry* entries = nullptr;
  VoidPointerHashTable index;

 private:
  void add_to_index(rbq_file_manifest_entry* entry);
};

class rbq_exclude_manifest {
 public:
  rbq_exclude_manifest() = default;
  ~rbq_exclude_manifest();
  rbq_exclude_manifest(const rbq_exclude_manifest&) = delete;
  rbq_exclude_manifest& operator=(const rbq_exclude_manifest&) = delete;

  // Reads the names of an exclude list: their number, or -1 when the file
  // cannot be opened.
  int load_file(const char* path);
  // 1 when the entry's name is listed exactly.
  int contains(const rbq_file_manifest_entry* entry) const;

  rbq_file_manifest_entry* entries = nullptr;
};

// Deletes a list of records linked through `next`.
void rbq_delete_entries(rbq_file_manifest_entry* head);
