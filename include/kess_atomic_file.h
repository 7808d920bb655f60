// Replacing a file without ever losing the old one.
//
// The new content goes to a private temporary file beside the target
// ("<path>.tmp", mode 0600); commit() flushes it, checks every write and the
// close, forces it to disk and renames it over the target, then forces the
// directory entry to disk too. A save that fails anywhere leaves the old file
// exactly as it was; a crash mid-save leaves either the old or the new file.
#pragma once

#include <cstdio>
#include <string>

// Test hook: when set, commit() calls it with the target's path once the new
// content is complete on disk, just before renaming it over the target.
extern void (*kess_atomic_file_before_rename)(const char* path);

class kess_atomic_file_writer {
 public:
  kess_atomic_file_writer() = default;
  // Abandons an uncommitted save (the temporary file is removed).
  ~kess_atomic_file_writer();
  kess_atomic_file_writer(const kess_atomic_file_writer&) = delete;
  kess_atomic_file_writer& operator=(const kess_atomic_file_writer&) = delete;

  // Opens the temporary file for `path`; 1 on success, 0 with errno kept.
  int open(const char* path);
  // The stream to write the content to (null until open succeeded).
  FILE* stream() const { return file; }
  // Makes the new content the file at `path`. `content_ok` is the writer's own
  // verdict (0 when a write already failed): the save is then abandoned.
  // Returns 1 when the new file is in place, 0 when the old one was kept.
  int commit(int content_ok);
  // Removes the temporary file and keeps the old one.
  void abandon();

 private:
  FILE* file = nullptr;
  std::string target;
  std::string temporary;
};
