// A scripted TLS game server on 127.0.0.1 for tests and demonstrations.
//
//   embermoor-game-server --script FILE [--port N] [--ca-out PATH]
//                         [--record PATH] [--connections N]
//
// It makes a test certificate authority and a certificate for "localhost",
// writes the authority's certificate to --ca-out (point SSL_CERT_FILE at it so
// the client trusts the server), then plays the script to every client that
// connects. Whatever the clients send is written to --record. It stops after
// --connections scripts have run to their end, or on SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "game_server_script.h"
#include "kess_test_net.h"

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void on_signal(int) { stop_requested = 1; }

int usage() {
  std::fprintf(stderr,
               "usage: embermoor-game-server --script FILE [--port N] [--ca-out PATH] [--record PATH] "
               "[--connections N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string script_path, ca_out, record_path;
  int port = 3102, connections = 0;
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
    else
      return usage();
  }
  if (script_path.empty() || port < 0 || port > 65535) return usage();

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
  if (!ca_out.empty() && !kess_test::write_test_ca_pem(ca_out)) {
    std::fprintf(stderr, "embermoor-game-server: cannot write '%s'\n", ca_out.c_str());
    return 1;
  }

  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  kess_test::server_options options;
  options.tls = true;
  options.port = port;
  try {
    kess_test::script_server server(script, options);
    std::printf("embermoor-game-server: listening on 127.0.0.1:%d\n", server.port());
    std::fflush(stdout);
    size_t recorded = 0;
    while (!stop_requested && (connections == 0 || server.completed() < connections)) {
      server.wait_done(connections > 0 ? connections : 1 << 30, 100);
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
