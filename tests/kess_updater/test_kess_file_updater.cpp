// The file updater against a loopback web server and a real folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kess_file_updater.h"
#include "kess_http_downloader.h"
#include "updater_fixture.h"

namespace {

using kess_test::list_line;
using kess_test::read_file;
using kess_test::tree_of;
using kess_test::write_file;

const char* const list_name = "file_manifest_audio.txt.gz";

struct status_log {
  std::vector<std::string> lines;
  static void on_status(void* user, const char* text) { static_cast<status_log*>(user)->lines.push_back(text); }
  bool has(const std::string& text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }
  int count(const std::string& text) const { return int(std::count(lines.begin(), lines.end(), text)); }
  std::string all() const {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }
};

class FileUpdater : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(pack.c_str(), 0700), 0);
    u.status_callback = &status_log::on_status;
    u.user_context = &status;
  }

  void set_up_paths() {
    ASSERT_EQ(u.set_download_target_directory(pack.c_str()), 1);
    ASSERT_EQ(u.set_download_tmp_filename(tmp.c_str()), 1);
    u.use_local_manifest(manifest.c_str());
    u.use_local_exclude_manifest((pack + "/update_exclude.lst").c_str());
  }

  int run() { return u.update("sounds.test", "/soundpack", list_name); }

  // Runs the updater twice against whatever serves `files` and their list.
  // The first pass installs every file byte for byte and records it; the
  // second, a new updater on the same folder, asks for the list and for
  // nothing else. `asked` gives the paths of the requests served so far.
  void expect_installed_once(const std::map<std::string, std::string>& files,
                             const std::function<std::vector<std::string>()>& asked) {
    set_up_paths();
    ASSERT_EQ(run(), KESS_UPDATE_DONE) << status.all();
    EXPECT_EQ(u.files_updated, int(files.size())) << status.all();
    auto installed = tree_of(pack);
    installed.erase("update_manifest.lst");
    installed.erase("tmp/update.tmp");
    EXPECT_EQ(installed, files);
    rbq_file_manifest saved;
    saved.load_file(manifest.c_str());
    std::map<std::string, std::string> recorded, expected;
    for (const auto* e = saved.entries; e; e = e->next) recorded[e->name] = e->hash;
    for (const auto& f : files) expected[f.first] = kess_test::hash_of(f.second);
    EXPECT_EQ(recorded, expected);

    std::vector<std::string> requests = asked();
    EXPECT_EQ(requests.size(), files.size() + 1);
    kess_file_updater again;
    ASSERT_EQ(again.set_download_target_directory(pack.c_str()), 1);
    ASSERT_EQ(again.set_download_tmp_filename(tmp.c_str()), 1);
    ASSERT_EQ(again.use_local_manifest(manifest.c_str()), 1);
    EXPECT_EQ(again.local_entries_kept, int(files.size()));
    ASSERT_EQ(again.update("sounds.test", "/soundpack", list_name), KESS_UPDATE_DONE);
    EXPECT_EQ(again.files_to_update, 0);
    requests.push_back(std::string("/soundpack/") + list_name);
    EXPECT_EQ(asked(), requests);
  }

  kess_test::temp_home home;
  kess_test::updater_site site;
  std::string pack = home.path() + "/pack";
  std::string tmp = pack + "/tmp/update.tmp";
  std::string manifest = pack + "/update_manifest.lst";
  kess_file_updater u;
  status_log status;
};

