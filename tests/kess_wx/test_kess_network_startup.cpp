// The application's network start-up: SIGPIPE is ignored whatever happens,
// and a broken TLS start-up is logged and reported, not fatal.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "kess_gui_app.h"
#include "kess_ssl.h"

namespace {

// Frees the context that start-up leaves in the global and clears the pointer, so the next test
// starts without one.
void drop_context() {
  SSL_CTX_free(global_ssl_context);
  global_ssl_context = nullptr;
}

TEST(NetworkStartup, BrokenTlsStartupIsLoggedAndWritesStillDoNotKill) {
  kess_test::log_capture log;
  ::signal(SIGPIPE, SIG_DFL);
  // A certificate chain path that does not exist makes TLS start-up fail, which the call reports
  // by returning 0.
  kess_ssl_set_rsa_chain_file("/nonexistent/embermoor-chain.pem");
  EXPECT_EQ(kess_gui_app::kess_gui_app_network_startup(), 0);
  kess_ssl_set_rsa_chain_file(nullptr);
  drop_context();
  EXPECT_TRUE(log.has("Boot failed, SSL startup is broken.\n")) << log.text();

  struct sigaction now;
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  ::close(fds[1]);
  // The peer end is closed, so this write would raise SIGPIPE. Because the signal is ignored, it
  // fails with EPIPE instead of ending the process.
  EXPECT_EQ(::write(fds[0], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(fds[0]);
}

TEST(NetworkStartup, WorkingTlsStartupMakesTheContext) {
  kess_test::log_capture log;
  // Returns 1 when TLS start-up succeeds.
  EXPECT_EQ(kess_gui_app::kess_gui_app_network_startup(), 1);
  EXPECT_NE(global_ssl_context, nullptr);
  drop_context();
  EXPECT_FALSE(log.has("Boot failed")) << log.text();
}

}  // namespace
