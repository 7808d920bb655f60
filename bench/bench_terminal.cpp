// The terminal's text road and drawing:
//  - the generated stream of 400,000 coloured lines (54 MB) through the stream parser into
//    the main display in 10000-byte blocks (MB/s), and the resident memory per
//    stored line afterwards;
//  - re-wrapping 100,000 stored lines to a new width;
//  - painting one full view of 50 lines by 120 columns.
// Needs a display (run under xvfb-run). With --benchmark_min_time=0.01 (the
// smoke run of the test suite) the stream is cut to a hundredth.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "kess_bitmap.h"
#include "kess_font.h"
#include "kess_main_window.h"
#include "socket_protocol.h"
#include "text_stream_gen.h"

namespace {

// The smoke run's flag is checked in main before any benchmark runs, so this count is already
// final when BM_stream_into_main_display builds its stream.
int stream_lines = 400000;

// Reads the resident page count, the second field of /proc/self/statm, and scales it by the page
// size: 25,000 pages of 4096 bytes give 102,400,000. An unreadable file or a failed parse gives 0.
long resident_bytes() {
  long pages_total = 0, pages_resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
  std::fclose(f);
  return pages_resident * sysconf(_SC_PAGESIZE);
}

// The generated stream: about 135 bytes per line on the wire, 3 to 9 colour
// changes per line (tools/text_stream_gen.h).
std::string coloured_stream(int lines) {
  std::string out;
  // 140 bytes per line is a little above the stream's 135, so generate can append without
  // regrowing: 400,000 lines reserve 56,000,000 bytes.
  out.reserve(static_cast<size_t>(lines) * 140);
  kess_stream_gen::generate(lines, &out);
  return out;
}

// Only text runs reach the display; tags, echo changes, bells and warnings are dropped, so the
// time covers the parser and the display alone.
class display_sink : public kess_stream_sink {
 public:
  explicit display_sink(kess_ansi_display* d) : display(d) {}
  void stream_text(const char* text, int count) override { display->display_socket_data(text, count); }
  void stream_tag(const char*, const char*, int) override {}
  void stream_local_echo(int) override {}
  void stream_bell() override {}
  void stream_warning(const char*) override {}
  kess_ansi_display* display;
};

// The display is created as a child of the frame, so deleting the frame destroys both. It needs
// global_font, which main creates before any benchmark runs.
struct terminal_window {
  terminal_window() {
    frame = new wxFrame(nullptr, wxID_ANY, "bench");
    display = new kess_main_window(frame, wxID_ANY, "");
    display->set_initial_font(global_font);
    display->SetSize(0, 0, 1000, 700);
  }
  ~terminal_window() { delete frame; }
  wxFrame* frame;
  kess_main_window* display;
};

void BM_stream_into_main_display(benchmark::State& state) {
  const std::string stream = coloured_stream(stream_lines);
  const int block = 10000;
  for (auto _ : state) {
    // Building the window and taking the memory baseline stay outside the timed part.
    state.PauseTiming();
    terminal_window* window = new terminal_window;
    display_sink sink(window->display);
    kess_stream_parser parser(&sink);
    const long before = resident_bytes();
    state.ResumeTiming();
    for (size_t at = 0; at < stream.size(); at += block) {
      const int n = static_cast<int>(stream.size() - at < size_t(block) ? stream.size() - at : size_t(block));
      // Clearing the flag before each block lets refresh_text run at most once per block, and only
      // when that block changed the display.
      window->display->display_changed = 0;
      parser.process(stream.data() + at, n);
      if (window->display->display_changed) window->display->refresh_text();
    }
    state.PauseTiming();
    const long lines = window->display->text->get_last_line();
    // This is the growth in resident memory since before the window was built, spread over the
    // lines the display stored.
    state.counters["resident_bytes_per_line"] = static_cast<double>(resident_bytes() - before) / lines;
    state.counters["stored_lines"] = static_cast<double>(lines);
    delete window;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_stream_into_main_display)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_rewrap_100000_lines(benchmark::State& state) {
  kess_textctrl_store store;
  int widths[256] = {};
  // Only printable ASCII gets a width, 8 pixels each, so 80 columns are 640 pixels and 120 columns
  // are 960.
  for (int c = 32; c < 127; c++) widths[c] = 8;
  store.set_character_widths(widths);
  store.set_line_height(16);
  store.set_view_size(8 * 120, 800);
  const std::string line(100, 'x');
  // Each line is 100 characters, 800 pixels, with a space after the 60th. At 640 pixels it wraps
  // there into two rows; at 960 it fits on one. The red value changes with every line.
  for (int i = 0; i < 100000; i++) {
    store.text_color = kess_color(i & 255, 0, 0);
    store.AppendRawText((line.substr(0, 60) + " " + line.substr(0, 39) + "\n").c_str());
  }
  int width = 8 * 80;
  for (auto _ : state) {
    store.set_view_size(width, 800);
    store.recalc_line_sizes();
    // The width alternates between 80 and 120 columns, so every pass really re-wraps all 100,000
    // lines.
    width = width == 8 * 80 ? 8 * 120 : 8 * 80;
  }
  state.counters["lines_after"] = store.get_last_line();
}
BENCHMARK(BM_rewrap_100000_lines)->Unit(benchmark::kMillisecond);

void BM_paint_50_by_120(benchmark::State& state) {
  terminal_window window;
  kess_textctrl* text = window.display->text;
  const int cw = text->get_character_width('x');
  const int lh = text->get_line_height();
  // This sizes the display so its text view holds exactly 120 columns by 50 lines, plus fixed
  // pixel margins and the scrollbar.
  window.display->SetSize(0, 0, 120 * cw + 4 + window.display->get_scrollbar_width() + 2, 50 * lh + 4);
  // 60 lines are more than the 50 that show, so the painted view is full.
  const std::string stream = coloured_stream(60);
  window.display->display_socket_data(stream.data(), static_cast<int>(stream.size()));
  kess_bitmap view(text->get_view_width(), text->get_view_height());
  for (auto _ : state) text->repaint_dc(view);
}
BENCHMARK(BM_paint_50_by_120)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++)
    if (std::strcmp(argv[i], "--benchmark_min_time=0.01") == 0) stream_lines = 4000;
  wxApp::SetInstance(new wxApp);
  // Passing a separate count of 1 gives the toolkit only the program name and leaves argc
  // untouched for benchmark::Initialize.
  int wx_argc = 1;
  if (!wxEntryStart(wx_argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "cannot start the GUI toolkit (is DISPLAY set?)\n");
    return 1;
  }
  // Fonts need the running toolkit and must exist before terminal_window is built.
  kess_create_shared_fonts();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}
