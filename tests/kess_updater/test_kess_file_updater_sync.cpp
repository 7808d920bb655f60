// The order in which the file updater makes an installed file durable: its
// data reach the disk before it is renamed into place, the folder holding it
// is synced after the rename, and only then does a saved manifest list it.
//
// This executable defines fsync, fdatasync and rename itself: every call in
// the process (the updater's, the manifest's atomic save) comes here, is
// recorded while `recording` is on, with the path behind the descriptor, and
// goes on to the C library's own function.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "kess_file_updater.h"
#include "updater_fixture.h"

namespace {

struct sync_event {
  enum kind_t { sync, rename } kind;
  std::string path;  // synced file or folder; the rename's source
  std::string to;    // the rename's target
  long long size;    // sync: the file's size at that moment
  std::string text;  // rename: what the source held (the manifest's records)
};

std::mutex events_lock;
std::vector<sync_event> events;
bool recording = false;

std::string canonical(const std::string& path) {
  std::error_code ec;
  const auto p = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

void note_sync(int fd) {
  std::lock_guard<std::mutex> g(events_lock);
  if (!recording) return;
  char link[64], target[PATH_MAX + 1];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, PATH_MAX);
  struct stat st{};
  ::fstat(fd, &st);
  events.push_back({sync_event::sync, n > 0 ? std::string(target, size_t(n)) : "?", "", (long long)st.st_size, ""});
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  note_sync(fd);
  static const auto next = real<int (*)(int)>("fsync");
  return next(fd);
}

extern "C" int fdatasync(int fd) {
  note_sync(fd);
  static const auto next = real<int (*)(int)>("fdatasync");
  return next(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto next = real<int (*)(const char*, const char*)>("rename");
  std::unique_lock<std::mutex> g(events_lock);
  if (!recording) {
    g.unlock();
    return next(from, to);
  }
  sync_event e{sync_event::rename, canonical(from), "", -1, kess_test::read_file(from)};
  const int r = next(from, to);
  if (r == 0) {
    e.to = canonical(to);
    events.push_back(e);
  }
  return r;
}

namespace {

using kess_test::list_line;

int64_t fake_seconds = 0;

TEST(FileUpdaterSync, DataReachTheDiskBeforeTheRenameAndTheFolderBeforeTheManifest) {
  kess_test::temp_home home;
  kess_test::updater_site site;
  const std::string pack = home.path() + "/pack";
  ASSERT_EQ(::mkdir(pack.c_str(), 0700), 0);
  const std::string tmp = pack + "/tmp/update.tmp";
  const std::string manifest = pack + "/update_manifest.lst";
  const std::map<std::string, std::string> files = {
      {"a.ogg", std::string(3000, 'a')}, {"sub/b.ogg", std::string(20000, 'b')}, {"c.ogg", "c"}};
  std::string list;
  for (const auto& f : files) {
    list += list_line(f.first, f.second);
    site.publish_file(f.first, f.second);
  }
  site.publish_list(list);

  kess_file_updater u;
  ASSERT_EQ(u.set_download_target_directory(pack.c_str()), 1);
  ASSERT_EQ(u.set_download_tmp_filename(tmp.c_str()), 1);
  u.use_local_manifest(manifest.c_str());
  // Every download takes eleven seconds of a fake clock, so the manifest is
  // saved during the run, between the files, and not only at its end.
  fake_seconds = 0;
  u.clock = [] { return fake_seconds; };
  u.file_progress_callback = [](void*, int received, int expected) {
    if (received == expected) fake_seconds += 11;
  };
  {
    std::lock_guard<std::mutex> g(events_lock);
    events.clear();
    recording = true;
  }
  const int result = u.update("sounds.test", "/soundpack", "file_manifest_audio.txt.gz");
  std::vector<sync_event> seen;
  {
    std::lock_guard<std::mutex> g(events_lock);
    recording = false;
    seen.swap(events);
  }
  ASSERT_EQ(result, KESS_UPDATE_DONE);
  ASSERT_EQ(u.files_updated, 3);

  std::string trace;
  for (const auto& e : seen)
    trace += e.kind == sync_event::sync ? "sync " + e.path + " (" + std::to_string(e.size) + ")\n"
                                        : "rename " + e.path + " -> " + e.to + "\n";
  const std::string tmp_path = canonical(tmp);
  const std::string manifest_path = canonical(manifest);
  auto is_sync_of = [&](size_t i, const std::string& path) {
    return seen[i].kind == sync_event::sync && seen[i].path == path;
  };

  // Each file: installed by a rename of the temporary file, whose data were
  // synced, whole, after the previous rename; its folder synced after.
  std::map<std::string, size_t> folder_synced;  // installed path -> where
  size_t previous = 0;
  int installed = 0, manifest_saves = 0;
  for (size_t i = 0; i < seen.size(); i++) {
    if (seen[i].kind != sync_event::rename) continue;
    if (seen[i].path == tmp_path) {
      installed++;
      const std::string name = std::filesystem::relative(seen[i].to, canonical(pack)).string();
      ASSERT_TRUE(files.count(name)) << trace;
      bool synced_whole = false;
      for (size_t j = previous; j < i; j++)
        if (is_sync_of(j, tmp_path)) synced_whole = seen[j].size == (long long)files.at(name).size();
      EXPECT_TRUE(synced_whole) << name << " was not synced whole before its rename:\n" << trace;
      const std::string folder = std::filesystem::path(seen[i].to).parent_path().string();
      for (size_t j = i + 1; j < seen.size() && !folder_synced.count(seen[i].to); j++)
        if (is_sync_of(j, folder)) folder_synced[seen[i].to] = j;
      EXPECT_TRUE(folder_synced.count(seen[i].to)) << "no sync of " << folder << " after the rename:\n" << trace;
      previous = i + 1;
    } else if (seen[i].to == manifest_path) {
      // A manifest save lists only files whose folder was synced before it.
      manifest_saves++;
      for (const auto& f : files) {
        if (seen[i].text.find(" " + f.first + "\n") == std::string::npos) continue;
        const auto synced = folder_synced.find(canonical(pack + "/" + f.first));
        EXPECT_TRUE(synced != folder_synced.end() && synced->second < i)
            << "the manifest listed " << f.first << " before it was durable:\n" << trace;
      }
    }
  }
  EXPECT_EQ(installed, 3) << trace;
  EXPECT_GE(manifest_saves, 2) << trace;
}

}  // namespace
