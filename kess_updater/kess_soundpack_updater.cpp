// The sound-pack updater thread and its passes.
#include "kess_soundpack_updater.h"

#include "buffer.h"
#include "kess_config_dir.h"
#include "kess_debug_log.h"
#include "kess_file_updater.h"
#include "kess_files.h"
#include "kess_thread.h"
#include "kess_updater_connection.h"

// Nonzero makes the file updater verbose and prints per-file progress dots; zero prints overall
// percentage lines instead.
int downloader_verbose_level = 0;
// Seconds timestamp of the last percentage check; update_progress_callback prints at most once per
// distinct second.
int64_t last_progress_report_time = 0;

namespace {

// A relaxed load is enough, as the value only gates log output.
int log_level() { return kess_client_debug_log_level.load(std::memory_order_relaxed); }

// The updater's part of a pass, with the lock held: 1 success, 0 failure.
int run_updater(const Buffer& dir, const Buffer& manifest, const Buffer& exclude, const Buffer& tmp) {
  // The target directory and temporary file must both be usable before anything is downloaded; a
  // manifest that fails to load is only logged and the pass continues.
  kess_file_updater updater;
  updater.verbose = downloader_verbose_level;
  updater.status_callback = &print_callback;
  updater.user_context = nullptr;
  if (!updater.set_download_target_directory(dir.get_text())) {
    KESS_LOG(3, "Unable to access destination directory '%s', aborting update.\n", dir.get_text());
    return 0;
  }
  if (!updater.set_download_tmp_filename(tmp.get_text())) {
    KESS_LOG(3, "Unable to access temporary download file '%s', aborting update.\n", tmp.get_text());
    return 0;
  }
  if (!updater.use_local_manifest(manifest.get_text()))
    KESS_LOG(3, "Error loading manifest file '%s', creating new.\n", manifest.get_text());
  // A missing exclude list is normal.
  updater.use_local_exclude_manifest(exclude.get_text());
  updater.file_progress_callback = &file_download_progress_callback;
  updater.overall_progress_callback = &update_progress_callback;
  // Starting the clock here keeps a percentage line from printing within the same second the
  // update begins.
  last_progress_report_time = kess_gettimeofday_seconds();
  const int result = updater.update(kess_updater_web_host(), soundpack_root_path, soundpack_list_name);
  // A failed manifest save and any other result except KESS_UPDATE_DONE count as failure, so the
  // caller waits only the retry interval.
  if (result == KESS_UPDATE_SAVE_FAILED) {
    KESS_LOG(1, "Soundpack update could not save its manifest file '%s'.\n", manifest.get_text());
    return 0;
  }
  if (result != KESS_UPDATE_DONE) return 0;
  // The count line is printed only when some files needed updating.
  if (updater.files_to_update != 0)
    KESS_LOG(3, "%d/%d files successfully updated.\n", updater.files_updated, updater.files_to_update);
  return 1;
}

}  // namespace

// Returns how many milliseconds to sleep before the next pass: the retry interval on any failure,
// the success interval otherwise.
int soundpack_update_pass(const char* config_dir) {
  Buffer dir(config_dir);
  dir.add("/soundpack/");
  // Mode 0700 limits the directory to the owning user.
  if (!kess_create_and_check_writeable_directory(dir.get_text(), 0700, nullptr)) {
    KESS_LOG(1, "Unable to create soundpack directory '%s'.\n", dir.get_text());
    return soundpack_retry_wait_ms;
  }
  Buffer lock_path(dir);
  lock_path.add("download.lck");
  // A negative result means the lock is already held, so this pass skips the update instead of
  // waiting for it.
  const int lock = kess_try_get_file_lock(lock_path.get_text());
  if (lock < 0) {
    KESS_LOG(2, "Soundpack update already in progress, doing nothing.\n");
    return soundpack_retry_wait_ms;
  }
  // All working files live under the soundpack directory; the temporary download file sits in its
  // tmp subdirectory.
  Buffer manifest(dir), exclude(dir), tmp(dir);
  manifest.add("update_manifest.lst");
  exclude.add("update_exclude.lst");
  tmp.add("tmp/update.tmp");
  if (downloader_verbose_level >= 1 && log_level() >= 3) {
    kess_client_debug_log_function("Filesystem updater -------\n");
    kess_client_debug_log_function("Server name:       %s\n", kess_updater_web_host());
    kess_client_debug_log_function("Root path:         %s\n", soundpack_root_path);
    kess_client_debug_log_function("Remote file list:  %s\n", soundpack_list_name);
    kess_client_debug_log_function("Destination path:  %s\n", dir.get_text());
    kess_client_debug_log_function("Local manifest:    %s\n", manifest.get_text());
    kess_client_debug_log_function("Local ignore list: %s\n", exclude.get_text());
    kess_client_debug_log_function("Temporary file:    %s\n", tmp.get_text());
  }
  int wait = soundpack_success_wait_ms;
  if (run_updater(dir, manifest, exclude, tmp)) {
    KESS_LOG(3, "Soundpack update success, sleeping six hours.\n");
  } else {
    KESS_LOG(1, "Soundpack update failed?  Trying again in ten minutes.\n");
    wait = soundpack_retry_wait_ms;
  }
  // The lock is released on both outcomes; the earlier returns happen before it is held.
  kess_release_file_lock(lock);
  return wait;
}

// Never returns: each pass is preceded by soundpack_first_sleep_ms and followed by the delay the
// pass returns.
int soundpack_update_main_thread(void*) {
  for (;;) {
    kess_sleep_ms(soundpack_first_sleep_ms);
    kess_sleep_ms(soundpack_update_pass(kess_client_get_config_directory_path()));
  }
}

// Returns 1 when the thread starts; otherwise it logs and returns 0.
int kess_soundpack_start_updater_thread() {
  if (kess_thread_create("soundpack updater", &soundpack_update_main_thread, nullptr)) return 1;
  KESS_LOG(1, "Error in kess_soundpack::start_updater(), unable to create downloader thread.\n");
  return 0;
}

// ---------------------------------------------------------------- callbacks

void print_callback(void*, const char* text) { KESS_LOG(3, "%s\n", text); }

// One dot per progress report, with a newline when received equals expected.
void file_download_progress_callback(void*, int received, int expected) {
  if (downloader_verbose_level != 0 && log_level() > 2)
    kess_client_debug_log_function(received == expected ? ".\n" : ".");
}

// Throttled to one line per distinct second; a total of zero is replaced by 1 to avoid dividing by
// it, and done 3 of total 12 prints 25.0%.
void update_progress_callback(void*, double done, double total) {
  const int64_t now = kess_gettimeofday_seconds();
  if (now == last_progress_report_time) return;
  if (downloader_verbose_level == 0 && log_level() >= 3)
    kess_client_debug_log_function("Soundpack %5.1f%% complete.\n", done * 100 / (total > 0 ? total : 1));
  // The timestamp advances even when nothing was printed.
  last_progress_report_time = now;
}
