// Updater passes and the updater thread over a real configuration directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

TEST_F(SoundpackUpdater, ALockHeldByAnotherProcessMakesThePassWait) {
  ASSERT_EQ(kess_recursive_mkdir(pack.c_str(), 0700, nullptr), 1);
  int to_child[2], from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char held = kess_try_get_file_lock((pack + "download.lck").c_str()) >= 0 ? 'y' : 'n';
    (void)!::write(from_child[1], &held, 1);
    char go;
    (void)!::read(to_child[0], &go, 1);
    ::_exit(0);
  }
  char held = 0;
  ASSERT_EQ(::read(from_child[0], &held, 1), 1);
  ASSERT_EQ(held, 'y');
  {
    kess_test::log_capture log(2);
    EXPECT_EQ(soundpack_update_pass(cfg.c_str()), soundpack_retry_wait_ms);
    EXPECT_TRUE(log.has("Soundpack update already in progress, doing nothing.\n")) << log.text();
    EXPECT_TRUE(site.web.requests().empty());
  }
  ASSERT_EQ(::write(to_child[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) ::close(fd);
  EXPECT_EQ(soundpack_update_pass(cfg.c_str()), soundpack_success_wait_ms);
  EXPECT_EQ(read_file(pack + "door.ogg"), "door");
}

TEST_F(SoundpackUpdater, TheThreadInstallsThePackSoonAfterItStarts) {
  // The thread never ends, so it runs in a child process of its own.
  const int result = kess_test::run_in_child([this] {
    if (!kess_client_set_up_config_directory("Embermoor")) return 2;
    const std::string pack = std::string(kess_client_get_config_directory_path()) + "/soundpack/";
    if (!kess_soundpack_start_updater_thread()) return 3;
    // The files arrive one after the other: wait for both.
    for (int i = 0; i < 300; i++) {
      if (read_file(pack + "door.ogg") == "door" && read_file(pack + "music/theme one.ogg") == "theme") return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(home.path() + "/.config/Embermoor/soundpack/music/theme one.ogg"), "theme");
}

}  // namespace
