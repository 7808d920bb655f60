// libFuzzer entry for the system settings file: the input is the file
// "embermoor.cfg" of a fresh configuration directory (in a private HOME made
// on first use), loaded and saved, and the saved file loaded and saved again,
// which must give the same file. Built as fuzz_tconfig with clang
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

fs::path home;

void remove_home() {
  std::error_code ignored;
  fs::remove_all(home, ignored);
}

// The configuration directory under a private HOME (in memory where the
// system has /dev/shm: every save is synced to disk).
const fs::path& config_dir() {
  static const fs::path dir = [] {
    std::string pattern = (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/embermoor-fuzz-XXXXXX");
    kess_fuzz::require(mkdtemp(pattern.data()) != nullptr);
    home = pattern;
    std::atexit(remove_home);
    setenv("HOME", pattern.c_str(), 1);
    kess_fuzz::require(kess_client_set_up_config_directory("Embermoor") != 0);
    return fs::path(kess_client_get_config_directory_path());
  }();
  return dir;
}

std::string load_and_save() {
  TConfig::reset_store();
  TConfig::load_system_config_file();
  TConfig::save_system_config_file();
  std::ifstream in(config_dir() / "embermoor.cfg", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  disable_library_code_notify();
  const int saved_level = kess_client_debug_log_level.load();
  kess_client_debug_log_level = 0;
  const fs::path& dir = config_dir();
  std::error_code ignored;
  fs::remove_all(dir / "char_configs", ignored);
  // Copies kept of damaged files from earlier inputs.
  for (const auto& entry : fs::directory_iterator(dir, ignored))
    if (entry.path().filename().string().rfind("embermoor.cfg.damaged", 0) == 0) fs::remove(entry.path(), ignored);
  {
    std::ofstream file(dir / "embermoor.cfg", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  const std::string once = load_and_save();
  kess_fuzz::require(load_and_save() == once);
  TConfig::reset_store();
  kess_client_debug_log_level = saved_level;
  enable_library_code_notify();
  return 0;
}
