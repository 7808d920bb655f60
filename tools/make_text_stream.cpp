// Writes the generated stream of coloured game lines (text_stream_gen.h).
//
//   make_text_stream LINES FILE            the raw stream
//   make_text_stream LINES FILE --script   a local game server script that
//       sends it (kess_stream_gen::server_script, no idle time)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text_stream_gen.h"

int main(int argc, char** argv) {
  if (argc < 3 || std::atol(argv[1]) < 1) {
    std::fprintf(stderr, "usage: make_text_stream LINES FILE [--script]\n");
    return 2;
  }
  const long lines = std::atol(argv[1]);
  std::string out;
  if (argc > 3 && std::strcmp(argv[3], "--script") == 0)
    out = kess_stream_gen::server_script(lines, 0);
  else
    kess_stream_gen::generate(lines, &out);
  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
