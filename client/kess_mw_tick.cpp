// The main frame's heartbeat: the 20 ms tick, the ping and save timers,
// closing the frame, the orderly exit and handing the focus back to the
// command line.
#include <wx/utils.h>

#include <signal.h>

#include <csignal>
#include <cstdlib>

#include "kess_audio.h"
#include "kess_boot.h"
#include "kess_debug_log.h"
#include "kess_embedded_window.h"
#include "kess_gui_app.h"
#include "kess_mw.h"
#include "kess_thread.h"
#include "prefs_report.h"
#include "socket_queue.h"
#include "tconfig.h"

int force_transfer_focus = 0;

namespace {

volatile std::sig_atomic_t termination_requested = 0;

extern "C" void note_termination_signal(int) { termination_requested = 1; }

}  // namespace

void kess_install_termination_handlers() {
  struct sigaction action {};
  action.sa_handler = note_termination_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

int kess_take_termination_request() {
  if (!termination_requested) return 0;
  termination_requested = 0;
  return 1;
}

void kess_mw::OnTimer(wxTimerEvent& event) {
  (void)event;
  if (!mw_constructor_finished) {
    KESS_LOG(2, "kess_mw::OnTimer() - constructor not finished?\n");
    return;
  }
  kess_gui_app::tick_begins();
  // Anything done below makes the tick a busy one; see the end.
  bool busy = force_transfer_focus || (login_state == 2 && prefs_dirty) || deferred_message_pending ||
              reconnect_requested || delayed_url_available || shutdown_countdown != 0 ||
              !kess_embedded_window::animations_idle() || main_display->trigger_pending();
  if (force_transfer_focus) {
    input_window->SetFocus();
    Raise();
    force_transfer_focus = 0;
  }
  if (socket_handler()) busy = true;
  // Every running animation advances by the nominal 20 ms, whatever time passed.
  kess_embedded_window::animation_update(20);
  // Preferences changed since the last report: one report per tick at most,
  // and none before the log-in (which always sends one).
  if (login_state == 2 && prefs_dirty) send_config_update_to_server();
  if (deferred_message_pending) {
    display_set_default_colors();
    display_write(deferred_message.get_text());
    main_display->refresh_text();
    deferred_message.clear();
    deferred_message_pending = 0;
  }
  if (reconnect_requested) {
    reconnect_requested = 0;
    socket_connect(0);
  }
  if (delayed_url_available) {
    delayed_url_available = 0;
    if (http_fork(delayed_url_buffer) && delayed_url_confirmation) confirm_web_page(delayed_url_confirmation);
    delayed_url_confirmation = nullptr;
  }
  // A new identifier from the server, saved a little after it came (one
  // save for a run of them).
  if (TConfig::system_file_save_pending() && TConfig::run_pending_save(TConfig::clock_ms())) busy = true;
  // A partial line is forced out on the third consecutive tick that finds it.
  if (main_display->trigger_pending()) {
    if (force_trigger_counter++ >= 2) {
      main_display->force_trigger_line();
      force_trigger_counter = 0;
    }
  } else {
    force_trigger_counter = 0;
  }

  // A termination signal takes the orderly exit without asking anything; a
  // further signal while the exit is under way does not postpone it.
  if (kess_take_termination_request() && shutdown_countdown == 0) {
    KESS_LOG(2, "kess_mw - termination signal, exiting.\n");
    system_shutdown_handler();
    busy = true;
  }

  switch (kess_shutdown_tick(shutdown_countdown)) {
    case kess_shutdown_step::none:
      break;
    case kess_shutdown_step::run_exit:
      release_audio();
      popup_manager->clear();
      save_system_config();
      Destroy();
      KESS_LOG(2, "kess_mw::shutdown - exit forced to prevent hang due to close dialogs.\n");
      std::exit(0);
    case kess_shutdown_step::exit_now:
      std::exit(0);
  }
  // A tick that found nothing to do changed nothing the toolkit's idle pass
  // would act on: the application drops the wake-up that follows it. Only
  // for the running timer (the toolkit asks for that wake-up right after).
  if (!busy && update_timer.IsRunning()) kess_gui_app::note_quiet_tick();
}

void kess_mw::PingTimer(wxTimerEvent& event) {
  (void)event;
  if (login_state != 2) return;
  // A ping the full queue refuses is dropped without a word.
  socket_queue_line("tqping");
  ping_send_time = kess_gettimeofday_useconds();
}

void kess_mw::SaveTimer(wxTimerEvent& event) {
  (void)event;
  if (popup_manager) popup_manager->save_positions();
  save_system_config();
}

void kess_mw::OnClose(wxCloseEvent& event) {
  if (shutdown_countdown != 1 && event.CanVeto()) {
    event.Veto();
    verify_program_exit();
    return;
  }
  release_audio();
  popup_manager->clear();
  save_system_config();
  Destroy();
}

void kess_mw::OnEndSession(wxCloseEvent& event) {
  (void)event;
  KESS_LOG(2, "kess_mw - the desktop session ends, exiting.\n");
  save_system_config();
  system_shutdown_handler();
}

void kess_mw::OnFocusGot(wxFocusEvent& event) {
  (void)event;
  input_window->SetFocus();
}

// A key released while another window had the focus never reaches the line.
void kess_mw::OnActivate(wxActivateEvent& event) {
  if (!event.GetActive()) input_window->line_edit.key_held = 0;
  event.Skip();
}

void kess_mw::system_shutdown_handler() { kess_request_shutdown(shutdown_countdown); }

int transfer_focus_main(wxWindow* w) {
  if (!w) {
    KESS_LOG(2, "Error in transfer_focus_main() - null w?\n");
    return 0;
  }
  wxWindow* parent = w->GetParent();
  for (wxWindow* at = w; at; at = at->GetParent()) {
    if (main_window && at == main_window) {
      main_window->input_window->SetFocus();
      main_window->Raise();
      force_transfer_focus = 1;
      return 1;
    }
    if (at->GetWindowStyleFlag() & wxFRAME_FLOAT_ON_PARENT) return 0;
  }
  if (!parent) return 0;
  parent->SetFocus();
  return 1;
}

void kess_mw::display_write(const char* text) {
  if (text) main_display->write(text);
}

void kess_mw::display_set_default_colors() {
  main_display->enable_scrolling();
  main_display->reset_colors();
  main_display->write("\n");
  // The stream parser keeps its state: a tag split across two reads may be
  // waiting for its end.
}

void kess_mw::send_config_update_to_server() {
  Buffer line;
  kess_prefs_report(&line);
  // Not a line of the player's: a report the full queue refuses stays due
  // and goes out on a later tick.
  prefs_dirty = !socket_queue_line(line.get_text());
}
