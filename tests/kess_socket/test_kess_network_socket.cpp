// Error codes and their texts, the raw socket operations, waits that survive
// signals and high descriptors, and the dotted-quad aware name lookup.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "kess_network_socket.h"
#include "kess_test_net.h"

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

long long elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

TEST(NetworkSocket, ErrorNumbersMapToCodesAndTexts) {
  struct {
    int error_number;
    int code;
    const char* text;
  } cases[] = {
      {0, -2, "no error"},
      {EBADF, -11, "bad function argument"},
      {EINVAL, -11, "bad function argument"},
      {ENOTSOCK, -11, "bad function argument"},
      {EFAULT, -12, "address/segmentation fault"},
      {ENFILE, -13, "out of file descriptors"},
      {EMFILE, -13, "out of file descriptors"},
      {ENOMEM, -14, "oom or buffer space"},
      {ENOBUFS, -14, "oom or buffer space"},
      {EMSGSIZE, -15, "data too big for operation"},
      {EADDRINUSE, -16, "address in use"},
      {EPIPE, -20, "broken network pipe"},
      {ESHUTDOWN, -20, "broken network pipe"},
      {ECONNABORTED, -21, "connection aborted/reset"},
      {ECONNRESET, -21, "connection aborted/reset"},
      {EHOSTDOWN, -22, "remote host down"},
      {EHOSTUNREACH, -23, "remote host unreachable"},
      {ENETDOWN, -24, "network down"},
      {ENETUNREACH, -25, "network unreachable"},
      {ENETRESET, -26, "network was reset"},
      {EAGAIN, -30, "would block"},
      {EWOULDBLOCK, -30, "would block"},
      {EINPROGRESS, -31, "in progress"},
      {EINTR, -32, "interrupted"},
      {ECONNREFUSED, -40, "connection refused"},
      {ETIMEDOUT, -41, "timeout"},
      {EALREADY, -42, "already done"},
      {EISCONN, -43, "already is connected"},
      {ENOTCONN, -44, "is not connected"},
      // Errors outside the list, including ones numbered above 65.
      {EPERM, -1, "unknown error"},
      {ENOENT, -1, "unknown error"},
      {EADDRNOTAVAIL, -1, "unknown error"},
      {EOWNERDEAD, -1, "unknown error"},
      {100000, -1, "unknown error"},
  };
  for (const auto& c : cases) {
    errno = c.error_number;
    EXPECT_EQ(kess_network_socket::get_error_value(), c.code) << "errno " << c.error_number;
    EXPECT_STREQ(kess_network_socket::get_error_code_string(c.code), c.text) << "code " << c.code;
  }
  EXPECT_STREQ(kess_network_socket::get_error_code_string(-10), "network socket subsystem uninitialized");
  for (int code : {-1, -35, -3, 0, 5, -45})
    EXPECT_STREQ(kess_network_socket::get_error_code_string(code), "unknown error") << code;
}

TEST(NetworkSocket, RetryCodesAreTheFourNothingYetCodes) {
  for (int code = -50; code <= 1; code++) {
    const bool retry = code == -32 || code == -31 || code == -30 || code == -2;
    EXPECT_EQ(kess_network_socket::is_generic_retry_error_code(code), retry ? 1 : 0) << code;
  }
}

TEST(NetworkSocket, OpenFailureAndClosedDescriptor) {
  const int before = kess_network_socket::total_open_socket_count;
  kess_network_socket s;
  EXPECT_EQ(s.open(-5, SOCK_STREAM, 0), 0);
  EXPECT_EQ(s.get_descriptor(), -1);
  EXPECT_EQ(kess_network_socket::total_open_socket_count, before);
  s.close();
  EXPECT_EQ(kess_network_socket::total_open_socket_count, before);
  char c;
  EXPECT_EQ(s.read(&c, 1), -11);
  EXPECT_EQ(s.write("x", 1), -11);

  ASSERT_EQ(s.open(AF_INET, SOCK_STREAM, 0), 1);
  EXPECT_EQ(kess_network_socket::total_open_socket_count, before + 1);
  s.close();
  EXPECT_EQ(s.get_descriptor(), -1);
  EXPECT_EQ(kess_network_socket::total_open_socket_count, before);
}

