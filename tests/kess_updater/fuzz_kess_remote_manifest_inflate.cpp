// libFuzzer entry for the server list's inflate and line split: the first
// byte chooses the block size and whether the rest is fed as compressed data
// (through inflate) or as inflated text; the records must then be well formed
// and within their bound. Its seeds are in
// fuzz_corpus/kess_remote_manifest_inflate/.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kess_debug_log.h"
#include "kess_remote_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  disable_library_code_notify();
  const size_t block = 1 + data[0] % 64;
  const bool compressed = (data[0] & 0x80) == 0;
  http_fetch_remote_manifest_data list;
  if (!list.reset()) std::abort();
  for (size_t at = 1; at < size; at += block) {
    const int n = int(size - at < block ? size - at : block);
    const int go_on = compressed ? http_fetch_remote_manifest_data::download_data_callback(&list, data + at, n)
                                 : list.download_data_callback_uncompressed(data + at, n);
    if (!go_on) break;
  }
  list.zlib_decompress_finish();
  int count = 0;
  for (const rbq_file_manifest_entry* e = list.entries; e; e = e->next, count++)
    if (!e->name || !*e->name || !e->hash || std::strlen(e->hash) < 10) std::abort();
  if (count != list.entry_count || count > rbq_remote_max_records || (list.failed && count != 0)) std::abort();
  enable_library_code_notify();
  return 0;
}
