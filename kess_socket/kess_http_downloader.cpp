// Blocking HTTP GET over one TCP (or TLS) connection into a file or callback.
#include "kess_http_downloader.h"

#include <chrono>
#include <climits>
#include <cstdio>

#include "kess_debug_log.h"
#include "kess_network_socket.h"

namespace {

// Size of the stack buffers used for each socket read and for each batch of request bytes taken
// from the engine.
constexpr int io_block = 8192;
// Longest single wait for a connect, a write or a read.
constexpr int wait_limit_ms = 5000;

// Monotonic milliseconds. The value is only ever used in differences, so changes to the wall clock
// cannot trigger or hide a stall.
long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void notify(const char* text, int category) { library_code_notify(text, category, KESS_MODULE_DOWNLOADER); }

// Builds "prefix + destination path + suffix" for notices that name the output file.
void notify_path(const char* prefix, const Buffer& path, const char* suffix, int category) {
  Buffer msg(prefix);
  msg.add(path.get_text());
  msg.add(suffix);
  notify(msg.get_text(), category);
}

const char* const download_where = "Error in kess_http_downloader::download(), ";

void notify_download(const char* what, int category) {
  Buffer msg(download_where);
  msg.add(what);
  notify(msg.get_text(), category);
}

}  // namespace

// Defaults: a stall limit of 60000 ms, no required length (-1 accepts any), and file mode until a
// data callback is set.
kess_http_downloader::kess_http_downloader()
    : use_ssl(0),
      port(0),
      address{},
      output(nullptr),
      expected_length(-1),
      received_bytes(0),
      data_callback(nullptr),
      progress_callback(nullptr),
      callback_context(nullptr),
      stall_timeout_ms(60000),
      required_length(-1),
      head_ok(0),
      body_complete(0),
      opened_file(0) {}

// Closes a file that a transfer left open. The normal paths have already closed it in finish or in
// callback_content_body_received.
kess_http_downloader::~kess_http_downloader() {
  if (output) std::fclose(output);
}

// Stores the port and TLS flag, gives the host name to the socket for TLS, and resolves the host
// once into address. The lookup result is returned, so the caller should check it. download
// connects to this address and does not resolve the host again.
int kess_http_downloader::set_connection(const char* host, int new_port, int ssl) {
  if (!host) {
    notify("Error in kess_http_downloader::set_connection(), NULL host name.", KESS_NOTIFY_BAD_ARGUMENT);
    return 0;
  }
  port = new_port;
  use_ssl = ssl;
  socket.set_ssl_host_name(host);
  return kess_dns_blocking_lookup(host, &address);
}

// File-mode entry point. It checks the arguments and refuses when a data callback is set, because
// file and callback modes exclude each other. It then stores the destination and continues in the
// two-argument download.
int kess_http_downloader::download(const char* host, const char* path, const char* destination) {
  const char* refusal = nullptr;
  if (!host)
    refusal = "NULL host.";
  else if (!path)
    refusal = "NULL path.";
  else if (!destination)
    refusal = "NULL destination file name.";
  else if (data_callback)
    refusal = "attempt to do file based download after setting data callback.";
  if (refusal) {
    notify_download(refusal, KESS_NOTIFY_BAD_ARGUMENT);
    return 0;
  }
  // The buffer is cleared first so that a name from an earlier call does not prefix the new one.
  destination_file.clear();
  destination_file.add(destination);
  return download(host, path);
}

