// The TCP connection against real servers on 127.0.0.1: plain and TLS round
// trips, orderly and abrupt closes, connect and handshake time-outs, and the
// server authentication (test CA trusted through SSL_CERT_FILE).
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "child_process.h"
#include "kess_ssl.h"
#include "kess_tcp_socket.h"
#include "kess_test_net.h"

namespace {

// Trusts the test CA and creates the TLS context once for the whole process.
class tls_environment : public ::testing::Environment {
 public:
  // Runs once before any test. SIGPIPE is ignored so that a write to a connection the server has
  // already closed or reset returns an error instead of ending the test process.
  void SetUp() override {
    kess_test::log_capture start_log_before_anything_logs;
    ::signal(SIGPIPE, SIG_IGN);
    // Sets SSL_CERT_FILE to the test CA. This must come before kess_ssl_startup, because the TLS
    // context is made once per process and takes its trust at that point.
    kess_test::trust_test_ca();
    ASSERT_EQ(kess_ssl_startup(), 1);
  }
};
// GoogleTest takes ownership of the environment. The pointer is kept only so that the registration
// runs during static initialisation.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new tls_environment);

// Only the address is filled in. The port goes to the connect calls as a separate argument.
sockaddr_in loopback() {
  sockaddr_in a{};
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Uses the steady clock so the time-out checks are not disturbed by wall-clock changes.
long long elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

kess_test::server_options tls_server(kess_test::test_cert cert = kess_test::test_cert::good) {
  kess_test::server_options o;
  o.tls = true;
  o.cert = cert;
  return o;
}

// A socket that closes itself at the end of a test, as every caller must.
struct client : kess_tcp_socket {
  // TLS must be switched on before connecting: on a connected socket enable_ssl is refused with 0,
  // while on a closed one it returns 1. A null host is allowed, and the server is then checked by
  // its address instead.
  explicit client(bool tls, const char* host = "localhost") {
    if (tls) enable_ssl();
    set_ssl_host_name(host);
  }
  ~client() { disconnect_close(); }
  // Returns 1 once connected, TLS handshake included, and -1 on failure. A time-out of -1 waits
  // without limit.
  int connect(int port, int timeout_ms = 2000) {
    sockaddr_in a = loopback();
    return blocking_connect(&a, port, timeout_ms);
  }
  // Reads until the connection ends; returns everything read.
  std::string read_to_end(int timeout_ms = 2000) {
    std::string out;
    char buf[64];
    // The loop ends on 0 or -1 from blocking_read. A read that times out on an open connection
    // also gives 0, so the result is the whole stream only if the server closes within the
    // time-out.
    for (int n; (n = blocking_read(buf, sizeof(buf), timeout_ms)) > 0;) out.append(buf, static_cast<size_t>(n));
    return out;
  }
};

TEST(TcpSocket, RoundTripsAndOrderlyCloses) {
  // Plain and TLS; TLS with and without the peer's close_notify: every
  // orderly close reads as read error 0.
  struct {
    bool tls;
    bool notify;
  } cases[] = {{false, true}, {true, true}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tls ? "tls" : "plain") + (c.notify ? "" : " without close_notify"));
    kess_test::script s;
    s.expect("ping\n").send("pong\n");
    if (c.notify)
      s.close();
    else
      s.close_abrupt();
    kess_test::script_server server(s, c.tls ? tls_server() : kess_test::server_options());
    client sock(c.tls);
    ASSERT_EQ(sock.connect(server.port()), 1);
    EXPECT_EQ(sock.get_connection_status(), KESS_TCP_CONNECTED);
    EXPECT_EQ(sock.blocking_write("ping\n", 5, 1000), 5);
    EXPECT_EQ(sock.read_to_end(), "pong\n");
    // Every case must end with read_error 0, the socket marked closed and its descriptor released,
    // so the end of the stream closes the socket by itself.
    EXPECT_EQ(sock.read_error, 0);
    EXPECT_EQ(sock.get_connection_status(), KESS_TCP_CLOSED);
    EXPECT_EQ(sock.get_descriptor(), -1);
    EXPECT_EQ(server.received(), "ping\n");
  }
}

