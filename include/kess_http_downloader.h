// Blocking HTTP GET of one resource into a file or a data callback.
//
// One downloader runs one transfer at a time in the calling thread (never
// the GUI thread): set_connection once per server, then one download call
// per resource. A transfer succeeds only when a 200 head arrived and the
// body is complete: every announced byte, the last chunk, or the server's
// orderly close for a body of unknown length. On every way out the socket is
// closed, so the object can be reused; a failed transfer in file mode
// removes the file it had started.
#pragma once

#include <netinet/in.h>

#include <cstdio>

#include "buffer.h"
#include "kess_http_data_processor.h"
#include "kess_tcp_socket.h"

// Non-zero to go on, 0 to stop the transfer.
typedef int (*http_download_data_callback)(void* context, const unsigned char* data, int length);
// expected_bytes is -1 when the length is unknown.
typedef void (*http_download_progress_callback)(void* context, int received_bytes, int expected_bytes);

class kess_http_downloader {
 public:
  using engine_t = kess_http_data_processor<kess_http_downloader>;

  kess_http_downloader();
  ~kess_http_downloader();
  kess_http_downloader(const kess_http_downloader&) = delete;
  kess_http_downloader& operator=(const kess_http_downloader&) = delete;

  // Resolves host; non-zero on success. With TLS the server's certificate
  // must name this host.
  int set_connection(const char* host, int port, int use_ssl);
  // File mode: the body goes to destination_file. 1 success, 0 failure.
  int download(const char* host, const char* path, const char* destination_file);
  // The transfer itself; host is the text of the Host field.
  int download(const char* host, const char* path);

  static int callback_connection_close(engine_t* engine, kess_http_downloader* owner);
  static int callback_message_received(engine_t* engine, kess_http_downloader* owner);
  static int callback_content_body_received(engine_t* engine, kess_http_downloader* owner);
  static int callback_content_data_received(engine_t* engine, kess_http_downloader* owner, const unsigned char* data,
                                            int len);
  static int callback_content_body_get_tx_data(engine_t* engine, kess_http_downloader* owner, unsigned char* buf,
                                               int max);

  int use_ssl;
  int port;
  sockaddr_in address;
  Buffer destination_file;  // empty in callback mode
  FILE* output;             // open during a file-mode transfer
  int expected_length;      // Content-Length of the response; -1 unknown
  int received_bytes;       // body bytes of the current transfer
  kess_tcp_socket socket;
  http_download_data_callback data_callback;
  http_download_progress_callback progress_callback;
  void* callback_context;
  // A transfer that moves no byte for this long fails (default 60 s).
  int stall_timeout_ms;
  // When not negative, the body must be exactly this many bytes (the size a
  // list gave): a head announcing another Content-Length is refused before
  // any body byte, and a body that grows past it is refused at once, with
  // nothing past it written or handed on. -1 (the default): no limit.
  int required_length;

 private:
  int transfer(engine_t& engine, const char* host, const char* path);
  int send_request(engine_t& engine);
  int receive_response(engine_t& engine);
  int read_failed(engine_t& engine);
  int stalled(long long last_progress_ms);
  int finish(int ok, int keep_file);

  int head_ok;        // a 200 head arrived in this transfer
  int body_complete;  // its body is complete
  int opened_file;    // this transfer created or truncated destination_file
};
