// The transparent window base hands every size and show call to its subclass.
#include <gtest/gtest.h>

#include <string>

#include "kess_transparent_window.h"

namespace {

// Records each overridden call with its arguments in log, so the test can check that the base
// forwards every call, in order.
class recording_group : public kess_transparent_window {
 public:
  recording_group() : kess_transparent_window(nullptr) {}
  void show_handler(int s) override { log += "show" + std::to_string(s) + " "; }
  void resize() override {
    log += "resize" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
           std::to_string(height) + " ";
  }
  void change_theme() override { log += "theme "; }
  std::string log;
};

}  // namespace

TEST(KessTransparentWindow, StartsAtTenByTenAndForwardsEveryCall) {
  recording_group g;
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.width, 10);
  EXPECT_EQ(g.height, 10);
  EXPECT_EQ(g.shown, 1);
  EXPECT_EQ(g.parent, nullptr);

  // Identical calls are each forwarded, not merged, and resize reads x, y, width and height after
  // SetSize stored them, so the log shows the -3 kept as given.
  g.SetSize(5, 6, 70, -3);  // stored unclamped
  g.SetSize(5, 6, 70, -3);
  g.Show(0);
  g.Show(0);
  EXPECT_EQ(g.shown, 0);
  EXPECT_EQ(g.log, "resize5,6,70,-3 resize5,6,70,-3 show0 show0 ");
}
