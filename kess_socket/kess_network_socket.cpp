// One socket descriptor with library error codes, and the IPv4 name lookup.
#include "kess_network_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "kess_debug_log.h"
#include "kess_socket_private.h"
#include "kess_string.h"

// Wraps one socket descriptor for the HTTP and socket layers. It turns errno values into the
// library's KESS_NET codes, and it restarts select and poll after signal interruptions without
// stretching their time limits. open and accept add to a process-wide count of open descriptors,
// and close subtracts from it. The free functions resolve IPv4 host names, parsing dotted-quad
// text directly and asking getaddrinfo otherwise. Several methods return either a count or a
// KESS_NET code, so callers tell them apart by the code values.
std::atomic<int> kess_network_socket::total_open_socket_count{0};

// Any errno not listed becomes KESS_NET_UNKNOWN.
int kess_network_socket::map_error_number(int error_number) {
  switch (error_number) {
    case 0:
      return KESS_NET_NO_ERROR;
    case EBADF:
    case EINVAL:
    case ENOTSOCK:
      return KESS_NET_BAD_ARGUMENT;
    case EFAULT:
      return KESS_NET_FAULT;
    case ENFILE:
    case EMFILE:
      return KESS_NET_OUT_OF_DESCRIPTORS;
    case ENOMEM:
    case ENOBUFS:
      return KESS_NET_OUT_OF_MEMORY;
    case EMSGSIZE:
      return KESS_NET_TOO_BIG;
    case EADDRINUSE:
      return KESS_NET_ADDRESS_IN_USE;
    case EPIPE:
    case ESHUTDOWN:
      return KESS_NET_BROKEN_PIPE;
    case ECONNABORTED:
    case ECONNRESET:
      return KESS_NET_RESET;
    case EHOSTDOWN:
      return KESS_NET_HOST_DOWN;
    case EHOSTUNREACH:
      return KESS_NET_HOST_UNREACHABLE;
    case ENETDOWN:
      return KESS_NET_NETWORK_DOWN;
    case ENETUNREACH:
      return KESS_NET_NETWORK_UNREACHABLE;
    case ENETRESET:
      return KESS_NET_NETWORK_RESET;
#if EWOULDBLOCK != EAGAIN
    // Some systems define EWOULDBLOCK equal to EAGAIN, and a repeated case label would not compile
    // there.
    case EWOULDBLOCK:
#endif
    case EAGAIN:
      return KESS_NET_WOULD_BLOCK;
    case EINPROGRESS:
      return KESS_NET_IN_PROGRESS;
    case EINTR:
      return KESS_NET_INTERRUPTED;
    case ECONNREFUSED:
      return KESS_NET_REFUSED;
    case ETIMEDOUT:
      return KESS_NET_TIMEOUT;
    case EALREADY:
      return KESS_NET_ALREADY;
    case EISCONN:
      return KESS_NET_IS_CONNECTED;
    case ENOTCONN:
      return KESS_NET_NOT_CONNECTED;
    default:
      return KESS_NET_UNKNOWN;
  }
}

// errno is read immediately, so it must be called before any other call that might change errno.
int kess_network_socket::get_error_value() { return map_error_number(errno); }

const char* kess_network_socket::get_error_code_string(int code) {
  switch (code) {
    case KESS_NET_NO_ERROR:
      return "no error";
    case KESS_NET_UNINITIALIZED:
      return "network socket subsystem uninitialized";
    case KESS_NET_BAD_ARGUMENT:
      return "bad function argument";
    case KESS_NET_FAULT:
      return "address/segmentation fault";
    case KESS_NET_OUT_OF_DESCRIPTORS:
      return "out of file descriptors";
    case KESS_NET_OUT_OF_MEMORY:
      return "oom or buffer space";
    case KESS_NET_TOO_BIG:
      return "data too big for operation";
    case KESS_NET_ADDRESS_IN_USE:
      return "address in use";
    case KESS_NET_BROKEN_PIPE:
      return "broken network pipe";
    case KESS_NET_RESET:
      return "connection aborted/reset";
    case KESS_NET_HOST_DOWN:
      return "remote host down";
    case KESS_NET_HOST_UNREACHABLE:
      return "remote host unreachable";
    case KESS_NET_NETWORK_DOWN:
      return "network down";
    case KESS_NET_NETWORK_UNREACHABLE:
      return "network unreachable";
    case KESS_NET_NETWORK_RESET:
      return "network was reset";
    case KESS_NET_WOULD_BLOCK:
      return "would block";
    case KESS_NET_IN_PROGRESS:
      return "in progress";
    case KESS_NET_INTERRUPTED:
      return "interrupted";
    case KESS_NET_REFUSED:
      return "connection refused";
    case KESS_NET_TIMEOUT:
      return "timeout";
    case KESS_NET_ALREADY:
      return "already done";
    case KESS_NET_IS_CONNECTED:
      return "already is connected";
    case KESS_NET_NOT_CONNECTED:
      return "is not connected";
    default:
      return "unknown error";
  }
}

