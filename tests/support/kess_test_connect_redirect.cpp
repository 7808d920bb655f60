// A preload library for tests that run the real program against test
// servers on 127.0.0.1, whatever game and web hosts the build names:
//  - a name lookup (getaddrinfo) of a name listed in KESS_TEST_LOOPBACK_NAMES
//    (separated by spaces) answers 127.0.0.1, so the program's lookups of its
//    game and web hosts find this machine without any name service;
//  - a connect to port 3102 (the game port the program always dials) goes to
//    127.0.0.1 at the port named by KESS_TEST_REDIRECT_3102, and one to port
//    80 (the web host's) to that named by KESS_TEST_REDIRECT_80, so that the
//    test's servers can listen on ephemeral ports.
// Nothing else is changed: the program still asks for its hosts by name, and
// its certificate check still names the game host.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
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

// Whether `name` is one of the space-separated names of KESS_TEST_LOOPBACK_NAMES.
bool loopback_name(const char* name) {
  const char* list = std::getenv("KESS_TEST_LOOPBACK_NAMES");
  if (!name || !list) return false;
  const size_t length = std::strlen(name);
  for (const char* p = list; *p;) {
    while (*p == ' ') p++;
    const char* end = p;
    while (*end && *end != ' ') end++;
    if (length > 0 && size_t(end - p) == length && std::strncmp(p, name, length) == 0) return true;
    p = end;
  }
  return false;
}

}  // namespace

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  using connect_fn = int (*)(int, const sockaddr*, socklen_t);
  static connect_fn real = reinterpret_cast<connect_fn>(dlsym(RTLD_NEXT, "connect"));
  if (address && address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
    sockaddr_in in;
    std::memcpy(&in, address, sizeof in);
    const int port = redirected(ntohs(in.sin_port));
    if (port) {
      in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      in.sin_port = htons(static_cast<uint16_t>(port));
      return real(fd, reinterpret_cast<const sockaddr*>(&in), sizeof in);
    }
  }
  return real(fd, address, length);
}

// The numeric form of a listed name goes to the real lookup, so the answer
// is the library's own (and freeaddrinfo releases it as usual).
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  using getaddrinfo_fn = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static getaddrinfo_fn real = reinterpret_cast<getaddrinfo_fn>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return real(loopback_name(node) ? "127.0.0.1" : node, service, hints, result);
}
