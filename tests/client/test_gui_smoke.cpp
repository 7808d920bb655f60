// The GUI test harness itself: a real top-level window and a timer run.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "gui_test.h"

TEST(GuiHarness, TimerFiresInsideTestProcess) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "harness");
  frame->Show();
  int ticks = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ticks++; });
  timer.Start(10);
  EXPECT_TRUE(kess_test::pump_until([&] { return ticks >= 3; }, 20000));
  timer.Stop();
  frame->Destroy();
  kess_test::pump_events(20);
}