TEST_F(FileUpdater, InstallsNewAndChangedFilesOnlyInsideItsFolder) {
  // Around the folder: a file its hostile names aim at, and the user's own.
  write_file(home.path() + "/outside.ogg", "precious");
  ASSERT_EQ(::mkdir((pack + "/custom").c_str(), 0700), 0);
  write_file(pack + "/custom/x.ogg", "mine");
  // In it: a current file, two changed ones, failures that keep the old file.
  write_file(pack + "/same.ogg", "same");
  write_file(pack + "/hash.ogg", "hash");
  write_file(pack + "/size.ogg", "size");
  write_file(pack + "/wrong size.ogg", "old wrong");
  write_file(pack + "/missing.ogg", "old missing");
  write_file(pack + "/update_exclude.lst", "excluded.ogg\n");
  const std::string h = kess_test::hash_of("x");
  write_file(manifest, list_line("same.ogg", "same") + h + " 4 hash.ogg\n" + kess_test::hash_of("size") +
                           " 5 size.ogg\n" + list_line("wrong size.ogg", "old wrong") +
                           list_line("missing.ogg", "old missing") + list_line("gone.ogg", "gone"));
  site.publish_list(list_line("same.ogg", "same") + list_line("hash.ogg", "HASH") + list_line("size.ogg", "size") +
                    list_line("sub/dir/new one.ogg", "new") + list_line("wrong size.ogg", "12345") +
                    list_line("missing.ogg", "not served") + list_line("excluded.ogg", "ex") +
                    list_line("gone.ogg", "gone") + list_line("../outside.ogg", "evil") +
                    list_line("/abs.ogg", "evil") + list_line("custom/x.ogg", "evil") +
                    list_line("tmp/update.tmp", "evil") + list_line("update_manifest.lst", "evil") +
                    list_line("a/./b.ogg", "evil") + list_line("sub/../../outside.ogg", "evil") +
                    list_line("bad\x1b[0m.ogg", "evil") + list_line("crlf.ogg\r", "evil"));
  const std::map<std::string, std::string> served = {{"same.ogg", "same"},         {"hash.ogg", "HASH"},
                                                      {"size.ogg", "size"},         {"sub/dir/new one.ogg", "new"},
                                                      {"excluded.ogg", "ex"},       {"gone.ogg", "gone"},
                                                      {"../outside.ogg", "evil"}};
  for (const auto& f : served) site.publish_file(f.first, f.second);
  // Shorter than listed, without a length to tell beforehand.
  site.web.put("/soundpack/wrong size.ogg", kess_test::http_reply{"123", kess_test::http_reply::until_close});

  u.verbose = 1;
  set_up_paths();
  EXPECT_EQ(u.local_entries_loaded, 6);
  EXPECT_EQ(u.local_entries_kept, 5);
  ASSERT_EQ(run(), KESS_UPDATE_DONE) << status.all();

  EXPECT_EQ(u.remote_records, 17);
  EXPECT_EQ(u.files_skipped, 10);
  EXPECT_EQ(u.files_to_update, 6);  // hash, size, new, wrong size, missing, gone
  EXPECT_EQ(u.files_updated, 4);
  EXPECT_EQ(u.download_failures, 2);
  EXPECT_EQ(u.other_failures, 0);
  EXPECT_TRUE(status.has("Skipping file 'excluded.ogg'.")) << status.all();
  EXPECT_TRUE(status.has("Skipping file '../outside.ogg' - '.' or '..' in path.")) << status.all();
  EXPECT_TRUE(status.has("Skipping file 'bad\\x1b[0m.ogg' - control character in name.")) << status.all();
  EXPECT_TRUE(status.has("Skipping file 'custom/x.ogg' - reserved folder.")) << status.all();
  EXPECT_TRUE(status.has("Unable to update file 'wrong size.ogg' - size does not match the list."));
  EXPECT_TRUE(status.has("Unable to update file 'missing.ogg' - download failed."));
  EXPECT_TRUE(status.has("6 files to update."));

  EXPECT_EQ(read_file(home.path() + "/outside.ogg"), "precious");
  const auto files = tree_of(home.path());
  std::map<std::string, std::string> expected = {
      {"outside.ogg", "precious"},       {"pack/custom/x.ogg", "mine"},   {"pack/same.ogg", "same"},
      {"pack/hash.ogg", "HASH"},         {"pack/size.ogg", "size"},       {"pack/sub/dir/new one.ogg", "new"},
      {"pack/gone.ogg", "gone"},         {"pack/wrong size.ogg", "old wrong"}, {"pack/missing.ogg", "old missing"},
      {"pack/update_exclude.lst", "excluded.ogg\n"}, {"pack/update_manifest.lst", files.at("pack/update_manifest.lst")},
  };
  if (files.count("pack/tmp/update.tmp")) expected["pack/tmp/update.tmp"] = files.at("pack/tmp/update.tmp");
  EXPECT_EQ(files, expected);

  // Only the chosen files were asked for.
  std::vector<std::string> asked;
  for (const auto& r : site.web.requests()) asked.push_back(r.substr(4, r.find(" Host:") - 4));
  EXPECT_EQ(asked, (std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz", "/soundpack/hash.ogg",
                                             "/soundpack/size.ogg", "/soundpack/sub/dir/new one.ogg",
                                             "/soundpack/wrong size.ogg", "/soundpack/missing.ogg",
                                             "/soundpack/gone.ogg"}));

  // The manifest holds the installed files' new records first; the failed
  // ones keep their old record.
  const std::string saved = read_file(manifest);
  const std::string body = saved.substr(saved.find("\n\n") + 2);
  rbq_file_manifest reread;
  ASSERT_EQ(reread.load_file(manifest.c_str()), 7);
  std::string names;
  for (auto* e = reread.entries; e; e = e->next) names += std::string(e->name) + "|";
  EXPECT_EQ(names, "gone.ogg|sub/dir/new one.ogg|same.ogg|hash.ogg|size.ogg|wrong size.ogg|missing.ogg|");
  EXPECT_NE(body.find(list_line("hash.ogg", "HASH").substr(0, 20)), std::string::npos);

  // A second run finds nothing to do and downloads nothing.
  const size_t requests = site.web.requests().size();
  kess_file_updater again;
  ASSERT_EQ(again.set_download_target_directory(pack.c_str()), 1);
  ASSERT_EQ(again.set_download_tmp_filename(tmp.c_str()), 1);
  ASSERT_EQ(again.use_local_manifest(manifest.c_str()), 1);
  site.web.remove("/soundpack/wrong size.ogg");
  EXPECT_EQ(again.update("sounds.test", "/soundpack", list_name), KESS_UPDATE_DONE);
  EXPECT_EQ(again.files_to_update, 3);  // wrong size, missing, and excluded (no exclude list now)
  EXPECT_EQ(site.web.requests().size(), requests + 4);
}

