// Settings file leaves; the files themselves are replaced atomically, damaged
// ones are kept beside themselves first, and the player hears of both.
#include "kess_settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_mw.h"
#include "kess_xml.h"

namespace {

// Damaged files of this run that are not kept yet.
std::set<std::string> unkept_damaged_files;
int save_failure_told = 0;

// How many kept copies of one file may stand beside it.
constexpr int max_kept_copies = 9;

// A path for the main display: control bytes shown as '?'.
void add_shown(Buffer& out, const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
    out.add_char(*p < 32 || *p == 127 ? '?' : char(*p));
}

// Copies the file at `from` to a new file `to` (never replacing one); 1 on
// success, 0 with errno set and nothing left at `to`.
int copy_to_new_file(const char* from, const char* to) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return 0;
  const int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    errno = err;
    return 0;
  }
  char block[8192];
  ssize_t got;
  bool ok = true;
  while (ok && (got = ::read(in, block, sizeof block)) != 0) {
    if (got < 0) {
      ok = errno == EINTR;
      continue;
    }
    for (ssize_t done = 0; ok && done < got;) {
      const ssize_t n = ::write(out, block + done, size_t(got - done));
      if (n > 0) done += n;
      else ok = n < 0 && errno == EINTR;
    }
  }
  ok = ok && ::fsync(out) == 0;
  const int err = errno;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok) {
    ::unlink(to);
    errno = err;
  }
  return ok;
}

// Keeps the file at `path` under the first free name of "<path>.damaged",
// "<path>.damaged.2" .. ".damaged.9"; a name that already holds this very
// file (kept in an earlier run whose saves failed) is taken as it is.
// 1 with the name in `kept`; 0 with errno set.
int keep_damaged_file(const std::string& path, std::string& kept) {
  struct stat original;
  if (::stat(path.c_str(), &original) != 0) return 0;
  for (int n = 1; n <= max_kept_copies; n++) {
    kept = path + ".damaged";
    if (n > 1) kept += "." + std::to_string(n);
    struct stat st;
    if (::lstat(kept.c_str(), &st) == 0) {
      if (st.st_dev == original.st_dev && st.st_ino == original.st_ino) return 1;
      continue;
    }
    if (::link(path.c_str(), kept.c_str()) == 0) return 1;
    if (errno == EEXIST) continue;
    // A file system without hard links gets a copy.
    if (copy_to_new_file(path.c_str(), kept.c_str())) return 1;
    if (errno != EEXIST) return 0;
  }
  errno = EEXIST;
  return 0;
}

void queue_message(const Buffer& text) { kess_mw::queue_client_text(text.get_text()); }

// Keeps the damaged file and tells the player where; 0 with errno set when
// it could not be kept.
int keep_and_tell(const std::string& path) {
  std::string kept;
  if (!keep_damaged_file(path, kept)) return 0;
  unkept_damaged_files.erase(path);
  kess_log_text shown_path, shown_kept;
  KESS_LOG(1, "Settings file '%s' did not load cleanly; kept as '%s'.\n", kess_log_escape(shown_path, path.c_str()),
           kess_log_escape(shown_kept, kept.c_str()));
  Buffer msg("Your settings file '");
  add_shown(msg, path.c_str());
  msg.add("' could not be read completely. The file as it was is kept as '");
  add_shown(msg, kept.c_str());
  msg.add("'.\n");
  queue_message(msg);
  return 1;
}

}  // namespace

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

int settings_text_writer::internal_print_function(const char* part) {
  const size_t n = std::strlen(part);
  text.append(part, n);
  return int(n);
}

void settings_file_damaged(const char* path) {
  struct stat st;
  if (!path || ::stat(path, &st) != 0 || st.st_size == 0) return;
  if (keep_and_tell(path)) return;
  const int err = errno;
  unkept_damaged_files.insert(path);
  kess_log_text shown;
  KESS_LOG(1, "Settings file '%s' did not load cleanly and could not be kept: %s.\n", kess_log_escape(shown, path),
           std::strerror(err));
  Buffer msg("Your settings file '");
  add_shown(msg, path);
  msg.add("' could not be read completely, and no copy of it could be kept (");
  msg.add(std::strerror(err));
  msg.add("). It is not replaced until a copy is kept.\n");
  queue_message(msg);
}

int settings_file_is_safe_to_replace(const char* path) {
  if (!path || !unkept_damaged_files.count(path)) return 1;
  return keep_and_tell(path);
}

void settings_save_failed(const char* path, const char* reason) {
  const int err = errno;
  if (!save_failure_told) {
    save_failure_told = 1;
    Buffer msg("Your settings could not be saved to '");
    add_shown(msg, path ? path : "");
    msg.add("': ");
    msg.add(reason);
    msg.add(". The settings saved before are kept as they were.\n");
    queue_message(msg);
  }
  errno = err;
}

void settings_files_forget() {
  unkept_damaged_files.clear();
  save_failure_told = 0;
}

int kess_settings_file_writer::open(const char* path) {
  target = path ? path : "";
  if (settings_file_is_safe_to_replace(path) && kess_atomic_file_writer::open(path)) return 1;
  settings_save_failed(path, std::strerror(errno));
  return 0;
}

int kess_settings_file_writer::commit(int content_ok) {
  if (kess_atomic_file_writer::commit(content_ok)) return 1;
  settings_save_failed(target.c_str(), std::strerror(errno));
  return 0;
}