TEST(TcpSocket, SplitAndDelayedDataArrivesWhole) {
  const std::string text = "The quick brown fox jumps over the lazy dog.\n";
  for (bool tls : {false, true}) {
    kess_test::script s;
    // The text goes out split at the sizes 1, 2, 3, 5 and 8 with pauses between pieces, then "xyz"
    // one byte at a time. Reads therefore see partial data and must still join it in order.
    s.send_split(text, {1, 2, 3, 5, 8}, 5).send_bytewise("xyz", 5).close();
    kess_test::script_server server(s, tls ? tls_server() : kess_test::server_options());
    client sock(tls);
    ASSERT_EQ(sock.connect(server.port()), 1);
    EXPECT_EQ(sock.read_to_end(), text + "xyz") << (tls ? "tls" : "plain");
  }
}

TEST(TcpSocket, BlockingReadServesBufferedTlsDataWithoutWaiting) {
  const std::string record(1000, 'r');
  kess_test::script s;
  // A single 1000-byte send, after which the server keeps the connection open without sending or
  // closing.
  s.send(record).hold();
  kess_test::script_server server(s, tls_server());
  client sock(true);
  ASSERT_EQ(sock.connect(server.port()), 1);
  char buf[10];
  ASSERT_EQ(sock.blocking_read(buf, sizeof(buf), 2000), 10);
  // The rest of the record sits decrypted inside TLS; nothing more arrives
  // on the socket, yet each read returns at once.
  auto t0 = std::chrono::steady_clock::now();
  int total = 10;
  // The remaining 990 bytes take 99 more reads of up to 10 bytes. Any read that waited on the
  // socket would wait up to 3000 ms, which the 1500 ms bound below would catch.
  for (int n; total < 1000 && (n = sock.blocking_read(buf, sizeof(buf), 3000)) > 0;) total += n;
  EXPECT_EQ(total, 1000);
  EXPECT_LT(elapsed_ms(t0), 1500);
  // Once the buffered data is used up, a 50 ms read times out with 0 and the connection stays
  // open.
  EXPECT_EQ(sock.blocking_read(buf, sizeof(buf), 50), 0);
  EXPECT_EQ(sock.get_connection_status(), KESS_TCP_CONNECTED);
}

TEST(TcpSocket, PeerResetAndRefusedConnects) {
  kess_test::script s;
  // The server waits 50 ms and then resets the connection, so the reset comes after the connect
  // has succeeded.
  s.pause(50).reset();
  kess_test::script_server server(s);
  client plain(false);
  ASSERT_EQ(plain.connect(server.port()), 1);
  char buf[8];
  EXPECT_EQ(plain.blocking_read(buf, sizeof(buf), 2000), -1);
  // A reset reads as -1 with read_error -21, unlike the 0 of an orderly close, and it still leaves
  // the socket closed.
  EXPECT_EQ(plain.read_error, -21);
  EXPECT_EQ(plain.get_connection_status(), KESS_TCP_CLOSED);

  // Refused: plain connects fail at once or on first use, TLS ones in the
  // handshake; nothing is left open.
  const int port = kess_test::unused_port();
  client refused(false);
  // Either outcome is accepted, but both must carry -40, the code this test expects for a refused
  // connect, and neither may keep a descriptor.
  if (refused.connect(port) == 1) {
    EXPECT_EQ(refused.blocking_read(buf, sizeof(buf), 1000), -1);
    EXPECT_EQ(refused.read_error, -40);
  } else {
    EXPECT_EQ(refused.write_error, -40);
  }
  EXPECT_EQ(refused.get_descriptor(), -1);
  // The cause stays known for the user even where the refusal only broke
  // the handshake.
  client refused_tls(true);
  // The TLS connect fails as a whole. write_error only has to be nonzero, while connect_error must
  // still give -40, and certificate_error stays 0 since no certificate was exchanged.
  EXPECT_EQ(refused_tls.connect(port), -1);
  EXPECT_NE(refused_tls.write_error, 0);
  EXPECT_EQ(refused_tls.connect_error, -40);
  EXPECT_EQ(refused_tls.certificate_error, 0);
}

