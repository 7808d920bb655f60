// libFuzzer entry for the automap's map decoder: the input is a run of "map"
// tags separated by NUL bytes, each handed over in a buffer of its exact
// length, with animation steps and failed walks in between; the first byte
// chooses the cell size. The queue stays bounded and every transition ends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "kess_automap_state.h"
#include "kess_debug_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int saved_level = kess_client_debug_log_level;
  kess_client_debug_log_level = 0;
  kess_automap_state map(size ? data[0] % 50 : 11);
  size_t start = size ? 1 : 0;
  while (start <= size) {
    const uint8_t* end =
        start < size ? static_cast<const uint8_t*>(std::memchr(data + start, 0, size - start)) : nullptr;
    const size_t len = end ? static_cast<size_t>(end - (data + start)) : size - start;
    std::unique_ptr<char[]> tag(new char[len ? len : 1]);
    if (len) std::memcpy(tag.get(), data + start, len);
    map.display_socket_data(tag.get(), static_cast<int>(len));
    for (size_t i = 0; i < len % 7; i++) map.periodic_update();
    const char step[2] = {static_cast<char>('0' + len % 10), 0};
    map.walk_fail(step, 1);
    if (map.queued_count() > automap_queue_limit) __builtin_trap();
    start += len + 1;
  }
  // Every transition ends: a step moves each offset by at least a pixel.
  for (int i = 0; i < 100000 && (map.map_in_transition() || map.queued_count()); i++) map.periodic_update();
  if (map.map_in_transition() || map.queued_count()) __builtin_trap();
  kess_client_debug_log_level = saved_level;
  return 0;
}
