// The TCP client connection with optional TLS.
//
// Waits use poll on the one descriptor (any descriptor number works). They
// read readiness as select would: a pending error or hang-up counts as
// readable and writable, and only urgent data counts as an exception.
#include "kess_tcp_socket.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <cerrno>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_socket_private.h"
#include "kess_ssl.h"
#include "kess_string.h"

namespace {

// Readiness that blocking_connect accepts as the end of the TCP connect: writable, or an error or
// hang-up that the handshake will then report.
constexpr short ready_write = POLLOUT | POLLERR | POLLHUP;

void notify(const char* text, int category) { library_code_notify(text, category, KESS_MODULE_SOCKETS); }

// Milliseconds left before deadline_ms (0 when passed); -1 without a deadline.
int time_left(long long deadline_ms) {
  // A negative deadline gives -1, which makes poll wait without a limit. For example, a deadline
  // of 5000 at time 4200 leaves 800.
  if (deadline_ms < 0) return -1;
  long long left = deadline_ms - kess_monotonic_ms();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A timeout of 0 makes the deadline now, so every wait becomes a single poll that does not wait.
long long deadline_after(int timeout_ms) { return timeout_ms < 0 ? -1 : kess_monotonic_ms() + timeout_ms; }

}  // namespace

// An open socket is reported and closed; SSL_free accepts null, so a socket that never used TLS is
// handled too.
kess_tcp_socket::~kess_tcp_socket() {
  if (socket.get_descriptor() >= 0) {
    notify("Error in ~kess_tcp_socket(), socket not closed.", KESS_NOTIFY_RUNTIME);
    socket.close();
  }
  SSL_free(ssl);
}

void kess_tcp_socket::notify_ssl_error(int code) {
  char text[256];
  kess_ssl_oldest_error_text(text, sizeof(text));
  Buffer msg;
  msg.add_printf("%s - err code %d.", text, code);
  notify(msg.get_text(), KESS_NOTIFY_VERBOSE);
}

// Only sets the flag; the TLS object is created per connection in ssl_try_connect.
int kess_tcp_socket::enable_ssl() {
  if (state != KESS_TCP_CLOSED) {
    notify("Error in kess_tcp_socket::enable_ssl(), socket not in unconnected state.", KESS_NOTIFY_RUNTIME);
    return 0;
  }
  if (ssl_flag) {
    notify("Warning in kess_tcp_socket::enable_ssl(), ssl already enabled.", KESS_NOTIFY_RUNTIME);
    return 1;
  }
  ssl_flag = 1;
  return 1;
}

// Freeing ssl matters because the read and write paths choose TLS by whether ssl is non-null, not
// by ssl_flag.
int kess_tcp_socket::disable_ssl() {
  if (state != KESS_TCP_CLOSED) {
    notify("Error in kess_tcp_socket::disable_ssl(), socket not in unconnected state.", KESS_NOTIFY_RUNTIME);
    return 0;
  }
  ssl_flag = 0;
  SSL_free(ssl);
  ssl = nullptr;
  return 1;
}

// A null or empty host makes setup_peer_identity verify the address connected to instead.
void kess_tcp_socket::set_ssl_host_name(const char* host) {
  ssl_host_name[0] = 0;
  if (host) safe_strcpy(ssl_host_name, host, sizeof(ssl_host_name));
}

// Stores code in the chosen error field, returns the socket to the closed state and returns -1 for
// the caller to pass on.
int kess_tcp_socket::fail_and_close(int* error_field, int code) {
  *error_field = code;
  state = KESS_TCP_CLOSED;
  socket.close();
  return -1;
}

// A connect that the system ended before any TLS was spoken.
int kess_tcp_socket::fail_connect(int code) {
  // Records the code in both connect_error and write_error.
  connect_error = code;
  return fail_and_close(&write_error, code);
}

void kess_tcp_socket::disconnect_close() {
  state = KESS_TCP_CLOSED;
  socket.close();
}

// ---------------------------------------------------------------- connecting

int kess_tcp_socket::start_nonblocking_connect(sockaddr_in* peer, int port) {
  // Returns 1 when connected (including any TLS), 0 while the connect is in progress and a
  // negative value on failure; a null peer returns KESS_NET_BAD_ARGUMENT.
  if (state == KESS_TCP_CONNECTING || state == KESS_TCP_SSL_HANDSHAKE) {
    write_error = KESS_NET_IN_PROGRESS;
    return -1;
  }
  if (state == KESS_TCP_CONNECTED) {
    write_error = KESS_NET_IS_CONNECTED;
    return -1;
  }
  // Clears the results of the previous attempt before anything can fail.
  connect_error = 0;
  certificate_error = X509_V_OK;
  if (!peer) {
    write_error = KESS_NET_BAD_ARGUMENT;
    return KESS_NET_BAD_ARGUMENT;
  }
  if (socket.get_descriptor() >= 0) {
    notify("Error in kess_tcp_socket::start_nonblocking_connect(), socket not closed.", KESS_NOTIFY_RUNTIME);
    socket.close();
  }
  if (!socket.open(AF_INET, SOCK_STREAM, 0)) {
    notify("Error in kess_tcp_socket::start_nonblocking_connect(), unable to create new socket?", KESS_NOTIFY_STARTUP);
    write_error = KESS_NET_OUT_OF_DESCRIPTORS;
    connect_error = KESS_NET_OUT_OF_DESCRIPTORS;
    return -1;
  }
  state = KESS_TCP_CONNECTING;
  address = *peer;
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  socket.set_nonblocking();
  // An immediate success goes straight to TLS. Codes meaning the connect is still in progress
  // return 0, and the caller then polls retry_nonblocking_connect.
  int r = socket.connect(reinterpret_cast<sockaddr*>(&address), sizeof(address));
  if (r == 0 || r == KESS_NET_IS_CONNECTED) {
    write_error = 0;
    return ssl_try_connect();
  }
  if (r == KESS_NET_ALREADY || kess_network_socket::is_generic_retry_error_code(r)) {
    write_error = r;
    return 0;
  }
  fail_connect(r);
  return r;
}

// Names the identity the server's certificate must prove: the expected host
// name (also sent as SNI), or the address connected to when none was given.
int kess_tcp_socket::setup_peer_identity() {
  // Without a host name, the IPv4 address connected to is verified. A host name that is an address
  // literal is verified as that address, and no SNI is sent. Any other name is sent as SNI and
  // checked against the certificate. Returns 1 on success and 0 on failure.
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (!ssl_host_name[0]) return X509_VERIFY_PARAM_set1_ip(param, reinterpret_cast<const unsigned char*>(&address.sin_addr), 4) == 1;
  sockaddr_in ip{};
  if (kess_dns_is_string_an_ip_address(ssl_host_name) && kess_dns_blocking_lookup(ssl_host_name, &ip))
    return X509_VERIFY_PARAM_set1_ip(param, reinterpret_cast<const unsigned char*>(&ip.sin_addr), 4) == 1;
  return SSL_set_tlsext_host_name(ssl, ssl_host_name) == 1 && SSL_set1_host(ssl, ssl_host_name) == 1;
}

// The TLS step after the TCP connect: sets up a fresh TLS object and runs
// one handshake step.
int kess_tcp_socket::ssl_try_connect() {
  // Without TLS, a completed TCP connect is the whole connection.
  if (!ssl_flag) {
    state = KESS_TCP_CONNECTED;
    return 1;
  }
  if (state != KESS_TCP_CONNECTING) {
    notify("Error in kess_tcp_socket::ssl_try_connect(), socket not in connecting state.", KESS_NOTIFY_RUNTIME);
    return fail_and_close(&write_error, KESS_NET_RESET);
  }
  // Drops the TLS object of any earlier connection so each attempt starts with a fresh one.
  SSL_free(ssl);
  // Clears the error queue so notify_ssl_error reports this attempt's errors and not stale ones.
  ERR_clear_error();
  ssl = global_ssl_context ? SSL_new(global_ssl_context) : nullptr;
  if (!ssl) {
    notify("Unable to allocate SSL struct in kess_tcp_socket::ssl_try_connect(), did you run kess_ssl_startup()?",
           KESS_NOTIFY_RUNTIME);
    notify_ssl_error(0);
    return 0;
  }
  if (SSL_set_cipher_list(ssl, global_ssl_cipher_parms) != 1) {
    notify("Error in kess_tcp_socket::ssl_try_connect(), unable to set cipher list?", KESS_NOTIFY_RUNTIME);
    return fail_and_close(&write_error, KESS_NET_RESET);
  }
  if (SSL_set_fd(ssl, socket.get_descriptor()) != 1) {
    notify("Error in kess_tcp_socket::ssl_try_connect(), set_fd failed?", KESS_NOTIFY_RUNTIME);
    return fail_and_close(&write_error, KESS_NET_RESET);
  }
  if (!setup_peer_identity()) {
    notify("Error in kess_tcp_socket::ssl_try_connect(), unable to set the expected host name?", KESS_NOTIFY_RUNTIME);
    return fail_and_close(&write_error, KESS_NET_RESET);
  }
  state = KESS_TCP_SSL_HANDSHAKE;
  return ssl_retry_connect();
}

// One handshake step: 1 done, 0 pending, -1 failed (the socket stays open
// in state 4 for the caller's disconnect_close).
int kess_tcp_socket::ssl_retry_connect() {
  // Returns 1 when the handshake is done, 0 while it is pending and -1 when it failed.
  if (!ssl) {
    notify("Error in kess_tcp_socket::ssl_retry_connect(), NULL ssl context?", KESS_NOTIFY_RUNTIME);
    write_error = KESS_NET_RESET;
    return -1;
  }
  ERR_clear_error();
  // errno is cleared and copied right after SSL_connect, so the system error belongs to this call.
  errno = 0;
  int r = SSL_connect(ssl);
  const int system_error = errno;
  if (r > 0) {
    state = KESS_TCP_CONNECTED;
    return 1;
  }
  if (r == 0) {
    notify("Warning in kess_tcp_socket::ssl_retry_connect(), SSL connect failed due to protocol issue.",
           KESS_NOTIFY_PEER);
  } else {
    int e = SSL_get_error(ssl, r);
    // The handshake needs the socket ready in one direction; the caller waits and calls again.
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return 0;
    if (e == SSL_ERROR_ZERO_RETURN) {
      notify("Controlled ssl close in kess_tcp_socket::ssl_retry_connect(), bailing.", KESS_NOTIFY_PEER);
    } else {
      // A refusal or reset that arrived after the TCP connect looked
      // complete shows up here, on the handshake's first write or read.
      if (e == SSL_ERROR_SYSCALL && system_error != 0)
        connect_error = kess_network_socket::map_error_number(system_error);
      notify("SSL connect failed in kess_tcp_socket::ssl_retry_connect().", KESS_NOTIFY_PEER);
      notify_ssl_error(e);
    }
  }
  // Checked on every failure, so a rejected certificate is kept in certificate_error while
  // write_error still reads as a reset.
  long verify = SSL_get_verify_result(ssl);
  if (verify != X509_V_OK) {
    certificate_error = verify;
    Buffer msg;
    msg.add_printf("Error in kess_tcp_socket::ssl_retry_connect(), server certificate not accepted: '%s'.",
                   X509_verify_cert_error_string(verify));
    notify(msg.get_text(), KESS_NOTIFY_PEER);
  }
  write_error = KESS_NET_RESET;
  return -1;
}

// Drives the handshake without blocking until it ends or the deadline passes.
int kess_tcp_socket::ssl_finish_handshake(long long deadline_ms) {
  // Each loop runs one handshake step, then waits in the direction OpenSSL asked for.
  while (true) {
    int r = ssl_retry_connect();
    if (r != 0) return r;
    short want = SSL_want_write(ssl) ? POLLOUT : POLLIN;
    int left = time_left(deadline_ms);
    // With no time left the poll is skipped, so w of 0 reports the timeout.
    int w = left == 0 ? 0 : kess_network_socket::wait_fd(socket.get_descriptor(), want, left);
    if (w == 0) {
      notify("Error in kess_tcp_socket::blocking_connect(), TLS handshake timed out.", KESS_NOTIFY_PEER);
      write_error = KESS_NET_TIMEOUT;
      connect_error = KESS_NET_TIMEOUT;
      return -1;
    }
    // Retryable poll errors loop back to another handshake step, and so does any positive
    // readiness.
    if (w < 0 && !kess_network_socket::is_generic_retry_error_code(w)) {
      write_error = w;
      connect_error = w;
      return -1;
    }
  }
}

// Advances a pending TCP connect with a poll that does not wait. Returns 0 while it is still
// pending, and once the TCP connect is done returns whatever the TLS step returns.
int kess_tcp_socket::retry_nonblocking_connect() {
  if (state == KESS_TCP_CONNECTED) {
    write_error = KESS_NET_IS_CONNECTED;
    return -1;
  }
  if (state == KESS_TCP_SSL_HANDSHAKE) return ssl_retry_connect();
  if (state == KESS_TCP_CLOSED) {
    write_error = KESS_NET_NOT_CONNECTED;
    return -1;
  }
  int w = kess_network_socket::wait_fd(socket.get_descriptor(), POLLOUT | POLLPRI, 0);
  if (w < 0) {
    write_error = w;
    if (kess_network_socket::is_generic_retry_error_code(w)) return 0;
    return fail_connect(w);
  }
  if (w == 0) return 0;
  // Urgent data during a connect is treated as a reset.
  if (w & POLLPRI) return fail_connect(KESS_NET_RESET);
  // Writable: the TCP connect is taken as complete.
  return ssl_try_connect();
}

// Moves a pending TCP connect forward by one poll but does not drive a handshake in progress.
int kess_tcp_socket::get_connection_status() {
  if (state == KESS_TCP_CONNECTING) retry_nonblocking_connect();
  return state;
}

// One deadline covers both the TCP connect and the handshake. For example, with a timeout of 3000
// and a TCP connect that takes 1000, the handshake gets the remaining 2000.
int kess_tcp_socket::blocking_connect(sockaddr_in* peer, int port, int timeout_ms) {
  const long long deadline = deadline_after(timeout_ms);
  int r = start_nonblocking_connect(peer, port);
  if (r == 1) return 1;
  if (r < 0) return -1;
  if (state == KESS_TCP_SSL_HANDSHAKE) return ssl_finish_handshake(deadline);
  while (true) {
    int w = kess_network_socket::wait_fd(socket.get_descriptor(), POLLOUT | POLLPRI, time_left(deadline));
    if (w == 0) return fail_connect(KESS_NET_TIMEOUT);
    if (w < 0) {
      write_error = w;
      if (kess_network_socket::is_generic_retry_error_code(w)) continue;
      return fail_connect(w);
    }
    // Readiness without writable, error or hang-up, or with urgent data, is treated as a reset.
    if ((w & POLLPRI) || !(w & ready_write)) return fail_connect(KESS_NET_RESET);
    break;
  }
  r = ssl_try_connect();
  // A 0 outside the handshake state, such as when no TLS object could be allocated, is returned as
  // is.
  if (r == 0 && state == KESS_TCP_SSL_HANDSHAKE) return ssl_finish_handshake(deadline);
  return r;
}

// ---------------------------------------------------------------- data

int kess_tcp_socket::nonblocking_read(char* buffer, int length) {
  // Returns the bytes read, 0 when nothing is available yet, or -1 with the socket closed.
  // read_error is 0 for an orderly close by the peer and holds an error code otherwise.
  if (state != KESS_TCP_CONNECTED) {
    read_error = KESS_NET_NOT_CONNECTED;
    return -1;
  }
  if (!buffer || length < 1) return 0;
  if (ssl) {
    ERR_clear_error();
    errno = 0;
    int n = SSL_read(ssl, buffer, length);
    if (n > 0) return n;
    int e = SSL_get_error(ssl, n);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return 0;
    // An orderly close is either the TLS close notice or an end of stream with no system error and
    // no queued OpenSSL error.
    if (e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && errno == 0 && ERR_peek_error() == 0))
      return fail_and_close(&read_error, 0);
    notify("Unexpected ssl close in kess_tcp_socket::nonblocking_read().", KESS_NOTIFY_VERBOSE);
    notify_ssl_error(e);
    return fail_and_close(&read_error, KESS_NET_RESET);
  }
  int n = socket.read(buffer, length);
  if (n > 0) return n;
  // A plain read of 0 means the peer closed the connection.
  if (n == 0) return fail_and_close(&read_error, 0);
  read_error = n;
  if (kess_network_socket::is_generic_retry_error_code(n)) return 0;
  return fail_and_close(&read_error, n);
}

