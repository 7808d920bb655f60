// A socket-free HTTP/1.0 and HTTP/1.1 message engine for both roles.
//
// The engine does no input or output of its own: its owner feeds received
// bytes to process_rx_data_block and writes out what get_tx_data_block
// yields. It splits lines, parses the first line and the header fields,
// frames the body (none, Content-Length, chunked or until the close) and
// reports through five callbacks. A client engine (one that started a
// request) expects responses; any other engine expects requests, answers
// "100 continue" where HTTP/1.1 asks for it and rejects a bad head with 400.
//
// Wire form read and written:
//   first line   METHOD SP target SP HTTP/x.y CRLF   or   HTTP/x.y SP code SP reason CRLF
//   header field Name: SP value CRLF            (lines may also end in LF, CR or LFCR)
//   end of head  CRLF
//   chunked body hex-size [;ext] CRLF data CRLF ... 0 CRLF CRLF
#pragma once

#include "buffer.h"
#include "kess_socket_data_queue.h"

struct kess_http_cookie {
  kess_http_cookie* next = nullptr;
  int secure = 0;   // the Set-Cookie line carries "; Secure"
  int max_age = 0;  // seconds
  char key[64] = {0};
  char domain[64] = {0};
  char value[256] = {0};

  // 1 stored; 0 when too long or holding a line break (field unchanged).
  int set_key(const char* text);
  int set_domain(const char* text);
  int set_value(const char* text);
};

// Content type codes of the Content-Type field and of the head builders.
enum kess_http_content_type {
  KESS_HTTP_CONTENT_NONE = 0,
  KESS_HTTP_CONTENT_TEXT_PLAIN = 1,
  KESS_HTTP_CONTENT_TEXT_HTML = 2,
  KESS_HTTP_CONTENT_FORM_URLENCODED = 10,
  KESS_HTTP_CONTENT_XML = 11,
  KESS_HTTP_CONTENT_RSS_XML = 12,
  KESS_HTTP_CONTENT_JSON = 13,
  KESS_HTTP_CONTENT_OCTET_STREAM = 14,
  KESS_HTTP_CONTENT_OTHER = 99,
};

// Version codes of a received first line.
enum kess_http_version {
  KESS_HTTP_VERSION_0_X = 0,
  KESS_HTTP_VERSION_1_0 = 10,
  KESS_HTTP_VERSION_1_1 = 11,
  KESS_HTTP_VERSION_UNKNOWN = 20,  // counts as HTTP/1.1
};

class kess_http_data_processor_oline {
 public:
  // Bounds on what a peer can make the engine hold: a longer message head is
  // a bad head (a server answers 400, a client fails), and a cookie with a
  // new name beyond the limit of a list is dropped.
  static constexpr int max_head_bytes = 65536;
  static constexpr int max_head_lines = 100;
  static constexpr int max_cookies = 50;

  using engine = kess_http_data_processor_oline;
  using close_callback = int (*)(engine*, void* owner);
  using message_callback = int (*)(engine*, void* owner);
  using body_callback = int (*)(engine*, void* owner);
  using data_callback = int (*)(engine*, void* owner, const unsigned char* data, int len);
  using tx_callback = int (*)(engine*, void* owner, unsigned char* buf, int max);

  kess_http_data_processor_oline();
  ~kess_http_data_processor_oline();
  kess_http_data_processor_oline(const kess_http_data_processor_oline&) = delete;
  kess_http_data_processor_oline& operator=(const kess_http_data_processor_oline&) = delete;

  // ---- receiving
  // 1 all consumed; 0 a bad request head was just answered with 400 (later
  // input is swallowed); -1 failure or len < 1.
  int process_rx_data_block(const unsigned char* data, int len);
  int process_rx_data_block_internal(const unsigned char* data, int len);
  int read_line(const unsigned char* data, int len);
  int header_line_parse(const char* text);  // 0 accepted, 1 fatal, 2 line rejected
  int parse_response_args(const char* text);
  int parse_request_args(const char* text);
  static int try_extract_http_version_number(const char* word);
  static int try_extract_content_type_index(const char* value);
  static const char* lookup_content_type_string(int code);
  int expecting_content_body();
  void indicate_connection_closed();
  int handle_message_header_completion();
  int handle_content_body_data(const unsigned char* data, int len);
  int handle_content_body_completion();
  int run_connection_close_callback();
  void reset();
  void clear_message_header_fields();

  // ---- sending
  int start_http_GET(const char* host, const char* path);
  int start_http_HEAD(const char* host, const char* path);
  int start_http_POST(const char* host, const char* path, int content_type, int content_length);
  int send_response(int code, int content_type, int content_length, const char* reason);
  int send_response_100_continue();
  int send_response_301_moved_permanently(const char* location);
  int send_response_400_bad_request(const char* reason);
  int send_response_413_content_too_large(const char* reason);
  int send_response_415_bad_content_type(const char* reason);
  int send_response_501_unimplemented();
  // Bytes placed in buf; 0 nothing to send now; -1 failure.
  int get_tx_data_block(unsigned char* buf, int max);
  int fill_content_body();
  void print_global_header_fields(Buffer& out, int is_request, int content_length);
  int previous_message_incomplete_fail_check(const char* operation);
  const char* get_http_version_string() const;

