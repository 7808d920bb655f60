// Recursive directory creation and the writable-directory probe.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_files.h"

int kess_recursive_mkdir(const char* path, int mode, Buffer* failed_path) {
  if (!path) {
    library_code_notify("Error in kess_recursive_mkdir(), NULL path.", KESS_NOTIFY_BAD_ARGUMENT, KESS_MODULE_LIBRARY);
    return 0;
  }
  Buffer prefix;
  const char* p = path;
  if (*p == '/' || *p == '\\') {
    prefix.add("/");
    p++;
  }
  for (;;) {
    Buffer component;
    while (*p && *p != '/' && *p != '\\') component.add_char(*p++);
    if (!*p) return 1;  // the text after the last separator is not a directory
    p++;
    if (component.get_length() == 0) continue;
    Buffer dir(prefix);
    dir.add(component.get_text());
    if (::mkdir(dir.get_text(), mode_t(mode)) != 0 && errno != EEXIST) {
      if (failed_path) failed_path->add(dir.get_text());
      return 0;
    }
    prefix.copy_from(dir);
    prefix.add("/");
  }
}

int kess_create_and_check_writeable_directory(const char* path, int mode, Buffer* failed_path) {
  if (!path) {
    library_code_notify("Error in kess_create_and_check_writeable_directory(), NULL path.", KESS_NOTIFY_BAD_ARGUMENT,
                        KESS_MODULE_LIBRARY);
    return 0;
  }
  Buffer probe;
  if (*path) {
    Buffer dir(path);
    dir.add("/");
    if (!kess_recursive_mkdir(dir.get_text(), mode, failed_path)) return 0;
    probe.add(path);
    probe.add("/");
  }
  probe.add("xx-rw-test.qqq");
  // A leftover probe from an interrupted run is removed first; the probe is
  // then created exclusively and never followed through a symbolic link.
  ::unlink(probe.get_text());
  int fd = ::open(probe.get_text(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (failed_path) failed_path->add(probe.get_text());
    return 0;
  }
  ::close(fd);
  ::unlink(probe.get_text());
  return 1;
}
