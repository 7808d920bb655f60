// kess_gui_app: the application class.
//
// The boot sequence (OnInit) and OnExit belong to the client; the static
// support functions below (network start-up and the frame icon bundle) live
// in the toolkit glue library so that frames of every library can use them.
#pragma once

#include <wx/app.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>

class kess_gui_app : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;

  // Ignores SIGPIPE for the whole process (writes to a closed socket then fail
  // with an error instead of ending the process) and starts TLS. Returns 1
  // when TLS started; otherwise logs "Boot failed, SSL startup is broken."
  // and returns 0. Called once at boot, before any socket exists.
  static int kess_gui_app_network_startup();

  // The icons given to every new frame, or null while none has been added.
  static wxIconBundle* kess_gui_app_get_frame_icon_bundle();
  // Adds an icon to the bundle; frames created afterwards carry it.
  static void kess_gui_app_set_frame_icon(wxIcon& icon);

  static wxIconBundle global_frame_icons;
  static int global_frame_icons_built;

  // Quiet ticks. The toolkit follows every timer event with an idle pass
  // over every window, one more trip through the event loop. The main
  // frame's 20 ms tick mostly finds nothing to do: it calls
  // note_quiet_tick() as such a tick ends, and the wake-up the toolkit asks
  // for right after it is dropped, so an idle client does no more than the
  // tick itself. Wake-ups from other threads are never dropped.
  void WakeUpIdle() override;
  // False when a wake-up of the main thread is to be dropped: the one that
  // follows a quiet tick. Consumes the mark.
  static bool idle_wake_wanted();
  // At the start of each tick: a mark still standing means the toolkit did
  // not ask for a wake-up after the last tick, and marks are ignored from
  // then on, so that no other wake-up is ever lost.
  static void tick_begins();
  static void note_quiet_tick();
  // True while quiet ticks are in use (until tick_begins() finds a mark).
  static bool quiet_ticks_in_use();
};

wxDECLARE_APP(kess_gui_app);
