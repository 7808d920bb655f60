// The whole client end to end: the real client program, under the X server of
// DISPLAY, connects to the local game server over TLS and receives the
// generated stream of coloured lines (tools/text_stream_gen.h, 400,000 lines,
// 54 MB), followed by the line "END-OF-STREAM" and a log-in tag that the
// client answers on its next tick. Beside it, the same stream from the same
// server goes to tintin++ (headless: -G -H, output to /dev/null; a script
// that connects with #ssl, answers that line and ends on the disconnect).
//
// Reported per program: seconds from the client's first line reaching the
// server (the stream starts then) to its answer, resident bytes per stored
// line, and for the client also the time from its start to its main window
// being mapped and its CPU use while connected with nothing arriving. The
// "vs_tintin" run reports the ratio client / tintin++ of the stream times.
//
// Run by hand (it needs port 3102 free, an X server and tintin++):
//   xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" build-rel/bench/bench_end_to_end
// EMBERMOOR_E2E_CLIENT, EMBERMOOR_E2E_SERVER, EMBERMOOR_E2E_TINTIN and
// EMBERMOOR_E2E_LINES override the programs and the line count. With
// --benchmark_min_time=0.01 (the smoke run of the test suite) it runs nothing.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "text_stream_gen.h"

// After every other header: Xlib defines macros such as None and Status.
#include <X11/Xlib.h>

namespace {

using clock_type = std::chrono::steady_clock;

const char* setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return bool(out);
}

bool port_free(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& env, const char* out_path) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) putenv(strdup(e.c_str()));
  if (out_path) {
    FILE* out = std::fopen(out_path, "w");
    if (out) {
      dup2(fileno(out), 1);
      dup2(fileno(out), 2);
    }
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

void stop(pid_t pid, int signal_number) {
  if (pid <= 0) return;
  kill(pid, signal_number);
  for (int i = 0; i < 500; i++) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

long resident_bytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6) * 1024;
  return 0;
}

// CPU time a process has run, in seconds: the scheduler's nanosecond counts
// of all its threads (the clock ticks of /proc/PID/stat are too coarse for
// a fraction of a percent over a few seconds).
double cpu_seconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  long long ns = 0;
  if (DIR* dir = opendir(tasks.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
      long long task_ns = 0;
      if (in >> task_ns) ns += task_ns;
    }
    closedir(dir);
  }
  return double(ns) / 1e9;
}

// Waits until pred() holds; false after timeout_s seconds.
template <typename Pred>
bool wait_for(Pred pred, double timeout_s, int poll_us = 500) {
  const auto end = clock_type::now() + std::chrono::duration<double>(timeout_s);
  while (clock_type::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(poll_us));
  }
  return false;
}

// Watches the X server of DISPLAY for the first top-level window to be
// mapped: the event arrives when the server maps it, so no polling delays
// the measure nor loads the machine while the program starts.
class map_watch {
 public:
  map_watch() : display(XOpenDisplay(nullptr)) {
    if (!display) return;
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
  }
  ~map_watch() {
    if (display) XCloseDisplay(display);
  }
  // Waits up to timeout_s seconds; false when no window was mapped.
  bool wait(double timeout_s) {
    if (!display) return false;
    const auto end = clock_type::now() + std::chrono::duration<double>(timeout_s);
    for (;;) {
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now()).count();
      if (left <= 0) return false;
      pollfd p{ConnectionNumber(display), POLLIN, 0};
      poll(&p, 1, int(left));
    }
  }

 private:
  Display* display;
};

struct run_result {
  bool ok = false;
  std::string error;
  double stream_seconds = 0;
  double bytes_per_line = 0;
  double mapped_ms = 0;
  double idle_core_percent = 0;
};

struct environment {
  std::string dir, script_path, ca_path, record_path;
  long lines = 0;
  std::string server, client, tintin;
};

// The server runs one connection of `script`; its CA and record go to dir.
pid_t start_server(const environment& e, const std::string& script) {
  std::remove(e.record_path.c_str());
  std::remove(e.ca_path.c_str());
  write_file(e.script_path, script);
  const pid_t pid = start({e.server, "--script", e.script_path, "--port", "3102", "--ca-out", e.ca_path, "--record",
                           e.record_path, "--connections", "1"},
                          {}, (e.dir + "/server.out").c_str());
  wait_for([&] { return access(e.ca_path.c_str(), R_OK) == 0; }, 10);
  return pid;
}

std::string stream_script(const environment& e, int idle_ms) { return kess_stream_gen::server_script(e.lines, idle_ms); }

// Times from the first line the program sends to its "tqlstatus" answer.
bool time_stream(const environment& e, pid_t pid, run_result* r, long* rss_before, long* rss_after) {
  if (!wait_for([&] { return read_file(e.record_path).find('\n') != std::string::npos; }, 30)) {
    r->error = "no first line from the program";
    return false;
  }
  const auto t0 = clock_type::now();
  *rss_before = resident_bytes(pid);
  if (!wait_for([&] { return read_file(e.record_path).find("tqlstatus") != std::string::npos; }, 600, 1000)) {
    r->error = "the stream was not handled within 600 s";
    return false;
  }
  r->stream_seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
  *rss_after = resident_bytes(pid);
  r->bytes_per_line = double(*rss_after - *rss_before) / double(e.lines);
  return true;
}

