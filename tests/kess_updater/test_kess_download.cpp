// The download queue against a loopback web server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "kess_config_dir.h"
#include "kess_download.h"
#include "updater_fixture.h"

namespace {

using kess_test::http_reply;
using kess_test::read_file;

// What the callbacks of one or more requests reported.
struct outcomes {
  // Guards both vectors, because the callbacks run on the queue's worker while the test thread
  // reads and waits.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> done;  // "<user tag>:<status>" in completion order
  // Every progress value reported to any tag that points here, in arrival order.
  std::vector<int> percents;

  // Passed as the callbacks' user pointer: `name` labels the request in `done`, and `to` picks the
  // outcomes it reports to. It must outlive the request's callbacks.
  struct tag {
    outcomes* to;
    std::string name;
  };
  static void on_done(void* user, int status) {
    auto* t = static_cast<tag*>(user);
    std::lock_guard<std::mutex> g(t->to->lock);
    t->to->done.push_back(t->name + ":" + std::to_string(status));
    t->to->changed.notify_all();
  }
  // Does not notify: percents are only read after `wait_for` has seen the matching completion.
  static void on_progress(void* user, int percent) {
    auto* t = static_cast<tag*>(user);
    std::lock_guard<std::mutex> g(t->to->lock);
    t->to->percents.push_back(percent);
  }
  // Gives up after 20 seconds and returns false, so a lost callback fails the ASSERT instead of
  // hanging the test.
  bool wait_for(size_t count) {
    std::unique_lock<std::mutex> g(lock);
    return changed.wait_for(g, std::chrono::seconds(20), [&] { return done.size() >= count; });
  }
};

class DownloadQueue : public ::testing::Test {
 protected:
  // The configuration directory is chosen once per process.
  static void SetUpTestSuite() {
    // The temporary home must exist before the configuration directory is set up inside it, and it
    // lives for the whole suite because that directory cannot change within the process.
    home = new kess_test::temp_home;
    ASSERT_TRUE(kess_client_set_up_config_directory("Embermoor"));
    cfg = kess_client_get_config_directory_path();
  }
  static void TearDownTestSuite() {
    delete home;
    home = nullptr;
  }

  static kess_test::temp_home* home;
  static std::string cfg;
  kess_test::updater_site site;
  outcomes seen;
};

kess_test::temp_home* DownloadQueue::home = nullptr;
std::string DownloadQueue::cfg;

// b.txt is never put on the site, so its request ends with status 1 while a and c end with 0. The
// single worker serves the requests strictly in queue order, and a failure does not stop the ones
// after it.
TEST_F(DownloadQueue, ServesRequestsInTheOrderQueued) {
  site.web.put("/files/a.txt", "first");
  site.web.put("/files/c.txt", "third");
  outcomes::tag a{&seen, "a"}, b{&seen, "b"}, c{&seen, "c"};
  kess_download* q = kess_download::Instance();
  // Instance hands back the same queue on every call.
  EXPECT_EQ(q, kess_download::Instance());
  q->queue_download("files/a.txt", &outcomes::on_done, nullptr, &a, "got/a.txt");
  q->queue_download("files/b.txt", &outcomes::on_done, nullptr, &b, "got/b.txt");
  q->queue_download("files/c.txt", &outcomes::on_done, nullptr, &c, "got/c.txt");
  ASSERT_TRUE(seen.wait_for(3));
  EXPECT_EQ(seen.done, (std::vector<std::string>{"a:0", "b:1", "c:0"}));
  EXPECT_EQ(read_file(cfg + "/got/a.txt"), "first");
  EXPECT_EQ(read_file(cfg + "/got/c.txt"), "third");
  EXPECT_EQ(site.web.requests(),
            (std::vector<std::string>{"GET /files/a.txt Host: " EMBERMOOR_WEB_HOST, "GET /files/b.txt Host: " EMBERMOOR_WEB_HOST,
                                      "GET /files/c.txt Host: " EMBERMOOR_WEB_HOST}));
}

// With a null destination, the file lands under cfg at its source path. The sized reply reports
// progress and the until_close reply reports none, since its length is unknown.
TEST_F(DownloadQueue, NullDestinationKeepsThePathAndProgressIsInWholePercents) {
  const std::string body(200000, 'x');
  site.web.put("/pack/big.bin", body);
  site.web.put("/pack/unsized.bin", http_reply{body, http_reply::until_close});
  outcomes unsized;
  outcomes::tag big{&seen, "big"}, other{&unsized, "unsized"};
  kess_download::Instance()->queue_download("pack/big.bin", &outcomes::on_done, &outcomes::on_progress, &big, nullptr);
  kess_download::Instance()->queue_download("pack/unsized.bin", &outcomes::on_done, &outcomes::on_progress, &other,
                                            nullptr);
  // Each request has its own outcomes, so each wait counts only its own completion.
  ASSERT_TRUE(seen.wait_for(1));
  ASSERT_TRUE(unsized.wait_for(1));
  EXPECT_EQ(read_file(cfg + "/pack/big.bin"), body);
  EXPECT_EQ(read_file(cfg + "/pack/unsized.bin"), body);
  ASSERT_GE(seen.percents.size(), 2u);
  EXPECT_EQ(seen.percents.front(), 0);
  EXPECT_EQ(seen.percents.back(), 100);
  // The percents rise strictly, so no value is reported twice: for example 0, then 37, then 100.
  for (size_t i = 1; i < seen.percents.size(); i++) EXPECT_GT(seen.percents[i], seen.percents[i - 1]);
  EXPECT_TRUE(unsized.percents.empty());
}

// The first path runs through an existing file, the second climbs out with "..", and the third is
// absolute. Each is rejected with status 1 before any request is sent.
TEST_F(DownloadQueue, DestinationsOutsideOrUnmakeableFailWithoutTheNetwork) {
  kess_test::write_file(cfg + "/plain", "a file");
  site.web.put("/x", "x");
  outcomes::tag blocked{&seen, "blocked"}, up{&seen, "up"}, absolute{&seen, "absolute"};
  kess_download* q = kess_download::Instance();
  q->queue_download("x", &outcomes::on_done, nullptr, &blocked, "plain/sub/x");
  q->queue_download("x", &outcomes::on_done, nullptr, &up, "../x");
  q->queue_download("x", &outcomes::on_done, nullptr, &absolute, "/tmp/x");
  ASSERT_TRUE(seen.wait_for(3));
  EXPECT_EQ(seen.done, (std::vector<std::string>{"blocked:1", "up:1", "absolute:1"}));
  EXPECT_TRUE(site.web.requests().empty());
}

TEST_F(DownloadQueue, TwoQueuesDownloadAtTheSameTime) {
  const std::string body(300000, 'y');
  site.web.put("/one.bin", body);
  site.web.put("/two.bin", body);
  // A second queue with a worker of its own; like the singleton it lives on.
  static kess_download* second = new kess_download;
  outcomes::tag one{&seen, "one"}, two{&seen, "two"};
  kess_download::Instance()->queue_download("one.bin", &outcomes::on_done, nullptr, &one, nullptr);
  second->queue_download("two.bin", &outcomes::on_done, nullptr, &two, nullptr);
  ASSERT_TRUE(seen.wait_for(2));
  // Sorted because the two workers run in parallel and may finish in either order.
  std::sort(seen.done.begin(), seen.done.end());
  EXPECT_EQ(seen.done, (std::vector<std::string>{"one:0", "two:0"}));
  EXPECT_EQ(read_file(cfg + "/one.bin"), body);
  EXPECT_EQ(read_file(cfg + "/two.bin"), body);
}

}  // namespace
