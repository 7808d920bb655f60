// An IPv4 TCP client connection, non-blocking at heart, optionally with TLS.
//
// States (get_connection_status): 1 closed, 2 TCP connecting, 4 TLS
// handshake, 8 connected. Failures return -1 (or a negative code from
// kess_network_socket.h) and leave the code in read_error or write_error; a
// clean close by the peer leaves read_error 0. After every failed connect the
// caller calls disconnect_close().
//
// With TLS the server's certificate is verified against the system trust
// store, and its name must match the host the caller expects: call
// set_ssl_host_name() with the name that was looked up (it also goes out as
// SNI) before connecting. Without it the certificate must name the IP
// address connected to. A failed verification fails the handshake (-21).
//
// Time-outs are in milliseconds; a negative time-out waits without limit.
#pragma once

#include <netinet/in.h>
#include <openssl/ssl.h>

#include "kess_network_socket.h"

enum kess_tcp_state {
  KESS_TCP_CLOSED = 1,
  KESS_TCP_CONNECTING = 2,
  KESS_TCP_SSL_HANDSHAKE = 4,
  KESS_TCP_CONNECTED = 8,
};

class kess_tcp_socket {
 public:
  kess_tcp_socket() = default;
  ~kess_tcp_socket();
  kess_tcp_socket(const kess_tcp_socket&) = delete;
  kess_tcp_socket& operator=(const kess_tcp_socket&) = delete;

  // TLS on or off; only while closed (state 1).
  int enable_ssl();
  int disable_ssl();
  // The host name the server's certificate must carry (a dotted quad is
  // checked as an IP address and sent without SNI). Null or "" clears it.
  // Cut to 255 characters. Takes effect at the next handshake.
  void set_ssl_host_name(const char* host);
  const char* get_ssl_host_name() const { return ssl_host_name; }

  // 1 connected (TLS included), 0 in progress, negative on failure.
  int start_nonblocking_connect(sockaddr_in* address, int port);
  // 1 connected, 0 still pending, -1 failed.
  int retry_nonblocking_connect();
  // The state word; in state 2 it first advances the pending connect.
  int get_connection_status();
  // Connects and finishes the TLS handshake within timeout_ms in all: 1
  // connected, -1 failed, 0 only when the TLS object could not be allocated.
  int blocking_connect(sockaddr_in* address, int port, int timeout_ms);
  // State 1 and the descriptor closed; no TLS close notification is sent.
  void disconnect_close();

  // Bytes moved (> 0), 0 when nothing can move now, -1 when the connection
  // ended or failed (state 1, socket closed, error field set).
  int nonblocking_read(char* buffer, int length);
  int nonblocking_write(const char* data, int length);
  // As above, but first wait up to timeout_ms; 0 on time-out.
  int blocking_read(char* buffer, int length, int timeout_ms);
  int blocking_write(const char* data, int length, int timeout_ms);

  // Reports the oldest queued OpenSSL error with the SSL error code.
  void notify_ssl_error(int code);

  int get_descriptor() const { return socket.get_descriptor(); }

  int read_error = 0;   // code of the last failed read; 0 for a clean close
  int write_error = 0;  // code of the last failed write or connect step

  // Why the last connect failed, for telling the user (both 0 after a
  // success). connect_error is the code of the system error that ended it
  // (refused, time-out, unreachable...), also where that error only showed
  // in the TLS handshake, which leaves write_error at -21; it is 0 when TLS
  // itself failed. certificate_error is the certificate check's result
  // (an OpenSSL X509_V_ERR_* value) when the server's certificate was not
  // accepted.
  int connect_error = 0;
  long certificate_error = 0;

 private:
  int ssl_try_connect();
  int ssl_retry_connect();
  int ssl_finish_handshake(long long deadline_ms);
  int fail_and_close(int* error_field, int code);
  int fail_connect(int code);
  int wait_for_data_transfer(short events, int timeout_ms, int* error_field);
  int setup_peer_identity();

  SSL* ssl = nullptr;
  int ssl_flag = 0;
  kess_network_socket socket;
  sockaddr_in address{};
  int state = KESS_TCP_CLOSED;
  char ssl_host_name[256] = {};
};
