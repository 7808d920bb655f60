// What the player is told about the settings files, on real files in a
// temporary HOME and a real main frame: a damaged file is kept beside itself
// before anything replaces it, and a failed save is told once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_config_dir.h"
#include "kess_mw.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    TConfig::reset_store();
    if (!global_font) kess_create_shared_fonts();
    initialize_themes();
    kess_client_set_up_config_directory("Embermoor");
    dir = kess_client_get_config_directory_path();
    ::mkdir((dir + "/char_configs").c_str(), 0700);
  }
  void TearDown() override {
    if (frame) kess_test::close_test_frame(frame);
    TConfig::reset_store();
  }
  // The frame made after the settings were loaded, as at start-up, and its
  // first ticks.
  void open_frame() {
    frame = kess_test::open_test_frame(1);
    kess_test::pump_events(30);
    tick();
  }
  void tick() {
    kess_test::frame_tick(frame);
    kess_test::frame_tick(frame);
  }
  std::string shown() { return frame->main_display->text->get_all_text(); }
  std::string system_file() const { return dir + "/embermoor.cfg"; }
  std::string char_file() const { return dir + "/char_configs/Aria.cfg"; }

  kess_test::temp_home home;
  std::string dir;
  kess_mw* frame = nullptr;
};

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

size_t count(const std::string& all, const std::string& needle) {
  size_t n = 0;
  for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) n++;
  return n;
}

// 500 bytes of noise, the same in every run.
std::string noise() {
  std::string bytes;
  unsigned seed = 2718;
  for (int i = 0; i < 500; i++) {
    seed = seed * 1103515245u + 12345u;
    bytes += char(seed >> 16);
  }
  return bytes;
}

const std::string system_head =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n  <uuid>u-before</uuid>\n"
    "  <curr_config>Aria</curr_config>\n";
const std::string system_tail = "  <voting_reminders>0</voting_reminders>\n</system_config_list>\n\n";
const std::string char_head = "<single_config>\n  <name>Aria</name>\n  <input_height>120</input_height>\n";
const std::string char_tail =
    "  <channel_window_height>60</channel_window_height>\n  <popup_window_list>\n  </popup_window_list>\n"
    "</single_config>\n";

}  // namespace

