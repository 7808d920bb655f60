// Network test helpers: scripted servers on 127.0.0.1 (plain TCP or TLS), a
// listener that never answers, and an in-memory test certificate authority.
//
// Everything listens on 127.0.0.1 with an ephemeral port; nothing touches any
// other address. Link the target kess_test_net (it brings OpenSSL and Threads).
//
// A script_server runs one script for every connection it accepts, each
// connection on its own thread:
//
//   kess_test::script s;
//   s.expect("hello\n").send("wel").pause(20).send("come\n").close();
//   kess_test::script_server server(s);            // plain TCP
//   connect to 127.0.0.1:server.port() ...
//   server.wait_done(1, 2000);                      // script finished once
//   server.received();                              // what the client sent
//
// With server_options::tls the connection first runs a TLS handshake (server
// side, certificate chosen by server_options::cert); the steps then speak
// through TLS. A script that ends without close(), close_abrupt() or reset()
// keeps the connection open until the peer closes it or the server stops.
//
// Clients trust the test CA through OpenSSL's SSL_CERT_FILE: call
// trust_test_ca() before the TLS context is created (it writes the CA to a
// file and sets the variable). The leaf certificates are valid for the host
// name "localhost" and the address 127.0.0.1 (the good one also for the
// build's game host, EMBERMOOR_GAME_HOST), except test_cert::wrong_host
// (issued for "wrong.host.invalid" by the same CA) and test_cert::untrusted_ca
// (a "localhost"/127.0.0.1 leaf from a second CA that nothing trusts).
//
// The destructor of every server stops it promptly: open connections are shut
// down, pauses are cut short and every thread is joined.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kess_test {

// One step of a connection script.
struct script_step {
  enum kind_t {
    send,          // write `data` in one write (one TLS record)
    pause,         // wait `ms` milliseconds
    expect,        // read until the connection's input holds `data` (or `ms` pass: script fails)
    read_bytes,    // read until `count` more bytes arrived (or `ms` pass: script fails)
    echo,          // send back whatever arrives until the peer closes
    close,         // orderly close: TLS close_notify (when TLS), then FIN
    close_abrupt,  // FIN without a TLS close_notify (same as close for plain TCP)
    reset,         // abort the connection with a TCP RST
    hold,          // wait until the peer closes or the server stops, answering lines (below)
    answer,        // from now on, a line equal to `data` gets `reply` (while holding or flooding)
    enter,         // the connection is now in the place `data` (for answers bound to a place)
    flood,         // send `data` again and again until the peer closes or the server stops, reading
                   // (and answering, as hold does) what the peer sends in between
    gate,          // read nothing until the test calls open_gate() (or the server stops)
  };
  kind_t kind = send;
  std::string data;
  int ms = 0;
  size_t count = 0;
  std::string reply;
  // answer only: given in `place` alone (empty: in every place), then moves
  // the connection to `next` (empty: it stays); `closes` ends the connection
  // in an orderly way after the reply.
  std::string place;
  std::string next;
  bool closes = false;
};

// A list of steps, built with the chainable calls below.
class script {
 public:
  script& send(const std::string& bytes);
  // Sends bytes in pieces of the given sizes (the rest, if any, as a last
  // piece), pausing delay_ms between pieces. Nagle is off, so each piece
  // leaves as its own segment (or TLS record).
  script& send_split(const std::string& bytes, const std::vector<size_t>& sizes, int delay_ms);
  // Sends bytes one at a time, pausing delay_ms between them.
  script& send_bytewise(const std::string& bytes, int delay_ms);
  script& pause(int ms);
  script& expect(const std::string& text, int timeout_ms = 5000);
  script& read_bytes(size_t count, int timeout_ms = 5000);
  script& echo();
  script& close();
  script& close_abrupt();
  script& reset();
  script& hold();
  // While holding, each line the peer sends that equals `line` (a CR before
  // its LF ignored) is answered with `reply`.
  script& answer(const std::string& line, const std::string& reply);
  // The same, then an orderly close (a server saying goodbye).
  script& answer_and_close(const std::string& line, const std::string& reply);
  // Places let a held connection answer like a small world: the connection
  // starts in no place; enter() puts it in one, and an answer bound to a
  // place is given only there and may move the connection to the next one.
  script& enter(const std::string& place);
  script& answer_in(const std::string& place, const std::string& line, const std::string& reply,
                    const std::string& next = "");
  // A stream that never ends: bytes sent over and over (each time in one
  // write) until the peer closes or the server stops; lines the peer sends
  // meanwhile are received and answered as while holding.
  script& flood(const std::string& bytes);
  // Reads nothing (a server that stopped taking data) until the test calls
  // script_server::open_gate(); the steps after it run then.
  script& wait_for_gate();

  const std::vector<script_step>& steps() const { return list; }

 private:
  std::vector<script_step> list;
};