// Runs one GET on a fresh connection. Per-transfer state is reset first, so one instance can be
// reused for several downloads. The host argument only goes into the request; the connection goes
// to the address from set_connection.
int kess_http_downloader::download(const char* host, const char* path) {
  if (destination_file.get_length() == 0 && !data_callback) {
    notify_download("NULL destination file name and NULL download data callback.", KESS_NOTIFY_BAD_ARGUMENT);
    return 0;
  }
  received_bytes = 0;
  expected_length = -1;
  head_ok = 0;
  body_complete = 0;
  opened_file = 0;
  // Drops a connection left over from an earlier transfer before TLS is switched on or off.
  if (socket.get_connection_status() != KESS_TCP_CLOSED) socket.disconnect_close();
  if (use_ssl)
    socket.enable_ssl();
  else
    socket.disable_ssl();
  // The connect wait is the smaller of the stall limit and 5000 ms. For example, a stall limit of
  // 3000 gives 3000, and 60000 gives 5000.
  const int connect_wait = stall_timeout_ms < wait_limit_ms ? stall_timeout_ms : wait_limit_ms;
  if (socket.blocking_connect(&address, port, connect_wait) < 1) {
    notify_download("connect failed.", KESS_NOTIFY_PEER);
    socket.disconnect_close();
    return 0;
  }
  // The engine lives only in this stack frame. Its owner is this downloader, so every callback
  // acts on this instance's fields.
  engine_t engine;
  engine.set_owner(this);
  engine.set_connection_close_callback<&callback_connection_close>();
  engine.set_message_received_callback<&callback_message_received>();
  engine.set_content_body_received_callback<&callback_content_body_received>();
  engine.set_content_data_received_callback<&callback_content_data_received>();
  engine.set_content_body_get_tx_data_callback<&callback_content_body_get_tx_data>();
  // Set before the GET is started. receive_response treats a closed socket as the end of the
  // transfer.
  engine.close_requested = 1;
  return transfer(engine, host, path);
}

// Builds the request inside the engine, writes it out, then reads the response. Every failure
// exits through finish, which cleans up the file and the socket.
int kess_http_downloader::transfer(engine_t& engine, const char* host, const char* path) {
  if (!engine.start_http_GET(host, path)) {
    notify_download("unable to start HTTP GET?", KESS_NOTIFY_RUNTIME);
    return finish(0, 0);
  }
  if (!send_request(engine)) return finish(0, 0);
  return receive_response(engine);
}

// Returns 1, with a notice, once stall_timeout_ms have passed without progress. Example: a limit
// of 60000, last progress at 10000 and now at 70000 gives 60000, which is not below 60000, so the
// transfer counts as stalled.
int kess_http_downloader::stalled(long long last_progress_ms) {
  if (now_ms() - last_progress_ms < stall_timeout_ms) return 0;
  Buffer msg(download_where);
  msg.add_printf("no data moved for '%d' ms, giving up.", stall_timeout_ms);
  notify(msg.get_text(), KESS_NOTIFY_RUNTIME);
  return 1;
}

// Writes out everything the engine has queued.
int kess_http_downloader::send_request(engine_t& engine) {
  unsigned char block[io_block];
  long long last_progress = now_ms();
  while (socket.get_connection_status() == KESS_TCP_CONNECTED) {
    const int n = engine.get_tx_data_block(block, io_block);
    // A zero count from the engine means its queue is empty, so the whole request has been sent.
    if (n == 0) return 1;
    int sent = 0;
    // A partial write resumes at offset sent. A zero-byte write is a timeout and is retried until
    // the stall limit is reached.
    while (n > 0 && sent < n) {
      const int w = socket.blocking_write(reinterpret_cast<const char*>(block) + sent, n - sent, wait_limit_ms);
      // A negative write leaves the loop with sent < n, which is reported as a failure below.
      if (w < 0) break;
      if (w == 0) {
        if (stalled(last_progress)) return 0;
        continue;
      }
      sent += w;
      last_progress = now_ms();
    }
    if (n < 0 || sent < n) {
      notify_download("blocking write failed.", KESS_NOTIFY_RUNTIME);
      return 0;
    }
  }
  // Also reached when the socket stops being connected; receive_response then sees the closed
  // state.
  return 1;
}

