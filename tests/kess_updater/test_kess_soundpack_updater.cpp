// Updater passes and the updater thread over a real configuration directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "kess_config_dir.h"
#include "kess_files.h"
#include "kess_soundpack_updater.h"
#include "log_capture.h"
#include "updater_fixture.h"

namespace {

using kess_test::list_line;
using kess_test::read_file;
using kess_test::write_file;

class SoundpackUpdater : public ::testing::Test {
 protected:
  void SetUp() override {
    downloader_verbose_level = 1;
    site.publish_list(list_line("door.ogg", "door") + list_line("music/theme one.ogg", "theme"));
    site.publish_file("door.ogg", "door");
    site.publish_file("music/theme one.ogg", "theme");
  }

  kess_test::temp_home home;
  kess_test::updater_site site;
  std::string cfg = home.path() + "/cfg";
  std::string pack = cfg + "/soundpack/";
};

TEST_F(SoundpackUpdater, APassInstallsThePackAndLogsItsSettings) {
  kess_test::log_capture log(3);
  EXPECT_EQ(soundpack_update_pass(cfg.c_str()), soundpack_success_wait_ms);
  EXPECT_EQ(read_file(pack + "door.ogg"), "door");
  EXPECT_EQ(read_file(pack + "music/theme one.ogg"), "theme");
  EXPECT_EQ(site.web.requests().front(), "GET /soundpack/file_manifest_audio.txt.gz Host: " EMBERMOOR_WEB_HOST);
  for (const std::string& line : std::vector<std::string>{
           "Filesystem updater -------\n", "Server name:       " EMBERMOOR_WEB_HOST "\n", "Root path:         /soundpack\n",
        "Remote file list:  file_manifest_audio.txt.gz\n", "Destination path:  " + pack + "\n",
        "Local manifest:    " + pack + "update_manifest.lst\n", "Local ignore list: " + pack + "update_exclude.lst\n",
        "Temporary file:    " + pack + "tmp/update.tmp\n", "2 files to update.\n", ".\n",
        "2/2 files successfully updated.\n", "Soundpack update success, sleeping six hours.\n"})
    EXPECT_TRUE(log.has(line)) << line << "\n" << log.text();

  // A file deleted by hand comes back at the next pass; the rest is not asked for.
  std::remove((pack + "door.ogg").c_str());
  const size_t asked = site.web.requests().size();
  EXPECT_EQ(soundpack_update_pass(cfg.c_str()), soundpack_success_wait_ms);
  EXPECT_EQ(read_file(pack + "door.ogg"), "door");
  EXPECT_EQ(site.web.requests().size(), asked + 2);
  EXPECT_EQ(site.web.requests().back(), "GET /soundpack/door.ogg Host: " EMBERMOOR_WEB_HOST);
}

TEST_F(SoundpackUpdater, AtLevelTwoASuccessLogsNothing) {
  kess_test::log_capture log(2);
  EXPECT_EQ(soundpack_update_pass(cfg.c_str()), soundpack_success_wait_ms);
  EXPECT_EQ(log.text(), "");
}

TEST_F(SoundpackUpdater, FailuresWaitTenMinutes) {
  struct row {
    const char* what;
    std::function<void()> arrange;
    std::string logged;
  };
  const std::vector<row> rows = {
      {"web host unreachable",
       [] { kess_updater_set_connection_override("127.0.0.1", kess_test::unused_port()); },
       "Soundpack update failed?  Trying again in ten minutes.\n"},
      {"folder cannot be made", [this] { write_file(cfg, "a file"); }, "Unable to create soundpack directory '"},
      // The atomic save cannot make its temporary file: the pass fails, the
      // process goes on.
      {"manifest cannot be saved",
       [this] {
         ASSERT_EQ(kess_recursive_mkdir((pack + "update_manifest.lst.tmp/").c_str(), 0700, nullptr), 1);
       },
       "Soundpack update could not save its manifest file '"},
  };
  for (const row& r : rows) {
    kess_test::remove_tree(cfg);
    kess_updater_set_connection_override("127.0.0.1", site.web.port());
    r.arrange();
    kess_test::log_capture log(1);
    EXPECT_EQ(soundpack_update_pass(cfg.c_str()), soundpack_retry_wait_ms) << r.what;
    EXPECT_TRUE(log.has(r.logged)) << r.what << "\n" << log.text();
  }
  EXPECT_EQ(read_file(pack + "door.ogg"), "door");
}

// The other client holding the lock is a test process of its own: its lock
// file comes through KESS_TEST_LOCK; it says 'y' (or 'n') on descriptor 4
// once it holds the lock and keeps it until descriptor 3 reaches its end.
TEST_F(SoundpackUpdater, ALockHeldByAnotherProcessMakesThePassWait) {
  if (kess_test::test_process_role() == "lock holder") {
    const char* path = std::getenv("KESS_TEST_LOCK");
    const char held = path && kess_try_get_file_lock(path) >= 0 ? 'y' : 'n';
    char end;
    ::_exit(::write(4, &held, 1) == 1 && ::read(3, &end, 1) >= 0 ? 0 : 1);
  }
  ASSERT_EQ(kess_recursive_mkdir(pack.c_str(), 0700, nullptr), 1);
  int to_holder[2], from_holder[2];
  ASSERT_EQ(::pipe2(to_holder, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(from_holder, O_CLOEXEC), 0);
  const pid_t holder =
      kess_test::start_test_process("lock holder", {"KESS_TEST_LOCK=" + pack + "download.lck"}, to_holder[0], from_holder[1]);
  ASSERT_GT(holder, 0);
  ::close(to_holder[0]);
  ::close(from_holder[1]);
  char held = 0;
  EXPECT_EQ(::read(from_holder[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  if (held == 'y') {
    kess_test::log_capture log(2);
    EXPECT_EQ(soundpack_update_pass(cfg.c_str()), soundpack_retry_wait_ms);
    EXPECT_TRUE(log.has("Soundpack update already in progress, doing nothing.\n")) << log.text();
    EXPECT_TRUE(site.web.requests().empty());
  }
  ::close(to_holder[1]);
  EXPECT_EQ(kess_test::wait_test_process(holder, 60000), 0);
  ::close(from_holder[0]);
  EXPECT_EQ(soundpack_update_pass(cfg.c_str()), soundpack_success_wait_ms);
  EXPECT_EQ(read_file(pack + "door.ogg"), "door");
}

// The thread never ends, so it runs in a test process of its own, against
// that process's own site and HOME: it reports through its exit code whether
// both files arrived (0), or which step failed.
TEST_F(SoundpackUpdater, TheThreadInstallsThePackSoonAfterItStarts) {
  if (kess_test::test_process_role() == "updater thread") {
    int result = 1;
    if (!kess_client_set_up_config_directory("Embermoor")) {
      result = 2;
    } else if (!kess_soundpack_start_updater_thread()) {
      result = 3;
    } else {
      // The files arrive one after the other, 3 s after the start: wait for
      // both, as long as a loaded machine may take.
      const std::string installed = std::string(kess_client_get_config_directory_path()) + "/soundpack/";
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (std::chrono::steady_clock::now() < end) {
        if (read_file(installed + "door.ogg") == "door" && read_file(installed + "music/theme one.ogg") == "theme") {
          result = 0;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    // The thread still runs: end here, without tearing anything down under it.
    kess_test::remove_tree(home.path());
    ::_exit(result);
  }
  EXPECT_EQ(kess_test::wait_test_process(kess_test::start_test_process("updater thread"), 120000), 0);
}

}  // namespace
