// libFuzzer entry for the game stream parser. Input: a count byte and that
// many piece sizes (1 to 64 each), a stop byte, then the stream. The stream is
// parsed whole, and cut into the chosen pieces (each piece a separate read)
// with the parse stopped after the tags the stop byte marks (tag k when bit
// k % 8 is set), the rest of the piece passed in again as a turn of reading
// does; the text, tags, echo changes and bells must not depend on the cuts
// or stops, and every event must respect the parser's limits. Built as fuzz_socket_protocol with clang
// (tools/fuzz.sh); the unit test replays its seeds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kess_debug_log.h"
#include "kess_fuzz_input.h"
#include "socket_protocol.h"

namespace {

using kess_fuzz::require;

// Records the events, joining neighbouring text runs (their cut may differ).
class recorder : public kess_stream_sink {
 public:
  void stream_text(const char* text, int count) override {
    require(count > 0 && count <= kess_stream_parser::max_text_run);
    if (events.empty() || events.back()[0] != 'x') events.push_back("x");
    events.back().append(text, size_t(count));
  }
  void stream_tag(const char* name, const char* data, int length) override {
    const size_t name_length = std::strlen(name);
    require(name_length <= size_t(kess_stream_parser::max_name));
    require(length >= 0 && length <= kess_stream_parser::max_data && data[length] == 0);
    events.push_back("t" + std::string(name, name_length) + '\0' + std::string(data, size_t(length)));
    if (parser && (stops >> (tags++ % 8)) & 1) parser->stop_after_tag();
  }
  void stream_local_echo(int on) override { events.push_back(on ? "e1" : "e0"); }
  void stream_bell() override { bells++; }
  void stream_warning(const char* text) override { require(std::strlen(text) < 8000); }

  std::vector<std::string> events;
  int bells = 0;
  kess_stream_parser* parser = nullptr;  // set: stops after the tags marked in `stops`
  unsigned stops = 0;
  unsigned tags = 0;
};

// Parses n bytes at p, passing the rest in again after each stop.
void feed(kess_stream_parser& parser, const char* p, int n) {
  while (n > 0) {
    const int taken = parser.process(p, n);
    require(taken > 0 && taken <= n);
    p += taken;
    n -= taken;
  }
}

recorder parse(const std::string& stream, const std::vector<size_t>& pieces, unsigned stops) {
  recorder sink;
  auto parser = std::make_unique<kess_stream_parser>(&sink);
  if (stops) {
    sink.parser = parser.get();
    sink.stops = stops;
  }
  size_t at = 0;
  for (size_t piece : pieces) {
    if (at >= stream.size()) break;
    const size_t n = piece < stream.size() - at ? piece : stream.size() - at;
    feed(*parser, stream.data() + at, int(n));
    at += n;
  }
  if (at < stream.size()) feed(*parser, stream.data() + at, int(stream.size() - at));
  return sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  disable_library_code_notify();
  const int saved_level = kess_client_debug_log_level.load();
  kess_client_debug_log_level = 2;  // the warnings are formatted too
  const size_t count = data[0] % 32;
  std::vector<size_t> pieces;
  size_t at = 1;
  for (; at < size && pieces.size() < count; at++) pieces.push_back(1 + data[at] % 64);
  const unsigned stops = at < size ? data[at++] : 0;
  const std::string stream(reinterpret_cast<const char*>(data) + at, size - at);
  const recorder whole = parse(stream, {}, 0);
  const recorder split = parse(stream, pieces, stops);
  require(whole.events == split.events && whole.bells == split.bells);
  kess_client_debug_log_level = saved_level;
  enable_library_code_notify();
  return 0;
}