TEST(NetworkSocket, NonblockingConnectReadsAndPeerClose) {
  kess_test::unanswered_listener quiet;
  kess_network_socket pending;
  ASSERT_EQ(pending.open(AF_INET, SOCK_STREAM, 0), 1);
  ASSERT_EQ(pending.set_nonblocking(), 1);
  sockaddr_in to_quiet = loopback(quiet.port());
  EXPECT_EQ(pending.connect(reinterpret_cast<sockaddr*>(&to_quiet), sizeof(to_quiet)), -31);
  pending.close();

  kess_test::script s;
  s.pause(150).send("hi").close();
  kess_test::script_server server(s);
  kess_network_socket c;
  ASSERT_EQ(c.open(AF_INET, SOCK_STREAM, 0), 1);
  sockaddr_in to_server = loopback(server.port());
  ASSERT_EQ(c.connect(reinterpret_cast<sockaddr*>(&to_server), sizeof(to_server)), 0);
  ASSERT_EQ(c.set_nonblocking(), 1);
  char buf[8];
  EXPECT_EQ(c.read(buf, sizeof(buf)), -30);
  ASSERT_EQ(c.set_blocking(), 1);
  EXPECT_EQ(c.read(buf, sizeof(buf)), 2);
  EXPECT_EQ(c.read(buf, sizeof(buf)), 0);
  c.close();
}

TEST(NetworkSocket, ServerSideAcceptCountsTheSocket) {
  kess_network_socket listener;
  ASSERT_EQ(listener.open(AF_INET, SOCK_STREAM, 0), 1);
  EXPECT_EQ(listener.set_reuse_port_mode(), 1);
  sockaddr_in any = loopback(0);
  ASSERT_EQ(listener.bind_port(reinterpret_cast<sockaddr*>(&any), sizeof(any)), 1);
  ASSERT_EQ(listener.listen(), 1);
  socklen_t len = sizeof(any);
  ASSERT_EQ(::getsockname(listener.get_descriptor(), reinterpret_cast<sockaddr*>(&any), &len), 0);

  kess_network_socket client;
  ASSERT_EQ(client.open(AF_INET, SOCK_STREAM, 0), 1);
  ASSERT_EQ(client.connect(reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
  const int before = kess_network_socket::total_open_socket_count;
  kess_network_socket accepted;
  sockaddr_in peer{};
  unsigned int peer_len = sizeof(peer);
  ASSERT_EQ(listener.accept(&accepted, reinterpret_cast<sockaddr*>(&peer), &peer_len), 1);
  EXPECT_EQ(kess_network_socket::total_open_socket_count, before + 1);
  EXPECT_EQ(accepted.write("ok", 2), 2);
  char buf[4];
  EXPECT_EQ(client.read(buf, sizeof(buf)), 2);
  accepted.shutdown();
  EXPECT_EQ(client.read(buf, sizeof(buf)), 0);
  accepted.close();
  client.close();
  listener.close();
}

void on_alarm(int) {}

// Interrupts the calling thread's wait with SIGALRM after 40 ms and 80 ms.
struct alarm_interrupts {
  struct sigaction old_action {};
  alarm_interrupts() {
    struct sigaction sa {};
    sa.sa_handler = on_alarm;  // no SA_RESTART: the wait sees EINTR
    sigaction(SIGALRM, &sa, &old_action);
    itimerval t{{0, 40000}, {0, 40000}};
    setitimer(ITIMER_REAL, &t, nullptr);
  }
  ~alarm_interrupts() {
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old_action, nullptr);
  }
};

TEST(NetworkSocket, WaitsOutlastSignalsForTheFullTime) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  {
    alarm_interrupts alarms;
    auto t0 = std::chrono::steady_clock::now();
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(p[0], &readable);
    timeval tv{0, 250000};
    EXPECT_EQ(kess_network_socket::select(p[0] + 1, &readable, nullptr, nullptr, &tv), 0);
    EXPECT_GE(elapsed_ms(t0), 230);

    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(kess_network_socket::wait_fd(p[0], POLLIN, 250), 0);
    EXPECT_GE(elapsed_ms(t0), 230);
  }
  ASSERT_EQ(::write(p[1], "x", 1), 1);
  EXPECT_TRUE(kess_network_socket::wait_fd(p[0], POLLIN, 1000) & POLLIN);
  ::close(p[0]);
  ::close(p[1]);
}

