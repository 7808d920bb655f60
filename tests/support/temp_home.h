// Test helpers: a temporary HOME directory and small file utilities.
#pragma once

#include <string>

namespace kess_test {

// Creates a fresh directory under the system temp dir, points HOME at it and
// makes it the working directory; restores both and removes the tree on exit.
class temp_home {
 public:
  temp_home();
  ~temp_home();
  temp_home(const temp_home&) = delete;
  temp_home& operator=(const temp_home&) = delete;

  const std::string& path() const { return dir; }

 private:
  std::string dir;
  std::string old_home;
  bool had_home = false;
  std::string old_cwd;
};

// Removes a file or directory tree; missing paths are fine.
void remove_tree(const std::string& path);
// The whole content of a file ("" when unreadable).
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

}  // namespace kess_test