run_result run_client(const environment& e) {
  run_result r;
  const int idle_ms = 18000;
  const pid_t server = start_server(e, stream_script(e, idle_ms));
  const std::string home = e.dir + "/home";
  mkdir(home.c_str(), 0700);
  map_watch mapped;
  const auto launched = clock_type::now();
  const pid_t client = start({e.client}, {"HOME=" + home, "SSL_CERT_FILE=" + e.ca_path}, (e.dir + "/client.out").c_str());
  if (mapped.wait(30)) r.mapped_ms = std::chrono::duration<double, std::milli>(clock_type::now() - launched).count();
  long before = 0, after = 0;
  if (time_stream(e, client, &r, &before, &after)) {
    // Connected, logged in, nothing arriving: CPU over 5 s, from 11 s after
    // the log-in (the toolkit blinks the input line's cursor for 10 s after
    // the last input).
    std::this_thread::sleep_for(std::chrono::seconds(11));
    const double cpu0 = cpu_seconds(client);
    const auto t0 = clock_type::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double wall = std::chrono::duration<double>(clock_type::now() - t0).count();
    r.idle_core_percent = 100.0 * (cpu_seconds(client) - cpu0) / wall;
    r.ok = true;
  }
  stop(client, SIGTERM);
  stop(server, SIGTERM);
  return r;
}

run_result run_tintin(const environment& e) {
  run_result r;
  const pid_t server = start_server(e, stream_script(e, 0));
  const std::string home = e.dir + "/tthome";
  mkdir(home.c_str(), 0700);
  const std::string script = e.dir + "/bench.tin";
  write_file(script,
             "#event {SESSION DISCONNECTED} {#end}\n"
             "#action {END-OF-STREAM} {#send tqlstatus}\n"
             "#ssl bench localhost 3102\n"
             "#send {_Tessary tintin}\n");
  const pid_t tt = start({e.tintin, "-G", "-H", script}, {"HOME=" + home, "TERM=xterm"}, "/dev/null");
  long before = 0, after = 0;
  r.ok = time_stream(e, tt, &r, &before, &after);
  stop(tt, SIGTERM);
  stop(server, SIGTERM);
  return r;
}

environment make_environment() {
  environment e;
  char pattern[] = "/tmp/embermoor-e2e-XXXXXX";
  e.dir = mkdtemp(pattern) ? pattern : "/tmp";
  e.script_path = e.dir + "/stream.script";
  e.ca_path = e.dir + "/ca.pem";
  e.record_path = e.dir + "/received.txt";
  e.lines = std::atol(setting("EMBERMOOR_E2E_LINES", "400000"));
  e.server = setting("EMBERMOOR_E2E_SERVER", EMBERMOOR_E2E_SERVER);
  e.client = setting("EMBERMOOR_E2E_CLIENT", EMBERMOOR_E2E_CLIENT);
  e.tintin = setting("EMBERMOOR_E2E_TINTIN", "/usr/games/tt++");
  return e;
}

double last_client_seconds = 0, last_tintin_seconds = 0;

void BM_client_end_to_end(benchmark::State& state) {
  const environment e = make_environment();
  if (!port_free(3102)) {
    state.SkipWithError("port 3102 is taken");
    return;
  }
  for (auto _ : state) {
    const run_result r = run_client(e);
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    state.SetIterationTime(r.stream_seconds);
    last_client_seconds = r.stream_seconds;
    state.counters["stream_s"] = r.stream_seconds;
    state.counters["resident_bytes_per_line"] = r.bytes_per_line;
    state.counters["window_mapped_ms"] = r.mapped_ms;
    state.counters["idle_core_percent"] = r.idle_core_percent;
  }
}
BENCHMARK(BM_client_end_to_end)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_tintin_end_to_end(benchmark::State& state) {
  const environment e = make_environment();
  if (access(e.tintin.c_str(), X_OK) != 0) {
    state.SkipWithError("no tintin++ (apt-get install tintin++)");
    return;
  }
  if (!port_free(3102)) {
    state.SkipWithError("port 3102 is taken");
    return;
  }
  for (auto _ : state) {
    const run_result r = run_tintin(e);
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    state.SetIterationTime(r.stream_seconds);
    last_tintin_seconds = r.stream_seconds;
    state.counters["stream_s"] = r.stream_seconds;
    state.counters["resident_bytes_per_line"] = r.bytes_per_line;
    state.counters["client_over_tintin"] = last_client_seconds > 0 ? last_client_seconds / r.stream_seconds : 0;
  }
}
BENCHMARK(BM_tintin_end_to_end)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++)
    if (std::strcmp(argv[i], "--benchmark_min_time=0.01") == 0) {
      std::printf("end-to-end benchmark: run by hand only (see its header)\n");
      return 0;
    }
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
