// Downloader against scripted HTTP/1.1 servers on 127.0.0.1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "log_capture.h"
#include "kess_http_downloader.h"
#include "kess_ssl.h"
#include "kess_test_net.h"
#include "temp_home.h"

namespace {

using kess_test::script;
using kess_test::script_server;

// Every script below expects this sequence, the blank line that ends an HTTP request head, before
// it sends anything, so a server answers only once the whole request has come.
const std::string request_end = "\r\n\r\n";

// True when stat succeeds on the path; file-mode checks use it to tell a failed download that left
// no file from one that left a partial file.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Collects what the downloader reports through its callbacks; the downloader is given only
// callback_context, so each static callback casts that void pointer back to the progress_log it
// was given.
struct progress_log {
  std::vector<std::pair<int, int>> calls;
  std::string data;
  int stop_after = -1;  // the data callback says stop once this many bytes came

  // "first..last" call as received/expected, or "none".
  std::string summary() const {
    if (calls.empty()) return "none";
    auto one = [](const std::pair<int, int>& c) { return std::to_string(c.first) + "/" + std::to_string(c.second); };
    // Only the ends are compared, so the number of middle calls may vary with how the response was
    // split; for example calls (0,10), (5,10) and (10,10) give "0/10..10/10".
    return one(calls.front()) + ".." + one(calls.back());
  }
  // Calls are appended in arrival order, so front() and back() are the first and last reports.
  static void on_progress(void* c, int received, int expected) {
    static_cast<progress_log*>(c)->calls.emplace_back(received, expected);
  }
  static int on_data(void* c, const unsigned char* d, int n) {
    auto* p = static_cast<progress_log*>(c);
    p->data.append(reinterpret_cast<const char*>(d), size_t(n));
    // Returns 1 to continue and 0 once the collected data reaches stop_after bytes. With
    // stop_after 2 and a first piece "ab", size 2 is not below 2, so that very call stops the
    // transfer; the default -1 never stops.
    return p->stop_after < 0 || int(p->data.size()) < p->stop_after;
  }
};

class HttpDownloader : public ::testing::Test {
 protected:
  // Ignoring SIGPIPE makes a write to a socket the server has closed or reset fail with an error
  // instead of ending the test process, which the close and reset scripts rely on.
  void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }

  // Connects a downloader to the server and fetches into a file.
  int fetch_file(kess_http_downloader& d, const script_server& server, const std::string& file) {
    // The third argument 0 asks for a plain connection, where the TLS test passes 1; a zero result
    // means the host could not be set, as the refusal test shows.
    EXPECT_NE(d.set_connection("127.0.0.1", server.port(), 0), 0);
    return d.download("files.test", "/sounds/a.ogg", file.c_str());
  }

  // The target file lives inside a temporary home made for each fixture instance.
  kess_test::temp_home home;
  std::string file = home.path() + "/a.ogg";
};

