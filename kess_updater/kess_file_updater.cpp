// The file updater: choose, download, check, install, record.
#include "kess_file_updater.h"

#include <cstdio>
#include <cstring>

#include "kess_files.h"
#include "kess_http_downloader.h"
#include "kess_remote_manifest.h"
#include "kess_string.h"
#include "kess_thread.h"
#include "kess_updater_connection.h"

namespace {

// Throttle of the manifest saves during a run, in seconds.
constexpr int64_t save_interval = 10;

// The old owned copy is freed before the new one is stored. The field owns the result, and the
// destructor releases it.
void replace_string(const char*& field, const char* value) {
  kess_string_free(&field);
  field = kess_string_dup(value);
}

// Appends a listed name to a request path. Every byte but the unreserved
// ones and '/' travels percent-encoded, so that a web server reads the name
// as it is listed: '?', '#' and '%' would otherwise start a query, a fragment
// or an escape there, and fetch another resource.
void add_percent_encoded(Buffer& out, const char* name) {
  // The high nibble is written before the low one, in upper case. For example, "a b?.txt" becomes
  // "a%20b%3F.txt". Bytes of 128 and above are escaped one by one, so a multi-byte name grows
  // three characters per byte.
  static const char hex[] = "0123456789ABCDEF";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) {
    const unsigned char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      out.add_char(char(c));
    } else {
      const char escape[4] = {'%', hex[c >> 4], hex[c & 15], 0};
      out.add(escape);
    }
  }
}

}  // namespace

kess_file_updater::kess_file_updater() = default;

// Releases the strings that the setters and use_local_manifest stored.
kess_file_updater::~kess_file_updater() {
  kess_string_free(&manifest_path);
  kess_string_free(&download_tmp_filename);
  kess_string_free(&download_target_directory);
}

// When a clock function is set, it replaces the system seconds clock; only the save throttle and
// its timestamps read this.
int64_t kess_file_updater::now() const { return clock ? clock() : kess_gettimeofday_seconds(); }

// Without a status callback, every message is dropped.
void kess_file_updater::user_print_status(const char* text) {
  if (status_callback) status_callback(user_context, text);
}

void kess_file_updater::verbose_status(const char* text) {
  if (verbose) user_print_status(text);
}

// The path is shown escaped and capped at 1000 characters.
void kess_file_updater::verbose_loaded(int count, const char* what, const char* path) {
  if (!verbose) return;
  Buffer text;
  text.add_printf("Loaded %d entries from current %s file '", count, what);
  rbq_append_printable(text, path, 1000);
  text.add("'.");
  user_print_status(text.get_text());
}

// before + the name (escaped, capped) + after.
void kess_file_updater::file_status(const char* before, const char* name, const char* after) {
  // rbq_append_printable turns control and high bytes of the name into \xNN, so a name cannot
  // break the status line.
  Buffer text(before);
  rbq_append_printable(text, name);
  text.add(after);
  user_print_status(text.get_text());
}

// before + the name + "' - " + why the record is refused + ".".
void kess_file_updater::refused_status(const char* before, const char* name, const char* refusal) {
  Buffer after("' - ");
  after.add(refusal);
  after.add(".");
  file_status(before, name, after.get_text());
}

// ---------------------------------------------------------------- set-up

int kess_file_updater::set_download_target_directory(const char* directory) {
  // A null argument leaves the earlier value. Otherwise the string is kept even when the directory
  // then fails its create-and-writeable check, and the result is that check.
  if (!directory) return 0;
  replace_string(download_target_directory, directory);
  return check_download_path_base();
}

// The path is stored before it is checked, so it stays set even when the check fails.
int kess_file_updater::set_download_tmp_filename(const char* path) {
  if (!path) return 0;
  replace_string(download_tmp_filename, path);
  return check_download_tmp_filename();
}

int kess_file_updater::check_download_path_base() {
  if (!download_target_directory) return 0;
  return kess_create_and_check_writeable_directory(download_target_directory, 0700, nullptr);
}

