// libFuzzer entry for the system settings file: the input is the file
// "embermoor.cfg" of a fresh configuration directory (in a private HOME made
// for the input), loaded and saved, and the saved file loaded and saved
// again, which must give the same file. Built as fuzz_tconfig with clang
// (tools/fuzz.sh); the unit test replays its seeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kess_config_dir.h"
#include "kess_debug_log.h"
#include "kess_fuzz_input.h"
#include "tconfig.h"

namespace {

namespace fs = std::filesystem;

// A private HOME for one input, with the configuration directory in it, in
// memory where the system has /dev/shm (every save is synced to disk).
fs::path make_home() {
  std::string pattern = (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/embermoor-fuzz-XXXXXX");
  kess_fuzz::require(mkdtemp(pattern.data()) != nullptr);
  setenv("HOME", pattern.c_str(), 1);
  const fs::path home = pattern;
  const bool ready = kess_client_set_up_config_directory("Embermoor") != 0 &&
                     fs::path(kess_client_get_config_directory_path()).parent_path().parent_path() == home;
  if (!ready) fs::remove_all(home);
  kess_fuzz::require(ready);
  return home;
}

std::string load_and_save(const fs::path& dir) {
  TConfig::reset_store();
  TConfig::load_system_config_file();
  TConfig::save_system_config_file();
  std::ifstream in(dir / "embermoor.cfg", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  disable_library_code_notify();
  const int saved_level = kess_client_debug_log_level.load();
  kess_client_debug_log_level = 0;
  const char* old_home = std::getenv("HOME");
  const std::string restored_home = old_home ? old_home : "";
  const fs::path home = make_home();
  const fs::path dir = kess_client_get_config_directory_path();
  {
    std::ofstream file(dir / "embermoor.cfg", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  const std::string once = load_and_save(dir);
  const std::string again = load_and_save(dir);
  TConfig::reset_store();
  // The HOME goes before the check: a failed check aborts the process, and
  // nothing (no exit handler either) runs after that.
  std::error_code ignored;
  fs::remove_all(home, ignored);
  if (old_home)
    setenv("HOME", restored_home.c_str(), 1);
  else
    unsetenv("HOME");
  kess_client_debug_log_level = saved_level;
  enable_library_code_notify();
  kess_fuzz::require(again == once);
  return 0;
}
