// A scripted TLS game server on 127.0.0.1 for tests and demonstrations.
//
//   embermoor-game-server --script FILE [--port N] [--ca-out PATH]
//                         [--record PATH] [--connections N]
//                         [--soundpack DIR [--web-port N]]
//
// It makes a test certificate authority and a certificate for "localhost",
// writes the authority's certificate to --ca-out (point SSL_CERT_FILE at it so
// the client trusts the server), then plays the script to every client that
// connects. Whatever the clients send is written to --record. It stops after
// --connections scripts have run to their end, or on SIGINT or SIGTERM.
//
// With --soundpack it also serves every file under DIR as a sound pack over
// plain HTTP on 127.0.0.1:--web-port (80 by default): "/soundpack/<name>", and
// the gzip list of them all at "/soundpack/file_manifest_audio.txt.gz". A
// client built for the web host "localhost" installs that pack.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game_server_script.h"
#include "kess_test_gzip.h"
#include "kess_test_net.h"

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void on_signal(int) { stop_requested = 1; }

int usage() {
  std::fprintf(stderr,
               "usage: embermoor-game-server --script FILE [--port N] [--ca-out PATH] [--record PATH] "
               "[--connections N] [--soundpack DIR [--web-port N]]\n");
  return 2;
}

// A hash text for the list: the pack's files are compared by it, never
// checked against it.
std::string list_hash(const std::string& content) {
  unsigned long long h = 1469598103934665603ull;
  for (unsigned char c : content) h = (h ^ c) * 1099511628211ull;
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%08zx", h, content.size());
  return text;
}

// Publishes every regular file under dir and their list; the number of files.
int publish_soundpack(kess_test::http_file_server& web, const std::string& dir) {
  namespace fs = std::filesystem;
  std::string list = "# Sound pack served by embermoor-game-server\n";
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), dir).generic_string();
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    web.put("/soundpack/" + name, content.str());
    list += list_hash(content.str()) + " " + std::to_string(content.str().size()) + " " + name + "\n";
    count++;
  }
  web.put("/soundpack/file_manifest_audio.txt.gz", kess_test::gzip_text(list));
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  std::string script_path, ca_out, record_path, soundpack;
  int port = 3102, connections = 0, web_port = 80;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    if (arg == "--script")
      script_path = value;
    else if (arg == "--port")
      port = std::atoi(value);
    else if (arg == "--ca-out")
      ca_out = value;
    else if (arg == "--record")
      record_path = value;
    else if (arg == "--connections")
      connections = std::atoi(value);
    else if (arg == "--soundpack")
      soundpack = value;
    else if (arg == "--web-port")
      web_port = std::atoi(value);
    else
      return usage();
  }
  if (script_path.empty() || port < 0 || port > 65535 || web_port < 0 || web_port > 65535) return usage();

  std::ifstream in(script_path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "embermoor-game-server: cannot read '%s'\n", script_path.c_str());
    return 1;
  }
  std::stringstream source;
  source << in.rdbuf();
  kess_test::script script;
  std::string error;
  if (!game_server_parse_script(source.str(), &script, &error)) {
    std::fprintf(stderr, "embermoor-game-server: %s: %s\n", script_path.c_str(), error.c_str());
    return 1;
  }
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  kess_test::server_options options;
  options.tls = true;
  options.port = port;
  try {
    std::unique_ptr<kess_test::http_file_server> web;
    if (!soundpack.empty()) {
      web = std::make_unique<kess_test::http_file_server>(web_port);
      const int files = publish_soundpack(*web, soundpack);
      std::printf("embermoor-game-server: sound pack of %d files on http://127.0.0.1:%d/soundpack/\n", files,
                  web->port());
    }
    kess_test::script_server server(script, options);
    // Only a server that holds the port replaces the authority file: a second
    // server on a busy port leaves the first one's file alone.
    if (!ca_out.empty() && !kess_test::write_test_ca_pem(ca_out)) {
      std::fprintf(stderr, "embermoor-game-server: cannot write '%s'\n", ca_out.c_str());
      return 1;
    }
    std::printf("embermoor-game-server: listening on 127.0.0.1:%d\n", server.port());
    std::fflush(stdout);
    size_t recorded = 0;
    while (!stop_requested && (connections == 0 || server.completed() < connections)) {
      // The record follows every arrival at once (benchmarks time by it).
      server.wait_received_more(recorded, connections > 0 ? connections : 1 << 30, 100);
      const std::string received = server.received();
      if (!record_path.empty() && received.size() != recorded) {
        std::ofstream(record_path, std::ios::binary | std::ios::trunc) << received;
        recorded = received.size();
      }
    }
    if (!record_path.empty()) std::ofstream(record_path, std::ios::binary | std::ios::trunc) << server.received();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "embermoor-game-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
