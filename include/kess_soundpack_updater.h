// The sound-pack updater thread: every cycle it sleeps 3 s, then runs one
// update pass of the configuration directory's "soundpack/" folder against the
// game's web host, then sleeps six hours after a success and ten minutes after
// a failure (or when another client holds the folder's "download.lck").
// Progress goes to the debug log only.
//
// Layout under the configuration directory: "soundpack/" the pack,
// "soundpack/download.lck" the lock, "soundpack/update_manifest.lst" the local
// manifest, "soundpack/update_exclude.lst" the user's exclude list,
// "soundpack/tmp/update.tmp" the download file, "soundpack/custom/" the user's
// own sounds (never touched).
#pragma once

#include <cstdint>

// Set to 1 by the boot; copied into the updater's verbose flag.
extern int downloader_verbose_level;
// Second of the last overall progress report.
extern int64_t last_progress_report_time;

constexpr int soundpack_first_sleep_ms = 3000;
constexpr int soundpack_retry_wait_ms = 600000;      // ten minutes
constexpr int soundpack_success_wait_ms = 21600000;  // six hours

// Remote side: the root path and the list's name on the web host.
constexpr const char* soundpack_root_path = "/soundpack";
constexpr const char* soundpack_list_name = "file_manifest_audio.txt.gz";

// One pass for the configuration directory `config_dir` (null is taken as
// "(null)"): lock, update, unlock. Returns the wait it chose in milliseconds.
int soundpack_update_pass(const char* config_dir);

// The thread body: never returns.
int soundpack_update_main_thread(void*);

// Starts the thread "soundpack updater"; 1 when it runs. A failure is logged
// and the client runs without updates.
int kess_soundpack_start_updater_thread();

// The updater's callbacks: all write to the debug log.
void print_callback(void* user, const char* text);
void file_download_progress_callback(void* user, int received, int expected);
void update_progress_callback(void* user, double done, double total);
