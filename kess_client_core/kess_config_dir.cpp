// Choosing the per-user configuration directory.
//
// Candidates, in order: $HOME/.config/<base>, ./.<base>, /tmp/<base>, ./<base>.
// Each must be (or become) a directory in which a file can be created. One in
// /tmp or in another directory that others may write to must moreover be a
// real directory (not a link) owned by this user that nobody else may write to.
#include "kess_config_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_files.h"
#include "kess_string.h"

namespace {

const char* config_directory_path = nullptr;

void notify(const char* text, int category) { library_code_notify(text, category, KESS_MODULE_CONFIG_DIR); }

// A directory that another user could write to (or swap for a link) is no
// place for settings and logs.
bool is_private_directory(const char* path) {
  struct stat st;
  if (::lstat(path, &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != ::geteuid()) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// True when path lies in a directory that others may write to (such as
// /tmp), where someone else could have planted the entry before us.
bool in_shared_directory(const char* path) {
  Buffer parent;
  const char* slash = std::strrchr(path, '/');
  if (!slash) {
    parent.add(".");
  } else if (slash == path) {
    parent.add("/");
  } else {
    for (const char* p = path; p < slash; p++) parent.add_char(*p);
  }
  struct stat st;
  if (::stat(parent.get_text(), &st) != 0) return true;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

int kess_client_verify_config_directory_path(const char* path) {
  int ok = 0;
  if (path) {
    Buffer dir(path);
    dir.add("/");
    ok = kess_recursive_mkdir(dir.get_text(), 0700, nullptr) &&
         (!in_shared_directory(path) || is_private_directory(path)) &&
         kess_create_and_check_writeable_directory(path, 0700, nullptr);
  }
  Buffer msg("Checking config directory: ");
  msg.add(path);
  if (!ok) msg.add(" [FAIL]");
  notify(msg.get_text(), KESS_NOTIFY_VERBOSE);
  return ok;
}

int kess_client_set_up_config_directory(const char* base) {
  if (!base) return 0;
  if (config_directory_path) {
    notify(
        "Error in kess_client_set_up_config_directory(), attempt to change config directory path after initial "
        "configuration.",
        KESS_NOTIFY_BAD_ARGUMENT);
    Buffer msg("Old path '");
    msg.add(config_directory_path);
    msg.add("', new base name '");
    msg.add(base);
    msg.add("'");
    notify(msg.get_text(), KESS_NOTIFY_VERBOSE);
  }
  // An empty or relative HOME is no home directory.
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    notify(
        "Error in kess_client_set_up_config_directory(), unable to fetch home directory - please set HOME "
        "environment variable and restart.",
        KESS_NOTIFY_BAD_ARGUMENT);
    return 0;
  }
  Buffer candidates[4];
  candidates[0].add(home);
  candidates[0].add("/.config/");
  candidates[0].add(base);
  candidates[1].add(".");
  candidates[1].add(base);
  candidates[2].add("/tmp/");
  candidates[2].add(base);
  candidates[3].add(base);
  for (const Buffer& candidate : candidates) {
    if (!kess_client_verify_config_directory_path(candidate.get_text())) continue;
    kess_string_free(&config_directory_path);
    config_directory_path = kess_string_dup(candidate.get_text());
    Buffer msg("kess_client_set_up_config_directory() - got final config directory '");
    msg.add(config_directory_path);
    msg.add("'");
    notify(msg.get_text(), KESS_NOTIFY_VERBOSE);
    return 1;
  }
  notify("kess_client_set_up_config_directory() - Giving up.  Cannot create config directory.", KESS_NOTIFY_GIVE_UP);
  return 0;
}

const char* kess_client_get_config_directory_path() { return config_directory_path; }

int kess_client_cd_to_config_directory() {
  if (!config_directory_path) return 0;
  if (::chdir(config_directory_path) == 0) return 1;
  const int err = errno;
  if (err == EACCES) {
    notify("Error in kess_client_cd_to_config_directory(), failed due to access permissions.", KESS_NOTIFY_BAD_ARGUMENT);
  } else if (err == ENOTDIR) {
    notify("Error in kess_client_cd_to_config_directory(), target path is not a directory.", KESS_NOTIFY_BAD_ARGUMENT);
  } else if (err == ENOENT) {
    notify("Error in kess_client_cd_to_config_directory(), target path does not exist.", KESS_NOTIFY_BAD_ARGUMENT);
  }
  return 0;
}
