// Throughput of the stream parser on a recorded-style game session: coloured
// text with tags, fed in 10000-byte blocks as the socket handler reads them.
// The displays are not drawn; their inputs are only counted.
#include <benchmark/benchmark.h>

#include <string>

#include "socket_protocol.h"

namespace {

class counting_sink : public kess_stream_sink {
 public:
  void stream_text(const char*, int count) override {
    runs++;
    text_bytes += count;
  }
  void stream_tag(const char*, const char*, int length) override {
    tags++;
    tag_bytes += length;
  }
  void stream_local_echo(int) override {}
  void stream_bell() override {}
  void stream_warning(const char*) override {}
  long runs = 0, text_bytes = 0, tags = 0, tag_bytes = 0;
};

// About 1 MB of what a busy session looks like: room descriptions and chat in
// ANSI colours (their ';' doubled, as the server sends it), prompts, and the
// status, map and group tags between them.
std::string session() {
  const std::string room =
      "\x1b[1m\x1b[36mThe Ember Gate\x1b[0m\r\n"
      "   Soot-blackened stones rise on either side of a gate of old iron. A cold wind\r\n"
      "carries ash from the north; the road bends east toward the market square.\r\n"
      "\x1b[0m\x1b[32mObvious exits: north east south\x1b[0m\r\n"
      "\x1b[1m\x1b[33mA town guard\x1b[0m stands here, watching the road.\r\n";
  const std::string chat = "\x1b[0m\x1b[35m[Gossip] Alwen: anyone selling a lantern? will pay well;; ask me\x1b[0m\r\n";
  const std::string tags =
      ";shp;412 450 90 120 300 310;ehp;"
      ";sdirs;AV;edirs;"
      ";smap;0 0 3 1 5 8 2 0 4 4 1 0 0 7 3;emap;"
      ";sgroup;Alwen 100 100 90\nBrand 80 100 100\n;egroup;"
      ";tpong;";
  const std::string prompt = "\x1b[0m< 412hp 90m 300mv >\r\n";
  std::string out;
  while (out.size() < 1000000) out += room + chat + tags + prompt + chat;
  return out;
}

void BM_process_socket_data(benchmark::State& state) {
  const std::string stream = session();
  const int block = 10000;
  counting_sink sink;
  kess_stream_parser parser(&sink);
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += block) {
      const int n = int(stream.size() - at < size_t(block) ? stream.size() - at : size_t(block));
      parser.process(stream.data() + at, n);
    }
    benchmark::DoNotOptimize(sink.text_bytes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
  state.counters["tags_per_pass"] = double(sink.tags) / double(state.iterations());
}
BENCHMARK(BM_process_socket_data)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
