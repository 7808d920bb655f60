// libFuzzer entry for the HTTP receive engine in both roles. Input: a role
// byte (0 mod 3: server; 1: client after GET; 2: client after HEAD), a count
// byte and that many piece sizes (mod 16 each), then the received bytes. The
// bytes are fed whole and cut into the chosen pieces; the callbacks, the
// result, what the engine queues to send and the cookies kept must not depend
// on the cut. Built as fuzz_kess_http_receive with clang (tools/fuzz.sh); the
// unit test replays its seeds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "http_recorder.h"
#include "kess_debug_log.h"
#include "kess_fuzz_input.h"

namespace {

struct outcome {
  std::vector<std::string> events;
  int result;
  std::string sent;
  int cookies;
  bool operator==(const outcome& o) const {
    return events == o.events && result == o.result && sent == o.sent && cookies == o.cookies;
  }
};

outcome run(int role, const std::string& input, const std::vector<size_t>& pieces) {
  kess_test::http_recorder r;
  if (role == 1) r.engine.start_http_GET("h", "/");
  if (role == 2) r.engine.start_http_HEAD("h", "/");
  r.take_tx();
  outcome o;
  o.result = kess_test::feed_pieces(r.engine, input, pieces);
  r.engine.indicate_connection_closed();
  o.events = r.events;
  o.sent = r.take_tx();
  o.cookies = 0;
  for (const kess_http_cookie* c = r.engine.received_cookies; c; c = c->next) o.cookies++;
  kess_fuzz::require(o.cookies <= kess_http_data_processor_oline::max_cookies);
  kess_fuzz::require(r.engine.header_lines <= kess_http_data_processor_oline::max_head_lines + 1);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  disable_library_code_notify();
  const int role = data[0] % 3;
  const size_t count = data[1] % 32;
  std::vector<size_t> pieces;
  size_t at = 2;
  for (; at < size && pieces.size() < count; at++) pieces.push_back(1 + data[at] % 16);
  const std::string input(reinterpret_cast<const char*>(data) + at, size - at);
  kess_fuzz::require(run(role, input, {}) == run(role, input, pieces));
  enable_library_code_notify();
  return 0;
}
