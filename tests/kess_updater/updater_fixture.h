// A sound-pack folder in a temporary HOME and a loopback web server for the
// updater tests: files are published under /soundpack with their list.
#pragma once

#include <signal.h>

#include <filesystem>
#include <map>
#include <string>

#include "kess_test_net.h"
#include "kess_updater_connection.h"
#include "temp_home.h"
#include "kess_test_gzip.h"

namespace kess_test {

// A 20-character hash text made from a file's content.
inline std::string hash_of(const std::string& content) {
  unsigned long long h = 1469598103934665603ull;
  for (unsigned char c : content) h = (h ^ c) * 1099511628211ull;
  char text[21];
  std::snprintf(text, sizeof text, "%020llx", h % 100000000000000000ull);
  return text;
}

inline std::string list_line(const std::string& name, const std::string& content) {
  return hash_of(content) + " " + std::to_string(content.size()) + " " + name + "\n";
}

// Every regular file under `root` (relative path -> content).
inline std::map<std::string, std::string> tree_of(const std::string& root) {
  std::map<std::string, std::string> files;
  namespace fs = std::filesystem;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) files[fs::relative(it->path(), root).string()] = read_file(it->path().string());
  }
  return files;
}

class updater_site {
 public:
  updater_site() {
    ::signal(SIGPIPE, SIG_IGN);
    kess_updater_set_connection_override("127.0.0.1", web.port());
  }
  ~updater_site() { kess_updater_set_connection_override(nullptr, 0); }

  // Publishes the list (gzip) at /soundpack/file_manifest_audio.txt.gz.
  void publish_list(const std::string& text) { web.put("/soundpack/file_manifest_audio.txt.gz", gzip_text(text)); }
  void publish_file(const std::string& name, const std::string& content) { web.put("/soundpack/" + name, content); }

  http_file_server web;
};

}  // namespace kess_test
