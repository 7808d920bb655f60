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
  // Starts capturing at the given debug level; what was logged before is ignored.
  explicit log_capture(int level = 3) {
    static const std::string path = open_log();
    file = path;
    kess_client_debug_log_level = level;
    start = read_file(file).size();
  }

  // What was logged since this capture started.
  std::string text() const {
    std::string all = read_file(file);
    return all.size() > start ? all.substr(start) : std::string();
  }

  bool has(const std::string& needle) const { return text().find(needle) != std::string::npos; }

 private:
  static std::string open_log() {
    std::string path = "/tmp/kess-test-log-" + std::to_string(::getpid()) + ".txt";
    std::remove(path.c_str());
    kess_client_set_debug_logfile_name(path.c_str());
    return path;
  }

  std::string file;
  size_t start = 0;
};

}  // namespace kess_test
