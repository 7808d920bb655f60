// Atomic replacement of a file: temporary file, fsync, rename.
#include "kess_atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kess_files.h"

void (*kess_atomic_file_before_rename)(const char* path) = nullptr;

kess_atomic_file_writer::~kess_atomic_file_writer() { abandon(); }

int kess_atomic_file_writer::open(const char* path) {
  abandon();
  if (!path || !*path) {
    errno = EINVAL;
    return 0;
  }
  target = path;
  temporary = target + ".tmp";
  // A temporary file left by a crash is replaced; the new one is created
  // exclusively and never through a symbolic link.
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  file = ::fdopen(fd, "w");
  if (!file) {
    const int err = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = err;
    return 0;
  }
  return 1;
}

int kess_atomic_file_writer::commit(int content_ok) {
  if (!file) return 0;
  bool ok = content_ok != 0;
  ok = std::fflush(file) == 0 && ok;
  ok = !std::ferror(file) && ok;
  ok = ::fsync(::fileno(file)) == 0 && ok;
  const int err = errno;
  ok = std::fclose(file) == 0 && ok;
  file = nullptr;
  if (ok && kess_atomic_file_before_rename) kess_atomic_file_before_rename(target.c_str());
  if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
    const int failure = ok ? errno : err;
    ::unlink(temporary.c_str());
    temporary.clear();
    errno = failure;
    return 0;
  }
  // Make the rename itself durable (best effort: the new file is in place).
  kess_sync_folder_of(target.c_str());
  temporary.clear();
  return 1;
}

void kess_atomic_file_writer::abandon() {
  if (file) {
    std::fclose(file);
    file = nullptr;
  }
  if (!temporary.empty()) {
    ::unlink(temporary.c_str());
    temporary.clear();
  }
}
