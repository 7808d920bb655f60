/*
 * Provides loopback test servers and the certificates they use. A script is a list of steps built
 * by chained calls. script_server accepts connections on its own thread and runs the script on one
 * thread per connection, over TLS when asked, with a leaf from a test PKI that is built once on
 * first use. Bytes received and the connection counts live in state shared under one mutex and
 * condition variable, which the wait_ methods watch. unanswered_listener fills a zero-backlog
 * queue so that later connects get no answer, and http_file_server serves a table of canned
 * replies one connection at a time, logging each GET.
 */
#include "kess_test_net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kess_test {

// ---------------------------------------------------------------- script

namespace {

// Fills every field except place, next and closes, which the callers that need them set on the
// step afterwards.
script_step make_step(script_step::kind_t kind, const std::string& data, int ms, size_t count,
                      const std::string& reply) {
  script_step step;
  step.kind = kind;
  step.data = data;
  step.ms = ms;
  step.count = count;
  step.reply = reply;
  return step;
}

}  // namespace

script& script::send(const std::string& bytes) {
  list.push_back(make_step(script_step::send, bytes, 0, 0, ""));
  return *this;
}

// Sends the bytes as consecutive pieces of the given sizes, pausing between pieces, and sends
// whatever the sizes do not cover as one last piece: 10 bytes with sizes {3, 4} become send 3,
// pause, send 4, pause, send 3. Sizes past the end are ignored.
script& script::send_split(const std::string& bytes, const std::vector<size_t>& sizes, int delay_ms) {
  size_t at = 0;
  for (size_t size : sizes) {
    if (at >= bytes.size()) break;
    if (at > 0) pause(delay_ms);
    send(bytes.substr(at, size));
    at += size;
  }
  if (at < bytes.size()) {
    if (at > 0) pause(delay_ms);
    send(bytes.substr(at));
  }
  return *this;
}

script& script::send_bytewise(const std::string& bytes, int delay_ms) {
  // One piece per byte, so each byte leaves on its own, delay_ms after the one before.
  return send_split(bytes, std::vector<size_t>(bytes.size(), 1), delay_ms);
}

script& script::pause(int ms) {
  list.push_back(make_step(script_step::pause, "", ms, 0, ""));
  return *this;
}

script& script::expect(const std::string& text, int timeout_ms) {
  list.push_back(make_step(script_step::expect, text, timeout_ms, 0, ""));
  return *this;
}

script& script::read_bytes(size_t count, int timeout_ms) {
  list.push_back(make_step(script_step::read_bytes, "", timeout_ms, count, ""));
  return *this;
}

script& script::echo() {
  list.push_back(make_step(script_step::echo, "", 0, 0, ""));
  return *this;
}

script& script::close() {
  list.push_back(make_step(script_step::close, "", 0, 0, ""));
  return *this;
}

script& script::close_abrupt() {
  list.push_back(make_step(script_step::close_abrupt, "", 0, 0, ""));
  return *this;
}

script& script::reset() {
  list.push_back(make_step(script_step::reset, "", 0, 0, ""));
  return *this;
}

script& script::wait_for_gate() {
  list.push_back(make_step(script_step::gate, "", 0, 0, ""));
  return *this;
}

script& script::hold() {
  list.push_back(make_step(script_step::hold, "", 0, 0, ""));
  return *this;
}

script& script::answer(const std::string& line, const std::string& reply) {
  list.push_back(make_step(script_step::answer, line, 0, 0, reply));
  return *this;
}

// The same answer step, except that the connection is closed once the reply has been written.
script& script::answer_and_close(const std::string& line, const std::string& reply) {
  list.push_back(make_step(script_step::answer, line, 0, 0, reply));
  list.back().closes = true;
  return *this;
}

script& script::enter(const std::string& place) {
  list.push_back(make_step(script_step::enter, place, 0, 0, ""));
  return *this;
}

// An answer that matches only while the connection is at `place`, and that moves it to `next` when
// `next` is not empty.
script& script::answer_in(const std::string& place, const std::string& line, const std::string& reply,
                          const std::string& next) {
  list.push_back(make_step(script_step::answer, line, 0, 0, reply));
  list.back().place = place;
  list.back().next = next;
  return *this;
}

script& script::flood(const std::string& bytes) {
  list.push_back(make_step(script_step::flood, bytes, 0, 0, ""));
  return *this;
}

// ---------------------------------------------------------------- test PKI

