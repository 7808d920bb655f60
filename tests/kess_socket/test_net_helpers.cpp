// The network test helpers themselves, driven by raw sockets and a bare
// OpenSSL client, so that other suites can rely on what they promise.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "kess_test_net.h"

namespace {

// Blocking connect to 127.0.0.1. If the connect fails, the socket is closed and -1 is returned, so
// a refused port reads as -1.
int connect_loopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    ::close(fd);
    return -1;
  }
  // The 3 s receive time-out keeps read_to_end from blocking for ever. A read that times out
  // fails, and its errno is reported as the error.
  timeval tv{3, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  return fd;
}

// Reads until EOF or error; *err gets errno of a failed read (0 on EOF).
std::string read_to_end(int fd, int* err) {
  std::string out;
  char buf[256];
  while (true) {
    ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    *err = n == 0 ? 0 : errno;
    return out;
  }
}

TEST(NetHelpers, PlainScriptSplitsSendsAndCloses) {
  kess_test::script s;
  // The server waits for "hi\n" before it sends anything, so the client's send must come first.
  // "abcdef" is split at the given sizes with pauses between pieces.
  s.expect("hi\n").send_split("abcdef", {2, 3}, 10).close();
  kess_test::script_server server(s);
  int fd = connect_loopback(server.port());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::send(fd, "hi\n", 3, 0), 3);
  int err = -1;
  EXPECT_EQ(read_to_end(fd, &err), "abcdef");
  EXPECT_EQ(err, 0);
  // Waits for one finished connection before the server's record of received bytes is read.
  EXPECT_TRUE(server.wait_done(1, 20000));
  EXPECT_EQ(server.received(), "hi\n");
  ::close(fd);
}