// 500 random bytes in the middle of the system file or a character file:
// the keys before them are read, the damaged file is kept beside it (under
// the next free name when an earlier copy is there), the player is told
// where, and later saves replace the file but never the kept copy.
TEST_F(SettingsFiles, DamagedFileIsKeptOnceAndThePlayerToldWhere) {
  struct {
    const char* what;
    bool system_damaged;
    bool earlier_copy;
  } cases[] = {{"system file", true, false}, {"character file", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TConfig::reset_store();
    const std::string damaged = c.system_damaged ? system_file() : char_file();
    const std::string good_system = system_head + system_tail;
    const std::string good_char = char_head + char_tail;
    const std::string bad = (c.system_damaged ? system_head : char_head) + noise() +
                            (c.system_damaged ? system_tail : char_tail);
    kess_test::write_file(system_file(), c.system_damaged ? bad : good_system);
    kess_test::write_file(char_file(), c.system_damaged ? good_char : bad);
    const std::string earlier = damaged + ".damaged";
    if (c.earlier_copy) kess_test::write_file(earlier, "an earlier run's copy");
    const std::string kept = c.earlier_copy ? damaged + ".damaged.2" : earlier;

    load_system_config();  // before the frame exists, as at start-up
    ASSERT_NE(TConfig::current(), nullptr);
    EXPECT_STREQ(TConfig::current()->name, "Aria");
    EXPECT_STREQ(global_uuid, "u-before");
    EXPECT_EQ(TConfig::current()->input_height, 120);
    EXPECT_EQ(kess_test::read_file(kept), bad);
    if (c.earlier_copy) {
      EXPECT_EQ(kess_test::read_file(earlier), "an earlier run's copy");
    }

    open_frame();
    EXPECT_EQ(count(shown(), "Your settings file '" + damaged + "' could not be read completely. The file as it was "
                                 "is kept as '" + kept + "'.\n"),
              1u)
        << shown();

    // Two saves: the file is replaced by one that loads cleanly, the copy stays.
    ASSERT_EQ(save_system_config(), 1);
    ASSERT_EQ(save_system_config(), 1);
    EXPECT_NE(kess_test::read_file(damaged), bad);
    EXPECT_EQ(kess_test::read_file(kept), bad);
    EXPECT_FALSE(exists(damaged + ".damaged" + (c.earlier_copy ? ".3" : ".2")));
    tick();
    EXPECT_EQ(count(shown(), "could not be read completely"), 1u) << shown();

    // The next start finds nothing to keep.
    kess_test::close_test_frame(frame);
    frame = nullptr;
    TConfig::reset_store();
    load_system_config();
    open_frame();
    EXPECT_EQ(shown().find("could not be read completely"), std::string::npos) << shown();
    EXPECT_STREQ(TConfig::current()->name, "Aria");
    EXPECT_EQ(TConfig::current()->input_height, 120);
    kess_test::close_test_frame(frame);
    frame = nullptr;
  }
}

// With no free name left for the copy, the damaged file is not replaced and
// the player is told so.
TEST_F(SettingsFiles, DamagedFileThatCannotBeKeptIsNotReplaced) {
  kess_test::write_file(system_file(), system_head + system_tail);
  const std::string bad = char_head + noise() + char_tail;
  kess_test::write_file(char_file(), bad);
  kess_test::write_file(char_file() + ".damaged", "1");
  for (int n = 2; n <= 9; n++) kess_test::write_file(char_file() + ".damaged." + std::to_string(n), "n");
  load_system_config();
  open_frame();
  EXPECT_NE(shown().find("Your settings file '" + char_file() +
                         "' could not be read completely, and no copy of it could be kept (File exists). It is not "
                         "replaced until a copy is kept.\n"),
            std::string::npos)
      << shown();
  EXPECT_EQ(save_system_config(), 0);
  EXPECT_EQ(kess_test::read_file(char_file()), bad);
  EXPECT_NE(kess_test::read_file(system_file()).find("<curr_config>Aria</curr_config>"), std::string::npos);

  // Once room is made, the next save keeps it and replaces it.
  ::unlink((char_file() + ".damaged.5").c_str());
  EXPECT_EQ(save_system_config(), 1);
  EXPECT_EQ(kess_test::read_file(char_file() + ".damaged.5"), bad);
  EXPECT_NE(kess_test::read_file(char_file()), bad);
  tick();
  EXPECT_NE(shown().find("is kept as '" + char_file() + ".damaged.5'.\n"), std::string::npos) << shown();
}

// No file may grow past 64 bytes for a while: every save runs out of room
// part-way, as on a full disk (this also holds for root).
struct file_size_limit {
  struct rlimit old;
  void (*old_handler)(int);
  explicit file_size_limit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old);
    old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {bytes, old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~file_size_limit() {
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, old_handler);
  }
};

// A save that fails (a full disk, a folder that cannot be made) is told in
// the main display once per run, with the file and the reason; the files
// saved before stay as they were.
TEST_F(SettingsFiles, FailedSaveIsToldOncePerRun) {
  struct {
    const char* what;
    bool full;                 // else: a file where the character folder belongs
    const char* failed_file;   // under the configuration directory
    const char* reason;
  } cases[] = {{"full disk", true, "/embermoor.cfg", "File too large"},
               {"no character folder", false, "/char_configs", "Not a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TConfig::reset_store();
    kess_test::remove_tree(dir + "/char_configs");
    kess_test::remove_tree(system_file());
    load_system_config();
    TConfig::UseConfig("Aria");
    ASSERT_EQ(save_system_config(), 1);
    if (!c.full) {
      kess_test::remove_tree(dir + "/char_configs");
      kess_test::write_file(dir + "/char_configs", "a file where the folder belongs");
    }
    const std::string old_system = kess_test::read_file(system_file());
    const std::string old_char = kess_test::read_file(char_file());
    open_frame();
    TConfig::current()->input_height = 333;
    for (int round = 0; round < 2; round++) {
      if (c.full) {
        file_size_limit limit(64);
        EXPECT_EQ(save_system_config(), 0);
      } else {
        EXPECT_EQ(save_system_config(), 0);
      }
    }
    tick();
    EXPECT_EQ(count(shown(), "Your settings could not be saved"), 1u) << shown();
    EXPECT_NE(shown().find(std::string("Your settings could not be saved to '") + dir + c.failed_file + "': " +
                           c.reason + ". The settings saved before are kept as they were.\n"),
              std::string::npos)
        << shown();
    if (c.full) {
      EXPECT_EQ(kess_test::read_file(system_file()), old_system);
      EXPECT_EQ(kess_test::read_file(char_file()), old_char);
    }
    kess_test::close_test_frame(frame);
    frame = nullptr;
  }
}
