// HTTP engine, transmit path: request and response heads byte for byte, body
// framing, cookies and basic authentication.
#include <gtest/gtest.h>

#include <string>

#include "log_capture.h"
#include "buffer.h"
#include "http_recorder.h"
#include "kess_base64.h"

namespace {

using kess_test::http_recorder;

TEST(HttpSend, GetRequestBytes) {
  const struct {
    const char* path;
    int close;
    std::string expected;
  } cases[] = {
      {"/sounds/a b\xe9\x7f~.ogg", 0,
       "GET /sounds/a%20b%e9%7f~.ogg HTTP/1.1\r\nHost: files.test\r\nContent-Length: 0\r\n"
       "Accept-Encoding: identity\r\n\r\n"},
      {"", 0, "GET / HTTP/1.1\r\nHost: files.test\r\nContent-Length: 0\r\nAccept-Encoding: identity\r\n\r\n"},
      {nullptr, 0, "GET / HTTP/1.1\r\nHost: files.test\r\nContent-Length: 0\r\nAccept-Encoding: identity\r\n\r\n"},
      {"/x\ty", 1,
       "GET /x%09y HTTP/1.1\r\nHost: files.test\r\nContent-Length: 0\r\nAccept-Encoding: identity\r\n"
       "Connection: close\r\n\r\n"},
  };
  for (const auto& c : cases) {
    http_recorder r;
    r.engine.close_requested = c.close;
    ASSERT_EQ(r.engine.start_http_GET("files.test", c.path), 1);
    EXPECT_EQ(r.take_tx(), c.expected);
    EXPECT_EQ(r.engine.client_role, 1);
  }

  http_recorder head;
  ASSERT_EQ(head.engine.start_http_HEAD("h", "/a b\xe9"), 1);
  EXPECT_EQ(head.take_tx(), "HEAD /a b\xe9 HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\nAccept-Encoding: identity\r\n\r\n");

  http_recorder old;
  old.engine.use_http_1_0 = 1;
  old.engine.send_expect_continue = 1;
  ASSERT_EQ(old.engine.start_http_GET("h", "/"), 1);
  EXPECT_EQ(old.take_tx(),
            "GET / HTTP/1.0\r\nHost: h\r\nContent-Length: 0\r\nAccept-Encoding: identity\r\nExpect: 100-continue\r\n"
            "Connection: close\r\n\r\n");
}

TEST(HttpSend, CallerTextWithLineBreaksIsRefused) {
  kess_test::log_capture log;
  http_recorder r;
  EXPECT_EQ(r.engine.start_http_GET("h\r\nX-Evil: 1", "/"), 0);
  EXPECT_EQ(r.engine.start_http_HEAD("h", "/a\r\nX-Evil: 1"), 0);
  EXPECT_EQ(r.engine.start_http_POST("h", "/a\nX-Evil: 1", 1, 0), 0);
  EXPECT_EQ(r.engine.send_response_301_moved_permanently("/new\r\nX-Evil: 1"), 0);
  EXPECT_EQ(r.engine.send_response(200, 1, 0, "OK\r\nX-Evil: 1"), 0);
  EXPECT_EQ(r.take_tx(), "");
  EXPECT_TRUE(log.has("start_http_GET(), host holds a line break."));

  // A GET path cannot inject: its control bytes travel escaped.
  EXPECT_EQ(r.engine.start_http_GET("h", "/a\r\nX-Evil: 1"), 1);
  EXPECT_NE(r.take_tx().find("GET /a%0d%0aX-Evil:%201 HTTP/1.1\r\n"), std::string::npos);

  kess_http_cookie c;
  EXPECT_EQ(c.set_value("v\r\nX-Evil: 1"), 0);
  EXPECT_EQ(c.set_domain("d\n"), 0);
  EXPECT_STREQ(c.value, "");
}

TEST(HttpSend, NewMessageWaitsForThePreviousOne) {
  kess_test::log_capture log;
  http_recorder r;
  r.engine.close_requested = 1;
  ASSERT_EQ(r.engine.start_http_GET("h", "/1"), 1);
  EXPECT_EQ(r.engine.start_http_GET("h", "/2"), 0);  // its close is still pending
  EXPECT_FALSE(log.has("without completing previous message"));

  http_recorder post;
  // The callback gives 2 bytes, then says "nothing now".
  post.engine.content_body_get_tx_data_callback = [](kess_http_data_processor_oline*, void* o, unsigned char* b,
                                                     int) -> int {
    auto* rec = static_cast<http_recorder*>(o);
    if (rec->tx_pos >= 2) return 0;
    b[0] = 'a';
    b[1] = 'b';
    rec->tx_pos = 2;
    return 2;
  };
  ASSERT_EQ(post.engine.start_http_POST("h", "/p", 13, 6), 1);
  EXPECT_EQ(post.engine.tx_body_remaining, 4);
  EXPECT_EQ(post.engine.start_http_GET("h", "/"), 0);
  EXPECT_TRUE(log.has("Error in kess_http_data_processor_oline, attempt to 'start_http_GET' without completing previous "
                      "message."));
}

TEST(HttpSend, PostBodiesPlainAndChunked) {
  http_recorder plain;
  plain.tx_body = "hello";
  plain.tx_piece = 2;
  ASSERT_EQ(plain.engine.start_http_POST("h", "/p", 13, 5), 1);
  EXPECT_EQ(plain.take_tx(),
            "POST /p HTTP/1.1\r\nHost: h\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 5\r\n"
            "Accept-Encoding: identity\r\n\r\nhello");

  http_recorder chunked;
  chunked.engine.allow_chunked_send = 1;
  chunked.tx_body = "abc";
  ASSERT_EQ(chunked.engine.start_http_POST("h", "/p", 1, -1), 1);
  EXPECT_EQ(chunked.take_tx(),
            "POST /p HTTP/1.1\r\nHost: h\r\nContent-Type: text/plain; charset=utf-8\r\nTransfer-Encoding: chunked\r\n"
            "Accept-Encoding: identity\r\n\r\n3\r\nabc\r\n0\r\n\r\n");

  // A body that ends before its announced length fails the transfer.
  http_recorder shorted;
  shorted.tx_body = "abc";
  EXPECT_EQ(shorted.engine.start_http_POST("h", "/p", 1, 10), 0);
  unsigned char buf[16];
  EXPECT_EQ(shorted.engine.get_tx_data_block(buf, sizeof buf), -1);
}

TEST(HttpSend, CallbackClaimingMoreThanAskedIsRefused) {
  kess_test::log_capture log;
  http_recorder r;
  r.tx_body = "abc";
  r.tx_claim_extra = 8192;
  EXPECT_EQ(r.engine.start_http_POST("h", "/p", 1, 3), 0);
  EXPECT_TRUE(log.has("fill_content_body(), tx callback claimed"));
  const std::string tx = r.take_tx();
  EXPECT_NE(tx.find("<-1>"), std::string::npos);
  EXPECT_EQ(tx.find("abc"), std::string::npos);
}

TEST(HttpSend, ResponseHeads) {
  http_recorder r;
  r.tx_body = "0123456789";
  ASSERT_EQ(r.engine.send_response(200, 2, 10, "OK"), 1);
  EXPECT_EQ(r.take_tx(), "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 10\r\n\r\n0123456789");

  // Unknown length: no length field, and the connection closes after it.
  http_recorder open_end;
  open_end.tx_body = "xy";
  ASSERT_EQ(open_end.engine.send_response(200, 14, -1, nullptr), 1);
  EXPECT_EQ(open_end.take_tx(),
            "HTTP/1.1 200 (null)\r\nContent-Type: application/octet-stream; charset=utf-8\r\nConnection: close\r\n\r\nxy");
  EXPECT_EQ(open_end.events, (std::vector<std::string>{"close"}));

  // Chunked on an HTTP/1.1 exchange whatever the length.
  http_recorder chunked;
  chunked.engine.allow_chunked_send = 1;
  chunked.tx_body = "0123456789";
  chunked.tx_piece = 4;
  ASSERT_EQ(chunked.engine.send_response(200, 1, 10, "OK"), 1);
  EXPECT_EQ(chunked.take_tx(),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n"
            "4\r\n0123\r\n4\r\n4567\r\n2\r\n89\r\n0\r\n\r\n");

  // A response to HEAD announces the length but sends no body.
  http_recorder head;
  kess_test::feed_pieces(head.engine, "HEAD /x HTTP/1.1\r\n\r\n", {});
  head.tx_body = "0123456789";
  ASSERT_EQ(head.engine.send_response(200, 1, 10, "OK"), 1);
  EXPECT_EQ(head.take_tx(), "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 10\r\n\r\n");

  const struct {
    int (*send)(kess_http_data_processor_oline&);
    std::string expected;
  } fixed[] = {
      {[](kess_http_data_processor_oline& e) { return e.send_response_301_moved_permanently("http://h/n"); },
       "HTTP/1.1 301 Moved Permanently\r\nLocation: http://h/n\r\nContent-Length: 0\r\n\r\n"},
      {[](kess_http_data_processor_oline& e) { return e.send_response_400_bad_request(""); },
       "HTTP/1.1 400 Bad request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {[](kess_http_data_processor_oline& e) { return e.send_response_413_content_too_large(nullptr); },
       "HTTP/1.1 413 Content Body Too Large\r\nContent-Length: 0\r\n\r\n"},
      {[](kess_http_data_processor_oline& e) { return e.send_response_415_bad_content_type("Nope"); },
       "HTTP/1.1 415 Nope\r\nContent-Length: 0\r\n\r\n"},
      {[](kess_http_data_processor_oline& e) { return e.send_response_501_unimplemented(); },
       "HTTP/1.1 501 Unimplemented\r\nContent-Length: 0\r\n\r\n"},
  };
  for (const auto& f : fixed) {
    http_recorder e;
    ASSERT_EQ(f.send(e.engine), 1);
    EXPECT_EQ(e.take_tx(), f.expected);
  }
}

TEST(HttpSend, CloseAfterSendRunsTheCallbackOnce) {
  http_recorder r;
  r.engine.close_after_send = 1;
  unsigned char buf[10];
  EXPECT_EQ(r.engine.get_tx_data_block(buf, sizeof buf), 0);
  EXPECT_EQ(r.engine.get_tx_data_block(buf, sizeof buf), 0);
  EXPECT_EQ(r.events, (std::vector<std::string>{"close"}));
  EXPECT_EQ(r.engine.get_tx_data_block(buf, 0), -1);
}

TEST(HttpSend, CookiesReceivedAndSent) {
  kess_test::log_capture log;
  http_recorder r;
  ASSERT_EQ(r.engine.set_cookie_prefix("ab_"), 1);
  EXPECT_EQ(r.engine.extract_received_cookies("ab_x=1; y=2"), 1);
  EXPECT_STREQ(r.engine.get_received_cookie_value("x"), "1");
  EXPECT_EQ(r.engine.get_received_cookie_value("y"), nullptr);
  EXPECT_EQ(r.engine.extract_received_cookies("AB_x=a=b;;AB_z"), 2);
  EXPECT_STREQ(r.engine.get_received_cookie_value("x"), "a=b");
  EXPECT_STREQ(r.engine.get_received_cookie_value("z"), "");
  r.engine.destroy_received_cookie("x");
  EXPECT_EQ(r.engine.get_received_cookie_value("x"), nullptr);

  r.engine.create_outgoing_cookie("sid", "v1", "example.test", 3600, 1);
  r.engine.create_outgoing_cookie("lang", "en", "example.test", 60, 0);
  r.engine.destroy_outgoing_cookie("sid", "example.test");
  Buffer out;
  r.engine.print_outgoing_cookies(out);
  EXPECT_STREQ(out.get_text(),
               "Set-Cookie: ab_lang=en; Domain=example.test; Path=/; Max-Age=60; HttpOnly\r\n"
               "Set-Cookie: ab_sid=; Domain=example.test; Path=/; Max-Age=0; HttpOnly\r\n");

  // Too long: the field keeps its value. A value is reported by length only.
  kess_http_cookie c;
  EXPECT_EQ(c.set_key(std::string(63, 'k').c_str()), 1);
  EXPECT_EQ(c.set_key(std::string(64, 'q').c_str()), 0);
  EXPECT_EQ(std::string(c.key), std::string(63, 'k'));
  EXPECT_TRUE(log.has("Error in kess_http_cookie::set_key() - incoming string '" + std::string(64, 'q') + "' too long."));
  EXPECT_EQ(c.set_value(std::string(300, 's').c_str()), 0);
  EXPECT_TRUE(log.has("Error in kess_http_cookie::set_value() - incoming string of length '300' too long."));
  EXPECT_FALSE(log.has(std::string(300, 's')));
  EXPECT_EQ(r.engine.set_cookie_prefix(std::string(32, 'p').c_str()), 0);
  EXPECT_STREQ(r.engine.cookie_prefix, "ab_");
}

TEST(HttpSend, BasicAuthenticationCutsAndNeverLogsTheSecret) {
  kess_test::log_capture log;
  http_recorder r;
  const std::string user(70, 'u');
  const std::string password = "hunter2-" + std::string(92, 'p');
  EXPECT_EQ(r.engine.set_basic_authenticaion_credentials(user.c_str(), password.c_str()), 0);
  EXPECT_TRUE(log.has("set_basic_authenticaion_credentials() - incoming user name of length '70' too long."));
  EXPECT_TRUE(log.has("set_basic_authenticaion_credentials() - incoming password of length '100' too long."));
  EXPECT_FALSE(log.has("hunter2"));
  EXPECT_FALSE(log.has(std::string(64, 'u')));

  ASSERT_EQ(r.engine.start_http_GET("h", "/"), 1);
  Buffer expected;
  base64_encode(expected, (user.substr(0, 63) + ":" + password.substr(0, 63)).c_str());
  EXPECT_NE(r.take_tx().find("\r\nAuthorization: Basic " + std::string(expected.get_text()) + "\r\n"),
            std::string::npos);

  http_recorder fits;
  EXPECT_EQ(fits.engine.set_basic_authenticaion_credentials("Aladdin", "open sesame"), 1);
  fits.engine.start_http_GET("h", "/");
  EXPECT_NE(fits.take_tx().find("\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"), std::string::npos);

  fits.engine.reset();  // keeps the credentials
  EXPECT_STREQ(fits.engine.auth_user, "Aladdin");
  EXPECT_EQ(fits.engine.set_basic_authenticaion_credentials(nullptr, nullptr), 1);
  fits.engine.start_http_GET("h", "/");
  EXPECT_EQ(fits.take_tx().find("Authorization"), std::string::npos);
}

}  // namespace