// May write fewer than length bytes, since partial writes are enabled, and returns 0 when the
// socket cannot take data yet.
int kess_tcp_socket::nonblocking_write(const char* data, int length) {
  if (state != KESS_TCP_CONNECTED) {
    write_error = KESS_NET_NOT_CONNECTED;
    return -1;
  }
  if (!data || length < 1) return 0;
  if (ssl) {
    ERR_clear_error();
    int n = SSL_write(ssl, data, length);
    if (n >= 1) return n;
    int e = SSL_get_error(ssl, n);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return 0;
    if (e == SSL_ERROR_ZERO_RETURN) {
      notify("Clean SSL shutdown in kess_tcp_socket::nonblocking_write().", KESS_NOTIFY_VERBOSE);
      return fail_and_close(&write_error, 0);
    }
    notify("Unexpected ssl close in kess_tcp_socket::nonblocking_write().", KESS_NOTIFY_VERBOSE);
    notify_ssl_error(e);
    return fail_and_close(&write_error, KESS_NET_RESET);
  }
  int n = socket.write(data, length);
  // A plain write can return 0, which callers read as "try again".
  if (n >= 0) return n;
  write_error = n;
  if (kess_network_socket::is_generic_retry_error_code(n)) return 0;
  return fail_and_close(&write_error, n);
}