// KESS_NET_NO_ERROR counts as retryable as well.
int kess_network_socket::is_generic_retry_error_code(int code) {
  return code == KESS_NET_INTERRUPTED || code == KESS_NET_IN_PROGRESS || code == KESS_NET_WOULD_BLOCK ||
         code == KESS_NET_NO_ERROR;
}

// Empty on this platform. kess_dns_blocking_lookup still calls it before using the resolver.
void kess_network_socket::check_socket_stack_startup() {}

int kess_network_socket::open(int domain, int type, int protocol) {
  // SOCK_CLOEXEC keeps the descriptor from being inherited by programs started with exec.
  descriptor = ::socket(domain, type | SOCK_CLOEXEC, protocol);
  if (descriptor < 0) {
    // Returns 0 with errno untouched, so get_error_value can still report why open failed.
    descriptor = -1;
    return 0;
  }
  total_open_socket_count++;
  return 1;
}

void kess_network_socket::close() {
  // Does nothing on a closed socket, so calling close twice neither closes another descriptor nor
  // changes the count twice.
  if (descriptor < 0) return;
  ::close(descriptor);
  descriptor = -1;
  total_open_socket_count--;
}

void kess_network_socket::shutdown() {
  if (descriptor >= 0) ::shutdown(descriptor, SHUT_RDWR);
}

int kess_network_socket::connect(sockaddr* address, unsigned long length) {
  int r = ::connect(descriptor, address, static_cast<socklen_t>(length));
  // Returns 0 on success, otherwise a KESS_NET code. A non-blocking socket typically reports
  // KESS_NET_IN_PROGRESS here.
  return r >= 0 ? r : get_error_value();
}

int kess_network_socket::read(char* buffer, int length) {
  if (length < 0) return KESS_NET_BAD_ARGUMENT;
  ssize_t r = ::read(descriptor, buffer, static_cast<size_t>(length));
  return r >= 0 ? static_cast<int>(r) : get_error_value();
}

int kess_network_socket::write(const char* buffer, int length) {
  if (length < 0) return KESS_NET_BAD_ARGUMENT;
  ssize_t r = ::write(descriptor, buffer, static_cast<size_t>(length));
  return r >= 0 ? static_cast<int>(r) : get_error_value();
}

int kess_network_socket::select(int nfds, fd_set* read, fd_set* write, fd_set* except, timeval* timeout) {
  // An fd_set cannot name a descriptor at or above FD_SETSIZE.
  if (nfds < 0 || nfds > FD_SETSIZE) return KESS_NET_BAD_ARGUMENT;
  // ::select overwrites the sets with its results, so copies are kept to restore the caller's
  // request before a retry.
  fd_set saved[3];
  fd_set* sets[3] = {read, write, except};
  for (int i = 0; i < 3; i++)
    if (sets[i]) saved[i] = *sets[i];
  // A null timeout means wait forever, marked as -1. For 2 s and 500000 us the limit is 2500 ms.
  const long long limit_ms =
      timeout ? static_cast<long long>(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000 : -1;
  const long long deadline = kess_monotonic_ms() + (limit_ms > 0 ? limit_ms : 0);
  while (true) {
    int r = ::select(nfds, read, write, except, timeout);
    if (r >= 0) return r;
    if (errno != EINTR) return get_error_value();
    // Interrupted by a signal: wait again, with the sets as given, for the time left.
    for (int i = 0; i < 3; i++)
      if (sets[i]) *sets[i] = saved[i];
    // Only the time left is waited again. If 1000 ms of 2500 have passed, the new timeout is 1 s
    // and 500000 us.
    if (timeout) {
      long long left = deadline - kess_monotonic_ms();
      if (left < 0) left = 0;
      timeout->tv_sec = static_cast<time_t>(left / 1000);
      timeout->tv_usec = static_cast<suseconds_t>((left % 1000) * 1000);
    }
  }
}

// Returns the poll result mask, 0 on timeout, or a KESS_NET code. A negative timeout_ms waits
// without limit.
int kess_network_socket::wait_fd(int fd, short events, int timeout_ms) {
  if (fd < 0) return KESS_NET_BAD_ARGUMENT;
  const long long deadline = kess_monotonic_ms() + (timeout_ms > 0 ? timeout_ms : 0);
  int wait_ms = timeout_ms < 0 ? -1 : timeout_ms;
  while (true) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, wait_ms);
    // If poll reported readiness but revents is empty, the requested events are returned, so a
    // positive result is never 0.
    if (r > 0) return p.revents ? p.revents : events;
    if (r == 0) return 0;
    if (errno != EINTR) return get_error_value();
    if (timeout_ms >= 0) {
      long long left = deadline - kess_monotonic_ms();
      wait_ms = left > 0 ? static_cast<int>(left) : 0;
    }
  }
}

