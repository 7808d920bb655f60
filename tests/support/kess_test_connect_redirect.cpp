// A preload library for tests that run the real program: it sends the
// program's connects to 127.0.0.1:3102 (the game port the program always
// dials) to the port named by KESS_TEST_REDIRECT_3102 instead, so that the
// test's server can listen on an ephemeral port. Nothing else is changed.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  using connect_fn = int (*)(int, const sockaddr*, socklen_t);
  static connect_fn real = reinterpret_cast<connect_fn>(dlsym(RTLD_NEXT, "connect"));
  const char* to = std::getenv("KESS_TEST_REDIRECT_3102");
  if (to && address && address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
    sockaddr_in in;
    std::memcpy(&in, address, sizeof in);
    const int port = std::atoi(to);
    if (in.sin_port == htons(3102) && in.sin_addr.s_addr == htonl(INADDR_LOOPBACK) && port > 0 && port < 65536) {
      in.sin_port = htons(static_cast<uint16_t>(port));
      return real(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in);
    }
  }
  return real(fd, address, length);
}
