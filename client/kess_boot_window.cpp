/*
 * A top-level frame whose 20 ms timer drives the shutdown countdown. system_shutdown_handler arms
 * shutdown_countdown, and each OnTimer tick advances it through kess_shutdown_tick, destroying the
 * frame and exiting at run_exit, or exiting at once at exit_now.
 */
#include "kess_boot_window.h"

#include <cstdlib>

#include "kess_boot.h"
#include "kess_debug_log.h"

namespace {
constexpr int tick_ms = 20;
}

kess_boot_window::kess_boot_window(const wxString& title, const wxPoint& pos, const wxSize& size)
    : kess_frame(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE), update_timer(this) {
  Bind(wxEVT_TIMER, &kess_boot_window::OnTimer, this);
  update_timer.Start(tick_ms);
}

kess_boot_window::~kess_boot_window() { update_timer.Stop(); }

void kess_boot_window::system_shutdown_handler() { kess_request_shutdown(shutdown_countdown); }

void kess_boot_window::OnTimer(wxTimerEvent& event) {
  (void)event;
  // Both exit cases end the process with status 0.
  switch (kess_shutdown_tick(shutdown_countdown)) {
    case kess_shutdown_step::none:
      return;
    case kess_shutdown_step::run_exit:
      Destroy();
      KESS_LOG(2, "kess_mw::shutdown - exit forced to prevent hang due to close dialogs.\n");
      std::exit(0);
    case kess_shutdown_step::exit_now:
      std::exit(0);
  }
}