  // ---- cookies and credentials
  void create_outgoing_cookie(const char* key, const char* value, const char* domain, int max_age, int secure);
  void destroy_outgoing_cookie(const char* key, const char* domain);
  void create_received_cookie(const char* key, const char* value);
  void destroy_received_cookie(const char* key);
  static void create_cookie_internal(kess_http_cookie** list, const char* key, const char* value, const char* domain,
                                     int max_age, int secure);
  const char* get_received_cookie_value(const char* key) const;
  const char* get_outgoing_cookie_value(const char* key) const;
  int extract_received_cookies(const char* text);
  void print_outgoing_cookies(Buffer& out);
  int set_cookie_prefix(const char* prefix);
  int set_basic_authenticaion_credentials(const char* user, const char* password);

  // ---- state (read by owners; option flags are set by them)
  int send_expect_continue;  // requests carry "Expect: 100-continue"
  int use_http_1_0;          // speak HTTP/1.0 only
  int allow_chunked_send;    // send bodies chunked on HTTP/1.1
  int failed;                // every later call returns -1
  int closing;               // server after a 400: swallow input, fail once drained
  int client_role;           // a request was started: incoming messages are responses
  int tx_body_remaining;     // body bytes still to fetch; -1 unknown length
  int close_after_send;      // close once the transmit queue has drained
  int close_after_receive;   // close once the message being received is complete
  int close_requested;       // the next outgoing message carries "Connection: close"
  int send_chunked;
  int receive_chunked;
  int chunk_state;      // see the chunk states in the source
  int chunk_remaining;  // bytes left in the current chunk
  int in_body;
  int body_received;  // not counted for chunked bodies
  char sent_method[32];
  Buffer line;  // the input line being assembled
  int line_complete;
  int previous_byte;  // last byte seen by the line splitter; 0 after a line
  char version_text[32];
  int version;
  int expect_continue;
  char transfer_encoding[256];
  char content_type[64];
  int content_type_index;
  int status;  // 0 for a request
  char reason[256];
  char method[32];
  char host[256];
  char path[256];
  char args[256];
  int content_length;  // -1 when not given
  int header_lines;
  int head_bytes;  // bytes of the head being received, line ends counted as 2
  int in_header;
  Buffer first_line;
  void* owner;
  close_callback connection_close_callback;
  message_callback message_received_callback;
  body_callback content_body_received_callback;
  data_callback content_data_received_callback;
  tx_callback content_body_get_tx_data_callback;
  char auth_user[64];
  char auth_password[64];
  char cookie_prefix[32];
  kess_http_cookie* received_cookies;
  kess_http_cookie* outgoing_cookies;
  kess_socket_data_queue tx_queue;

 private:
  bool head_within_bounds();
  int end_of_message_head(int consumed);
  int complete_message(int consumed);
  int callback_outcome(int result);
  int end_body(int consumed);
  int receive_body_by_length(const unsigned char* data, int len);
  int receive_chunked_body(const unsigned char* data, int len);
  int start_request(const char* name, const char* host, const char* path, int content_type, int content_length);
  int send_fixed_response(const char* name, const char* first_line_rest, const char* extra_line);
  void queue_last_chunk();
  static void add_content_type_line(Buffer& head, int type);
  void queue_head_with_fields(Buffer& head, int is_request, int length);
  void clear_per_message_fields();
  static void delete_cookie_list(kess_http_cookie** list);
};

// The engine with its owner and callbacks typed for one owner class. Callbacks
// are bound at compile time, so the typed functions are called through
// trampolines of the engine's own signature:
//   engine.set_message_received_callback<&downloader::on_message>();
template <class T>
class kess_http_data_processor : public kess_http_data_processor_oline {
 public:
  using self = kess_http_data_processor<T>;

  void set_owner(T* o) { owner = o; }
  T* get_owner() const { return static_cast<T*>(owner); }

  template <int (*F)(self*, T*)>
  void set_connection_close_callback() {
    connection_close_callback = [](engine* e, void* o) { return F(static_cast<self*>(e), static_cast<T*>(o)); };
  }
  template <int (*F)(self*, T*)>
  void set_message_received_callback() {
    message_received_callback = [](engine* e, void* o) { return F(static_cast<self*>(e), static_cast<T*>(o)); };
  }
  template <int (*F)(self*, T*)>
  void set_content_body_received_callback() {
    content_body_received_callback = [](engine* e, void* o) { return F(static_cast<self*>(e), static_cast<T*>(o)); };
  }
  template <int (*F)(self*, T*, const unsigned char*, int)>
  void set_content_data_received_callback() {
    content_data_received_callback = [](engine* e, void* o, const unsigned char* d, int n) {
      return F(static_cast<self*>(e), static_cast<T*>(o), d, n);
    };
  }
  template <int (*F)(self*, T*, unsigned char*, int)>
  void set_content_body_get_tx_data_callback() {
    content_body_get_tx_data_callback = [](engine* e, void* o, unsigned char* b, int n) {
      return F(static_cast<self*>(e), static_cast<T*>(o), b, n);
    };
  }
};
