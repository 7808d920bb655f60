// The lowest network layer: one BSD socket descriptor whose operations return
// a non-negative result or one of the library's negative error codes, the
// fixed text of each code, and the IPv4 name lookup.
//
// Codes (get_error_code_string gives the text):
//   -1 unknown error (every unmapped system error)      -2 no error
//   -10 stack uninitialised  -11 bad argument  -12 address fault
//   -13 out of descriptors   -14 out of memory/buffers  -15 data too big
//   -16 address in use       -20 broken pipe   -21 connection aborted/reset
//   -22 host down  -23 host unreachable  -24 network down
//   -25 network unreachable  -26 network reset
//   -30 would block  -31 in progress  -32 interrupted
//   -40 refused  -41 timeout  -42 already done  -43 already connected
//   -44 not connected
// -32, -31, -30 and -2 mean "nothing happened yet, try again later".
#pragma once

#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>

#include <atomic>

enum kess_network_error {
  KESS_NET_UNKNOWN = -1,
  KESS_NET_NO_ERROR = -2,
  KESS_NET_UNINITIALIZED = -10,
  KESS_NET_BAD_ARGUMENT = -11,
  KESS_NET_FAULT = -12,
  KESS_NET_OUT_OF_DESCRIPTORS = -13,
  KESS_NET_OUT_OF_MEMORY = -14,
  KESS_NET_TOO_BIG = -15,
  KESS_NET_ADDRESS_IN_USE = -16,
  KESS_NET_BROKEN_PIPE = -20,
  KESS_NET_RESET = -21,
  KESS_NET_HOST_DOWN = -22,
  KESS_NET_HOST_UNREACHABLE = -23,
  KESS_NET_NETWORK_DOWN = -24,
  KESS_NET_NETWORK_UNREACHABLE = -25,
  KESS_NET_NETWORK_RESET = -26,
  KESS_NET_WOULD_BLOCK = -30,
  KESS_NET_IN_PROGRESS = -31,
  KESS_NET_INTERRUPTED = -32,
  KESS_NET_REFUSED = -40,
  KESS_NET_TIMEOUT = -41,
  KESS_NET_ALREADY = -42,
  KESS_NET_IS_CONNECTED = -43,
  KESS_NET_NOT_CONNECTED = -44,
};

class kess_network_socket {
 public:
  kess_network_socket() = default;

  // Creates a socket; 1 on success (the open-socket count grows), 0 on failure.
  int open(int domain, int type, int protocol);
  // Closes the held descriptor, if any. Never reports.
  void close();
  // Shuts both directions down, if a descriptor is held.
  void shutdown();
  // The system call's result when >= 0, else the mapped code.
  int connect(sockaddr* address, unsigned long length);
  int read(char* buffer, int length);
  int write(const char* buffer, int length);
  // Pass-through to select(2): the ready count or the mapped code. A signal
  // that interrupts the wait does not end it: it waits again for the time
  // left. Descriptors at or above FD_SETSIZE cannot be waited on with an
  // fd_set: wait_fd below is the safe form for one descriptor.
  static int select(int nfds, fd_set* read, fd_set* write, fd_set* except, timeval* timeout);
  // Waits up to timeout_ms (negative: without limit) for one descriptor to be
  // ready for the given poll(2) events; a signal does not cut the wait short.
  // Returns the ready revents (> 0), 0 on time-out, or the mapped code.
  static int wait_fd(int fd, short events, int timeout_ms);
  int set_blocking();
  int set_nonblocking();
  int set_reuse_port_mode();
  int bind_port(sockaddr* address, unsigned long length);
  int listen();
  // On success stores the new descriptor in new_socket and returns 1; else the mapped code.
  int accept(kess_network_socket* new_socket, sockaddr* address, unsigned int* length);

  int get_descriptor() const { return descriptor; }

  static int get_error_value();
  // The library code of a system error number.
  static int map_error_number(int error_number);
  static const char* get_error_code_string(int code);
  static int is_generic_retry_error_code(int code);
  static void check_socket_stack_startup();

  static std::atomic<int> total_open_socket_count;

 private:
  int descriptor = -1;
};

// 1 when text is a dotted-quad IPv4 address (four decimal values 0 to 255).
int kess_dns_is_string_an_ip_address(const char* text);
// Fills the family and address of *address with the IPv4 address of host
// (the port and the rest stay as they were); 1 on success, 0 when the name
// cannot be resolved. A dotted quad never reaches the resolver. When
// lookup_error is given it receives the resolver's EAI_* code of a failure
// (EAI_NONAME for a name without an IPv4 address), else 0.
int kess_dns_blocking_lookup(const char* host, sockaddr_in* address, int* lookup_error = nullptr);
