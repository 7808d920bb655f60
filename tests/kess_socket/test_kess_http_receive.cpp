// HTTP engine, receive path: every message is fed whole, byte by byte and in
// random splits and must give the same callbacks and the same result.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "log_capture.h"
#include "http_recorder.h"

namespace {

using kess_test::feed_pieces;
using kess_test::http_recorder;
using kess_test::split_plans;
using events_t = std::vector<std::string>;

// The callbacks recorded and the result of the last feed call, so two runs can be compared as
// whole values.
struct outcome {
  events_t events;
  int result;
};

// Runs input through a fresh engine; a client engine first starts a request.
outcome run(const std::string& input, const char* method, const std::vector<size_t>& plan) {
  // A fresh recorder for each run, so nothing carries over between split plans.
  http_recorder r;
  // Starting a request makes the engine a client that parses responses; with a null method it
  // stays a server and parses requests, and each role fails on the other's messages.
  if (method) {
    if (std::string(method) == "HEAD")
      r.engine.start_http_HEAD("h", "/");
    else
      r.engine.start_http_GET("h", "/");
    // Drains the request the start call queued, so the transmit side is empty before the response
    // is fed.
    r.take_tx();
  }
  // An empty plan feeds the whole input in one call.
  const int result = feed_pieces(r.engine, input, plan);
  return {r.events, result};
}

// Feeds every split plan and checks that all agree with the whole feed.
outcome run_all_splits(const std::string& input, const char* method, unsigned seed = 1) {
  // The whole feed is the reference; split_plans adds byte-by-byte feeding and eight random plans
  // of 1 to 9 byte pieces, all drawn from seed.
  const outcome whole = run(input, method, {});
  for (const auto& plan : split_plans(input.size(), seed)) {
    const outcome split = run(input, method, plan);
    // The piece count tells which plan disagreed: 0 is the whole feed, and as many pieces as input
    // bytes is byte by byte.
    EXPECT_EQ(split.events, whole.events) << "split of " << plan.size() << " pieces";
    EXPECT_EQ(split.result, whole.result) << "split of " << plan.size() << " pieces";
  }
  return whole;
}

// One receive case: the input, the callbacks it must produce and the result of the feed.
struct rx_case {
  const char* name;
  const char* method;  // request started first; null for a server engine
  std::string input;
  events_t events;
  int result;
};

const std::string chunked_head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Expected results for client engines. A Content-Length without a blank after the colon, or a
// chunked coding that is not last, leaves the body to be read until close, so every byte, chunk
// framing included, comes as data and no "body" event follows. A length of 2147483647 is accepted
// but only "ab" arrives, so the body stays open. A trailer after the last chunk is parsed as the
// next status line and fails after the body completed.
const rx_case client_cases[] = {
    {"length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", {"head 200", "data hello", "body"}, 1},
    {"lone LF line ends", "GET", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", {"head 200", "data ok", "body"}, 1},
    {"lone CR line ends", "GET", "HTTP/1.1 200 OK\rContent-Length: 1\r\rx", {"head 200", "data x", "body"}, 1},
    {"LFCR line ends", "GET", "HTTP/1.1 200 OK\n\rContent-Length: 2\n\r\n\rok", {"head 200", "data ok", "body"}, 1},
    {"chunked", "GET", chunked_head + "5\r\nhello\r\n0\r\n\r\n", {"head 200", "data hello", "body"}, 1},
    {"chunked with close", "GET",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
     {"head 200", "data hello", "body", "close"}, 1},
    {"chunk extension and upper-case size", "GET", chunked_head + "A;name=v\r\n0123456789\r\n3\r\nabc\r\n0\r\n\r\n",
     {"head 200", "data 0123456789abc", "body"}, 1},
    {"gzip before chunked reads until close", "GET",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n",
     {"head 200", "data 5\r\nhello\r\n"}, 1},
    {"no length reads until close", "GET", "HTTP/1.0 200 OK\r\n\r\nabc", {"head 200", "data abc"}, 1},
    {"length without blank after colon is not a length", "GET",
     "HTTP/1.1 200 OK\r\nContent-Length:5\r\n\r\nhello!", {"head 200", "data hello!"}, 1},
    {"close after length body", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok",
     {"head 200", "data ok", "body", "close"}, 1},
    {"HEAD response has no body", "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", {"head 200", "body"}, 1},
    {"204 and 304 have no body", "GET",
     "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\nHTTP/1.1 304 Not Modified\r\n\r\n",
     {"head 204", "body", "head 304", "body"}, 1},
    {"100 then 200", "GET", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
     {"head 100", "body", "head 200", "data ok", "body"}, 1},
    {"empty lines before and between messages", "GET",
     "\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\ny",
     {"head 200", "data x", "body", "head 200", "data y", "body"}, 1},
    {"second differing Host dropped", "GET", "HTTP/1.1 200 OK\r\nHost: a\r\nHost: b\r\nContent-Length: 1\r\n\r\nz",
     {"head 200", "data z", "body"}, 1},
    {"length reaching the int limit", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\nab",
     {"head 200", "data ab"}, 1},
    // Failures.
    {"no reason phrase", "GET", "HTTP/1.1 200\r\n\r\n", {}, -1},
    {"status 0", "GET", "HTTP/1.1 0 Zero\r\n\r\n", {}, -1},
    {"negative length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", {}, -1},
    {"length not a number", "GET", "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n", {}, -1},
    {"length beyond int is not wrapped", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 4294967301\r\n\r\nhello", {},
     -1},
    {"request line to a client", "GET", "GET / HTTP/1.1\r\n\r\n", {}, -1},
    {"trailer taken as a next message", "GET", chunked_head + "1\r\nx\r\n0\r\nX-Trailer: y\r\n\r\n",
     {"head 200", "data x", "body"}, -1},
    {"bad chunk size", "GET", chunked_head + "zz\r\n", {"head 200"}, -1},
    {"chunk size beyond int", "GET", chunked_head + "80000000\r\nabc", {"head 200"}, -1},
    {"data where the line end after a chunk belongs", "GET", chunked_head + "5\r\nhelloX\r\n",
     {"head 200", "data hello"}, -1},
};

// Each case gets its own seed, so the random split plans differ from case to case.
TEST(HttpReceive, ClientMessagesGiveTheSameCallbacksForEverySplit) {
  kess_test::log_capture quiet(0);
  unsigned seed = 1;
  for (const auto& c : client_cases) {
    SCOPED_TRACE(c.name);
    const outcome o = run_all_splits(c.input, c.method, seed++);
    EXPECT_EQ(o.events, c.events);
    EXPECT_EQ(o.result, c.result);
  }
}

TEST(HttpReceive, LoneLineFeedIsKnownOnlyWithTheNextByte) {
  for (const char* end : {"\r\n", "\n"}) {
    http_recorder r;
    r.engine.start_http_GET("h", "/");
    r.take_tx();
    const std::string head = std::string("HTTP/1.1 204 No Content") + end + end;
    EXPECT_EQ(feed_pieces(r.engine, head, {}), 1);
    const bool crlf = std::string(end) == "\r\n";
    // With CRLF the head is complete at once, giving "head 204" and "body"; with a lone LF nothing
    // is reported yet, since that LF may still be followed by the CR of an LF CR line end, as in
    // the "LFCR line ends" case.
    EXPECT_EQ(r.events.size(), crlf ? 2u : 0u) << "line end " << (crlf ? "CRLF" : "LF");
    // The next byte is not a CR, so the pending head completes; "H" begins a new status line and
    // reports nothing of its own.
    feed_pieces(r.engine, "H", {});
    EXPECT_EQ(r.events, (events_t{"head 204", "body"}));
  }
}

TEST(HttpReceive, BodyUntilCloseIsCompletedByTheClose) {
  http_recorder r;
  r.engine.start_http_GET("h", "/");
  r.take_tx();
  feed_pieces(r.engine, "HTTP/1.1 200 OK\r\n\r\nabc", {});
  // Without a length the body ends only with the connection, so "body" comes after
  // indicate_connection_closed.
  r.engine.indicate_connection_closed();
  EXPECT_EQ(r.events, (events_t{"head 200", "data abc", "body"}));

  // A body that fell short of its announced length is not completed.
  http_recorder shortened;
  shortened.engine.start_http_GET("h", "/");
  shortened.take_tx();
  feed_pieces(shortened.engine, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", {});
  shortened.engine.indicate_connection_closed();
  // Only 3 of 10 announced bytes came, so the close completes nothing.
  EXPECT_EQ(shortened.events, (events_t{"head 200", "data abc"}));
}

TEST(HttpReceive, RefusedHeadFailsTheEngine) {
  http_recorder r;
  r.refuse_head = 1;
  r.engine.start_http_GET("h", "/");
  r.take_tx();
  // Refusing the head fails the feed with -1 before any body data is handed over.
  EXPECT_EQ(feed_pieces(r.engine, "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc", {}), -1);
  EXPECT_EQ(r.engine.failed, 1);
  // A failed engine refuses further input with -1.
  EXPECT_EQ(feed_pieces(r.engine, "x", {}), -1);
  EXPECT_EQ(r.events, (events_t{"head 404"}));
}

TEST(HttpReceive, ServerAnswersContinueBeforeTheHeadCallback) {
  const std::string post = "POST /form?x=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc";
  const outcome o = run_all_splits(post, nullptr);
  // The head callback sees the path without its leading slash and without the query, which goes to
  // args.
  EXPECT_EQ(o.events, (events_t{"request POST form", "data abc", "body"}));

  http_recorder r;
  feed_pieces(r.engine, post, {});
  EXPECT_EQ(r.engine.args, std::string("x=1"));
  // For this HTTP/1.1 POST the "100 continue" answer is already queued when the head callback
  // runs: tx_queued_at_head equals its length.
  EXPECT_EQ(r.tx_queued_at_head, int(std::string("HTTP/1.1 100 continue\r\nContent-Length: 0\r\n\r\n").size()));
  EXPECT_EQ(r.take_tx(), "HTTP/1.1 100 continue\r\nContent-Length: 0\r\n\r\n");

  http_recorder old;
  feed_pieces(old.engine, "POST /form HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc", {});
  // The HTTP/1.0 request gets no 100 answer, so nothing is queued at the head, yet all three
  // callbacks still come.
  EXPECT_EQ(old.tx_queued_at_head, 0);
  EXPECT_EQ(old.events.size(), 3u);
}

TEST(HttpReceive, ServerAnswersABadHeadWith400ThenCloses) {
  kess_test::log_capture quiet(0);
  // A negative or non-numeric length, two differing Host fields, or an Expect field with this
  // value.
  const char* bad_heads[] = {
      "GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: x\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n",
      "GET / HTTP/1.1\r\nExpect: something\r\n\r\n",
  };
  for (const char* input : bad_heads) {
    SCOPED_TRACE(input);
    http_recorder r;
    // A bad request head returns 0, not -1: the engine queues a 400 answer and reports close.
    EXPECT_EQ(feed_pieces(r.engine, input, {}), 0);
    // Until the 400 has been taken, further input is consumed and reported as accepted.
    EXPECT_EQ(feed_pieces(r.engine, "more input", {}), 1);  // swallowed
    EXPECT_EQ(r.take_tx(), "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(r.events, (events_t{"close"}));
    EXPECT_EQ(r.engine.failed, 1);
    // After take_tx has drained the 400, the failed engine refuses input with -1.
    EXPECT_EQ(feed_pieces(r.engine, "x", {}), -1);
  }
  // A response sent to a server engine fails it.
  http_recorder r;
  EXPECT_EQ(feed_pieces(r.engine, "HTTP/1.1 200 OK\r\n\r\n", {}), -1);
}

TEST(HttpReceive, RequestLineParts) {
  kess_test::log_capture quiet(0);
  const struct {
    const char* line;
    int ok;
    const char* method;
    const char* host;
    const char* path;
    const char* args;
    int version;
  } cases[] = {
      {"GET /index.html?x=1 HTTP/1.1", 1, "GET", "", "index.html", "x=1", 11},
      {"GET http://example.org/a/b HTTP/1.0", 1, "GET", "example.org", "a/b", "", 10},
      {"GET http://example.org HTTP/1.0", 1, "GET", "example.org", "", "", 10},
      {"GET //// HTTP/1.1", 1, "GET", "", "", "", 11},
      {"GET http:// HTTP/1.1", 1, "GET", "", "http://", "", 11},
      {"GET /? HTTP/0.9", 1, "GET", "", "", "", 0},
      {"PUT /x FTP/1.1", 1, "PUT", "", "x", "", 20},
      {"GET /only", 0, "GET", "", "", "", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    http_recorder r;
    // Starts each case from cleared fields; in the failing "GET /only" case the method is set
    // while the path stays empty and the version reads 20.
    r.engine.clear_message_header_fields();
    EXPECT_EQ(r.engine.parse_request_args(c.line), c.ok);
    EXPECT_STREQ(r.engine.method, c.method);
    EXPECT_STREQ(r.engine.host, c.host);
    EXPECT_STREQ(r.engine.path, c.path);
    EXPECT_STREQ(r.engine.args, c.args);
    EXPECT_EQ(r.engine.version, c.version);
  }
}

// Versions map 1.0 to 10, 1.1 to 11 and 0.9 to 0, ignoring case; every other form, including 2.0,
// gives 20.
TEST(HttpReceive, VersionAndContentTypeCodes) {
  kess_test::log_capture quiet(0);
  using E = kess_http_data_processor_oline;
  const std::pair<const char*, int> versions[] = {
      {"HTTP/1.0", 10}, {"http/1.1", 11},  {"HTTP/0.9", 0},  {"HTTP/2.0", 20},   {"HTTP/1.2", 20},
      {"HTTP/0", 20},   {"HTTP/-1", 20},   {"FTP/1.0", 20},  {"HTTP/nan", 20},   {"HTTP/1e99999", 20},
  };
  for (const auto& v : versions) EXPECT_EQ(E::try_extract_http_version_number(v.first), v.second) << v.first;

  // Type matching ignores case, parameters after ';' and a trailing tab, but needs the whole name:
  // "application/jsonx" and the empty string give 99.
  const std::pair<const char*, int> types[] = {
      {"text/plain", 1},       {"TEXT/HTML; charset=utf-8", 2},  {"application/json", 13},
      {"application/jsonx", 99}, {"application/octet-stream\t", 14}, {"", 99},
  };
  for (const auto& t : types) EXPECT_EQ(E::try_extract_content_type_index(t.first), t.second) << t.first;
  EXPECT_STREQ(E::lookup_content_type_string(5), "binary/unknown");
  EXPECT_STREQ(E::lookup_content_type_string(12), "application/rss+xml");
}

TEST(HttpReceive, OverlongLineKeepsItsFirst5999Characters) {
  http_recorder r;
  const std::string text = std::string(7000, 'a') + "\r\n";
  // read_line consumes all 7002 bytes, line end included, in one call.
  EXPECT_EQ(r.engine.read_line(reinterpret_cast<const unsigned char*>(text.data()), int(text.size())),
            int(text.size()));
  EXPECT_EQ(r.engine.line_complete, 1);
  // Only the first 5999 characters are kept; the rest of the line is dropped.
  EXPECT_EQ(r.engine.line.get_length(), 5999);
}

// A head of many lines, many bytes or many cookies is refused before it can
// cost the engine more than a bounded amount of work and memory.
TEST(HttpReceive, HeadIsBoundedInLinesBytesAndCookies) {
  kess_test::log_capture quiet(0);
  // Builds a response of the status line, the given count of "X-i" fields with field_length value
  // bytes each, a Content-Length of 1 and a one-byte body.
  auto head = [](int fields, size_t field_length) {
    std::string h = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < fields; i++) h += "X-" + std::to_string(i) + ": " + std::string(field_length, 'v') + "\r\n";
    return h + "Content-Length: 1\r\n\r\nz";
  };
  const events_t complete = {"head 200", "data z", "body"};
  // 100 lines with the status line and the length: accepted; one more fails.
  EXPECT_EQ(run_all_splits(head(98, 1), "GET").events, complete);
  // The line limit holds per message: two such heads back to back both pass.
  EXPECT_EQ(run_all_splits(head(98, 1) + head(98, 1), "GET").events, (events_t{"head 200", "data z", "body", "head 200", "data z", "body"}));
  // 99 fields make 101 lines, one over the limit, so the head fails before any callback.
  const outcome many_lines = run_all_splits(head(99, 1), "GET");
  EXPECT_EQ(many_lines.result, -1);
  EXPECT_TRUE(many_lines.events.empty());
  // 64 KB of head: ten lines of 5999 characters fit, eleven do not.
  EXPECT_EQ(run_all_splits(head(10, 5990), "GET").events, complete);
  EXPECT_EQ(run_all_splits(head(11, 5990), "GET").result, -1);

  // A server answers such a request with 400.
  std::string request = "GET / HTTP/1.1\r\n";
  // The request line and 100 fields make 101 lines.
  for (int i = 0; i < 100; i++) request += "X: v\r\n";
  http_recorder server;
  // As with other bad request heads, the server returns 0 and queues a 400.
  EXPECT_EQ(feed_pieces(server.engine, request + "\r\n", {}), 0);
  EXPECT_EQ(server.take_tx(), "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");

  // At most 50 cookies are kept; those already kept still take new values.
  std::string cookies = "GET / HTTP/1.1\r\nCookie: ";
  for (int i = 0; i < 60; i++) cookies += "k" + std::to_string(i) + "=v" + std::to_string(i) + "; ";
  http_recorder jar;
  EXPECT_EQ(feed_pieces(jar.engine, cookies + "\r\n\r\nGET / HTTP/1.1\r\nCookie: k0=new; k55=x\r\n\r\n", {}), 1);
  int kept = 0;
  // received_cookies is a singly linked list, counted by walking next.
  for (const kess_http_cookie* c = jar.engine.received_cookies; c; c = c->next) kept++;
  EXPECT_EQ(kept, kess_http_data_processor_oline::max_cookies);
  // k0 was among the first 50 kept, so the second request updates it to "new".
  EXPECT_STREQ(jar.engine.get_received_cookie_value("k0"), "new");
  EXPECT_STREQ(jar.engine.get_received_cookie_value("k49"), "v49");
  // k55 came after the list was full, so neither of its values was kept.
  EXPECT_EQ(jar.engine.get_received_cookie_value("k55"), nullptr);
}

// Hostile input: overlong fields, huge numbers, truncated data, stray bytes.
// Each must be survived with the same outcome for every split.
TEST(HttpReceive, HostileInputIsSurvived) {
  kess_test::log_capture quiet(0);
  // 7000 bytes is longer than the 5999 characters a line keeps, so every line holding it is cut
  // short.
  const std::string big(7000, 'N');
  // The field value holds a zero byte; the string below takes the array length minus the
  // terminator, so the zero and the text after it are fed.
  const char with_zero[] = "HTTP/1.1 200 OK\r\nX: a\0b\r\nContent-Length: 1\r\n\r\nz";
  // Cutting the Transfer-Encoding line drops its trailing "chunked", so the Content-Length decides
  // that body. An oversized Content-Length fails the message, an oversized status is clamped to
  // 2147483647, and an oversized or negative chunk size fails after the head. Truncated input ends
  // with result 1, as the engine still waits for more.
  const rx_case hostile[] = {
      {"overlong reason", "GET", "HTTP/1.1 200 " + big + "\r\nContent-Length: 1\r\n\r\nz", {"head 200", "data z", "body"},
       1},
      {"overlong field name", "GET", "HTTP/1.1 200 OK\r\n" + big + ": v\r\nContent-Length: 1\r\n\r\nz",
       {"head 200", "data z", "body"}, 1},
      {"overlong host, type and encoding", "GET",
       "HTTP/1.1 200 OK\r\nHost: " + big + "\r\nContent-Type: " + big + "\r\nTransfer-Encoding: " + big +
           " chunked\r\nContent-Length: 1\r\n\r\nz",
       {"head 200", "data z", "body"}, 1},
      {"huge length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", {}, -1},
      {"huge status", "GET", "HTTP/1.1 99999999999999999999 X\r\nContent-Length: 0\r\n\r\n", {"head 2147483647", "body"},
       1},
      {"huge chunk size", "GET", chunked_head + "FFFFFFFFFFFFFFFFFFFF\r\n", {"head 200"}, -1},
      {"chunk size with a minus sign", "GET", chunked_head + "-5\r\n", {"head 200"}, -1},
      {"truncated body", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", {"head 200", "data abc"}, 1},
      {"truncated head", "GET", "HTTP/1.1 200 OK\r\nContent-Le", {}, 1},
      {"zero bytes in a field", "GET", std::string(with_zero, sizeof with_zero - 1),
       {"head 200", "data z", "body"}, 1},
      {"only line ends", "GET", std::string(5000, '\r') + std::string(5000, '\n'), {}, 1},
      {"many cookies", "GET",
       "HTTP/1.1 200 OK\r\nCookie: " + [] {
         std::string s;
         // 1400 cookies use only 50 distinct names, k0 to k49, so repeats only update cookies
         // already kept.
         for (int i = 0; i < 1400; i++) s += "k" + std::to_string(i % 50) + "=v;";
         return s;
       }() + "\r\nContent-Length: 0\r\n\r\n",
       {"head 200", "body"}, 1},
  };
  for (const auto& c : hostile) {
    SCOPED_TRACE(c.name);
    const outcome o = run_all_splits(c.input, c.method);
    EXPECT_EQ(o.events, c.events);
    EXPECT_EQ(o.result, c.result);
  }
}

// Random damage to valid messages, in both roles: whatever happens, every
// split gives the same callbacks and result.
TEST(HttpReceive, DamagedMessagesBehaveAlikeForEverySplit) {
  kess_test::log_capture quiet(0);
  std::vector<std::pair<std::string, const char*>> seeds;
  // Every client case input, plus the two server requests below, serves as a starting point for
  // damage.
  for (const auto& c : client_cases) seeds.emplace_back(c.input, c.method);
  seeds.emplace_back("POST /f HTTP/1.1\r\nContent-Length: 3\r\nCookie: a=1; b=2\r\n\r\nabc", nullptr);
  seeds.emplace_back("GET /x?y HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", nullptr);
  // Bytes that matter to the parser: line ends, digits, a hex letter, separators, a minus sign and
  // a zero byte; sizeof counts all 10.
  const char noise[] = {'\r', '\n', '0', '9', 'f', ' ', ':', ';', '-', 0};
  std::mt19937 rng(7);
  for (int round = 0; round < 400; round++) {
    const auto& s = seeds[rng() % seeds.size()];
    std::string input = s.first;
    // One to four edits each insert a noise byte, delete a byte or cut the input at a random
    // point.
    for (int edits = 1 + int(rng() % 4); edits > 0; edits--) {
      const size_t at = rng() % (input.size() + 1);
      switch (rng() % 3) {
        case 0: input.insert(at, 1, noise[rng() % sizeof noise]); break;
        case 1: if (at < input.size()) input.erase(at, 1); break;
        default: input.resize(at); break;
      }
    }
    // Edits can cut the input to nothing, which leaves nothing to feed.
    if (input.empty()) continue;
    const outcome whole = run(input, s.second, {});
    // Seeding the split by the round number makes a failing round reproducible with its own plan
    // of 1 to 5 byte pieces.
    std::mt19937 split_rng{static_cast<unsigned>(round)};
    std::vector<size_t> plan;
    for (size_t total = 0; total < input.size(); total += plan.back()) plan.push_back(1 + split_rng() % 5);
    const outcome split = run(input, s.second, plan);
    // ASSERT stops at the first mismatching round, which the message names.
    ASSERT_EQ(split.events, whole.events) << "round " << round;
    ASSERT_EQ(split.result, whole.result) << "round " << round;
  }
}

}  // namespace