// Names that a web server reads differently when they travel as they are
// ('?' starts a query, '#' a fragment, '%' an escape, so "%41.ogg" fetches
// "A.ogg"), and names that travel well already: a blank, '+', ';', UTF-8, a
// subfolder, and a name of about 1,000 bytes in four folders of 250
// characters (which ext4 holds). Each has bytes of its own, all of one size,
// so that a wrong file could pass every size check.
std::map<std::string, std::string> awkward_files() {
  std::string long_name;
  for (char c : {'k', 'l', 'm', 'n'}) long_name += std::string(250, c) + "/";
  long_name += "long name.ogg";
  const std::vector<std::string> names = {
      "what?.ogg", "c#.ogg",  "100%.ogg", "%41.ogg",
      "A.ogg",     "a b.ogg", "a+b.ogg",  "a;b.ogg",
      "\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.ogg", "sub/d\xc3\xafr/100% c#?.ogg", long_name};
  std::map<std::string, std::string> files;
  for (size_t i = 0; i < names.size(); i++) files[names[i]] = "sound " + std::string(20, char('a' + i));
  return files;
}

std::string list_of(const std::map<std::string, std::string>& files) {
  std::string list;
  for (const auto& f : files) list += list_line(f.first, f.second);
  return list;
}

TEST_F(FileUpdater, InstallsEveryListedNameByteForByteOnce) {
  const auto files = awkward_files();
  for (const auto& f : files) site.publish_file(f.first, f.second);
  site.publish_list(list_of(files));
  const auto asked = [this] {
    std::vector<std::string> paths;
    for (const auto& r : site.web.requests()) paths.push_back(r.substr(4, r.find(" Host:") - 4));
    return paths;
  };
  expect_installed_once(files, asked);
  // The server read each name as listed.
  std::vector<std::string> paths = asked(), expected = {"/soundpack/file_manifest_audio.txt.gz"};
  for (const auto& f : files) expected.push_back("/soundpack/" + f.first);
  ASSERT_EQ(paths.size(), expected.size() + 1);
  std::sort(paths.begin() + 1, paths.end() - 1);
  std::sort(expected.begin() + 1, expected.end());
  EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.end() - 1), expected);
}