namespace {

struct issued {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
};

// Two self-signed CAs and three leaves: good and wrong_host are signed by ca, untrusted by
// other_ca.
struct test_pki {
  issued ca;
  issued other_ca;
  issued good;
  issued wrong_host;
  issued untrusted;
};

// Adds one X.509 v3 extension from its configuration text, such as "hash" or "critical,CA:TRUE";
// the context names both issuer and subject so that key identifiers can be derived from their
// keys.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("test PKI: bad extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for a fresh P-256 key: a self-signed CA when issuer is null,
// else a server leaf for the given subject alternative names.
issued make_cert(const char* common_name, const issued* issuer, const char* alt_names) {
  // The serial number counts up across every certificate made in the process, so no two
  // certificates from one issuer share a serial.
  static long serial = 1;
  issued out;
  out.key = EVP_EC_gen("P-256");
  out.cert = X509_new();
  if (!out.key || !out.cert) throw std::runtime_error("test PKI: allocation failed");
  // The value 2 means an X.509 v3 certificate, the only version that carries extensions.
  X509_set_version(out.cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(out.cert), serial++);
  // Valid from an hour before now until seven days after, so a check made right after creation
  // passes even with a clock that is slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(out.cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(out.cert), 7L * 24 * 3600);
  X509_set_pubkey(out.cert, out.key);
  X509_NAME* name = X509_get_subject_name(out.cert);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Embermoor tests"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                             0);
  // A CA signs itself; a leaf names its issuer's subject and is signed with its issuer's key.
  X509* signer_cert = issuer ? issuer->cert : out.cert;
  EVP_PKEY* signer_key = issuer ? issuer->key : out.key;
  X509_set_issuer_name(out.cert, X509_get_subject_name(signer_cert));
  add_extension(out.cert, signer_cert, NID_subject_key_identifier, "hash");
  // keyid:always needs the signer's subject key identifier; for a self-signed CA, the line above
  // has just added it.
  add_extension(out.cert, signer_cert, NID_authority_key_identifier, "keyid:always");
  if (!issuer) {
    add_extension(out.cert, signer_cert, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(out.cert, signer_cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(out.cert, signer_cert, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(out.cert, signer_cert, NID_key_usage, "critical,digitalSignature");
    add_extension(out.cert, signer_cert, NID_ext_key_usage, "serverAuth");
    add_extension(out.cert, signer_cert, NID_subject_alt_name, alt_names);
  }
  if (X509_sign(out.cert, signer_key, EVP_sha256()) <= 0) throw std::runtime_error("test PKI: signing failed");
  return out;
}

// The good leaf's names: "localhost", 127.0.0.1 and the build's game host,
// so that the real program, whose lookup of that host a test sends to
// 127.0.0.1, accepts the test server as its game server.
std::string good_alt_names() {
  const std::string names = "DNS:localhost,IP:127.0.0.1", game_host = KESS_TEST_GAME_HOST;
  if (game_host.empty()) return names;
  const bool address = game_host.find_first_not_of("0123456789.") == std::string::npos;
  return names + (address ? ",IP:" : ",DNS:") + game_host;
}

const test_pki& pki() {
  // Built once, on first use, through a static whose initialisation C++ makes thread-safe; every
  // later call returns the same keys and certificates, so every server and CA file in one run
  // agree.
  static const test_pki made = [] {
    test_pki p;
    p.ca = make_cert("Embermoor Test CA", nullptr, nullptr);
    p.other_ca = make_cert("Embermoor Untrusted CA", nullptr, nullptr);
    p.good = make_cert("localhost", &p.ca, good_alt_names().c_str());
    p.wrong_host = make_cert("wrong.host.invalid", &p.ca, "DNS:wrong.host.invalid");
    p.untrusted = make_cert("localhost", &p.other_ca, "DNS:localhost,IP:127.0.0.1");
    return p;
  }();
  return made;
}

// PEM text of the certificate, written into a memory BIO and then copied out before the BIO is
// freed.
std::string cert_pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<size_t>(length));
  BIO_free(bio);
  return out;
}

// good, and any value outside the enumeration, fall through to the good leaf.
const issued& leaf_for(test_cert which) {
  switch (which) {
    case test_cert::wrong_host:
      return pki().wrong_host;
    case test_cert::untrusted_ca:
      return pki().untrusted;
    case test_cert::good:
      break;
  }
  return pki().good;
}

// A client-hello callback that fails every handshake with a handshake_failure alert; it is
// installed for reject_handshake.
int refuse_client_hello(SSL*, int* alert, void*) {
  *alert = SSL_AD_HANDSHAKE_FAILURE;
  return SSL_CLIENT_HELLO_ERROR;
}

// Only the leaf is set, with no chain, so a client must already trust the test CA that signed it.
SSL_CTX* make_server_context(const server_options& options) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) throw std::runtime_error("test server: SSL_CTX_new failed");
  const issued& leaf = leaf_for(options.cert);
  if (SSL_CTX_use_certificate(ctx, leaf.cert) != 1 || SSL_CTX_use_PrivateKey(ctx, leaf.key) != 1) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("test server: certificate set-up failed");
  }
  if (options.reject_handshake) SSL_CTX_set_client_hello_cb(ctx, refuse_client_hello, nullptr);
  return ctx;
}