int kess_network_socket::set_blocking() {
  // Reads the flags and writes them back with only O_NONBLOCK changed, so other descriptor flags
  // are kept.
  int flags = ::fcntl(descriptor, F_GETFL, 0);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    library_code_notify("Error in kess_network_socket::set_blocking(), setting blocking mode failed.",
                        KESS_NOTIFY_RUNTIME, KESS_MODULE_SOCKETS);
    return 0;
  }
  return 1;
}

int kess_network_socket::set_nonblocking() {
  int flags = ::fcntl(descriptor, F_GETFL, 0);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) < 0) {
    library_code_notify("Error in kess_network_socket::set_nonblocking(), setting nonblocking mode failed.",
                        KESS_NOTIFY_RUNTIME, KESS_MODULE_SOCKETS);
    return 0;
  }
  return 1;
}

int kess_network_socket::set_reuse_port_mode() {
  int one = 1;
  // Sets SO_REUSEADDR, so a restarted listener can bind its address again while old connections
  // linger.
  return ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == 0 ? 1 : 0;
}

int kess_network_socket::bind_port(sockaddr* address, unsigned long length) {
  return ::bind(descriptor, address, static_cast<socklen_t>(length)) == 0 ? 1 : 0;
}

// The pending-connection queue is limited to 3.
int kess_network_socket::listen() { return ::listen(descriptor, 3) == 0 ? 1 : 0; }

int kess_network_socket::accept(kess_network_socket* new_socket, sockaddr* address, unsigned int* length) {
  // length is passed in and read back out. A null length asks accept4 for no peer address size.
  socklen_t len = length ? static_cast<socklen_t>(*length) : 0;
  int fd = ::accept4(descriptor, address, length ? &len : nullptr, SOCK_CLOEXEC);
  if (fd < 0) return get_error_value();
  if (length) *length = static_cast<unsigned int>(len);
  if (new_socket) {
    new_socket->descriptor = fd;
  } else {
    ::close(fd);
    return KESS_NET_BAD_ARGUMENT;
  }
  total_open_socket_count++;
  return 1;
}

// ---------------------------------------------------------------- name lookup

namespace {

// Accepts only what is_int parses to a value from 0 to 255.
int is_octet(const char* text, int* value) {
  int v = 0;
  if (!is_int(text, &v) || v < 0 || v > 255) return 0;
  if (value) *value = v;
  return 1;
}

}  // namespace

int kess_dns_is_string_an_ip_address(const char* text) {
  if (!text || !is_octet(text, nullptr)) return 0;
  int dots = 0;
  int digits = 0;
  for (const char* p = text; *p; p++) {
    if (*p == '.') {
      if (!is_octet(p + 1, nullptr)) return 0;
      dots++;
    } else if (*p >= '0' && *p <= '9') {
      digits++;
    } else {
      return 0;
    }
  }
  return dots == 3 && digits >= 4 && digits <= 12;
}

// Fills only sin_family and sin_addr, so the caller sets the port. Returns 1 on success. On
// failure *lookup_error gets the getaddrinfo code, or EAI_NONAME when no IPv4 address came back.
int kess_dns_blocking_lookup(const char* host, sockaddr_in* address, int* lookup_error) {
  if (lookup_error) *lookup_error = 0;
  if (!host || !address) return 0;
  if (kess_dns_is_string_an_ip_address(host)) {
    // Read as the four decimal values the test accepted: "010" is ten, not
    // an octal eight, and nothing here can turn into 255.255.255.255.
    uint32_t value = 0;
    const char* p = host;
    for (int i = 0; i < 4; i++) {
      int octet = 0;
      is_octet(p, &octet);
      value = (value << 8) | static_cast<uint32_t>(octet);
      p = std::strchr(p, '.');
      if (p) p++;
    }
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(value);
    return 1;
  }
  kess_network_socket::check_socket_stack_startup();
  addrinfo hints;
  std::memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  const int looked_up = ::getaddrinfo(host, nullptr, &hints, &result);
  if (looked_up != 0 || !result) {
    if (lookup_error) *lookup_error = looked_up != 0 ? looked_up : EAI_NONAME;
    return 0;
  }
  int found = 0;
  // The first IPv4 entry wins. Its address is copied before freeaddrinfo releases the list.
  for (addrinfo* ai = result; ai && !found; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET && ai->ai_addr) {
      address->sin_family = AF_INET;
      address->sin_addr = reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr;
      found = 1;
    }
  }
  ::freeaddrinfo(result);
  if (!found && lookup_error) *lookup_error = EAI_NONAME;
  return found;
}
