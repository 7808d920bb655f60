/*
 * Gives a test a private home: the constructor makes a unique directory under TMPDIR (or /tmp when
 * that is unset or empty), saves HOME and the working directory, points HOME at the new directory
 * and moves into it; the destructor undoes both and deletes the tree.
 */
#include "temp_home.h"

#include <ftw.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kess_test {

namespace {
// Owner permissions come back first, so entries a test made unreadable or unwritable can still be
// emptied and removed.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  ::chmod(path, 0700);
  return ::remove(path);
}
}  // namespace

// FTW_DEPTH visits children before their folder, so each folder is empty when removed; FTW_PHYS
// deletes a symlink itself, never its target.
void remove_tree(const std::string& path) {
  ::chmod(path.c_str(), 0700);
  ::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

temp_home::temp_home() {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/kess-test-XXXXXX";
  char* made = ::mkdtemp(&tmpl[0]);
  if (!made) throw std::runtime_error("mkdtemp failed");
  dir = made;
  if (const char* h = std::getenv("HOME")) {
    had_home = true;
    old_home = h;
  }
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd)) old_cwd = cwd;
  ::setenv("HOME", dir.c_str(), 1);
  if (::chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed");
}

temp_home::~temp_home() {
  if (!old_cwd.empty() && ::chdir(old_cwd.c_str()) != 0) {
    // nothing sensible to do in a destructor
  }
  if (had_home)
    ::setenv("HOME", old_home.c_str(), 1);
  else
    ::unsetenv("HOME");
  remove_tree(dir);
}

}  // namespace kess_test
