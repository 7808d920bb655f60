// main() of the GUI test executables: a plain wxApp is created and initialised
// before the tests run, so windows, timers and device contexts work in tests.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/thread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "gui_test.h"

// After every other header: Xlib defines macros such as None and Status.
#include <X11/Xlib.h>

namespace kess_test {

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void pump_events_once() {
  if (wxTheApp) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

bool (*idle_wake_filter)() = nullptr;

void pump_events(int milliseconds) {
  const long long end = now_ms() + milliseconds;
  while (now_ms() < end) pump_events_once();
}

namespace {

// A toolkit assertion fails the running test at once, naming where and what
// it was; the toolkit's own handler would open a dialog and wait for a click
// until the test's time-out. The toolkit calls the handler on the thread
// that asserted and goes on after it returns; GoogleTest takes failures from
// any thread, but one from another thread lands in whichever test runs when
// it happens, so it says that it came from another thread.
void fail_test_on_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg) {
  const std::string where = std::string(file.utf8_str()) + ":" + std::to_string(line);
  ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion failed at " << where << " in "
                                        << func.utf8_str().data() << (wxIsMainThread() ? "" : " (on another thread)")
                                        << ": '" << cond.utf8_str().data() << "': " << msg.utf8_str().data();
}

class test_app : public wxApp {
 public:
  bool OnInit() override { return true; }
  void WakeUpIdle() override {
    if (!idle_wake_filter || idle_wake_filter()) wxApp::WakeUpIdle();
  }
};

// Keeps an event loop active for the whole run so that wxYield and timers work.
class gui_environment : public ::testing::Environment {
 public:
  gui_environment(int argc, char** argv) : argc(argc), argv(argv) {}
  void SetUp() override {
    // A busy X server can refuse a connection for a moment; without a display
    // the run fails outright rather than reporting its tests as skipped.
    Display* held = wait_for_display(10000);
    if (!held) {
      std::fprintf(stderr, "cannot connect to the X display '%s'\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
      std::_Exit(1);
    }
    // The first connection stays open until the toolkit has its own: an X
    // server started without -noreset (plain xvfb-run) resets when its last
    // client leaves, and refuses the connections made while it does.
    wxApp::SetInstance(new test_app);
    const bool started = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    XCloseDisplay(held);
    if (!started) {
      std::fprintf(stderr, "cannot start the GUI toolkit\n");
      std::_Exit(1);
    }
    loop = new wxEventLoop;
    wxEventLoopBase::SetActive(loop);
  }
  void TearDown() override {
    wxEventLoopBase::SetActive(nullptr);
    delete loop;
    wxTheApp->OnExit();
    wxEntryCleanup();
  }

  // A connection to the display, or null when none came within the time.
  static Display* wait_for_display(int milliseconds) {
    const long long end = now_ms() + milliseconds;
    for (;;) {
      if (Display* d = XOpenDisplay(nullptr)) return d;
      if (now_ms() >= end) return nullptr;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

 private:
  int argc;
  char** argv;
  wxEventLoop* loop = nullptr;
};

}  // namespace
}  // namespace kess_test

// LeakSanitizer's settings for every GUI test, also when one is run by hand:
// the suppressions of the toolkit's own allocations.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" KESS_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

int main(int argc, char** argv) {
  // The accessibility bridge would keep a D-Bus connection and its buffers
  // for the rest of the run; the tests do not use it.
  ::setenv("NO_AT_BRIDGE", "1", 1);
  ::testing::InitGoogleTest(&argc, argv);
  wxSetAssertHandler(kess_test::fail_test_on_assert);
  ::testing::AddGlobalTestEnvironment(new kess_test::gui_environment(argc, argv));
  return RUN_ALL_TESTS();
}