// Server threads must not die of SIGPIPE when a client has gone; blocking
// the signal in the thread turns it into a plain EPIPE from write.
void block_sigpipe_in_this_thread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Listens on 127.0.0.1:*port (an ephemeral port when it is 0) and stores the
// port in use.
int listen_on_loopback(int backlog, int* port) {
  // Close-on-exec, so that test processes spawned later do not inherit the listener.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("test server: socket failed");
  int one = 1;
  // SO_REUSEADDR only for a fixed port, so that a port a server used a moment ago can be bound
  // again while its old connections sit in TIME_WAIT; an ephemeral port does not need it.
  if (*port) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(*port));
  socklen_t len = sizeof(addr);
  // getsockname reads back the port the kernel picked when 0 was asked for.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("test server: cannot listen on 127.0.0.1");
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

using clock_type = std::chrono::steady_clock;

// Milliseconds until the deadline, never below 0, in the int that poll takes.
int ms_left(clock_type::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::string test_ca_pem() { return cert_pem(pki().ca.cert); }
std::string untrusted_ca_pem() { return cert_pem(pki().other_ca.cert); }

// False when the file cannot be opened, fully written or closed.
bool write_test_ca_pem(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::string pem = test_ca_pem();
  const bool ok = std::fwrite(pem.data(), 1, pem.size(), f) == pem.size();
  return std::fclose(f) == 0 && ok;
}

namespace {
// A temporary file holding the test CA, made on first use and unlinked when static objects are
// destroyed at exit.
struct trusted_ca_file {
  std::string path;
  trusted_ca_file() {
    const char* tmp = std::getenv("TMPDIR");
    // mkstemp replaces the trailing XXXXXX in place and creates the file exclusively; the
    // descriptor is closed at once, and the file is then rewritten by name.
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/kess-test-ca-XXXXXX";
    int fd = ::mkstemp(&tmpl[0]);
    if (fd < 0) throw std::runtime_error("trust_test_ca: mkstemp failed");
    ::close(fd);
    path = tmpl;
    if (!write_test_ca_pem(path)) throw std::runtime_error("trust_test_ca: cannot write the CA file");
  }
  ~trusted_ca_file() { ::unlink(path.c_str()); }
};
}  // namespace

// Points SSL_CERT_FILE, which OpenSSL's default verify paths read, at the CA file, for this
// process and for the processes it starts afterwards.
std::string trust_test_ca() {
  static trusted_ca_file file;
  ::setenv("SSL_CERT_FILE", file.path.c_str(), 1);
  return file.path;
}

// A port that was free a moment ago: an ephemeral port is bound and then closed again.
int unused_port() {
  int port = 0;
  int fd = listen_on_loopback(1, &port);
  ::close(fd);
  return port;
}

// ---------------------------------------------------------------- script server

struct script_server::state {
  script steps;
  server_options options;
  SSL_CTX* ctx = nullptr;
  // Atomic so that threads can read it without the lock; the destructor still sets it under the
  // lock, so a waiter checking it in a predicate cannot miss the wake-up.
  std::atomic<bool> stopping{false};

  mutable std::mutex lock;
  mutable std::condition_variable changed;
  // Set by open_gate and never cleared, so every later gate step passes at once.
  bool gate_open = false;
  // Every byte read on any connection, in arrival order across all connections.
  std::string received;
  int accepted = 0;
  int completed = 0;
  int handshake_failures = 0;
  // Sockets of running connections, so that the destructor can shut them down and wake the polls
  // and reads blocked on them.
  std::vector<int> live_fds;
  std::vector<std::thread> threads;

  // Appends the bytes and wakes waiters such as wait_received.
  void note(const char* data, size_t length) {
    std::lock_guard<std::mutex> g(lock);
    received.append(data, length);
    changed.notify_all();
  }
  void forget_fd(int fd) {
    std::lock_guard<std::mutex> g(lock);
    for (size_t i = 0; i < live_fds.size(); i++) {
      if (live_fds[i] == fd) {
        live_fds.erase(live_fds.begin() + static_cast<long>(i));
        break;
      }
    }
  }
  // Sleeps ms, cut short by stop; false when stopping.
  bool sleep_ms(int ms) {
    // Waits on the condition variable instead of sleeping, so the destructor's notify ends the
    // pause at once.
    std::unique_lock<std::mutex> g(lock);
    changed.wait_for(g, std::chrono::milliseconds(ms), [this] { return stopping.load(); });
    return !stopping.load();
  }
  // Waits for open_gate(); false when stopping.
  bool wait_for_gate() {
    std::unique_lock<std::mutex> g(lock);
    changed.wait(g, [this] { return gate_open || stopping.load(); });
    return !stopping.load();
  }
};

namespace {

// One accepted connection running its script.
class connection {
 public:
  // Lives on its thread's stack for the length of run(); it reaches the server only through the
  // state, which the thread's shared_ptr keeps alive.
  connection(script_server::state& s, int fd) : st(s), fd(fd) {}

  // Handshake, then the steps in order until one fails or closes the connection. Once every step
  // has succeeded, the connection counts as completed, even before the peer closes; it then keeps
  // reading until the peer closes or the server stops.
  void run() {
    block_sigpipe_in_this_thread();
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    if (st.options.tls && !handshake()) {
      finish(false);
      return;
    }
    bool ended = false;  // the script closed the connection itself
    bool ok = true;
    for (const script_step& step : st.steps.steps()) {
      ok = do_step(step, &ended);
      if (!ok || ended) break;
    }
    if (ok) {
      std::lock_guard<std::mutex> g(st.lock);
      st.completed++;
      st.changed.notify_all();
    }
    if (!ended) {
      if (ok) wait_for_peer_close(false);
      finish(false);
    }
  }

 private:
  script_server::state& st;
  int fd;
  SSL* ssl = nullptr;
  std::string input;
  // Offset in input up to which expect, read_bytes and answered lines have taken bytes; matching
  // resumes from here.
  size_t consumed = 0;
  // Answer steps registered so far; they point into st.steps, which outlives every connection.
  std::vector<const script_step*> answers;
  std::string place;  // where the connection is, for answers bound to a place

  // A failed handshake counts in handshake_failures and clears this thread's OpenSSL error queue,
  // so that its errors do not surface in a later call.
  bool handshake() {
    ssl = SSL_new(st.ctx);
    if (ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1) return true;
    ERR_clear_error();
    std::lock_guard<std::mutex> g(st.lock);
    st.handshake_failures++;
    st.changed.notify_all();
    return false;
  }

  // Waits for input up to timeout_ms; 1 readable, 0 time-out or stop.
  int wait_readable(int timeout_ms) {
    // Bytes already decrypted inside OpenSSL do not wake poll, so they are checked first.
    if (ssl && SSL_pending(ssl) > 0) return 1;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, timeout_ms);
    // An error from poll also yields 0.
    return r > 0 ? 1 : 0;
  }

  // Reads what is there: > 0 bytes, 0 the peer closed or failed.
  int read_some(char* buf, int length) {
    if (ssl) {
      int n = SSL_read(ssl, buf, length);
      if (n <= 0) ERR_clear_error();
      return n > 0 ? n : 0;
    }
    ssize_t n = ::recv(fd, buf, static_cast<size_t>(length), 0);
    return n > 0 ? static_cast<int>(n) : 0;
  }

  bool write_all(const char* data, size_t length) {
    while (length > 0) {
      int n;
      if (ssl) {
        n = SSL_write(ssl, data, static_cast<int>(length));
        if (n <= 0) ERR_clear_error();
      } else {
        ssize_t w = ::send(fd, data, length, MSG_NOSIGNAL);
        n = w > 0 ? static_cast<int>(w) : 0;
      }
      if (n <= 0) return false;
      data += n;
      length -= static_cast<size_t>(n);
    }
    return true;
  }

  // Reads one chunk into the input, waiting up to timeout_ms: 1 got data,
  // 0 nothing yet, -1 the peer closed (or the server stops).
  int pull(int timeout_ms) {
    // note follows the append, so received and input gain the same bytes; a read of 0 or an error
    // is treated as the peer closing.
    if (st.stopping) return -1;
    if (!wait_readable(timeout_ms)) return st.stopping ? -1 : 0;
    char buf[4096];
    int n = read_some(buf, sizeof(buf));
    if (n <= 0) return -1;
    input.append(buf, static_cast<size_t>(n));
    st.note(buf, static_cast<size_t>(n));
    return 1;
  }

  template <typename Done>
  bool read_until(Done done, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      int left = ms_left(deadline);
      if (left == 0) return false;
      // Reads in slices of at most 50 ms, so a stop is noticed within that time even when the
      // timeout is long.
      if (pull(left < 50 ? left : 50) < 0) return false;
    }
    return true;
  }

  // With echo_back, each newly read chunk is written straight back; returns when the peer closes,
  // the server stops or a write fails.
  void wait_for_peer_close(bool echo_back) {
    while (true) {
      size_t before = input.size();
      int r = pull(50);
      if (r < 0) return;
      if (r > 0 && echo_back && !write_all(input.data() + before, input.size() - before)) return;
    }
  }

  // Answers each complete line of the input that has an answer in the
  // current place: 0 when every line was taken, 1 when an answer closed the
  // connection, -1 when an answer could not be written.
  int answer_lines() {
    // For input "a\r\nb\nc" with consumed at 0, the loop answers "a" (its \r dropped) and then
    // "b", leaving consumed at 5; "c" waits for its newline. Every matching answer for a line is
    // written in registration order, and place changes only after all of them, so each answer to
    // one line sees the old place.
    for (size_t end; (end = input.find('\n', consumed)) != std::string::npos; consumed = end + 1) {
      std::string line = input.substr(consumed, end - consumed);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string next = place;
      for (const script_step* a : answers) {
        // An answer without a place matches in every place.
        if (a->data != line || (!a->place.empty() && a->place != place)) continue;
        if (!write_all(a->reply.data(), a->reply.size())) return -1;
        if (!a->next.empty()) next = a->next;
        if (a->closes) {
          close_orderly();
          return 1;
        }
      }
      place = next;
    }
    return 0;
  }

  // Waits for the peer to close, answering each complete line that has an
  // answer in the current place. True when an answer closed the connection.
  bool hold_and_answer() {
    while (true) {
      const int answered = answer_lines();
      // Lines are answered before each read, so input that arrived during earlier steps is
      // answered too.
      if (answered != 0) return answered > 0;
      if (pull(50) < 0) return false;
    }
  }

  // Writes bytes until the peer closes or the server stops; what the peer
  // sends is taken (and answered) between the writes. True when an answer
  // closed the connection.
  bool flood_and_answer(const std::string& bytes) {
    while (write_all(bytes.data(), bytes.size())) {
      int got;
      // Between writes, everything readable is taken without waiting (timeout 0), so the peer's
      // lines are answered while the flood goes on.
      while ((got = pull(0)) > 0) {
      }
      if (got < 0) return false;
      const int answered = answer_lines();
      if (answered != 0) return answered > 0;
    }
    return false;
  }

  // TLS close_notify first, then the orderly TCP close.
  void close_orderly() {
    if (ssl) {
      SSL_shutdown(ssl);
      ERR_clear_error();
    }
    finish(true);
  }

  // False ends the script without counting the connection as completed; *ended says that the step
  // closed the connection itself, so run must not close it again.
  bool do_step(const script_step& step, bool* ended) {
    switch (step.kind) {
      case script_step::send:
        return write_all(step.data.data(), step.data.size());
      case script_step::pause:
        return st.sleep_ms(step.ms);
      case script_step::expect:
        return read_until(
            [&] {
              // The search starts at consumed, and any bytes before the match are taken along with
              // it.
              size_t at = input.find(step.data, consumed);
              if (at == std::string::npos) return false;
              consumed = at + step.data.size();
              return true;
            },
            step.ms);
      case script_step::read_bytes:
        // Exactly step.count bytes are taken, whatever they contain.
        if (!read_until([&] { return input.size() >= consumed + step.count; }, step.ms)) return false;
        consumed += step.count;
        return true;
      case script_step::echo:
        // Echo what arrived before this step too, then everything after.
        if (consumed < input.size() && !write_all(input.data() + consumed, input.size() - consumed)) return false;
        consumed = input.size();
        wait_for_peer_close(true);
        consumed = input.size();
        return true;
      case script_step::hold:
        *ended = hold_and_answer();
        return true;
      case script_step::answer:
        // Registering reads nothing; an answer takes effect only in later hold and flood steps.
        answers.push_back(&step);
        return true;
      case script_step::enter:
        place = step.data;
        return true;
      case script_step::flood:
        *ended = flood_and_answer(step.data);
        return true;
      case script_step::gate:
        return st.wait_for_gate();
      case script_step::close:
        *ended = true;
        close_orderly();
        return true;
      case script_step::close_abrupt:
        *ended = true;
        finish(true);
        return true;
      case script_step::reset: {
        // Linger on with a time of 0 makes close() send a reset instead of a FIN.
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
        *ended = true;
        finish(false);
        return true;
      }
    }
    return false;
  }

  // Closes the connection. An orderly close sends FIN first and drops what
  // the client already sent, so that close() does not turn into a reset.
  void finish(bool orderly) {
    // The descriptor leaves live_fds before it is closed, so the destructor cannot shut down its
    // number after the number has been reused.
    st.forget_fd(fd);
    if (orderly) {
      ::shutdown(fd, SHUT_WR);
      char buf[4096];
      // MSG_DONTWAIT drains only what has already arrived; the loop never blocks.
      while (::recv(fd, buf, sizeof(buf), MSG_DONTWAIT) > 0) {
      }
    }
    if (ssl) {
      SSL_free(ssl);
      ssl = nullptr;
    }
    ::close(fd);
    fd = -1;
  }
};

}  // namespace