// The same names from Debian's nginx, a server nobody here wrote.
TEST_F(FileUpdater, InstallsEveryListedNameByteForByteOnceFromNginx) {
  if (::access(kess_test::nginx_server::binary, X_OK) != 0) {
    if (std::getenv("CI")) FAIL() << kess_test::nginx_server::binary << " is missing: tools/install-deps.sh installs nginx-light";
    GTEST_SKIP() << kess_test::nginx_server::binary << " is missing (tools/install-deps.sh installs nginx-light)";
  }
  const auto files = awkward_files();
  const std::string www = home.path() + "/www";
  for (const auto& f : files) {
    std::filesystem::create_directories(std::filesystem::path(www + "/soundpack/" + f.first).parent_path());
    write_file(www + "/soundpack/" + f.first, f.second);
  }
  write_file(www + "/soundpack/" + list_name, kess_test::gzip_text(list_of(files)));
  kess_test::nginx_server nginx(www, home.path() + "/nginx");
  ASSERT_TRUE(nginx.running()) << nginx.log();
  kess_updater_set_connection_override("127.0.0.1", nginx.port());
  // The paths of nginx's access log. Its one process logs a request before
  // it takes the next, so once a marker request is answered every request
  // before it is in the log.
  const auto asked = [&nginx, this] {
    kess_http_downloader marker;
    EXPECT_TRUE(kess_updater_set_connection(marker, "sounds.test"));
    EXPECT_EQ(marker.download("sounds.test", "/marker", (home.path() + "/marker").c_str()), 0);
    std::vector<std::string> paths;
    const std::string log = nginx.access_log();
    for (size_t at = 0; (at = log.find("\"GET ", at)) != std::string::npos; at++) {
      const std::string path = log.substr(at + 5, log.find(" HTTP/", at) - at - 5);
      if (path != "/marker") paths.push_back(path);
    }
    return paths;
  };
  expect_installed_once(files, asked);
  EXPECT_FALSE(HasFailure()) << nginx.access_log();
}

// A record whose line the local manifest could not read back is skipped
// with a note and never fetched, from the list and in the installing half.
TEST_F(FileUpdater, SkipsARecordTooLongForTheManifest) {
  // The list's line fits its 5,999 characters; the manifest's, with the
  // size in ten columns, would not.
  const std::string name(rbq_max_manifest_line - 29, 'q');
  site.publish_list(list_line(name, "x") + list_line("ok.ogg", "ok"));
  site.publish_file(name, "x");
  site.publish_file("ok.ogg", "ok");
  set_up_paths();
  ASSERT_EQ(run(), KESS_UPDATE_DONE);
  EXPECT_EQ(u.files_skipped, 1);
  EXPECT_EQ(u.files_updated, 1);
  EXPECT_TRUE(status.has("Skipping file '" + std::string(200, 'q') + "...' - too long for the manifest."))
      << status.all();
  EXPECT_EQ(site.web.requests().size(), 2u);

  // A short name with a long hash, handed to the installing half directly.
  const std::string hash(rbq_max_manifest_line - 12 - 7, 'a');
  rbq_file_manifest_entry e;
  e.name = "hash.ogg";
  e.hash = hash.c_str();
  e.size = 1;
  PointerArray<const rbq_file_manifest_entry> files;
  files.push(&e);
  EXPECT_EQ(u.update("sounds.test", "/soundpack", files), KESS_UPDATE_DONE);
  EXPECT_EQ(u.other_failures, 1);
  EXPECT_EQ(status.lines.back(), "Unable to update file 'hash.ogg' - too long for the manifest.");
  EXPECT_EQ(site.web.requests().size(), 2u);
  e.name = e.hash = nullptr;
}

