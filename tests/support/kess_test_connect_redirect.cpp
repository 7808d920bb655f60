// A preload library for tests that run the real program: it sends the
// program's connects to 127.0.0.1:3102 (the game port the program always
// dials) to the port named by KESS_TEST_REDIRECT_3102 instead, and those to
// 127.0.0.1:80 (the web host's port, for a program built for "localhost") to
// the port named by KESS_TEST_REDIRECT_80, so that the test's servers can
// listen on ephemeral ports. Nothing else is changed.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

namespace {

// The port to use instead of `port`, or 0 to leave the connect alone.
int redirected(uint16_t port) {
  const char* to = nullptr;
  if (port == 3102) to = std::getenv("KESS_TEST_REDIRECT_3102");
  if (port == 80) to = std::getenv("KESS_TEST_REDIRECT_80");
  const int value = to ? std::atoi(to) : 0;
  return value > 0 && value < 65536 ? value : 0;
}

}  // namespace

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  using connect_fn = int (*)(int, const sockaddr*, socklen_t);
  static connect_fn real = reinterpret_cast<connect_fn>(dlsym(RTLD_NEXT, "connect"));
  if (address && address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
    sockaddr_in in;
    std::memcpy(&in, address, sizeof in);
    const int port = redirected(ntohs(in.sin_port));
    if (port && in.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
      in.sin_port = htons(static_cast<uint16_t>(port));
      return real(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in);
    }
  }
  return real(fd, address, length);
}
