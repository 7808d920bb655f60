// The embedded window base: sizing, back buffer, painting and the animation list.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <functional>
#include <vector>

#include "gui_test.h"
#include "kess_embedded_window.h"

namespace {

// Records every resize argument, counts paints and callbacks, and paints its buffer red; on_tick
// overrides the step, otherwise the base frame stepping runs.
class probe_window : public kess_embedded_window {
 public:
  explicit probe_window(wxWindow* parent, const wxSize& size = wxSize(20, 10))
      : kess_embedded_window(parent, wxID_ANY, "probe", wxDefaultPosition, size, 0) {}
  void resize(int size_changed) override { resizes.push_back(size_changed); }
  void repaint_dc(kess_bitmap& b) override {
    paints++;
    b.Clear(kess_RED);
  }
  int animation_callback(int elapsed_ms) override {
    calls++;
    if (on_tick) return on_tick(elapsed_ms);
    return animation_frame_step(elapsed_ms);
  }
  std::vector<int> resizes;
  int paints = 0;
  int calls = 0;
  std::function<int(int)> on_tick;
};

// A window without its own callback.
class plain_window : public kess_embedded_window {
 public:
  explicit plain_window(wxWindow* parent) : kess_embedded_window(parent, wxID_ANY, "plain", wxDefaultPosition, wxSize(5, 5), 0) {}
  void resize(int) override {}
  void repaint_dc(kess_bitmap&) override {}
};

// Walks the singly linked animation list through next.
bool listed(kess_embedded_window* w) {
  for (kess_embedded_window* p = kess_embedded_window::animation_list; p; p = p->next)
    if (p == w) return true;
  return false;
}

class EmbeddedWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(300, 200));
    frame->Show();
  }
  void TearDown() override {
    // Destroy is deferred, so events are pumped before checking that destroying the children
    // emptied the animation list.
    frame->Destroy();
    kess_test::pump_events(20);
    EXPECT_EQ(kess_embedded_window::animation_list, nullptr);
  }
  wxFrame* frame = nullptr;
};

}  // namespace

TEST_F(EmbeddedWindow, SizesAreAtLeastOnePixelAndKeepTheBufferWhenUnchanged) {
  // A requested size of 0 by -4 still gets a 1x1 back buffer.
  probe_window* w = new probe_window(frame, wxSize(0, -4));
  EXPECT_EQ(w->back_buffer->GetWidth(), 1);
  EXPECT_EQ(w->back_buffer->GetHeight(), 1);
  EXPECT_EQ(w->frame_period, 200);
  EXPECT_EQ(w->next, nullptr);

  w->SetSize(3, 4, 30, 12);
  EXPECT_EQ(w->GetSize(), wxSize(30, 12));
  EXPECT_EQ(w->GetPosition(), wxPoint(3, 4));
  kess_bitmap* buffer = w->back_buffer;
  EXPECT_EQ(buffer->GetWidth(), 30);
  // The same size keeps the same buffer object and the earlier position.
  w->SetSize(30, 12);
  EXPECT_EQ(w->back_buffer, buffer);
  EXPECT_EQ(w->GetPosition(), wxPoint(3, 4));
  w->SetSize(0, -5);
  EXPECT_EQ(w->GetSize(), wxSize(1, 1));
  EXPECT_EQ(w->back_buffer->GetHeight(), 1);
  w->SetSize(-7, 0);
  w->ResetSize();
  // The five entries follow the five calls: 30x12 changes (1), same size (0), clamp to 1x1 (1),
  // -7x0 clamps to the same 1x1 (0), and ResetSize reports a change (1).
  EXPECT_EQ(w->resizes, (std::vector<int>{1, 0, 1, 0, 1}));
}

TEST_F(EmbeddedWindow, PaintDrawsTheBackBufferOnlyWhenShown) {
  probe_window* w = new probe_window(frame);
  w->SetSize(0, 0, 20, 10);
  w->repaint();
  w->Update();
  EXPECT_TRUE(kess_test::pump_until([&] { return w->paints > 0; }, 20000));
  w->Hide();
  const int before = w->paints;
  w->repaint();
  kess_test::pump_events(50);
  EXPECT_EQ(w->paints, before);
}