TEST_F(HttpDownloader, SendsExactlyTheRequestAndSavesALengthBody) {
  script s;
  // The response head is 58 bytes, so cutting after 60, 3 and 4 bytes sends "01", "234", "5678"
  // and finally "9" apart, which yields several progress calls with growing counts.
  s.expect(request_end)
      .send_split("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123456789", {60, 3, 4}, 20)
      .hold();
  script_server server(s);
  kess_http_downloader d;
  progress_log p;
  d.progress_callback = &progress_log::on_progress;
  d.callback_context = &p;
  EXPECT_NE(d.set_connection("127.0.0.1", server.port(), 0), 0);
  // The path holds a space and the byte 0xE9, which the request must carry percent-encoded as %20
  // and %e9.
  ASSERT_EQ(d.download("files.test", "/dir/a b\xe9.ogg", file.c_str()), 1);

  // The request is compared byte for byte: Host from the first argument, an explicit zero
  // Content-Length, identity encoding so the body is not compressed, and Connection: close.
  EXPECT_EQ(server.received(),
            "GET /dir/a%20b%e9.ogg HTTP/1.1\r\nHost: files.test\r\nContent-Length: 0\r\n"
            "Accept-Encoding: identity\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(kess_test::read_file(file), "0123456789");
  // After a file download returns, the downloader holds no open output.
  EXPECT_EQ(d.output, nullptr);
  ASSERT_GE(p.calls.size(), 2u);
  // The first report comes with zero bytes and the length already read from Content-Length; the
  // last reports all 10 of 10.
  EXPECT_EQ(p.calls.front(), std::make_pair(0, 10));
  EXPECT_EQ(p.calls.back(), std::make_pair(10, 10));
  // Each report counts strictly more bytes than the one before, so no call repeats a count.
  for (size_t i = 1; i < p.calls.size(); i++) EXPECT_GT(p.calls[i].first, p.calls[i - 1].first);
  EXPECT_EQ(d.expected_length, 10);
  EXPECT_EQ(d.received_bytes, 10);
}

// Each canned response, in file mode and in callback mode.
TEST_F(HttpDownloader, CannedResponses) {
  kess_test::log_capture log;
  const std::string head_10 = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n";
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Scripted responses with their expected outcomes. In "orderly close mid-body" 5 of 10 announced
  // bytes arrive before the close, so progress ends at 5/10 and the result is 0; without
  // Content-Length, or with chunking, the expected length is reported as -1; in the last case only
  // the first response is taken and the second in the same stream is ignored.
  const struct {
    const char* name;
    script s;
    int result;
    const char* body;  // file content or data handed over; null: no file left
    const char* logged;
    const char* progress;  // first and last progress call; null: not checked
  } cases[] = {
      {"no length, server closes", script().expect(request_end).send("HTTP/1.0 200 OK\r\n\r\nall of it").close(), 1,
       "all of it", nullptr, "0/-1..9/-1"},
      {"chunked", script().expect(request_end).send(chunked + "4\r\nabcd\r\n2\r\nef\r\n0\r\n\r\n").hold(), 1,
       "abcdef", nullptr, "0/-1..6/-1"},
      {"404", script().expect(request_end).send("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!").hold(), 0,
       nullptr, "download failed", "none"},
      {"reset mid-body", script().expect(request_end).send(head_10 + "01234").pause(50).reset(), 0, nullptr,
       "blocking read failed", nullptr},
      {"orderly close mid-body", script().expect(request_end).send(head_10 + "01234").close(), 0, nullptr,
       "blocking read failed", "0/10..5/10"},
      {"close inside a chunked body", script().expect(request_end).send(chunked + "4\r\nabcd\r\n").close(), 0, nullptr,
       "blocking read failed", "0/-1..4/-1"},
      {"close before any response", script().expect(request_end).close(), 0, nullptr,
       "connection closed before a complete response arrived.", "none"},
      {"close inside the head", script().expect(request_end).send("HTTP/1.1 200 OK\r\nContent-Le").close(), 0,
       nullptr, "connection closed before a complete response arrived.", "none"},
      {"stall after part of the body", script().expect(request_end).send(head_10 + "012").hold(), 0, nullptr,
       "no data moved for '300' ms, giving up.", "0/10..3/10"},
      {"stall before any response", script().expect(request_end).hold(), 0, nullptr,
       "no data moved for '300' ms, giving up.", "none"},
      {"second response in the same stream",
       script().expect(request_end).send(head_10 + "0123456789" + head_10 + "abcdefghij").hold(), 1, "0123456789",
       nullptr, "0/10..10/10"},
  };
  for (const auto& c : cases) {
    for (int callback_mode = 0; callback_mode < 2; callback_mode++) {
      SCOPED_TRACE(std::string(c.name) + (callback_mode ? " (callback mode)" : " (file mode)"));
      // Removes the file an earlier case may have left, so the exists check below reflects only
      // this run.
      std::remove(file.c_str());
      kess_test::log_capture seen;
      script_server server(c.s);
      kess_http_downloader d;
      // A short stall timeout ends the cases whose server holds the connection open within 300 ms,
      // and the logged message names that value.
      d.stall_timeout_ms = 300;
      progress_log p;
      d.progress_callback = &progress_log::on_progress;
      d.callback_context = &p;
      int result;
      if (callback_mode) {
        d.data_callback = &progress_log::on_data;
        EXPECT_NE(d.set_connection("127.0.0.1", server.port(), 0), 0);
        // Passing no file name selects callback mode, where the body goes to data_callback instead
        // of a file.
        result = d.download("files.test", "/x");
      } else {
        result = fetch_file(d, server, file);
      }
      EXPECT_EQ(result, c.result);
      if (callback_mode) {
        // Failed cases carry no expected body, so whatever data arrived before the failure is not
        // checked.
        if (c.body) {
          EXPECT_EQ(p.data, c.body);
        }
      } else {
        // In file mode a failed download leaves no file at all, even when part of the body, such
        // as "01234", had arrived.
        EXPECT_EQ(exists(file), c.body != nullptr);
        if (c.body) {
          EXPECT_EQ(kess_test::read_file(file), c.body);
        }
      }
      if (c.logged) {
        EXPECT_TRUE(seen.has(c.logged)) << seen.text();
      }
      if (c.progress) {
        EXPECT_EQ(p.summary(), c.progress);
      }
      // Every case, successful or not, ends with the socket closed, including those whose server
      // keeps its end open.
      EXPECT_EQ(d.socket.get_connection_status(), KESS_TCP_CLOSED);
    }
  }
}

TEST_F(HttpDownloader, ReusableAfterAFailure) {
  kess_test::log_capture quiet(0);
  // This server sends 2 of 5 announced bytes and then resets the connection, so the first fetch
  // fails.
  script_server bad(script().expect(request_end).send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab").reset());
  script_server good(script().expect(request_end).send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok").hold());
  kess_http_downloader d;
  EXPECT_EQ(fetch_file(d, bad, file), 0);
  EXPECT_FALSE(exists(file));
  // The same downloader object, used again against another server, must succeed after the earlier
  // failure.
  EXPECT_EQ(fetch_file(d, good, file), 1);
  EXPECT_EQ(kess_test::read_file(file), "ok");
}

TEST_F(HttpDownloader, DataCallbackCanStopTheTransfer) {
  kess_test::log_capture log;
  script_server server(
      script().expect(request_end).send_split("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabcdef", {38, 2}, 30).hold());
  kess_http_downloader d;
  progress_log p;
  // The response head is exactly 38 bytes, so the first body piece is "ab" and the callback stops
  // the transfer after it; "cdef" never reaches the callback.
  p.stop_after = 2;
  d.data_callback = &progress_log::on_data;
  d.callback_context = &p;
  d.set_connection("127.0.0.1", server.port(), 0);
  // A stop from the data callback makes download return 0 and log a data fetch failure.
  EXPECT_EQ(d.download("files.test", "/x"), 0);
  EXPECT_TRUE(log.has("Error in kess_http_downloader::download(), http data fetch failed."));
  EXPECT_EQ(p.data, "ab");
}

TEST_F(HttpDownloader, RefusedCallsTouchNoNetwork) {
  kess_test::log_capture log;
  // A server is listening, yet none of the refused calls below may connect to it; accepted() at
  // the end checks that.
  script_server server(script().expect(request_end).close());
  kess_http_downloader d;
  d.set_connection("127.0.0.1", server.port(), 0);
  // Neither a file name nor a data callback is given, so the body has nowhere to go.
  EXPECT_EQ(d.download("h", "/x"), 0);
  EXPECT_TRUE(log.has("NULL destination file name and NULL download data callback."));
  EXPECT_EQ(d.download(nullptr, "/x", file.c_str()), 0);
  EXPECT_EQ(d.download("h", nullptr, file.c_str()), 0);
  EXPECT_EQ(d.download("h", "/x", nullptr), 0);
  d.data_callback = &progress_log::on_data;
  // A file name together with a data callback is refused as well.
  EXPECT_EQ(d.download("h", "/x", file.c_str()), 0);
  EXPECT_TRUE(log.has("attempt to do file based download after setting data callback."));
  EXPECT_EQ(server.accepted(), 0);

  kess_http_downloader unresolved;
  // set_connection returns 0 both for a null host and for a name that does not resolve.
  EXPECT_EQ(unresolved.set_connection(nullptr, 80, 0), 0);
  EXPECT_EQ(unresolved.set_connection("no-such-host.invalid", 80, 0), 0);

  kess_http_downloader refused;
  // Nothing listens on this port, so the connection is refused.
  refused.set_connection("127.0.0.1", kess_test::unused_port(), 0);
  EXPECT_EQ(refused.download("h", "/x", file.c_str()), 0);
  // A refusal that arrives after the connect call shows at the first write.
  EXPECT_FALSE(exists(file));
  EXPECT_EQ(refused.socket.get_connection_status(), KESS_TCP_CLOSED);

  kess_test::unanswered_listener silent;
  kess_http_downloader waiting;
  // The silent listener gives the download nothing, so after the 200 ms stall timeout it fails and
  // logs a failed connect.
  waiting.stall_timeout_ms = 200;
  waiting.set_connection("127.0.0.1", silent.port(), 0);
  EXPECT_EQ(waiting.download("h", "/x", file.c_str()), 0);
  EXPECT_TRUE(log.has("Error in kess_http_downloader::download(), connect failed."));
}

TEST_F(HttpDownloader, OverTls) {
  // The client must trust the test certificate authority before a handshake with the test server
  // can succeed; kess_ssl_startup returns 1 when TLS is ready.
  kess_test::trust_test_ca();
  ASSERT_EQ(kess_ssl_startup(), 1);
  kess_test::server_options tls;
  tls.tls = true;
  script_server server(
      script().expect(request_end).send("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret").hold(), tls);
  kess_http_downloader d;
  // The third argument 1 selects TLS.
  ASSERT_NE(d.set_connection("127.0.0.1", server.port(), 1), 0);
  EXPECT_EQ(d.download("files.test", "/x", file.c_str()), 1);
  EXPECT_EQ(kess_test::read_file(file), "secret");

  // A certificate for another host is refused.
  kess_test::log_capture quiet(0);
  // This server presents a certificate that does not match the host.
  tls.cert = kess_test::test_cert::wrong_host;
  script_server impostor(script().expect(request_end).send("HTTP/1.1 200 OK\r\n\r\n").close(), tls);
  ASSERT_NE(d.set_connection("127.0.0.1", impostor.port(), 1), 0);
  EXPECT_EQ(d.download("files.test", "/x", file.c_str()), 0);
  // No request bytes reach the server, so the refusal happens before the request is written.
  EXPECT_EQ(impostor.received(), "");
}

TEST_F(HttpDownloader, KeepsAnExistingFileWhenTheServerRefuses) {
  kess_test::log_capture quiet(0);
  kess_test::write_file(file, "old sound");
  script_server server(script().expect(request_end).send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n").hold());
  kess_http_downloader d;
  // The 404 fails the download, yet the content present before it is left in place, unlike a
  // failed fetch that created the file itself.
  EXPECT_EQ(fetch_file(d, server, file), 0);
  EXPECT_EQ(kess_test::read_file(file), "old sound");
}

}  // namespace