int kess_http_downloader::receive_response(engine_t& engine) {
  char block[io_block];
  long long last_progress = now_ms();
  for (;;) {
    // The engine closes the socket once the whole response has arrived.
    if (socket.get_connection_status() == KESS_TCP_CLOSED) return finish(head_ok && body_complete, 0);
    // The wait is the remaining stall budget, capped at 5000 ms and floored at 0. Example: a 60000
    // limit with 58000 ms idle gives 2000; 62000 ms idle gives 0, and stalled then fires.
    long long wait = stall_timeout_ms - (now_ms() - last_progress);
    if (wait > wait_limit_ms) wait = wait_limit_ms;
    if (wait < 0) wait = 0;
    // A negative result means the read ended (close or error); 0 means the wait ran out with no
    // data.
    const int n = socket.blocking_read(block, io_block, int(wait));
    if (n < 0) return read_failed(engine);
    if (n == 0) {
      if (stalled(last_progress)) return finish(0, 0);
      continue;
    }
    last_progress = now_ms();
    // The engine runs the callbacks inside this call. They may set head_ok or body_complete, write
    // to the file, or close the socket.
    const int r = engine.process_rx_data_block(reinterpret_cast<const unsigned char*>(block), n);
    // Bytes after a complete response are of no interest.
    if (body_complete) return finish(head_ok, 0);
    if (r < 0) {
      notify_download("http data fetch failed.", KESS_NOTIFY_RUNTIME);
      return finish(0, 0);
    }
    // 0 means the engine will take no further input, so the transfer ends unsuccessfully.
    if (r == 0) return finish(0, 0);
  }
}

// The read ended: an orderly close completes a body of unknown length; every
// other end is a failure.
int kess_http_downloader::read_failed(engine_t& engine) {
  // True only when a Content-Length was known and exactly that many bytes were delivered.
  const int all_arrived = expected_length >= 0 && received_bytes == expected_length;
  // A read_error of 0 is treated as an orderly close by the peer.
  if (socket.read_error == 0) {
    if (!head_ok) {
      notify_download("connection closed before a complete response arrived.", KESS_NOTIFY_PEER);
      return finish(0, 0);
    }
    // The body is short when a known length was not reached or a chunked body is still open.
    // Example: expected 1000 and received 800 means short.
    const int short_body =
        (expected_length >= 0 && received_bytes < expected_length) || (engine.in_body && engine.receive_chunked);
    if (!short_body) {
      // For a body without a length, the close marks its end. Setting body_complete here also
      // covers the case where no body bytes arrived and the engine reports nothing.
      engine.indicate_connection_closed();
      body_complete = 1;
      return finish(1, 0);
    }
  }
  // In file mode, the file is kept only when every byte of a known length arrived; otherwise
  // finish deletes it.
  if (!data_callback) {
    notify_download(all_arrived ? "blocking read failed but file seems ok.  Keeping file."
                                : "blocking read failed, unknown file state.  Deleting file.",
                    KESS_NOTIFY_RUNTIME);
    return finish(0, all_arrived);
  }
  notify_download(all_arrived ? "blocking read failed but all data received." : "blocking read failed, not all bytes read.",
                  KESS_NOTIFY_RUNTIME);
  return finish(0, 0);
}

// Single exit for every transfer. A failing fclose turns success into failure. A file this
// transfer opened is deleted unless ok or keep_file is set. The socket is always closed, and ok is
// returned.
int kess_http_downloader::finish(int ok, int keep_file) {
  if (output) {
    if (std::fclose(output) != 0) ok = 0;
    output = nullptr;
  }
  // opened_file ensures that only a file created by this transfer can be removed.
  if (!ok && opened_file && !keep_file) std::remove(destination_file.get_text());
  socket.disconnect_close();
  return ok;
}

// ---------------------------------------------------------------- engine callbacks

