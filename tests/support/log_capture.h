// Test helper: sends the debug log to a private file for the lifetime of the
// object, so a test can check which notes were written.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "kess_debug_log.h"
#include "temp_home.h"

namespace kess_test {

class log_capture {
 public:
  explicit log_capture(int level = 3) : old_level(kess_client_debug_log_level.load()) {
    char name[] = "/tmp/kess-log-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    path = name;
    if (kess_client_is_debug_logfile_open()) kess_client_debug_logfile_close();
    kess_client_set_debug_logfile_name(path.c_str());
    kess_client_debug_log_level = level;
  }
  ~log_capture() {
    if (kess_client_is_debug_logfile_open()) kess_client_debug_logfile_close();
    kess_client_set_debug_logfile_name(nullptr);
    kess_client_debug_log_level = old_level;
    ::unlink(path.c_str());
  }
  log_capture(const log_capture&) = delete;
  log_capture& operator=(const log_capture&) = delete;

  std::string text() const { return read_file(path); }
  bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }
  size_t count(const std::string& needle) const {
    const std::string all = text();
    size_t n = 0;
    for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) n++;
    return n;
  }

 private:
  int old_level;
  std::string path;
};

}  // namespace kess_test
