// The GUI test harness itself: a real top-level window and a timer run, and
// a toolkit assertion fails the test instead of waiting in a dialog.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <string>
#include <thread>

#include "gui_test.h"

// The timer counts ticks only while events are pumped, so passing shows the test process runs a
// real event loop.
TEST(GuiHarness, TimerFiresInsideTestProcess) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "harness");
  frame->Show();
  int ticks = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ticks++; });
  timer.Start(10);
  EXPECT_TRUE(kess_test::pump_until([&] { return ticks >= 3; }, 20000));
  timer.Stop();
  // Destroy only schedules deletion; pumping afterwards lets the toolkit actually delete the frame
  // before the next test.
  frame->Destroy();
  kess_test::pump_events(20);
}

TEST(GuiHarness, AToolkitAssertionFailsTheTestWithWhereAndWhatItWas) {
  ::testing::TestPartResultArray failures;
  int main_line = 0, worker_line = 0;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
    // Each recorded line is the one right below, where the assertion fires and where the report
    // must point.
    main_line = __LINE__ + 1;
    wxASSERT_MSG(1 + 1 == 3, "arithmetic is broken");
    // The second assertion fires on a worker thread; INTERCEPT_ALL_THREADS is what lets its
    // failure be collected too.
    std::thread worker([&worker_line] {
      worker_line = __LINE__ + 1;
      wxFAIL_MSG("a worker gave up");
    });
    worker.join();
  }
  // One nonfatal result per assertion, in firing order: main thread first, then the joined worker.
  ASSERT_EQ(failures.size(), 2);
  struct {
    int line;
    const char* text;
    bool other_thread;
  } expected[] = {{main_line, "'1 + 1 == 3': arithmetic is broken", false},
                  {worker_line, "'\"Assert failure\"': a worker gave up", true}};
  for (int i = 0; i < 2; i++) {
    const ::testing::TestPartResult& f = failures.GetTestPartResult(i);
    const std::string message = f.message();
    EXPECT_TRUE(f.nonfatally_failed());
    EXPECT_STREQ(f.file_name(), __FILE__);
    EXPECT_EQ(f.line_number(), expected[i].line);
    EXPECT_NE(message.find(std::string(__FILE__) + ":" + std::to_string(expected[i].line)), std::string::npos)
        << message;
    EXPECT_NE(message.find(expected[i].text), std::string::npos) << message;
    EXPECT_EQ(message.find("(on another thread)") != std::string::npos, expected[i].other_thread) << message;
  }
}