int kess_http_downloader::callback_message_received(engine_t* engine, kess_http_downloader* d) {
  // Runs when the engine has a complete response head. Returning 0 makes the engine fail.
  if (d->destination_file.get_length() == 0 && !d->data_callback) {
    notify("Error in kess_http_downloader::callback_message_received(), NULL destination file name and NULL download "
           "data callback.",
           KESS_NOTIFY_BAD_ARGUMENT);
    return 0;
  }
  // One response per transfer: a second head must not reopen the file.
  if (d->head_ok) return 0;
  d->received_bytes = 0;
  // expected_length is -1 when the head had no Content-Length.
  d->expected_length = engine->content_length;
  // This check applies only to a 200 response where both lengths are known. Example: a required
  // length of 500 and a header of 600 aborts before any file is opened.
  if (engine->status == 200 && d->required_length >= 0 && engine->content_length >= 0 &&
      engine->content_length != d->required_length) {
    Buffer msg;
    msg.add_printf("Warning in kess_http_downloader::callback_message_received(), length '%d' is not the expected "
                   "'%d'.  Aborting download.",
                   engine->content_length, d->required_length);
    notify(msg.get_text(), KESS_NOTIFY_PEER);
    return 0;
  }
  if (d->data_callback) {
    // In callback mode only a 200 is accepted; the assignment yields 1.
    if (engine->status == 200) return d->head_ok = 1;
    notify("Warning in kess_http_downloader::callback_message_received(), download failed in callback mode.",
           KESS_NOTIFY_RUNTIME);
    return 0;
  }
  if (engine->status != 200) {
    notify_path("Warning in kess_http_downloader::callback_message_received(), download failed for file '",
                d->destination_file, "'.  Aborting download.", KESS_NOTIFY_RUNTIME);
    return 0;
  }
  // "wb" truncates an existing file. opened_file is set right after, so finish can delete the file
  // on failure.
  d->output = std::fopen(d->destination_file.get_text(), "wb");
  if (!d->output) {
    notify_path("Warning in kess_http_downloader::callback_message_received(), unable to open output file '",
                d->destination_file, "'.  Aborting download.", KESS_NOTIFY_RUNTIME);
    return 0;
  }
  d->opened_file = 1;
  return d->head_ok = 1;
}

int kess_http_downloader::callback_content_data_received(engine_t*, kess_http_downloader* d,
                                                         const unsigned char* data, int len) {
  if (len < 1) return 0;
  // Caps the total at required_length, which also covers chunked or unknown-length bodies that the
  // head check cannot judge. Example: required 500, received 450, and a 100-byte block exceeds the
  // remaining 50, so the download aborts.
  if (d->required_length >= 0 && len > d->required_length - d->received_bytes) {
    Buffer msg;
    msg.add_printf("Warning in kess_http_downloader::callback_content_data_received(), more than the expected '%d' "
                   "bytes.  Aborting download.",
                   d->required_length);
    notify(msg.get_text(), KESS_NOTIFY_PEER);
    return 0;
  }
  // Before the first block is stored, progress is reported as 0 of expected_length.
  if (d->received_bytes == 0 && d->progress_callback) d->progress_callback(d->callback_context, 0, d->expected_length);
  if (d->data_callback) {
    if (!d->data_callback(d->callback_context, data, len)) return 0;
  } else if (!d->output) {
    notify("Warning in kess_http_downloader::callback_content_data_received(), attempt to download data via callback, "
           "only no callback set.",
           KESS_NOTIFY_RUNTIME);
    return 0;
  } else if (std::fwrite(data, 1, size_t(len), d->output) != size_t(len)) {
    notify("Warning in kess_http_downloader::callback_content_data_received(), unable to write all data to disk.  "
           "Bailing.",
           KESS_NOTIFY_RUNTIME);
    return 0;
  }
  // Saturating add: the count stops at INT_MAX instead of overflowing.
  d->received_bytes = d->received_bytes > INT_MAX - len ? INT_MAX : d->received_bytes + len;
  if (d->progress_callback) d->progress_callback(d->callback_context, d->received_bytes, d->expected_length);
  return 1;
}

// Closes the file as soon as the body ends, so a failed flush is reported as an engine failure.
// body_complete is set only for a head that was accepted.
int kess_http_downloader::callback_content_body_received(engine_t*, kess_http_downloader* d) {
  if (d->output) {
    const int closed = std::fclose(d->output) == 0;
    d->output = nullptr;
    if (!closed) {
      notify("Warning in kess_http_downloader::callback_content_body_received(), unable to write all data to disk.",
             KESS_NOTIFY_RUNTIME);
      return 0;
    }
  }
  if (d->head_ok) d->body_complete = 1;
  return 1;
}

// Closing the socket here makes the next status check in receive_response end the transfer.
int kess_http_downloader::callback_connection_close(engine_t*, kess_http_downloader* d) {
  d->socket.disconnect_close();
  return 1;
}

// A GET carries no request body. Returning -1 reports that no body data exists.
int kess_http_downloader::callback_content_body_get_tx_data(engine_t*, kess_http_downloader*, unsigned char*, int) {
  notify("Error in kess_http_downloader::callback_content_body_get_tx_data(), this callback should never be invoked.",
         KESS_NOTIFY_BAD_ARGUMENT);
  return -1;
}
