// The server's list fetched from a loopback HTTP server, inflated and parsed.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "kess_remote_manifest.h"
#include "kess_test_net.h"
#include "kess_updater_connection.h"
#include "log_capture.h"
#include "kess_test_gzip.h"

namespace {

using kess_test::gzip_text;
using kess_test::http_reply;

const std::string list_path = "/soundpack/file_manifest_audio.txt.gz";
const std::string h = "0123456789abcdef0123";
// Three records around a comment and an empty line; the last has no newline, so the parser must
// take a final unterminated record.
const std::string three_lines = h + " 1 a.ogg\n# a comment\n\n" + h + " 22 dir/b c.ogg\n" + h + " 333 last.ogg";

std::string names_of(const rbq_file_manifest_entry* e) {
  std::string out;
  for (; e; e = e->next) out += std::string(e->name) + "|";
  return out;
}

class RemoteManifest : public ::testing::Test {
 protected:
  // SIGPIPE is ignored so that writing to a socket the server has closed fails with an error
  // instead of ending the test process; the override then sends every connection to the loopback
  // server's port.
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    kess_updater_set_connection_override("127.0.0.1", web.port());
  }
  void TearDown() override { kess_updater_set_connection_override(nullptr, 0); }

  int fetch(http_fetch_remote_manifest_data& list) {
    // "sounds.test" only names the host in the request; the override decides where the connection
    // goes.
    return list.fetch("sounds.test", 0, 0, list_path.c_str());
  }

  kess_test::http_file_server web;
};

// Gzip and zlib bodies give the same three records whether sent with a length, chunked, or until
// the connection closes.
TEST_F(RemoteManifest, AcceptsCompleteGzipAndZlibListsHoweverFramed) {
  struct row {
    const char* what;
    http_reply reply;
  };
  const std::vector<row> rows = {
      {"gzip, length", {gzip_text(three_lines)}},
      {"zlib, length", {kess_test::deflate_text(three_lines, 15)}},
      {"gzip, chunked", {gzip_text(three_lines), http_reply::chunked}},
      {"gzip, no length", {gzip_text(three_lines), http_reply::until_close}},
      // Bytes after the end of the stream are ignored.
      {"gzip, trailing bytes", {gzip_text(three_lines) + "garbage"}},
  };
  for (const row& r : rows) {
    web.put(list_path, r.reply);
    http_fetch_remote_manifest_data list;
    ASSERT_EQ(fetch(list), 3) << r.what;
    EXPECT_EQ(names_of(list.entries), "a.ogg|dir/b c.ogg|last.ogg|") << r.what;
    EXPECT_EQ(list.entries->next->size, 22);
  }
  // The Host header carries the name given to fetch, not the overridden address.
  EXPECT_EQ(web.requests().back(), "GET " + list_path + " Host: sounds.test");
}

// Every row must fail with -1: a transfer cut short, a 404, a body that is not compressed, a
// complete body whose stream stops halfway, or one malformed line anywhere, the last unterminated
// one included.
TEST_F(RemoteManifest, RefusesIncompleteMissingOrMalformedLists) {
  const std::string whole = gzip_text(three_lines);
  const std::string cut = whole.substr(0, whole.size() / 2);
  http_reply truncated{whole};
  // The server stops after half the body although the reply's framing announced all of it; no
  // notice is checked for this row.
  truncated.cut_after = long(whole.size() / 2);
  http_reply chunked_cut{whole, http_reply::chunked};
  chunked_cut.cut_after = long(whole.size() / 2);
  http_reply not_found{gzip_text(three_lines)};
  not_found.status = 404;
  struct row {
    const char* what;
    http_reply reply;
    std::string logged;
  };
  // Replies made by a function, not braced in place: GCC 12 at -O2 and above
  // takes the members of a braced reply in this table for uninitialised.
  auto reply = [](const std::string& body, http_reply::framing_t framing = http_reply::length) {
    http_reply r;
    r.body = body;
    r.framing = framing;
    return r;
  };
  const std::vector<row> rows = {
      {"connection drops mid-body", truncated, ""},
      {"chunked body without its last chunk", chunked_cut, ""},
      {"complete body holding half a stream", reply(cut), "compressed data ended early"},
      {"half a stream without length", reply(cut, http_reply::until_close), "compressed data ended early"},
      {"404", not_found, ""},
      {"not compressed", reply(three_lines + "\n"), "ZLip inflate failed?"},
      {"malformed first line", reply(gzip_text("xyz 1 a\n" + three_lines)), "bad or missing hash field"},
      {"malformed last line without LF", reply(gzip_text(three_lines + "\n" + h + " 5")), "missing file name"},
  };
  for (const row& r : rows) {
    web.put(list_path, r.reply);
    kess_test::log_capture log(1);
    http_fetch_remote_manifest_data list;
    EXPECT_EQ(fetch(list), -1) << r.what;
    if (!r.logged.empty()) {
      EXPECT_TRUE(log.has(r.logged)) << r.what << ": " << log.text();
    }
  }
}