// The listener is bound and its port known before the constructor returns, so a client may connect
// at once; the accept thread starts last, after every field it reads has been set.
script_server::script_server(const script& s, const server_options& options) : shared(std::make_shared<state>()) {
  shared->steps = s;
  shared->options = options;
  if (options.tls) shared->ctx = make_server_context(options);
  listen_port = options.port;
  listen_fd = listen_on_loopback(16, &listen_port);
  // Set before any connection: an accepted socket takes the listener's.
  if (options.receive_buffer > 0)
    ::setsockopt(listen_fd, SOL_SOCKET, SO_RCVBUF, &options.receive_buffer, sizeof(options.receive_buffer));
  acceptor = std::thread([this] { accept_loop(); });
}

// Under the lock, stopping is set and every live socket shut down, which makes blocked polls and
// reads in connection threads return, and the notify ends gate and pause waits. The acceptor is
// joined before the thread list is swapped out, so no thread can be added after the swap.
script_server::~script_server() {
  {
    std::lock_guard<std::mutex> g(shared->lock);
    shared->stopping = true;
    for (int fd : shared->live_fds) ::shutdown(fd, SHUT_RDWR);
    shared->changed.notify_all();
  }
  acceptor.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> g(shared->lock);
    threads.swap(shared->threads);
  }
  for (std::thread& t : threads) t.join();
  ::close(listen_fd);
  // SSL_CTX_free takes a null context, which a server without TLS has.
  SSL_CTX_free(shared->ctx);
}

