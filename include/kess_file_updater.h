// Keeps a local directory in step with a file tree on a web server: fetches
// the server's list, compares every record with the local manifest, downloads
// each new or changed file to a temporary file (stopping as soon as it
// differs from the size the list gives), checks its size against the list,
// syncs its data to the disk, renames it into place and syncs the folder,
// and only then records it in the local manifest (saved at most every ten
// seconds during a run and once at its end), so that a crash never leaves a
// short file recorded as current.
//
// Records are checked before anything is chosen (rbq_manifest_entry_refusal:
// the name, and a line the local manifest can read back): a refused record
// is skipped with a status text, like an excluded one. The updater speaks
// to its user only through the callbacks; it runs in the calling thread and
// blocks it for the whole run.
#pragma once

#include <cstdint>

#include "kess_manifest.h"
#include "kess_pointer_array.h"

// Result codes of kess_file_updater::update.
enum kess_file_updater_result {
  KESS_UPDATE_DONE = 0,             // every chosen file was tried
  KESS_UPDATE_NO_TMP_FILE = 1,      // no temporary file set
  KESS_UPDATE_NO_TARGET = 2,        // no target directory set
  KESS_UPDATE_NO_MANIFEST = 3,      // no local manifest path set
  KESS_UPDATE_LIST_FAILED = 4,      // the server's list failed or was malformed
  KESS_UPDATE_UNWRITABLE = 5,       // temporary file or target directory unwritable
  KESS_UPDATE_SAVE_FAILED = 6,      // the local manifest could not be saved
};

class kess_file_updater {
 public:
  kess_file_updater();
  ~kess_file_updater();
  kess_file_updater(const kess_file_updater&) = delete;
  kess_file_updater& operator=(const kess_file_updater&) = delete;

  // Set-up, in this order.
  int set_download_target_directory(const char* directory);
  int set_download_tmp_filename(const char* path);
  // Loads the local manifest and drops the records whose file is gone; 0
  // when it is missing or malformed (the records read so far are kept).
  int use_local_manifest(const char* path);
  int use_local_exclude_manifest(const char* path);

  // The whole run: fetch root_path + "/" + list_name from host, choose, then
  // install the chosen files. A kess_file_updater_result.
  int update(const char* host, const char* root_path, const char* list_name);
  // Downloads and installs the given records (the second half of the run).
  int update(const char* host, const char* root_path, const PointerArray<const rbq_file_manifest_entry>& files);
  // 1 when root_path + "/" + name was downloaded into the temporary file.
  // The name is percent-encoded (all but A-Z a-z 0-9 - . _ ~ and '/'), so the
  // server reads it as listed; root_path is sent as it is.
  // With a size (not negative), a body of any other length is refused as
  // soon as that shows, so the temporary file never grows past it.
  int download_file(const char* host, const char* root_path, const char* name, int size = -1);

  int should_update_based_on_manifest_entry(const rbq_file_manifest_entry* remote);
  int should_update(const rbq_file_manifest_entry* remote);
  int check_download_tmp_filename();
  int check_download_path_base();

  // Manifest saves: 1 when nothing failed. A failed save sets save_failed.
  int try_file_save();
  int finish_file_save();
  void clear_file_save();
  void update_progress();
  void user_print_status(const char* text);

  static void remote_manifest_download_progress_callback(void* self, int received, int expected);
  static void download_progress_callback(void* self, int received, int expected);

  rbq_exclude_manifest exclude_list;
  rbq_file_manifest manifest;
  const char* manifest_path = nullptr;
  const char* download_tmp_filename = nullptr;
  const char* download_target_directory = nullptr;
  int manifest_dirty = 0;
  int64_t last_save_time = 0;
  int verbose = 0;
  int pause_between_files_ms = 0;
  double current_file_bytes = 0;
  void* user_context = nullptr;
  void (*file_progress_callback)(void* user, int received, int expected) = nullptr;
  void (*overall_progress_callback)(void* user, double done, double total) = nullptr;
  void (*status_callback)(void* user, const char* text) = nullptr;
  int (*filter_callback)(const char* name) = nullptr;
  int local_entries_loaded = 0;
  int local_entries_kept = 0;
  int remote_records = 0;
  int files_skipped = 0;
  int files_to_update = 0;
  int files_updated = 0;
  int download_failures = 0;
  int other_failures = 0;
  double total_bytes = 0;
  double attempted_bytes = 0;
  double progress_bytes = 0;
  double updated_bytes = 0;

  // Wall-clock seconds for the save throttle (kess_gettimeofday_seconds).
  int64_t (*clock)() = nullptr;
  int save_failed = 0;

 private:
  int save_manifest(const char* verbose_text);
  void verbose_status(const char* text);
  void verbose_loaded(int count, const char* what, const char* path);
  void file_status(const char* before, const char* name, const char* after);
  void refused_status(const char* before, const char* name, const char* refusal);
  int64_t now() const;
};
