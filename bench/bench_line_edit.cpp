// The command line under typing, as the player meets it: real key presses
// (XTest) on the X server go through the toolkit and the line edit's key
// handler into the main frame's input line, which holds either nothing or
// 4,000 characters before each run of keys (the cost of a key must not grow
// with the line). Also the server's telnet echo toggles that change nothing,
// through the stream parser, with a 4,000-character line.
//
// Needs an X server of its own (run it under xvfb-run; the test suite's smoke
// run gives it one): the keys go to whichever window has the focus.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kess_mw.h"
#include "tconfig.h"

// After every other header: Xlib defines macros such as None and Status.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int keys_per_fill = 200;

kess_mw* frame = nullptr;
Display* keyboard = nullptr;

kess_line_edit& line() { return frame->input_window->line_edit; }

// The line holding `length` characters of words, as pasted text holds, the
// caret at its end.
void fill_line(int length) {
  wxString text;
  while (int(text.length()) < length) text += "look at the ember gate ";
  text.Truncate(size_t(length));
  line().SetValue(text);
  line().SetInsertionPointEnd();
}

// One press and release of the A key; runs the toolkit until the letter is on
// the line. False when it never arrives.
bool type_one_key(KeyCode code) {
  const long before = line().GetLastPosition();
  XTestFakeKeyEvent(keyboard, code, True, CurrentTime);
  XTestFakeKeyEvent(keyboard, code, False, CurrentTime);
  XFlush(keyboard);
  for (int spins = 0; spins < 1000000; spins++) {
    wxTheApp->Yield(true);
    if (line().GetLastPosition() > before) return true;
  }
  return false;
}

void BM_KeyIntoTheLine(benchmark::State& state) {
  const int length = int(state.range(0));
  const KeyCode a = XKeysymToKeycode(keyboard, XK_a);
  fill_line(length);
  int typed = 0;
  for (auto _ : state) {
    if (typed == keys_per_fill) {
      state.PauseTiming();
      fill_line(length);
      typed = 0;
      state.ResumeTiming();
    }
    if (!type_one_key(a)) {
      state.SkipWithError("a key press never reached the line (no focus?)");
      break;
    }
    typed++;
  }
  state.counters["line_length"] = length;
}
BENCHMARK(BM_KeyIntoTheLine)->Arg(0)->Arg(4000)->Unit(benchmark::kMicrosecond);

// IAC DONT ECHO repeated while typing is already hidden: each block holds 64
// toggles that change nothing.
void BM_RepeatedEchoToggle(benchmark::State& state) {
  fill_line(4000);
  std::string block;
  for (int i = 0; i < 64; i++) block += "\xff\xfe\x01";
  frame->process_socket_data(block.data(), int(block.size()));
  for (auto _ : state) frame->process_socket_data(block.data(), int(block.size()));
  frame->enable_local_echo();
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_RepeatedEchoToggle)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The frame's settings and debug log go to a home of its own.
  char home[] = "/tmp/bench_line_edit.XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("HOME", home, 1);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  keyboard = XOpenDisplay(nullptr);
  if (!keyboard) return 1;

  TConfig::setup_default_config("");
  frame = new kess_mw("Embermoor", wxPoint(0, 0), wxSize(984, 728));
  frame->update_timer.Stop();  // never connects: only its tick would
  frame->Show();
  frame->Raise();
  line().SetFocus();
  // Without a window manager the focus may follow the pointer instead.
  const wxPoint on_line = line().GetScreenRect().GetPosition() + wxPoint(20, 5);
  XTestFakeMotionEvent(keyboard, DefaultScreen(keyboard), on_line.x, on_line.y, CurrentTime);
  XFlush(keyboard);
  for (int i = 0; i < 50; i++) wxTheApp->Yield(true);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  frame->Destroy();
  for (int i = 0; i < 10; i++) wxTheApp->Yield(true);
  XCloseDisplay(keyboard);
  wxTheApp->OnExit();
  wxEntryCleanup();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return 0;
}