// Polls the listener in 50 ms slices so that stopping is seen; stopping is checked again under the
// lock, which the destructor also holds when setting it, so no connection thread starts after the
// destructor has taken the thread list.
void script_server::accept_loop() {
  block_sigpipe_in_this_thread();
  while (!shared->stopping) {
    pollfd p{listen_fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> g(shared->lock);
    if (shared->stopping) {
      ::close(fd);
      break;
    }
    shared->accepted++;
    shared->live_fds.push_back(fd);
    // Each connection thread holds its own reference to the state.
    std::shared_ptr<state> st = shared;
    shared->threads.emplace_back([st, fd] { connection(*st, fd).run(); });
    shared->changed.notify_all();
  }
}

int script_server::accepted() const {
  std::lock_guard<std::mutex> g(shared->lock);
  return shared->accepted;
}

int script_server::completed() const {
  std::lock_guard<std::mutex> g(shared->lock);
  return shared->completed;
}

int script_server::handshake_failures() const {
  std::lock_guard<std::mutex> g(shared->lock);
  return shared->handshake_failures;
}

std::string script_server::received() const {
  std::lock_guard<std::mutex> g(shared->lock);
  return shared->received;
}

// The counts only grow over the server's life: wait_accepted(2, t) is true once a second
// connection has ever been accepted.
bool script_server::wait_accepted(int count, int timeout_ms) const {
  std::unique_lock<std::mutex> g(shared->lock);
  return shared->changed.wait_for(g, std::chrono::milliseconds(timeout_ms),
                                  [&] { return shared->accepted >= count; });
}

bool script_server::wait_done(int count, int timeout_ms) const {
  std::unique_lock<std::mutex> g(shared->lock);
  return shared->changed.wait_for(g, std::chrono::milliseconds(timeout_ms),
                                  [&] { return shared->completed >= count; });
}

bool script_server::wait_received(const std::string& text, int timeout_ms) const {
  std::unique_lock<std::mutex> g(shared->lock);
  return shared->changed.wait_for(g, std::chrono::milliseconds(timeout_ms),
                                  [&] { return shared->received.find(text) != std::string::npos; });
}

void script_server::open_gate() {
  std::lock_guard<std::mutex> g(shared->lock);
  shared->gate_open = true;
  shared->changed.notify_all();
}

// True once received has grown past `known` bytes, or once `count` connections have completed.
bool script_server::wait_received_more(size_t known, int count, int timeout_ms) const {
  std::unique_lock<std::mutex> g(shared->lock);
  return shared->changed.wait_for(g, std::chrono::milliseconds(timeout_ms),
                                  [&] { return shared->received.size() > known || shared->completed >= count; });
}

// ---------------------------------------------------------------- unanswered listener

unanswered_listener::unanswered_listener() {
  // A backlog of 0 holds one finished connection; once it is taken, the
  // kernel drops further connection requests without any answer.
  listen_fd = listen_on_loopback(0, &listen_port);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(listen_port));
  // Up to eight non-blocking connects fill the queue: each one completes through the backlog until
  // one stays pending for 100 ms, which shows that the queue is full. The fillers stay open until
  // destruction, so the queue stays full.
  for (int i = 0; i < 8; i++) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    fillers.push_back(fd);
    int r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    // A connect that fails outright stops the filling.
    if (r != 0 && errno != EINPROGRESS) break;
    pollfd p{fd, POLLOUT, 0};
    if (r != 0 && ::poll(&p, 1, 100) == 0) break;  // this one got no answer: the queue is full
  }
}