enum class test_cert {
  good,          // "localhost", 127.0.0.1 and the build's game host, from the test CA
  wrong_host,    // "wrong.host.invalid", from the test CA
  untrusted_ca,  // "localhost" and 127.0.0.1, from a CA nobody trusts
};

struct server_options {
  bool tls = false;
  test_cert cert = test_cert::good;
  // TLS only: refuse every handshake with a handshake_failure alert.
  bool reject_handshake = false;
  // The port on 127.0.0.1 to listen on; 0 picks an ephemeral one.
  int port = 0;
  // The receive buffer of every connection in bytes (SO_RCVBUF, which the
  // kernel doubles); 0 keeps the system's. A small one fills soon while the
  // script reads nothing.
  int receive_buffer = 0;
};

class script_server {
 public:
  explicit script_server(const script& s, const server_options& options = server_options());
  ~script_server();
  script_server(const script_server&) = delete;
  script_server& operator=(const script_server&) = delete;

  int port() const { return listen_port; }

  // Connections accepted so far.
  int accepted() const;
  // Connections whose script ran to its end (a failed expect, a failed
  // handshake or a peer that went away early does not count).
  int completed() const;
  // TLS handshakes that failed on the server side.
  int handshake_failures() const;
  // Every byte received from clients so far (all connections, in arrival order).
  std::string received() const;

  bool wait_accepted(int count, int timeout_ms) const;
  bool wait_done(int count, int timeout_ms) const;
  bool wait_received(const std::string& text, int timeout_ms) const;
  // Waits until more than `known` bytes were received or `count`
  // connections completed; false when the time ran out first.
  bool wait_received_more(size_t known, int count, int timeout_ms) const;
  // Lets every connection waiting at wait_for_gate() (now or later) go on.
  void open_gate();

  struct state;  // shared with the connection threads

 private:
  void accept_loop();

  std::shared_ptr<state> shared;
  int listen_fd = -1;
  int listen_port = 0;
  std::thread acceptor;
};

// A listener whose accept queue is full and which never accepts: a further
// connect to port() gets no answer at all, so it runs into its time-out.
class unanswered_listener {
 public:
  unanswered_listener();
  ~unanswered_listener();
  unanswered_listener(const unanswered_listener&) = delete;
  unanswered_listener& operator=(const unanswered_listener&) = delete;

  int port() const { return listen_port; }

 private:
  int listen_fd = -1;
  int listen_port = 0;
  std::vector<int> fillers;
};

// A small HTTP/1.1 server of files on 127.0.0.1: one GET per
// connection, answered from a table of paths; a path not in the table gets
// 404. The path is read from the request as real servers read it: a '?' or
// '#' ends it (query and fragment are ignored) and each %XX is decoded; a '%'
// without two hexadecimal digits gets 400. Connections are served one after
// the other on the server's thread.
//
//   kess_test::http_file_server web;
//   web.put("/soundpack/a.ogg", "data");
//   ... GET http://127.0.0.1:web.port()/soundpack/a.ogg ...
//   web.requests();   // "GET /soundpack/a.ogg Host: files.test", one per request
struct http_reply {
  enum framing_t { length, chunked, until_close };
  std::string body;
  framing_t framing = length;
  int status = 200;
  // Closes the connection after this many body bytes (all when negative).
  long cut_after = -1;
  // With framing `length`: the Content-Length sent in place of the body's
  // size (when not negative).
  long long claimed_length = -1;
  // After the body, 'x' bytes until this many body bytes have gone out in
  // all, the client closes or the server stops (a body without end, for a
  // large enough figure).
  long long pad_to = 0;
};

class http_file_server {
 public:
  // Listens on 127.0.0.1:port (an ephemeral port when it is 0).
  explicit http_file_server(int port = 0);
  ~http_file_server();
  http_file_server(const http_file_server&) = delete;
  http_file_server& operator=(const http_file_server&) = delete;

  int port() const { return listen_port; }
  void put(const std::string& path, const std::string& body) { put(path, http_reply{body}); }
  void put(const std::string& path, const http_reply& reply);
  void remove(const std::string& path);
  // "GET <decoded path> Host: <host>" for every request answered, in order
  // ("(bad escape)" in place of a path that got 400).
  std::vector<std::string> requests() const;
  // Every byte received (all requests, in arrival order).
  std::string received() const;

  struct state;

 private:
  std::shared_ptr<state> shared;
  int listen_fd = -1;
  int listen_port = 0;
  std::thread server;
};

// A port on 127.0.0.1 that nothing listens on (a connect is refused).
int unused_port();

// PEM text of the test CA (the one trust_test_ca() trusts) and of the second,
// untrusted CA.
std::string test_ca_pem();
std::string untrusted_ca_pem();
// Writes the test CA as PEM to path; true on success.
bool write_test_ca_pem(const std::string& path);
// Writes the test CA to a file under the temp directory (once per process),
// sets SSL_CERT_FILE to it and returns the path. Call before kess_ssl_startup.
std::string trust_test_ca();

}  // namespace kess_test