TEST(NetHelpers, ResetAndRefusedAndUnanswered) {
  kess_test::script s;
  s.send("x").reset();
  kess_test::script_server server(s);
  int fd = connect_loopback(server.port());
  ASSERT_GE(fd, 0);
  // Waiting for the script to end means the reset has been sent before the client reads, so the
  // read fails with ECONNRESET instead of ending cleanly.
  ASSERT_TRUE(server.wait_done(1, 20000));
  int err = 0;
  read_to_end(fd, &err);
  EXPECT_EQ(err, ECONNRESET);
  ::close(fd);

  EXPECT_EQ(connect_loopback(kess_test::unused_port()), -1);

  kess_test::unanswered_listener quiet;
  // The socket is nonblocking, so the connect returns at once with EINPROGRESS. poll then shows
  // the connect still unfinished after 300 ms, which is what the connect time-out tests rely on.
  int q = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(quiet.port()));
  ASSERT_NE(::connect(q, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  EXPECT_EQ(errno, EINPROGRESS);
  pollfd p{q, POLLOUT, 0};
  EXPECT_EQ(::poll(&p, 1, 300), 0);
  ::close(q);
}

// A bare verifying TLS client trusting only the test CA.
struct tls_client {
  // The context exists before the constructor body runs, and the body adds the given CA as its
  // only trust, since no default verify paths are loaded.
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL* ssl = nullptr;
  int fd = -1;

  explicit tls_client(const std::string& ca_pem) {
    BIO* bio = BIO_new_mem_buf(ca_pem.data(), static_cast<int>(ca_pem.size()));
    X509* ca = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ca);
    X509_free(ca);
    BIO_free(bio);
    // SSL_VERIFY_PEER makes the handshake itself fail when the server's chain or name does not
    // verify.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  }
  ~tls_client() {
    SSL_free(ssl);
    if (fd >= 0) ::close(fd);
    SSL_CTX_free(ctx);
  }
  bool connect(int port) {
    fd = connect_loopback(port);
    ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    // SSL_set1_host turns on the name check against "localhost". SSL_set_tlsext_host_name sends
    // the same name to the server.
    SSL_set1_host(ssl, "localhost");
    SSL_set_tlsext_host_name(ssl, "localhost");
    bool ok = SSL_connect(ssl) == 1;
    // Clearing the error queue after every handshake keeps a failure in one case from showing up
    // in the next.
    ERR_clear_error();
    return ok;
  }
  // Reads until the TLS stream ends; returns the data and the final SSL error.
  std::string read_to_end(int* ssl_error) {
    std::string out;
    char buf[256];
    while (true) {
      int n = SSL_read(ssl, buf, sizeof(buf));
      if (n > 0) {
        out.append(buf, static_cast<size_t>(n));
        continue;
      }
      *ssl_error = SSL_get_error(ssl, n);
      ERR_clear_error();
      return out;
    }
  }
};

TEST(NetHelpers, TlsEchoAndBothKindsOfClose) {
  kess_test::server_options tls;
  tls.tls = true;
  struct {
    bool notify;
    int ssl_error;
  } cases[] = {{true, SSL_ERROR_ZERO_RETURN}, {false, SSL_ERROR_SSL}};
  for (const auto& c : cases) {
    kess_test::script s;
    s.expect("ping").send("pong");
    if (c.notify)
      s.close();
    else
      s.close_abrupt();
    kess_test::script_server server(s, tls);
    tls_client client(kess_test::test_ca_pem());
    ASSERT_TRUE(client.connect(server.port()));
    ASSERT_EQ(SSL_write(client.ssl, "ping", 4), 4);
    int ssl_error = 0;
    EXPECT_EQ(client.read_to_end(&ssl_error), "pong");
    EXPECT_EQ(ssl_error, c.ssl_error) << "close_notify " << c.notify;
  }
}

TEST(NetHelpers, TlsEchoMode) {
  kess_test::server_options tls;
  tls.tls = true;
  kess_test::script s;
  s.echo();
  kess_test::script_server server(s, tls);
  tls_client client(kess_test::test_ca_pem());
  ASSERT_TRUE(client.connect(server.port()));
  ASSERT_EQ(SSL_write(client.ssl, "hello", 5), 5);
  char buf[16];
  ASSERT_EQ(SSL_read(client.ssl, buf, sizeof(buf)), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
}

TEST(NetHelpers, TlsFailuresTheClientMustSee) {
  struct {
    kess_test::test_cert cert;
    bool reject;
    int server_failures;
  } cases[] = {
      {kess_test::test_cert::untrusted_ca, false, 1},
      {kess_test::test_cert::wrong_host, false, 1},
      {kess_test::test_cert::good, true, 1},
  };
  for (const auto& c : cases) {
    kess_test::server_options o;
    o.tls = true;
    o.cert = c.cert;
    o.reject_handshake = c.reject;
    kess_test::script s;
    s.send("never");
    kess_test::script_server server(s, o);
    {
      tls_client client(kess_test::test_ca_pem());
      EXPECT_FALSE(client.connect(server.port()));
    }
    EXPECT_TRUE(server.wait_accepted(1, 20000));
    // Polls every 10 ms, for up to 30 s, until the server has counted the expected handshake
    // failure.
    for (int i = 0; i < 3000 && server.handshake_failures() < c.server_failures; i++) ::usleep(10000);
    EXPECT_EQ(server.handshake_failures(), c.server_failures);
  }
  // The untrusted CA's own leaf is fine for a client that trusts that CA.
  kess_test::server_options o;
  o.tls = true;
  o.cert = kess_test::test_cert::untrusted_ca;
  kess_test::script s;
  s.send("ok").close();
  kess_test::script_server server(s, o);
  // The same untrusted_ca server connects once the client trusts that CA, so the failures above
  // come from trust and not from the certificate itself.
  tls_client client(kess_test::untrusted_ca_pem());
  EXPECT_TRUE(client.connect(server.port()));
}

TEST(NetHelpers, TrustTestCaSetsCertFile) {
  std::string path = kess_test::trust_test_ca();
  ASSERT_NE(getenv("SSL_CERT_FILE"), nullptr);
  // trust_test_ca returns the path it put into SSL_CERT_FILE, and that file must exist and be
  // readable.
  EXPECT_EQ(path, getenv("SSL_CERT_FILE"));
  FILE* f = fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  fclose(f);
}

}  // namespace