TEST(TcpSocket, ConnectTimeOut) {
  // A listener whose connects never complete, so only the time-out can end the attempt.
  kess_test::unanswered_listener quiet;
  client sock(true);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(sock.connect(quiet.port(), 300), -1);
  // Checking 280 rather than 300 leaves room for timer rounding. -41 is the code both time-out
  // tests here expect.
  EXPECT_GE(elapsed_ms(t0), 280);
  EXPECT_EQ(sock.write_error, -41);
  EXPECT_EQ(sock.connect_error, -41);
  EXPECT_EQ(sock.get_connection_status(), KESS_TCP_CLOSED);
  EXPECT_EQ(sock.get_descriptor(), -1);
}

// Checks that a longer time-out is honoured in full: between 4950 and 7000 ms for a 5000 ms limit.
TEST(TcpSocket, ConnectTimeOutOfFiveSeconds) {
  kess_test::unanswered_listener quiet;
  client sock(false);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(sock.connect(quiet.port(), 5000), -1);
  EXPECT_GE(elapsed_ms(t0), 4950);
  EXPECT_LT(elapsed_ms(t0), 7000);
  EXPECT_EQ(sock.write_error, -41);
}

TEST(TcpSocket, HandshakeIsBoundedByTheConnectTimeOut) {
  // The server takes the TCP connection but never speaks TLS.
  kess_test::script s;
  // A script that holds, on a server without TLS, accepts the TCP connection and then sends
  // nothing, so the client stays waiting in the handshake.
  s.hold();
  kess_test::script_server server(s);
  client sock(true);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(sock.connect(server.port(), 300), -1);
  EXPECT_GE(elapsed_ms(t0), 280);
  // The upper bound of 2000 ms shows the handshake does not run far past the 300 ms connect
  // budget.
  EXPECT_LT(elapsed_ms(t0), 2000);
  EXPECT_EQ(sock.write_error, -41);
  EXPECT_EQ(sock.connect_error, -41);
  // A failed handshake leaves the status at KESS_TCP_SSL_HANDSHAKE. Only disconnect_close returns
  // it to closed and releases the descriptor.
  EXPECT_EQ(sock.get_connection_status(), KESS_TCP_SSL_HANDSHAKE);
  sock.disconnect_close();
  EXPECT_EQ(sock.get_connection_status(), KESS_TCP_CLOSED);
  EXPECT_EQ(sock.get_descriptor(), -1);
}