unanswered_listener::~unanswered_listener() {
  for (int fd : fillers) ::close(fd);
  ::close(listen_fd);
}

}  // namespace kess_test

// ---------------------------------------------------------------- HTTP file server

namespace kess_test {

struct http_file_server::state {
  mutable std::mutex lock;
  // Keys are decoded paths, as request_path produces them.
  std::map<std::string, http_reply> files;
  // One line per GET, in order of arrival.
  std::vector<std::string> requests;
  std::string received;
  std::atomic<bool> stopping{false};
};

namespace {

// The path of a request target as a web server reads it: a '?' starts the
// query and a '#' a fragment, neither part of the path; each %XX is decoded.
// False for a '%' without two hexadecimal digits (servers answer 400).
bool request_path(const std::string& target, std::string* path) {
  // For "/a%20b?x#y", raw is "/a%20b" and the path comes out as "/a b".
  const std::string raw = target.substr(0, target.find_first_of("?#"));
  path->clear();
  for (size_t i = 0; i < raw.size(); i++) {
    if (raw[i] != '%') {
      *path += raw[i];
      continue;
    }
    // i + 2 >= size means that fewer than two characters follow the '%'.
    if (i + 2 >= raw.size() || !std::isxdigit(static_cast<unsigned char>(raw[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(raw[i + 2])))
      return false;
    *path += char(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return true;
}

bool send_all(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// Sends `count` bytes of 'x' as the socket takes them; stops early when the
// peer goes away or the server stops.
void send_padding(int fd, long long count, const std::atomic<bool>& stopping) {
  const std::string block(65536, 'x');
  while (count > 0 && !stopping) {
    pollfd p{fd, POLLOUT, 0};
    // Polls in 50 ms slices so that the stop flag is checked; a writable socket takes a
    // non-blocking send of up to one block, and a full buffer just loops back to the poll.
    if (::poll(&p, 1, 50) < 0) return;
    if (p.revents & (POLLERR | POLLHUP)) return;
    if (!(p.revents & POLLOUT)) continue;
    const ssize_t n = ::send(fd, block.data(), size_t(std::min<long long>(count, (long long)block.size())),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n <= 0) return;
    count -= n;
  }
}

std::string reply_bytes(const http_reply& r) {
  // Any status other than 200 and 400 gets the reason Not Found.
  const char* reason = r.status == 200 ? " OK" : r.status == 400 ? " Bad Request" : " Not Found";
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + reason + "\r\n";
  std::string body = r.body;
  if (r.cut_after >= 0 && size_t(r.cut_after) < body.size()) body.resize(size_t(r.cut_after));
  switch (r.framing) {
    case http_reply::length: {
      // claimed_length when it is set (>= 0), else the size of the full body, even after cut_after
      // has shortened what is sent: a 100-byte body cut at 40 still claims 100.
      const long long length = r.claimed_length >= 0 ? r.claimed_length : (long long)r.body.size();
      return head + "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n" + body;
    }
    case http_reply::until_close:
      return head + "Connection: close\r\n\r\n" + body;
    case http_reply::chunked: {
      std::string out = head + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
      // Chunks of at most 1000 bytes; a cut reply loses its last chunk.
      for (size_t at = 0; at < body.size(); at += 1000) {
        const std::string piece = body.substr(at, 1000);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        out += size + piece + "\r\n";
      }
      // The zero-size last chunk is left out whenever cut_after is set, even when it cut nothing.
      if (r.cut_after < 0) out += "0\r\n\r\n";
      return out;
    }
  }
  return head;
}

}  // namespace

// A single thread serves connections one at a time: it reads the request head for up to five
// seconds, builds the reply under the lock, sends it and any padding, then half-closes and drains
// before closing.
http_file_server::http_file_server(int port) : shared(std::make_shared<state>()), listen_port(port) {
  listen_fd = listen_on_loopback(16, &listen_port);
  auto s = shared;
  const int fd = listen_fd;
  server = std::thread([s, fd] {
    block_sigpipe_in_this_thread();
    while (!s->stopping) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string in;
      const auto deadline = clock_type::now() + std::chrono::seconds(5);
      // Reads only up to the blank line that ends the head; a request body is never read.
      while (in.find("\r\n\r\n") == std::string::npos && !s->stopping) {
        pollfd q{c, POLLIN, 0};
        const int wait = ms_left(deadline);
        if (wait == 0 || ::poll(&q, 1, wait < 50 ? wait : 50) < 0) break;
        if (!(q.revents & (POLLIN | POLLHUP))) continue;
        char buf[2048];
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, size_t(n));
      }
      std::string reply;
      long long pad = 0;  // padding bytes after the reply
      {
        std::lock_guard<std::mutex> g(s->lock);
        s->received += in;
        const size_t sp1 = in.find(' ');
        // sp1 and sp2 bound the request target: in "GET /x HTTP/1.1" they are 3 and 6.
        const size_t sp2 = sp1 == std::string::npos ? sp1 : in.find(' ', sp1 + 1);
        // Only a GET with a target gets a reply and a log line; any other request gets no reply
        // bytes, only the close.
        if (in.compare(0, 4, "GET ") == 0 && sp2 != std::string::npos) {
          std::string path;
          const bool valid = request_path(in.substr(sp1 + 1, sp2 - sp1 - 1), &path);
          std::string host;
          const size_t h = in.find("\r\nHost: ");
          // The Host header matches only in exactly this spelling; its value runs to the next
          // CRLF.
          if (h != std::string::npos) host = in.substr(h + 8, in.find("\r\n", h + 8) - h - 8);
          s->requests.push_back("GET " + (valid ? path : "(bad escape)") + " Host: " + host);
          auto f = valid ? s->files.find(path) : s->files.end();
          http_reply missing;
          missing.status = valid ? 404 : 400;
          missing.body = "not here";
          reply = reply_bytes(f == s->files.end() ? missing : f->second);
          // pad_to counts the body too: a 10-byte body with pad_to 100 is followed by 90 bytes of
          // 'x', and a pad_to not above the body size adds nothing.
          if (f != s->files.end()) pad = f->second.pad_to - (long long)f->second.body.size();
        }
      }
      // Padding goes out only after the whole reply was sent.
      if (send_all(c, reply) && pad > 0) send_padding(c, pad, s->stopping);
      ::shutdown(c, SHUT_WR);
      // Let the client read everything before the socket goes.
      char drain[256];
      pollfd q{c, POLLIN, 0};
      while (::poll(&q, 1, 1000) > 0 && ::recv(c, drain, sizeof drain, 0) > 0) {
      }
      ::close(c);
    }
  });
}

http_file_server::~http_file_server() {
  // The server thread sees stopping between connections and while it reads or pads; the join waits
  // for the connection in progress to end.
  shared->stopping = true;
  if (server.joinable()) server.join();
  if (listen_fd >= 0) ::close(listen_fd);
}

// Replaces any reply stored for the path; the change applies from the next request.
void http_file_server::put(const std::string& path, const http_reply& reply) {
  std::lock_guard<std::mutex> g(shared->lock);
  shared->files[path] = reply;
}

void http_file_server::remove(const std::string& path) {
  std::lock_guard<std::mutex> g(shared->lock);
  shared->files.erase(path);
}

// A copy taken under the lock, so the caller can read it while the server goes on logging.
std::vector<std::string> http_file_server::requests() const {
  std::lock_guard<std::mutex> g(shared->lock);
  return shared->requests;
}

std::string http_file_server::received() const {
  std::lock_guard<std::mutex> g(shared->lock);
  return shared->received;
}

}  // namespace kess_test