TEST(NetworkSocket, HighDescriptorsAreWaitedOnSafely) {
  // A descriptor number at or above FD_SETSIZE cannot go into an fd_set.
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const int high = FD_SETSIZE + 20;
  ASSERT_EQ(::dup2(p[0], high), high) << "descriptor limit too low for this test";
  EXPECT_EQ(kess_network_socket::select(high + 1, nullptr, nullptr, nullptr, nullptr), -11);
  EXPECT_EQ(kess_network_socket::wait_fd(high, POLLIN, 10), 0);
  ASSERT_EQ(::write(p[1], "x", 1), 1);
  EXPECT_TRUE(kess_network_socket::wait_fd(high, POLLIN, 1000) & POLLIN);
  ::close(high);
  ::close(p[0]);
  ::close(p[1]);
}

TEST(NameLookup, DottedQuadTest) {
  struct {
    const char* text;
    int is_ip;
  } cases[] = {
      {"10.0.0.1", 1},     {"255.255.255.255", 1}, {"0.0.0.0", 1},     {"127.0.0.1", 1},
      {"01.2.3.4", 1},     {"1.2.3", 0},           {"1.2.3.256", 0},   {"1.2.3.4.5", 0},
      {"01.2.3.4a", 0},    {"localhost", 0},       {"", 0},            {"1..2.3", 0},
      {"1.2.3.", 0},       {"-1.2.3.4", 0},        {"+1.2.3.4", 0},    {"1.2.+3.4", 0},
      {"1.2.3.4 ", 0},     {"256.1.1.1", 0},       {"1.2.3.-4", 0},    {"0001.0002.0003.0004", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(kess_dns_is_string_an_ip_address(c.text), c.is_ip) << c.text;
  EXPECT_EQ(kess_dns_is_string_an_ip_address(nullptr), 0);
}

TEST(NameLookup, DottedQuadsAreReadAsDecimalWithoutTheResolver) {
  // The resolver would read "010" as octal 8 and refuse "08" outright.
  struct {
    const char* text;
    const char* address;
  } cases[] = {
      {"10.0.0.1", "10.0.0.1"},
      {"010.0.0.1", "10.0.0.1"},
      {"08.1.1.1", "8.1.1.1"},
      {"255.255.255.255", "255.255.255.255"},
      {"127.000.0.09", "127.0.0.9"},
  };
  for (const auto& c : cases) {
    sockaddr_in a{};
    a.sin_port = htons(3102);
    a.sin_family = AF_UNSPEC;
    ASSERT_EQ(kess_dns_blocking_lookup(c.text, &a), 1) << c.text;
    char text[INET_ADDRSTRLEN];
    EXPECT_STREQ(inet_ntop(AF_INET, &a.sin_addr, text, sizeof(text)), c.address) << c.text;
    EXPECT_EQ(a.sin_family, AF_INET);
    EXPECT_EQ(ntohs(a.sin_port), 3102);
  }
}

TEST(NameLookup, NamesGoToTheResolver) {
  sockaddr_in a{};
  a.sin_port = htons(80);
  ASSERT_EQ(kess_dns_blocking_lookup("localhost", &a), 1);
  EXPECT_EQ(a.sin_family, AF_INET);
  EXPECT_EQ(ntohl(a.sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_EQ(ntohs(a.sin_port), 80);
  EXPECT_EQ(kess_dns_blocking_lookup("", &a), 0);
  EXPECT_EQ(kess_dns_blocking_lookup(nullptr, &a), 0);
}

TEST(NetworkSocket, BlockingModeFailureIsReported) {
  kess_test::log_capture log;
  kess_network_socket closed;
  EXPECT_EQ(closed.set_blocking(), 0);
  EXPECT_EQ(closed.set_nonblocking(), 0);
  EXPECT_TRUE(log.has("Error in kess_network_socket::set_blocking(), setting blocking mode failed.\n"));
  EXPECT_TRUE(log.has("Error in kess_network_socket::set_nonblocking(), setting nonblocking mode failed.\n"));
}

}  // namespace
