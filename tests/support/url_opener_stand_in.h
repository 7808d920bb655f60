// A stand-in for the desktop's URL opener: an "xdg-open" script first on PATH
// that appends each address it is given, one a line, to a file.
#pragma once

#include <string>

namespace kess_test {

// Made in dir (which must exist); puts its folder first on PATH and lets the
// client wait for it; both are restored on destruction.
class url_opener_stand_in {
 public:
  explicit url_opener_stand_in(const std::string& dir);
  ~url_opener_stand_in();
  url_opener_stand_in(const url_opener_stand_in&) = delete;
  url_opener_stand_in& operator=(const url_opener_stand_in&) = delete;

  // Every address opened so far, each followed by "\n".
  std::string urls() const;

 private:
  std::string bin;
  std::string old_path;
};

}  // namespace kess_test
