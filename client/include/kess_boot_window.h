// The top-level window the boot opens until the main frame takes its place:
// titled "Embermoor", with the 20 ms timer that runs the orderly exit.
#pragma once

#include <wx/timer.h>

#include "kess_frame.h"

class kess_boot_window : public kess_frame {
 public:
  kess_boot_window(const wxString& title, const wxPoint& pos, const wxSize& size);
  ~kess_boot_window() override;

  // The one way to request an orderly exit: it runs nine ticks later.
  void system_shutdown_handler();
  void OnTimer(wxTimerEvent& event);

  int shutdown_countdown = 0;

 private:
  wxTimer update_timer;
};
