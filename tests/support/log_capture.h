// Sends the debug log to a private file for the whole test process, so that
// tests can check which reports a call made.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "kess_debug_log.h"
#include "temp_home.h"

namespace kess_test {

class log_capture {
 public:
  // Starts capturing at the given debug level; what was logged before is
  // ignored, and the log's rate limit starts again as at the log's start.
  explicit log_capture(int level = 3) {
    file = shared_log().path;
    kess_client_debug_log_level = level;
    kess_client_reset_debug_log_rate_limits();
    start = read_file(file).size();
  }

  // What was logged since this capture started.
  std::string text() const {
    std::string all = read_file(file);
    return all.size() > start ? all.substr(start) : std::string();
  }

  bool has(const std::string& needle) const { return text().find(needle) != std::string::npos; }

 private:
  // The process's log file, removed when the process that made it exits.
  struct log_file {
    log_file() : path("/tmp/kess-test-log-" + std::to_string(::getpid()) + ".txt"), owner(::getpid()) {
      std::remove(path.c_str());
      // Whatever an earlier test logged went to standard output, which the
      // log holds open until it is given a file.
      if (kess_client_is_debug_logfile_open()) kess_client_debug_logfile_close();
      kess_client_set_debug_logfile_name(path.c_str());
    }
    // Nothing logged later in the exit may bring the file back.
    ~log_file() {
      if (::getpid() != owner) return;
      kess_client_debug_log_level = 0;
      std::remove(path.c_str());
    }
    std::string path;
    pid_t owner;
  };
  static const log_file& shared_log() {
    static const log_file log;
    return log;
  }

  std::string file;
  size_t start = 0;
};

}  // namespace kess_test