TEST(TcpSocket, ServersThatCannotProveTheirNameAreRefused) {
  struct {
    const char* what;
    kess_test::server_options options;
    const char* host;
    const char* logged;
    // The X509 verification result the socket must report for each case.
    long certificate_error;
  } cases[] = {
      {"untrusted CA", tls_server(kess_test::test_cert::untrusted_ca), "localhost", "unable to get local issuer",
       X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
      {"wrong host name", tls_server(kess_test::test_cert::wrong_host), "localhost", "hostname mismatch",
       X509_V_ERR_HOSTNAME_MISMATCH},
      {"wrong address", tls_server(kess_test::test_cert::good), "127.0.0.2", "IP address mismatch",
       X509_V_ERR_IP_ADDRESS_MISMATCH},
      {"no name, certificate without the address", tls_server(kess_test::test_cert::wrong_host), nullptr,
       "IP address mismatch", X509_V_ERR_IP_ADDRESS_MISMATCH},
      {"handshake rejected", [] {
         kess_test::server_options o = tls_server();
         o.reject_handshake = true;
         return o;
       }(),
       "localhost", "SSL connect failed in kess_tcp_socket::ssl_retry_connect().", X509_V_OK},
  };
  // One socket for every case, as the game connection reuses its own: each
  // connect starts without the causes of the one before.
  client sock(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kess_test::log_capture log;
    kess_test::script s;
    s.send("secret").close();
    kess_test::script_server server(s, c.options);
    sock.set_ssl_host_name(c.host);
    EXPECT_EQ(sock.connect(server.port()), -1);
    // All of these fail with write_error -21 and connect_error 0. That tells them apart from
    // refused (-40) and timed-out (-41) connects.
    EXPECT_EQ(sock.write_error, -21);
    EXPECT_EQ(sock.connect_error, 0);
    EXPECT_EQ(sock.certificate_error, c.certificate_error);
    EXPECT_EQ(sock.get_connection_status(), KESS_TCP_SSL_HANDSHAKE);
    EXPECT_TRUE(log.has(c.logged)) << log.text();
    // Closed after each case, because a failed handshake leaves the socket in
    // KESS_TCP_SSL_HANDSHAKE and the next connect reuses it.
    sock.disconnect_close();
    EXPECT_EQ(server.completed(), 0);
  }
}

TEST(TcpSocket, ServerIdentityByNameOrAddress) {
  // With the good certificate, the name, the literal address and no name at all must each pass. A
  // null host is checked against the server's address.
  for (const char* host : {"localhost", "127.0.0.1", static_cast<const char*>(nullptr)}) {
    kess_test::script s;
    s.send("hello").close();
    kess_test::script_server server(s, tls_server());
    client sock(true, host);
    ASSERT_EQ(sock.connect(server.port()), 1) << (host ? host : "(no host name)");
    EXPECT_EQ(sock.read_to_end(), "hello");
  }
}

// The TLS context is made once per process: a fresh one, trusting only the
// second CA, is made in a test process of its own (with its own server).
TEST(TcpSocket, TrustingAnotherCaThroughCertFileMakesItsServerReachable) {
  // The parent run starts a child in the role "trusts the other CA", waits up to 120000 ms and
  // requires exit code 0. Only the child runs the rest of the test.
  if (kess_test::test_process_role() != "trusts the other CA") {
    EXPECT_EQ(kess_test::wait_test_process(kess_test::start_test_process("trusts the other CA"), 120000), 0);
    return;
  }
  kess_test::script s;
  s.send("trusted").close();
  kess_test::script_server server(s, tls_server(kess_test::test_cert::untrusted_ca));
  const int rc = [&] {
    // mkstemp replaces the trailing XXXXXX in place, so the template must be a writable array.
    char path[] = "/tmp/kess-other-ca-XXXXXX";
    int fd = ::mkstemp(path);
    std::string pem = kess_test::untrusted_ca_pem();
    // Exit codes 2 to 5 tell which step failed: writing the file, startup, connecting, or reading.
    if (fd < 0 || ::write(fd, pem.data(), pem.size()) != static_cast<ssize_t>(pem.size())) return 2;
    ::close(fd);
    ::setenv("SSL_CERT_FILE", path, 1);
    // Trust is taken from SSL_CERT_FILE during this startup, which is why the file can be unlinked
    // right after it while the connect below still succeeds.
    int ok = kess_ssl_startup();
    ::unlink(path);
    if (!ok) return 3;
    client sock(true);
    if (sock.connect(server.port()) != 1) return 4;
    return sock.read_to_end() == "trusted" ? 0 : 5;
  }();
  // _exit skips stdio flushing and the test framework's teardown, so output is flushed by hand
  // first.
  std::fflush(nullptr);
  ::_exit(rc);
}

TEST(TcpSocket, NonblockingConnectIsPolledToTheEnd) {
  for (bool tls : {false, true}) {
    kess_test::script s;
    s.echo();
    kess_test::script_server server(s, tls ? tls_server() : kess_test::server_options());
    client sock(tls);
    sockaddr_in a = loopback();
    // A result of 0 means the connect is still pending. A positive result means it has already
    // finished.
    int r = sock.start_nonblocking_connect(&a, server.port());
    ASSERT_GE(r, 0);
    if (r == 0) {
      // A second start while connecting is refused and leaves the pending connect alone.
      EXPECT_EQ(sock.start_nonblocking_connect(&a, server.port()), -1);
      // -31 is the code that a start during a pending connect must give, here and in the handshake
      // test below.
      EXPECT_EQ(sock.write_error, -31);
    }
    auto t0 = std::chrono::steady_clock::now();
    while (elapsed_ms(t0) < 2000) {
      int st = sock.get_connection_status();
      // Only retry_nonblocking_connect advances a TLS handshake. For this loop, a result of 1
      // counts as connected.
      if (st == KESS_TCP_SSL_HANDSHAKE) st = sock.retry_nonblocking_connect() == 1 ? KESS_TCP_CONNECTED : st;
      if (st == KESS_TCP_CONNECTED) break;
      // KESS_TCP_CLOSED here would mean the pending connect failed. The loop polls every 2 ms for
      // up to 2 s.
      ASSERT_NE(st, KESS_TCP_CLOSED);
      ::usleep(2000);
    }
    ASSERT_EQ(sock.get_connection_status(), KESS_TCP_CONNECTED);
    // A connected socket refuses a new start with -43 and refuses both SSL switches with 0.
    EXPECT_EQ(sock.start_nonblocking_connect(&a, server.port()), -1);
    EXPECT_EQ(sock.write_error, -43);
    EXPECT_EQ(sock.enable_ssl(), 0);
    EXPECT_EQ(sock.disable_ssl(), 0);

    // A zero length or a null buffer sends nothing and returns 0 without closing the connection.
    EXPECT_EQ(sock.nonblocking_write("abc", 0), 0);
    EXPECT_EQ(sock.nonblocking_write(nullptr, 3), 0);
    EXPECT_EQ(sock.nonblocking_write("abc", 3), 3);
    char buf[8];
    int n = 0;
    // The echo may take time, so the read is polled up to 200 times at 5 ms, about one second in
    // all.
    for (int i = 0; i < 200 && n == 0; i++) {
      n = sock.nonblocking_read(buf, sizeof(buf));
      if (n == 0) ::usleep(5000);
    }
    EXPECT_EQ(n, 3);
    // With nothing waiting, and also for a zero-size buffer, nonblocking_read returns 0, not -1.
    EXPECT_EQ(sock.nonblocking_read(buf, sizeof(buf)), 0);
    EXPECT_EQ(sock.nonblocking_read(buf, 0), 0);
  }
}

TEST(TcpSocket, PendingHandshakeIsOnlyAdvancedOnRequest) {
  kess_test::script s;
  s.hold();
  kess_test::script_server server(s);
  client sock(true);
  sockaddr_in a = loopback();
  ASSERT_GE(sock.start_nonblocking_connect(&a, server.port()), 0);
  auto t0 = std::chrono::steady_clock::now();
  while (sock.get_connection_status() == KESS_TCP_CONNECTING && elapsed_ms(t0) < 2000) ::usleep(2000);
  // Repeated status queries must not move the handshake forward, so the status stays at
  // KESS_TCP_SSL_HANDSHAKE.
  for (int i = 0; i < 3; i++) EXPECT_EQ(sock.get_connection_status(), KESS_TCP_SSL_HANDSHAKE);
  // The server is silent, so a single retry returns 0: still pending, not failed.
  EXPECT_EQ(sock.retry_nonblocking_connect(), 0);
  EXPECT_EQ(sock.start_nonblocking_connect(&a, server.port()), -1);
  EXPECT_EQ(sock.write_error, -31);
}

TEST(TcpSocket, StaleOpenSslErrorsDoNotDropAHealthyConnection) {
  kess_test::script s;
  s.echo();
  kess_test::script_server server(s, tls_server());
  client sock(true);
  // Each call is preceded by a queued OpenSSL error. SSL_get_error reports SSL_ERROR_SSL whenever
  // the thread's error queue is not empty, so the socket must not take such leftovers for a
  // failure of its own call.
  ERR_raise(ERR_LIB_SSL, SSL_R_BAD_LENGTH);
  ASSERT_EQ(sock.connect(server.port()), 1);
  ERR_raise(ERR_LIB_SSL, SSL_R_BAD_LENGTH);
  ASSERT_EQ(sock.blocking_write("one", 3, 1000), 3);
  ERR_raise(ERR_LIB_SSL, SSL_R_BAD_LENGTH);
  char buf[8];
  EXPECT_EQ(sock.blocking_read(buf, sizeof(buf), 2000), 3);
  ERR_raise(ERR_LIB_SSL, SSL_R_BAD_LENGTH);
  EXPECT_EQ(sock.blocking_read(buf, sizeof(buf), 50), 0);
  EXPECT_EQ(sock.get_connection_status(), KESS_TCP_CONNECTED);
  // Clears the last raised error so it does not reach later tests on this thread.
  ERR_clear_error();
}

TEST(TcpSocket, ClosedSocketsRefuseTransfersAndSettings) {
  kess_test::log_capture log;
  client sock(false);
  char buf[4];
  // A socket that was never connected fails each transfer and each retry with -1 and the code -44.
  EXPECT_EQ(sock.nonblocking_read(buf, sizeof(buf)), -1);
  EXPECT_EQ(sock.read_error, -44);
  EXPECT_EQ(sock.blocking_write("x", 1, 10), -1);
  EXPECT_EQ(sock.write_error, -44);
  EXPECT_EQ(sock.retry_nonblocking_connect(), -1);
  EXPECT_EQ(sock.write_error, -44);
  // On a closed socket both SSL switches succeed with 1, and a second enable_ssl is accepted too.
  EXPECT_EQ(sock.enable_ssl(), 1);
  EXPECT_EQ(sock.enable_ssl(), 1);
  EXPECT_EQ(sock.disable_ssl(), 1);
  {
    kess_test::script s;
    s.hold();
    kess_test::script_server server(s);
    // A bare kess_tcp_socket rather than a client, so it is destroyed while still connected and
    // its destructor must log the unclosed socket.
    auto leaked = std::make_unique<kess_tcp_socket>();
    sockaddr_in a = loopback();
    ASSERT_EQ(leaked->blocking_connect(&a, server.port(), 1000), 1);
    leaked.reset();
  }
  EXPECT_TRUE(log.has("Error in ~kess_tcp_socket(), socket not closed.\n"));
}

TEST(TcpSocket, UnlimitedTimeOutWaits) {
  kess_test::script s;
  s.pause(100).send("late").close();
  kess_test::script_server server(s);
  client sock(false);
  // A time-out of -1 waits without limit for both the connect and the read. The read must return
  // the 4 bytes sent after the 100 ms pause.
  ASSERT_EQ(sock.connect(server.port(), -1), 1);
  char buf[8];
  EXPECT_EQ(sock.blocking_read(buf, sizeof(buf), -1), 4);
}

TEST(TcpSocket, DescriptorsAboveTheSelectLimitWork) {
  // Push the connection's descriptor past FD_SETSIZE.
  std::vector<int> fillers;
  while (true) {
    // dup(0) fills the lowest free descriptors until one reaches FD_SETSIZE + 5 or the process
    // limit stops it. The connection then gets a descriptor above all of them.
    int fd = ::dup(0);
    if (fd < 0) break;
    fillers.push_back(fd);
    if (fd >= FD_SETSIZE + 5) break;
  }
  // If the descriptor limit stops dup first, the last filler stays below FD_SETSIZE and the test
  // fails with this message.
  ASSERT_GE(fillers.back(), FD_SETSIZE) << "descriptor limit too low for this test";
  for (bool tls : {false, true}) {
    kess_test::script s;
    s.expect("hi").send("there").close();
    kess_test::script_server server(s, tls ? tls_server() : kess_test::server_options());
    client sock(tls);
    ASSERT_EQ(sock.connect(server.port()), 1);
    // A descriptor at or above FD_SETSIZE cannot be placed in an fd_set, so these round trips show
    // that waiting works for such descriptors.
    EXPECT_GE(sock.get_descriptor(), FD_SETSIZE);
    EXPECT_EQ(sock.blocking_write("hi", 2, 1000), 2);
    EXPECT_EQ(sock.read_to_end(), "there");
  }
  // Releases the fillers so later tests get low descriptors again.
  for (int fd : fillers) ::close(fd);
}

}  // namespace