TEST_F(EmbeddedWindow, AnimationListRunsEachWindowOncePerTick) {
  probe_window* a = new probe_window(frame);
  probe_window* b = new probe_window(frame);
  std::vector<probe_window*> order;
  a->on_tick = [&](int) { order.push_back(a); return 1; };
  b->on_tick = [&](int) { order.push_back(b); return 1; };
  a->start_animation();
  b->start_animation();
  // Starting a listed window again does not add it twice, and each newly started window is put
  // first.
  a->start_animation();
  kess_embedded_window::animation_update(20);
  EXPECT_EQ(order, (std::vector<probe_window*>{b, a}));  // most recent first, a listed once

  // A window that a callback starts runs from the next tick on.
  probe_window* c = new probe_window(frame);
  c->on_tick = [](int) { return 0; };
  bool started = false;
  b->on_tick = [&](int) {
    if (!started) c->start_animation();
    started = true;
    return 1;
  };
  // c was started during this tick and is not called in it.
  kess_embedded_window::animation_update(20);
  EXPECT_EQ(c->calls, 0);
  kess_embedded_window::animation_update(20);
  kess_embedded_window::animation_update(20);
  // c's callback returned 0 on its first call, which removed it from the list, so the last tick
  // did not call it.
  EXPECT_EQ(c->calls, 1);  // returned 0 once and left the list
  EXPECT_FALSE(listed(c));
  EXPECT_EQ(c->next, nullptr);

  a->stop_animation();
  b->stop_animation();
  // Stopping a window that is not listed changes nothing.
  b->stop_animation();
  EXPECT_EQ(kess_embedded_window::animation_list, nullptr);

  plain_window* p = new plain_window(frame);
  p->start_animation();
  kess_embedded_window::animation_update(20);  // the base callback says stop
  EXPECT_FALSE(listed(p));
}

TEST_F(EmbeddedWindow, CallbacksMayStopOrDestroyOtherListedWindows) {
  probe_window* a = new probe_window(frame);
  probe_window* b = new probe_window(frame);
  probe_window* c = new probe_window(frame);
  c->start_animation();
  b->start_animation();
  a->start_animation();  // list: a, b, c
  // Deleting b during a's callback unlinks it without breaking the walk, so c still gets its turn.
  a->on_tick = [&](int) { delete b; b = nullptr; return 1; };
  c->on_tick = [&](int) { return 1; };
  kess_embedded_window::animation_update(20);
  EXPECT_EQ(c->calls, 1);
  EXPECT_TRUE(listed(a));
  EXPECT_TRUE(listed(c));

  a->on_tick = [&](int) { c->stop_animation(); return 1; };
  kess_embedded_window::animation_update(20);
  EXPECT_EQ(c->calls, 1);  // stopped before its turn
  EXPECT_FALSE(listed(c));

  probe_window* self = new probe_window(frame);
  self->on_tick = [&](int) { delete self; return 0; };
  self->start_animation();
  kess_embedded_window::animation_update(20);
  EXPECT_FALSE(listed(self));
  // a ran once in each of the three updates of this test.
  EXPECT_EQ(a->calls, 3);

  delete a;  // a destroyed window leaves the list
  EXPECT_EQ(kess_embedded_window::animation_list, nullptr);
}

TEST_F(EmbeddedWindow, FrameStepAdvancesAtMostOneFramePerTick) {
  struct Case {
    int period, ticks;
  } cases[] = {{200, 160}, {15, 16}, {20, 16}, {30, 24}};
  for (const Case& c : cases) {
    probe_window* w = new probe_window(frame);
    w->start_frame_animation(16, c.period);
    EXPECT_EQ(w->frame_shown, 16);
    int ticks = 0;
    while (listed(w) && ticks < 1000) {
      kess_embedded_window::animation_update(20);
      ticks++;
    }
    EXPECT_EQ(ticks, c.ticks) << "period " << c.period;
    EXPECT_EQ(w->frames_remaining, 0);
    EXPECT_EQ(w->frame_shown, 0);
    delete w;
  }
}
