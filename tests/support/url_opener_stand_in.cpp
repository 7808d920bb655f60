/*
 * Puts a shell script named xdg-open in dir/opener-bin that appends its first argument to the urls
 * file beside it, places that folder first on PATH and raises the client's fork wait to 10000 ms;
 * destruction restores PATH and sets the wait to 200 ms.
 */
#include "url_opener_stand_in.h"

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

#include "kess_process.h"
#include "temp_home.h"

namespace kess_test {

url_opener_stand_in::url_opener_stand_in(const std::string& dir) : bin(dir + "/opener-bin") {
  if (::mkdir(bin.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + bin);
  write_file(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + bin + "/urls\"\n");
  ::chmod((bin + "/xdg-open").c_str(), 0755);
  const char* path = std::getenv("PATH");
  old_path = path ? path : "";
  ::setenv("PATH", (bin + ":" + old_path).c_str(), 1);
  kess_http_fork_set_wait_ms(10000);
}

url_opener_stand_in::~url_opener_stand_in() {
  ::setenv("PATH", old_path.c_str(), 1);
  kess_http_fork_set_wait_ms(200);
}

std::string url_opener_stand_in::urls() const { return read_file(bin + "/urls"); }

}  // namespace kess_test