TEST_F(FileUpdater, ConfigurationAndListFailuresReturnTheirCodes) {
  EXPECT_EQ(run(), KESS_UPDATE_NO_MANIFEST);
  u.use_local_manifest(manifest.c_str());
  EXPECT_EQ(run(), KESS_UPDATE_NO_TMP_FILE);
  ASSERT_EQ(u.set_download_tmp_filename(tmp.c_str()), 1);
  EXPECT_EQ(run(), KESS_UPDATE_NO_TARGET);
  ASSERT_EQ(u.set_download_target_directory(pack.c_str()), 1);
  EXPECT_EQ(run(), KESS_UPDATE_LIST_FAILED);
  EXPECT_EQ(status.lines, (std::vector<std::string>{
                              "No manifest filename set.", "No temporary download filename set.",
                              "No destination path set to store downloaded files.",
                              "Error fetching update file 'file_manifest_audio.txt.gz' from remote server, aborting update."}));

  // Nothing chosen: neither the temporary file nor the folder is touched.
  site.publish_list(list_line("x.ogg", "x"));
  write_file(pack + "/update_exclude.lst", "x.ogg\n");
  u.use_local_exclude_manifest((pack + "/update_exclude.lst").c_str());
  std::remove(tmp.c_str());
  EXPECT_EQ(run(), KESS_UPDATE_DONE);
  struct stat st;
  EXPECT_NE(::stat(tmp.c_str(), &st), 0);

  // A temporary file whose folder cannot be made.
  write_file(home.path() + "/plain", "");
  kess_file_updater v;
  v.status_callback = &status_log::on_status;
  v.user_context = &status;
  ASSERT_EQ(v.set_download_target_directory(pack.c_str()), 1);
  EXPECT_EQ(v.set_download_tmp_filename((home.path() + "/plain/tmp/update.tmp").c_str()), 0);
  v.use_local_manifest(manifest.c_str());
  EXPECT_EQ(v.update("sounds.test", "/soundpack", list_name), KESS_UPDATE_UNWRITABLE);
  EXPECT_EQ(status.lines.back(), "Temporary file unwriteable.");
}

int64_t fake_seconds = 0;
int64_t fake_clock() { return fake_seconds; }

TEST_F(FileUpdater, SavesTheManifestAtMostEveryTenSecondsAndAtTheEnd) {
  std::string list;
  for (int i = 0; i < 5; i++) {
    const std::string name = "f" + std::to_string(i) + ".ogg";
    list += list_line(name, name);
    site.publish_file(name, name);
  }
  site.publish_list(list);
  fake_seconds = 1000;
  u.clock = &fake_clock;
  u.verbose = 1;
  // Each download takes six seconds of the fake clock.
  u.file_progress_callback = [](void*, int received, int expected) {
    if (received == expected) fake_seconds += 6;
  };
  set_up_paths();
  ASSERT_EQ(run(), KESS_UPDATE_DONE);
  EXPECT_EQ(u.files_updated, 5);
  // Saved after the second and the fourth file, and at the end.
  EXPECT_EQ(status.count("Saving file manifest."), 2) << status.all();
  EXPECT_EQ(status.count("Saving file manifest due to completion."), 1);
  rbq_file_manifest saved;
  EXPECT_EQ(saved.load_file(manifest.c_str()), 5);
}

