// GUI test support: the test executable runs inside a real wx application
// (started once, before the first test, and torn down after the last).
#pragma once

namespace kess_test {

// Runs the toolkit's event handling (timers, paints, posted events) for about
// `milliseconds`, then returns.
void pump_events(int milliseconds);

// Runs events until pred() is true or `milliseconds` pass; returns pred().
template <typename Pred>
bool pump_until(Pred pred, int milliseconds);

void pump_events_once();
long long now_ms();

// When set, the test application asks it before each wake-up of its idle
// handling, as the client's application asks kess_gui_app::idle_wake_wanted.
extern bool (*idle_wake_filter)();

template <typename Pred>
bool pump_until(Pred pred, int milliseconds) {
  const long long end = now_ms() + milliseconds;
  while (!pred()) {
    if (now_ms() >= end) return pred();
    pump_events_once();
  }
  return true;
}

}  // namespace kess_test
