// Quiet ticks: the idle pass the toolkit runs after each timer event is
// dropped after a tick that found nothing to do, in the toolkit's own loop.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <thread>

#include "gui_test.h"
#include "kess_gui_app.h"

namespace {

struct loop_counts {
  int ticks = 0;
  int idle_passes = 0;
};

constexpr int ticks_to_run = 20;

// Runs the toolkit's real event loop with a 20 ms timer whose handler is a
// tick, quiet or not, until `ticks_to_run` ticks have run (or 30 s have
// passed, on a machine too loaded to run them), and counts the
// application's idle passes.
loop_counts run_ticks(bool quiet) {
  loop_counts counts;
  wxEventLoop loop;
  wxTimer tick, end;
  tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    kess_gui_app::tick_begins();
    counts.ticks++;
    if (quiet) kess_gui_app::note_quiet_tick();
    if (counts.ticks == ticks_to_run) {
      tick.Stop();
      loop.Exit();
    }
  });
  end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    tick.Stop();
    loop.Exit();
  });
  auto count_idle = [&](wxIdleEvent& event) {
    counts.idle_passes++;
    event.Skip();
  };
  wxTheApp->Bind(wxEVT_IDLE, count_idle);
  tick.Start(20);
  end.StartOnce(30000);
  loop.Run();
  wxTheApp->Unbind(wxEVT_IDLE, count_idle);
  return counts;
}

struct quiet_ticks_filter {
  quiet_ticks_filter() { kess_test::idle_wake_filter = kess_gui_app::idle_wake_wanted; }
  ~quiet_ticks_filter() { kess_test::idle_wake_filter = nullptr; }
};

}  // namespace

// In the toolkit's loop, a quiet tick's idle pass is dropped and a busy
// tick's is kept; the toolkit asks for the wake-up right after each tick, so
// the marks stay in use.
TEST(QuietTicks, TheToolkitsIdlePassFollowsOnlyTicksThatDidSomething) {
  quiet_ticks_filter filter;
  const loop_counts busy = run_ticks(false);
  ASSERT_EQ(busy.ticks, ticks_to_run);
  EXPECT_GE(busy.idle_passes, busy.ticks / 2) << busy.ticks << " ticks";

  const loop_counts quiet = run_ticks(true);
  ASSERT_EQ(quiet.ticks, ticks_to_run);
  EXPECT_TRUE(kess_gui_app::quiet_ticks_in_use()) << "the toolkit did not ask for an idle pass after its timer";
  EXPECT_LE(quiet.idle_passes, 2) << quiet.ticks << " ticks";
}

// Only the main thread's next wake-up is dropped; a mark nobody took stops
// the marks for good, so no later wake-up can be lost.
TEST(QuietTicks, OtherThreadsAndAMarkNobodyTookNeverLoseAWakeUp) {
  kess_gui_app::tick_begins();
  kess_gui_app::note_quiet_tick();
  bool from_thread = false;
  std::thread([&] { from_thread = kess_gui_app::idle_wake_wanted(); }).join();
  EXPECT_TRUE(from_thread);
  EXPECT_FALSE(kess_gui_app::idle_wake_wanted());
  EXPECT_TRUE(kess_gui_app::idle_wake_wanted());
  EXPECT_TRUE(kess_gui_app::quiet_ticks_in_use());

  // A toolkit that does not wake its idle handling after a timer.
  kess_gui_app::note_quiet_tick();
  kess_gui_app::tick_begins();
  EXPECT_FALSE(kess_gui_app::quiet_ticks_in_use());
  kess_gui_app::note_quiet_tick();
  EXPECT_TRUE(kess_gui_app::idle_wake_wanted());
}
