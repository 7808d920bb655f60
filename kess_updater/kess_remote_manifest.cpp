// Fetching the server's list: inflate while it arrives, split, parse.
#include "kess_remote_manifest.h"

#include <cstring>

#include "kess_debug_log.h"
#include "kess_http_downloader.h"
#include "kess_updater_connection.h"

namespace {

// Sends the text to the shared notifier under the updater module with the given category; every
// error message in this file goes through it.
void notify(const char* text, int category) { library_code_notify(text, category, KESS_MODULE_UPDATER); }

}  // namespace

// output is one inflate block of rbq_inflate_block bytes, reused for every inflate call; zeroing
// the z_stream leaves it without zlib state until reset() runs inflateInit2.
http_fetch_remote_manifest_data::http_fetch_remote_manifest_data() : output(new unsigned char[rbq_inflate_block]) {
  std::memset(&stream, 0, sizeof stream);
}

// Ends any open inflate stream before freeing the entries parsed so far.
http_fetch_remote_manifest_data::~http_fetch_remote_manifest_data() {
  zlib_decompress_finish();
  drop_entries();
}

// Empties the list and points tail back at the head pointer, so the next append writes straight
// into entries.
void http_fetch_remote_manifest_data::drop_entries() {
  rbq_delete_entries(entries);
  entries = nullptr;
  tail = &entries;
  entry_count = 0;
}

// Records the failure and discards partial results; it returns 0 so a callback can return it
// directly and stop the download.
int http_fetch_remote_manifest_data::fail() {
  failed = 1;
  drop_entries();
  return 0;
}

// Prepares a fresh fetch; the return value is nonzero only when inflateInit2 succeeds, and fetch
// returns -1 otherwise.
int http_fetch_remote_manifest_data::reset() {
  zlib_decompress_finish();
  drop_entries();
  line.clear();
  stream_ended = 0;
  failed = 0;
  inflated_bytes = 0;
  std::memset(&stream, 0, sizeof stream);
  // 15-bit window; the zlib or gzip header is recognised by itself.
  stream_open = inflateInit2(&stream, 47) == Z_OK;
  return stream_open;
}

// Repeated calls are harmless: once stream_open is 0, later calls return Z_OK without touching
// zlib.
int http_fetch_remote_manifest_data::zlib_decompress_finish() {
  if (!stream_open) return Z_OK;
  stream_open = 0;
  return inflateEnd(&stream);
}

// The downloader's data callback inflates, splits and parses as bytes arrive; the result is the
// entry count, or -1 after any connection, download, inflate, parse or limit failure.
int http_fetch_remote_manifest_data::fetch(const char* host, int, int, const char* path) {
  if (!reset()) return -1;
  kess_http_downloader downloader;
  downloader.data_callback = &download_data_callback;
  downloader.progress_callback = &download_progress_callback;
  downloader.callback_context = this;
  const int ok = kess_updater_set_connection(downloader, host) && downloader.download(host, path);
  // The stream is closed before the completeness check; only stream_ended records whether zlib
  // reached the end marker.
  zlib_decompress_finish();
  // A download that succeeded without reaching Z_STREAM_END means the compressed data was cut
  // short.
  if (ok && !failed && !stream_ended) {
    notify("Error in http_fetch_remote_manifest_data::fetch(), compressed data ended early.", KESS_NOTIFY_PEER);
    failed = 1;
  }
  return ok && !failed ? entry_count : -1;
}

int http_fetch_remote_manifest_data::download_data_callback(void* context, const unsigned char* data, int len) {
  auto* self = static_cast<http_fetch_remote_manifest_data*>(context);
  // Returning 0 asks the downloader to stop once any failure is recorded.
  if (self->failed) return 0;
  // Bytes after the end of the compressed stream are of no interest.
  if (self->stream_ended) return 1;
  if (!self->stream_open || !data || len < 1) return 1;
  self->stream.next_in = const_cast<unsigned char*>(data);
  self->stream.avail_in = unsigned(len);
  for (;;) {
    self->stream.next_out = self->output.get();
    self->stream.avail_out = unsigned(rbq_inflate_block);
    const int r = inflate(&self->stream, Z_NO_FLUSH);
    // Each pass hands inflate an empty output block, so Z_BUF_ERROR means this chunk's input is
    // used up; the loop waits for the next chunk.
    if (r == Z_BUF_ERROR) return 1;
    if (r != Z_OK && r != Z_STREAM_END) {
      notify("Error in http_fetch_remote_manifest_data::download_data_callback(), ZLip inflate failed?",
             KESS_NOTIFY_RUNTIME);
      return self->fail();
    }
    const int produced = rbq_inflate_block - int(self->stream.avail_out);
    if (produced > 0 && !self->download_data_callback_uncompressed(self->output.get(), produced)) return 0;
    if (r == Z_STREAM_END) {
      self->stream_ended = 1;
      // The text is complete: a last line without its own LF ends here.
      const unsigned char lf = '\n';
      // The extra LF lets the parser see a final unterminated line; stream_ended then makes later
      // chunks be ignored.
      return self->download_data_callback_uncompressed(&lf, 1);
    }
  }
}

// A partial line is carried across calls in line; each complete line is parsed and its entry
// appended at tail, keeping the server's order.
int http_fetch_remote_manifest_data::download_data_callback_uncompressed(const unsigned char* text, int len) {
  if (failed) return 0;
  // The limit counts every inflated byte, including the LF added at stream end.
  inflated_bytes += len;
  if (inflated_bytes > rbq_remote_max_inflated) {
    notify("Error in http_fetch_remote_manifest_data, list larger than 64 MB, giving up.", KESS_NOTIFY_PEER);
    return fail();
  }
  const unsigned char* end = text + len;
  while (text < end) {
    const unsigned char* lf = static_cast<const unsigned char*>(std::memchr(text, '\n', size_t(end - text)));
    // Bytes of a line beyond the buffer's 5999 characters are dropped.
    for (const unsigned char* c = text; c < (lf ? lf : end) && !line.is_full(); c++) line.add_char(char(*c));
    // Without an LF the remaining text stays in line until more data arrives.
    if (!lf) break;
    text = lf + 1;
    rbq_file_manifest_entry* e = nullptr;
    // A parse failure aborts the whole fetch, while success with no entry simply skips the line.
    const int ok = parse_manifest_entry("downloaded data", line.get_text(), &e);
    line.clear();
    if (!ok) return fail();
    if (!e) continue;
    // The count is checked before appending, so at most rbq_remote_max_records entries are kept.
    if (entry_count >= rbq_remote_max_records) {
      delete e;
      notify("Error in http_fetch_remote_manifest_data, more than 100000 records, giving up.", KESS_NOTIFY_PEER);
      return fail();
    }
    *tail = e;
    tail = &e->next;
    entry_count++;
  }
  return 1;
}

// Passes download progress on to the caller's progress_callback with its user_context, when one is
// set.
void http_fetch_remote_manifest_data::download_progress_callback(void* context, int received, int expected) {
  auto* self = static_cast<http_fetch_remote_manifest_data*>(context);
  if (self->progress_callback) self->progress_callback(self->user_context, received, expected);
}