// Waits up to timeout_ms for the socket to be readable (POLLIN) or writable
// (POLLOUT): 1 ready, 0 not yet, -1 failed (state 1, socket closed, the code
// in *error_field). Urgent data counts as an exception and fails.
int kess_tcp_socket::wait_for_data_transfer(short events, int timeout_ms, int* error_field) {
  // POLLPRI is always added so urgent data is seen and fails the transfer.
  int w = kess_network_socket::wait_fd(socket.get_descriptor(), static_cast<short>(events | POLLPRI), timeout_ms);
  if (w == 0) return 0;
  if (w < 0) {
    // Retryable poll errors read as "not ready", so callers return 0 as they would on a timeout.
    if (kess_network_socket::is_generic_retry_error_code(w)) return 0;
    return fail_and_close(error_field, w);
  }
  if (w & POLLPRI) return fail_and_close(error_field, KESS_NET_RESET);
  // An error or hang-up counts as ready, so the following read or write call reports it.
  return (w & (events | POLLERR | POLLHUP)) ? 1 : 0;
}

int kess_tcp_socket::blocking_read(char* buffer, int length, int timeout_ms) {
  if (state != KESS_TCP_CONNECTED) {
    read_error = KESS_NET_NOT_CONNECTED;
    return -1;
  }
  if (!buffer || length < 1) return 0;
  if (ssl) {
    // TLS may already hold decrypted data that a wait on the socket cannot see.
    int n = nonblocking_read(buffer, length);
    // Data or a failure is returned at once; 0 falls through to waiting on the socket.
    if (n != 0) return n;
  }
  // A readable socket may hold only TLS housekeeping (such as session
  // tickets) and no data yet: then wait again for the time left.
  const long long deadline = deadline_after(timeout_ms);
  while (true) {
    int ready = wait_for_data_transfer(POLLIN, time_left(deadline), &read_error);
    if (ready <= 0) return ready;
    int n = nonblocking_read(buffer, length);
    // A 0 while time remains means the readable socket carried no data, so the loop waits again.
    if (n != 0 || time_left(deadline) == 0) return n;
  }
}

int kess_tcp_socket::blocking_write(const char* data, int length, int timeout_ms) {
  if (state != KESS_TCP_CONNECTED) {
    write_error = KESS_NET_NOT_CONNECTED;
    return -1;
  }
  if (!data || length < 1) return 0;
  const long long deadline = deadline_after(timeout_ms);
  while (true) {
    // TLS may have to read before it can write again.
    const short events = (ssl && SSL_want_read(ssl)) ? POLLIN : POLLOUT;
    int ready = wait_for_data_transfer(events, time_left(deadline), &write_error);
    if (ready <= 0) return ready;
    int n = nonblocking_write(data, length);
    // The write is tried again until it moves data, fails, or the deadline has passed.
    if (n != 0 || time_left(deadline) == 0) return n;
  }
}
