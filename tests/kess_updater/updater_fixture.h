// A sound-pack folder in a temporary HOME and a loopback web server for the
// updater tests: files are published under /soundpack with their list. Also
// a real nginx, started by the test on a free loopback port, for tests that
// check the client against a server nobody here wrote.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "kess_test_net.h"
#include "kess_updater_connection.h"
#include "temp_home.h"
#include "kess_test_gzip.h"

namespace kess_test {

// A 20-character hash text made from a file's content.
inline std::string hash_of(const std::string& content) {
  unsigned long long h = 1469598103934665603ull;
  for (unsigned char c : content) h = (h ^ c) * 1099511628211ull;
  char text[21];
  std::snprintf(text, sizeof text, "%020llx", h % 100000000000000000ull);
  return text;
}

inline std::string list_line(const std::string& name, const std::string& content) {
  return hash_of(content) + " " + std::to_string(content.size()) + " " + name + "\n";
}

// Every regular file under `root` (relative path -> content).
inline std::map<std::string, std::string> tree_of(const std::string& root) {
  std::map<std::string, std::string> files;
  namespace fs = std::filesystem;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) files[fs::relative(it->path(), root).string()] = read_file(it->path().string());
  }
  return files;
}

class updater_site {
 public:
  updater_site() {
    ::signal(SIGPIPE, SIG_IGN);
    kess_updater_set_connection_override("127.0.0.1", web.port());
  }
  ~updater_site() { kess_updater_set_connection_override(nullptr, 0); }

  // Publishes the list (gzip) at /soundpack/file_manifest_audio.txt.gz.
  void publish_list(const std::string& text) { web.put("/soundpack/file_manifest_audio.txt.gz", gzip_text(text)); }
  void publish_file(const std::string& name, const std::string& content) { web.put("/soundpack/" + name, content); }

  http_file_server web;
};

// Debian's nginx, run by the test itself: one process in the foreground (no
// master, so no change of user: it runs as the test's user), listening on a
// free port of 127.0.0.1 and serving the folder `root`; its configuration,
// logs, pid file and temporary folders all live in `work`. The destructor
// stops it.
class nginx_server {
 public:
  static constexpr const char* binary = "/usr/sbin/nginx";

  nginx_server(const std::string& root, const std::string& work) : work_dir(work) {
    std::filesystem::create_directories(work);
    // Another test may take the free port before nginx binds it: try again.
    for (int attempt = 0; attempt < 3 && !running(); attempt++) start(root, unused_port());
  }
  ~nginx_server() { stop(); }
  nginx_server(const nginx_server&) = delete;
  nginx_server& operator=(const nginx_server&) = delete;

  bool running() const { return pid > 0; }
  int port() const { return listen_port; }
  // What nginx wrote to its error log and its standard error.
  std::string log() const { return read_file(work_dir + "/error.log") + read_file(work_dir + "/stderr.log"); }
  std::string access_log() const { return read_file(work_dir + "/access.log"); }

 private:
  void start(const std::string& root, int port) {
    const std::string& w = work_dir;
    write_file(w + "/nginx.conf",
               "daemon off;\nmaster_process off;\nworker_processes 1;\n"
               "error_log " + w + "/error.log;\npid " + w + "/nginx.pid;\n"
               "events { worker_connections 64; }\n"
               "http {\n"
               "  access_log " + w + "/access.log;\n"
               "  client_body_temp_path " + w + "/client_body;\n  proxy_temp_path " + w + "/proxy;\n"
               "  fastcgi_temp_path " + w + "/fastcgi;\n  uwsgi_temp_path " + w + "/uwsgi;\n"
               "  scgi_temp_path " + w + "/scgi;\n"
               "  default_type application/octet-stream;\n"
               "  server {\n    listen 127.0.0.1:" + std::to_string(port) + ";\n    root " + root + ";\n  }\n"
               "}\n");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (w + "/stderr.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string prefix = w + "/", error_log = w + "/error.log", conf = w + "/nginx.conf";
    const char* argv[] = {"nginx", "-p", prefix.c_str(), "-e", error_log.c_str(), "-c", conf.c_str(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, binary, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return;
    // Ready when the port answers; gone when nginx refused to start.
    for (int waited = 0; waited < 5000; waited += 10) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) return;
      if (answers(port)) {
        pid = child;
        listen_port = port;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }

  static bool answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
  }

  // Fast shutdown on SIGTERM; a process that does not end at once is killed.
  void stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int waited = 0; waited < 2000; waited += 10) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }

  std::string work_dir;
  pid_t pid = -1;
  int listen_port = 0;
};

}  // namespace kess_test