// Opening with "wb" truncates any earlier temporary file to empty. The result is 1 only when the
// file could be created.
int kess_file_updater::check_download_tmp_filename() {
  if (!download_tmp_filename) return 0;
  if (!kess_recursive_mkdir(download_tmp_filename, 0700, nullptr)) return 0;
  FILE* f = std::fopen(download_tmp_filename, "wb");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

// manifest_path is set even when loading fails. Records whose file is no longer a regular file
// under download_target_directory are dropped, so those files are fetched again. With no directory
// set, names are checked against the current directory.
int kess_file_updater::use_local_manifest(const char* path) {
  replace_string(manifest_path, path);
  const int count = manifest.load_file(path);
  if (count < 0) return 0;
  verbose_loaded(count, "manifest", path);
  local_entries_loaded = count;
  const int kept = manifest.remove_entries_for_deleted_files(download_target_directory);
  if (kept < count) {
    Buffer text;
    text.add_printf("Some files were deleted.  Only %d entries remain.", kept);
    verbose_status(text.get_text());
  }
  local_entries_kept = kept;
  return 1;
}

// Lines are appended to any records the exclude list already holds.
int kess_file_updater::use_local_exclude_manifest(const char* path) {
  const int count = exclude_list.load_file(path);
  if (count < 0) return 0;
  verbose_loaded(count, "exclude manifest", path);
  return 1;
}

// ---------------------------------------------------------------- choosing

int kess_file_updater::should_update_based_on_manifest_entry(const rbq_file_manifest_entry* remote) {
  // A file missing from the local manifest is updated. It is skipped only when the sizes match and
  // both hashes exist and are equal, so a missing hash on either side forces an update even with
  // equal sizes.
  const rbq_file_manifest_entry* local = manifest.get(remote);
  if (!local) {
    if (verbose) file_status("File '", remote->name, "' missing, should update.");
    return 1;
  }
  if (local->size == remote->size && local->hash && remote->hash && std::strcmp(local->hash, remote->hash) == 0)
    return 0;
  if (verbose) {
    Buffer text;
    text.add_printf("Expected %8d, ", remote->size);
    rbq_append_printable(text, remote->hash);
    user_print_status(text.get_text());
    text.clear();
    text.add_printf("Previous %8d, ", local->size);
    rbq_append_printable(text, local->hash);
    text.add(" - file '");
    rbq_append_printable(text, remote->name);
    text.add("'");
    user_print_status(text.get_text());
  }
  return 1;
}

// The filter only sees files that the manifest comparison already picked, and its return value is
// the final decision.
int kess_file_updater::should_update(const rbq_file_manifest_entry* remote) {
  if (!should_update_based_on_manifest_entry(remote)) return 0;
  return filter_callback ? filter_callback(remote->name) : 1;
}

// The three settings are checked in order before any network use. The list is fetched from port 80
// at root_path + "/" + list_name. Each remote record is then refused, excluded or compared;
// refused and excluded records add to files_skipped.
int kess_file_updater::update(const char* host, const char* root_path, const char* list_name) {
  if (!manifest_path) {
    user_print_status("No manifest filename set.");
    return KESS_UPDATE_NO_MANIFEST;
  }
  if (!download_tmp_filename) {
    user_print_status("No temporary download filename set.");
    return KESS_UPDATE_NO_TMP_FILE;
  }
  if (!download_target_directory) {
    user_print_status("No destination path set to store downloaded files.");
    return KESS_UPDATE_NO_TARGET;
  }
  http_fetch_remote_manifest_data remote;
  remote.user_context = this;
  remote.progress_callback = &remote_manifest_download_progress_callback;
  Buffer path(root_path);
  path.add("/");
  path.add(list_name);
  const int count = remote.fetch(host, 80, 0, path.get_text());
  if (count < 0) {
    file_status("Error fetching update file '", list_name, "' from remote server, aborting update.");
    return KESS_UPDATE_LIST_FAILED;
  }
  remote_records = count;
  Buffer text;
  text.add_printf("Retrieved %d records from remote server.", count);
  verbose_status(text.get_text());

  // The pointers refer into remote.entries, which lives until the second update returns.
  PointerArray<const rbq_file_manifest_entry> chosen;
  for (const rbq_file_manifest_entry* e = remote.entries; e; e = e->next) {
    if (const char* refusal = rbq_manifest_entry_refusal(e)) {
      refused_status("Skipping file '", e->name, refusal);
      files_skipped++;
    } else if (exclude_list.contains(e)) {
      file_status("Skipping file '", e->name, "'.");
      files_skipped++;
    } else if (should_update(e)) {
      chosen.push(e);
    }
  }
  files_to_update = chosen.count;
  if (chosen.count == 0) {
    verbose_status("Everything appears to be up to date already.");
    return KESS_UPDATE_DONE;
  }
  text.clear();
  if (chosen.count == 1)
    text.add("One file to update.");
  else
    text.add_printf("%d files to update.", chosen.count);
  user_print_status(text.get_text());
  // The install half checks its settings again and returns their codes, or KESS_UPDATE_DONE, or
  // KESS_UPDATE_SAVE_FAILED.
  return update(host, root_path, chosen);
}

// ---------------------------------------------------------------- installing

int kess_file_updater::update(const char* host, const char* root_path,
                              const PointerArray<const rbq_file_manifest_entry>& files) {
  // This overload may be called on its own with any list. The temporary file check recreates the
  // file empty, and the target directory is checked again.
  if (!download_tmp_filename) {
    user_print_status("No temporary download filename set.");
    return KESS_UPDATE_NO_TMP_FILE;
  }
  if (!check_download_tmp_filename()) {
    user_print_status("Temporary file unwriteable.");
    return KESS_UPDATE_UNWRITABLE;
  }
  if (!download_target_directory) {
    user_print_status("No destination path set to store downloaded files.");
    return KESS_UPDATE_NO_TARGET;
  }
  if (!check_download_path_base()) {
    user_print_status("Download base path appears to be unwriteable.");
    return KESS_UPDATE_UNWRITABLE;
  }
  // total_bytes is added to here, not reset, so repeated calls on one object accumulate.
  for (int i = 0; i < files.count; i++) total_bytes += files[i]->size;
  files_to_update = files.count;
  // Starts the save throttle window and clears any pending change before the first file.
  last_save_time = now();
  manifest_dirty = 0;

  // Once a manifest save fails, no further file is attempted.
  for (int i = 0; i < files.count && !save_failed; i++) {
    const rbq_file_manifest_entry* e = files[i];
    // This half may be called on its own: records are checked here too.
    const char* refusal = rbq_manifest_name_refusal(e->name) ? "unsafe name" : rbq_manifest_entry_refusal(e);
    Buffer local;
    if (!refusal) {
      if (*download_target_directory) {
        local.add(download_target_directory);
        local.add("/");
      }
      local.add(e->name);
      // A full Buffer means the path was cut, and a cut path would name another file.
      if (local.is_full()) refusal = "name too long";
    }
    if (refusal) {
      refused_status("Unable to update file '", e->name, refusal);
      other_failures++;
      continue;
    }
    if (verbose) file_status("Updating file '", e->name, "'.");
    if (!kess_recursive_mkdir(local.get_text(), 0700, nullptr)) {
      file_status("Unable to update file '", e->name, "' - cannot create directory.");
      other_failures++;
      continue;
    }
    // No body may be longer than the list says (a negative size fits none).
    const int downloaded = download_file(host, root_path, e->name, e->size < 0 ? 0 : e->size);
    // The listed size counts as attempted even on failure, so overall progress still moves past a
    // failed file.
    attempted_bytes += e->size;
    if (verbose) {
      Buffer text;
      text.add_printf("Received %10.0f / %10.0f bytes.", attempted_bytes, total_bytes);
      user_print_status(text.get_text());
    }
    kess_file_stat_info info{};
    if (!downloaded) {
      file_status("Unable to update file '", e->name, "' - download failed.");
      download_failures++;
    } else if (!kess_filename_get_file_info(download_tmp_filename, &info) || info.size != e->size) {
      // Not what the list announced: the old file stays.
      std::remove(download_tmp_filename);
      file_status("Unable to update file '", e->name, "' - size does not match the list.");
      download_failures++;
    } else if (!kess_file_sync_data(download_tmp_filename)) {
      // The data may not be on the disk: it is not put in place.
      std::remove(download_tmp_filename);
      file_status("Unable to update file '", e->name, "' - cannot write new version.");
      other_failures++;
    } else if (std::rename(download_tmp_filename, local.get_text()) != 0 || !kess_sync_folder_of(local.get_text())) {
      // A file whose new name may not survive a crash keeps its old record,
      // so the next run fetches it again.
      file_status("Unable to update file '", e->name, "' - cannot write new version.");
      other_failures++;
    } else {
      // Recorded only now that both its data and its name are on the disk.
      manifest.update_entry(e);
      updated_bytes += e->size;
      files_updated++;
      manifest_dirty = 1;
      try_file_save();
      // current_file_bytes was reset when the body completed, so this equals the bytes attempted
      // so far.
      progress_bytes = attempted_bytes + current_file_bytes;
      if (overall_progress_callback) overall_progress_callback(user_context, progress_bytes, total_bytes);
    }
    // The pause also follows failed files.
    if (pause_between_files_ms > 0) kess_sleep_ms(pause_between_files_ms);
  }
  // Whatever is still pending after the loop is saved here.
  finish_file_save();
  return save_failed ? KESS_UPDATE_SAVE_FAILED : KESS_UPDATE_DONE;
}

// For example, root "/files" and name "docs/a b" give "/files/docs/a%20b". A null root is sent as
// the text "(null)". Returns the downloader's result, or 0 when the name is null, the path is cut,
// or no connection is set.
int kess_file_updater::download_file(const char* host, const char* root_path, const char* name, int size) {
  kess_http_downloader downloader;
  downloader.required_length = size < 0 ? -1 : size;
  downloader.progress_callback = &download_progress_callback;
  downloader.callback_context = this;
  if (!name) return 0;
  Buffer remote(root_path ? root_path : "(null)");
  if (*name != '/') remote.add("/");
  add_percent_encoded(remote, name);
  if (verbose) file_status("Starting download of file '", remote.get_text(), "'.");
  // A cut path would name another file.
  if (remote.is_full()) return 0;
  if (!kess_updater_set_connection(downloader, host)) return 0;
  return downloader.download(host, remote.get_text(), download_tmp_filename);
}

// ---------------------------------------------------------------- progress

void kess_file_updater::download_progress_callback(void* context, int received, int expected) {
  auto* self = static_cast<kess_file_updater*>(context);
  if (self->file_progress_callback) self->file_progress_callback(self->user_context, received, expected);
  // When a body completes, its bytes are already in attempted_bytes after download_file returns,
  // so the running count is zeroed without reporting progress.
  if (received == expected) {
    self->current_file_bytes = 0;
    return;
  }
  // Mid-file progress also drives the save throttle, so a long download can still flush earlier
  // records.
  self->current_file_bytes = received;
  self->update_progress();
}

// Only the per-file callback is fed while the list downloads; no manifest save or overall progress
// happens yet.
void kess_file_updater::remote_manifest_download_progress_callback(void* context, int received, int expected) {
  auto* self = static_cast<kess_file_updater*>(context);
  if (self->file_progress_callback) self->file_progress_callback(self->user_context, received, expected);
}

void kess_file_updater::update_progress() {
  try_file_save();
  progress_bytes = attempted_bytes + current_file_bytes;
  if (overall_progress_callback) overall_progress_callback(user_context, progress_bytes, total_bytes);
}

// ---------------------------------------------------------------- manifest saves

int kess_file_updater::save_manifest(const char* verbose_text) {
  // A failed save is sticky: every later save returns 0 without writing.
  if (save_failed) return 0;
  verbose_status(verbose_text);
  if (!manifest.save_file(manifest_path)) {
    // The run stops here; the caller retries later.
    user_print_status("Error - unable to save manifest file.  Bailing out.");
    // The install loop checks this flag and stops.
    save_failed = 1;
    return 0;
  }
  manifest_dirty = 0;
  return 1;
}

// When nothing is pending, the timestamp is refreshed, so the window starts at the next change.
// With last_save_time 100, a change at 110 is not saved, and one at 111 is.
int kess_file_updater::try_file_save() {
  const int64_t t = now();
  if (!manifest_dirty) {
    last_save_time = t;
    return !save_failed;
  }
  if (t - last_save_time <= save_interval) return !save_failed;
  last_save_time = t;
  return save_manifest("Saving file manifest.");
}

// Saves only pending changes, then resets the throttle window. Returns 0 if the save failed now or
// earlier.
int kess_file_updater::finish_file_save() {
  if (!manifest_dirty) return !save_failed;
  const int ok = save_manifest("Saving file manifest due to completion.");
  manifest_dirty = 0;
  last_save_time = now();
  return ok;
}

// Drops pending changes without saving them.
void kess_file_updater::clear_file_save() {
  last_save_time = now();
  manifest_dirty = 0;
}
