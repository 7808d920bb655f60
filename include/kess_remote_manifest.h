// The sound pack's list on the web server, fetched and parsed while it
// arrives: every block is inflated at once (gzip or zlib), the text is split
// into lines and each line becomes a manifest record. Nothing is stored on
// disk and the list is never held whole.
//
// A fetch counts only when the compressed stream reached its end. Bounds: at
// most rbq_remote_max_records records and rbq_remote_max_inflated bytes of
// text; beyond them the fetch fails.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>

#include "buffer.h"
#include "kess_manifest.h"

constexpr int rbq_remote_max_records = 100000;
constexpr int64_t rbq_remote_max_inflated = int64_t(64) << 20;
// Size of the inflate output area.
constexpr int rbq_inflate_block = 64 * 1024;

class http_fetch_remote_manifest_data {
 public:
  http_fetch_remote_manifest_data();
  ~http_fetch_remote_manifest_data();
  http_fetch_remote_manifest_data(const http_fetch_remote_manifest_data&) = delete;
  http_fetch_remote_manifest_data& operator=(const http_fetch_remote_manifest_data&) = delete;

  // Downloads `path` from `host` (plain HTTP, port 80: the two ints are not
  // used) and parses it: the number of records, or -1 on any failure.
  int fetch(const char* host, int, int, const char* path);
  // Drops the records and starts a new inflate stream; 1 when zlib accepted it.
  int reset();
  // Ends the inflate stream; zlib's result.
  int zlib_decompress_finish();

  // The downloader's callbacks (the context is this object).
  static int download_data_callback(void* self, const unsigned char* data, int len);
  static void download_progress_callback(void* self, int received, int expected);
  // Splits inflated text into lines; 0 after a malformed line or a bound.
  int download_data_callback_uncompressed(const unsigned char* text, int len);

  Buffer line;
  rbq_file_manifest_entry* entries = nullptr;
  rbq_file_manifest_entry** tail = &entries;
  int entry_count = 0;
  z_stream stream;
  void* user_context = nullptr;
  void (*progress_callback)(void* user, int received, int expected) = nullptr;

  int stream_ended = 0;    // inflate reached the end of the compressed data
  int failed = 0;          // a malformed line, an inflate error or a bound
  int64_t inflated_bytes = 0;

 private:
  void drop_entries();
  int fail();

  int stream_open = 0;
  std::unique_ptr<unsigned char[]> output;
};