TEST_F(FileUpdater, AFailedManifestSaveEndsTheRunAndKeepsTheProcess) {
  std::string list;
  for (const char* name : {"a.ogg", "b.ogg", "c.ogg"}) {
    list += list_line(name, name);
    site.publish_file(name, name);
  }
  site.publish_list(list);
  set_up_paths();
  // The atomic save's temporary file cannot be made.
  ASSERT_EQ(::mkdir((manifest + ".tmp").c_str(), 0700), 0);
  fake_seconds = 0;
  u.clock = &fake_clock;
  u.file_progress_callback = [](void*, int received, int expected) {
    if (received == expected) fake_seconds += 11;
  };
  EXPECT_EQ(run(), KESS_UPDATE_SAVE_FAILED);
  EXPECT_TRUE(status.has("Error - unable to save manifest file.  Bailing out."));
  EXPECT_EQ(status.count("Error - unable to save manifest file.  Bailing out."), 1);
  // The run stopped at the first save, after the first file.
  EXPECT_EQ(u.files_updated, 1);
  EXPECT_EQ(read_file(pack + "/a.ogg"), "a.ogg");
  EXPECT_EQ(read_file(pack + "/b.ogg"), "");
}

// What the temporary file held while a hostile host sent a file: the most
// bytes the downloader had written, and the largest size seen on disk.
struct temp_watch {
  std::string path;
  long long most_written = 0;
  long long most_on_disk = 0;
  int reports = 0;
} watch;

TEST_F(FileUpdater, ABodyThatDiffersFromTheListedSizeStopsAtOnce) {
  const std::string content(64, 'a');
  const long long endless = 64LL << 20;  // far more than the file may have
  kess_test::http_reply no_length{content, kess_test::http_reply::until_close};
  no_length.pad_to = endless;
  kess_test::http_reply huge_length{content};
  huge_length.claimed_length = 2000000000;
  huge_length.pad_to = endless;
  kess_test::http_reply short_length{content};
  short_length.claimed_length = 10;
  site.web.put("/soundpack/endless.ogg", no_length);
  site.web.put("/soundpack/huge.ogg", huge_length);
  site.web.put("/soundpack/short.ogg", short_length);
  site.publish_file("good.ogg", content);
  site.publish_list(list_line("endless.ogg", content) + list_line("huge.ogg", content) +
                    list_line("short.ogg", content) + list_line("good.ogg", content));
  write_file(pack + "/endless.ogg", "old");

  watch = temp_watch{tmp};
  u.verbose = 1;
  u.file_progress_callback = [](void* user, int received, int) {
    // The list's own download reports here too; only the files count.
    const auto& lines = static_cast<status_log*>(user)->lines;
    auto file_started = [](const std::string& l) { return l.rfind("Starting download", 0) == 0; };
    if (std::none_of(lines.begin(), lines.end(), file_started)) return;
    watch.reports++;
    watch.most_written = std::max(watch.most_written, (long long)received);
    struct stat st;
    if (::stat(watch.path.c_str(), &st) == 0) watch.most_on_disk = std::max(watch.most_on_disk, (long long)st.st_size);
  };
  set_up_paths();
  ASSERT_EQ(run(), KESS_UPDATE_DONE) << status.all();

  EXPECT_EQ(u.files_updated, 1);
  EXPECT_EQ(u.download_failures, 3);
  for (const char* name : {"endless.ogg", "huge.ogg", "short.ogg"})
    EXPECT_TRUE(status.has(std::string("Unable to update file '") + name + "' - download failed.")) << status.all();
  EXPECT_GT(watch.reports, 0);
  EXPECT_LE(watch.most_written, 64);
  EXPECT_LE(watch.most_on_disk, 64);
  EXPECT_EQ(read_file(pack + "/endless.ogg"), "old");
  EXPECT_EQ(read_file(pack + "/good.ogg"), content);
  struct stat st;
  EXPECT_TRUE(::stat(tmp.c_str(), &st) != 0 || st.st_size <= 64);
}

}  // namespace