TEST_F(RemoteManifest, CrlfNamesKeepTheirCarriageReturn) {
  web.put(list_path, gzip_text(h + " 1 a.ogg\r\n" + h + " 2 b.ogg\r\n"));
  http_fetch_remote_manifest_data list;
  ASSERT_EQ(fetch(list), 2);
  // Unlike the local manifest file, which drops the CR of a CRLF end, the fetched list keeps it in
  // each name.
  EXPECT_EQ(names_of(list.entries), "a.ogg\r|b.ogg\r|");
}

TEST_F(RemoteManifest, WellCompressedListsAndTheirBounds) {
  // Far more than one 64 KiB inflate area from a few network blocks.
  std::string big;
  for (int i = 0; i < 3000; i++) big += h + " " + std::to_string(i) + " sounds/" + std::string(60, 'x') + std::to_string(i) + ".ogg\n";
  // 3000 lines of about a hundred bytes each, so the inflated list spans several inflate blocks.
  ASSERT_GT(big.size(), size_t(3 * rbq_inflate_block));
  web.put(list_path, gzip_text(big));
  std::vector<std::pair<int, int>> progress;
  http_fetch_remote_manifest_data list;
  list.user_context = &progress;
  list.progress_callback = [](void* user, int received, int expected) {
    static_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(received, expected);
  };
  ASSERT_EQ(fetch(list), 3000);
  ASSERT_FALSE(progress.empty());
  // The last progress call reports a received count equal to its expected count.
  EXPECT_EQ(progress.back().first, progress.back().second);
  // A line longer than the line buffer keeps its first 5999 characters.
  web.put(list_path, gzip_text(h + " 1 " + std::string(9000, 'n') + "\n"));
  ASSERT_EQ(fetch(list), 1);
  // The 9000-character line is cut to 5999 characters and its rest is dropped, not read as a
  // second record, so the name keeps 5999 − 20 − 3 = 5976 characters.
  EXPECT_EQ(std::string(list.entries->name).size(), size_t(5999 - h.size() - 3));

}

TEST_F(RemoteManifest, TooManyRecordsOrTooMuchTextFailTheFetch) {
  http_fetch_remote_manifest_data list;
  std::string many;
  // One record more than rbq_remote_max_records fails the whole fetch and leaves no entries.
  for (int i = 0; i <= rbq_remote_max_records; i++) many += "0123456789 1 n\n";
  web.put(list_path, gzip_text(many));
  kess_test::log_capture log(1);
  EXPECT_EQ(fetch(list), -1);
  EXPECT_EQ(list.entries, nullptr);
  EXPECT_TRUE(log.has("more than 100000 records"));
  // One byte over rbq_remote_max_inflated of a single repeated character, deflated with the
  // run-length strategy so the body sent stays small while the inflated text crosses the cap.
  web.put(list_path, kess_test::deflate_text(std::string(size_t(rbq_remote_max_inflated) + 1, '#'), 31, Z_RLE));
  EXPECT_EQ(fetch(list), -1);
  EXPECT_TRUE(log.has("list larger than 64 MB"));
}

}  // namespace
