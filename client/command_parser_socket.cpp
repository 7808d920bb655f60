// The server's tags reach their handlers here, and server text is routed
// among the main display, a selected popup display and the channel window.
// The tag data itself is read by the plain functions of kess_tag_parsers.h.
#include <wx/string.h>

#include <cstring>
#include <ctime>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_mw.h"
#include "kess_soundpack.h"
#include "kess_tag_parsers.h"
#include "kess_thread.h"
#include "tconfig.h"

namespace {

// Warns only at log level 2 and above. The text is escaped because it comes from the server.
void warn_tag(const char* format, const char* text) {
  if (kess_client_debug_log_level.load(std::memory_order_relaxed) < 2) return;
  kess_log_text shown;
  kess_client_debug_log_function(format, kess_log_escape(shown, text));
}

}  // namespace

// kess_route_text chooses any mix of the channel window, the main display and the current display.
// It decides from the divert flag and the two channel window preferences. The current display is
// written only when it is set.
void kess_mw::display_socket_data(const char* text, int count) {
  const kess_text_route route =
      kess_route_text(channel_divert_active, TConfig::GetChannelWindow(), TConfig::GetChannelDupe());
  if (route.to_channel) channel_window->display_socket_data(text, count);
  if (route.to_main) main_display->display_socket_data(text, count);
  if (route.to_current && current_display) current_display->display_socket_data(text, count);
}

void kess_mw::process_tagged_data(const char* name, const char* data, int length) {
  // A tag without a name is dropped; missing data is treated as empty.
  if (!name) return;
  if (!data) data = "";
  int button = 0;
  switch (kess_classify_tag(name, &button)) {
    case kess_tag::login: handle_login_tag(data); break;
    case kess_tag::map: automap_display->renderer.display_socket_data(data, length); break;
    case kess_tag::walkfail: automap_display->renderer.walk_fail(data, length); break;
    case kess_tag::dirs: handle_dirs_tag(data); break;
    case kess_tag::areaname: automap_display->set_area_name(data); break;
    case kess_tag::combat: automap_display->set_combat_mode(data); break;
    case kess_tag::ncombat:
      automap_display->clear_combat_mode(data);
      // Leaving combat also clears the enemy display, by passing it empty data.
      display_enemy_hp("");
      break;
    case kess_tag::uuid: set_uuid(data); break;
    case kess_tag::enemyhp: display_enemy_hp(data); break;
    case kess_tag::group: group_display->update(data); break;
    case kess_tag::xpp: display_xp_percentages(data); break;
    case kess_tag::event: handle_event_tag(data); break;
    case kess_tag::hp: display_hp(data); break;
    case kess_tag::sound:
      // Sound tags are read only while the system audio preference is on.
      if (TConfig::GetSystemAudio()) kess_soundpack::parse_audio_tag(data);
      break;
    case kess_tag::bclear: hint_buttons->clear(); break;
    case kess_tag::window_create: popup_manager->create_window(data); break;
    case kess_tag::append: tq_append(data); break;
    case kess_tag::unappend: tq_unappend(); break;
    case kess_tag::chdiv: channel_divert(data); break;
    case kess_tag::chudiv: channel_undivert(); break;
    case kess_tag::divert: tq_divert(data); break;
    case kess_tag::undivert: tq_undivert(); break;
    case kess_tag::config: config_cmd_process(data); break;
    case kess_tag::skystate: status_bar->update_sky_display(data); break;
    case kess_tag::icons: status_bar->update_icon_display(data); break;
    case kess_tag::fkey_button: fkey_manager->setup_button(name, data); break;
    case kess_tag::hint_button: hint_buttons->setup_button(name, data); break;
    case kess_tag::none:
      warn_tag("Warning in kess_mw::process_tagged_data(), no handler for tag '%s'.\n", name);
      break;
  }
}

// The log-in: the character's settings, the logged-in state and its panels.
void kess_mw::handle_login_tag(const char* data) {
  Buffer name;
  kess_login_name(data, &name);
  // The log-in time is refreshed on every login tag, even one that changes nothing.
  login_time = int(std::time(nullptr));
  // Logged in already, and the name is the one switched to or none: the
  // title, settings, panels and layout stand as that log-in left them (a
  // setting changed since applied itself), and the server has its report.
  // Only what the tag itself promises is made sure of, cheaply.
  const bool named = name.get_text()[0] != 0;
  // For example, a second tag for the character already in use, or an unnamed tag, sets
  // changes_nothing.
  bool changes_nothing = login_state == 2 && (!named || std::strcmp(name.get_text(), login_name.get_text()) == 0);
  if (!changes_nothing && named) {
    if (TConfig::UseConfig(name.get_text())) {
      SetTitle(wxString("Embermoor - Player ") + wxString::From8BitData(name.get_text()));
      login_name.clear();
      login_name.add(name.get_text());
    } else {
      // A new name past the connection's allowance: the character in use,
      // with its title and settings, stays.
      changes_nothing = login_state == 2;
    }
  }
  if (changes_nothing) {
    // Even when nothing else changes, history and echo are put in their logged-in state.
    input_window->line_edit.swap_history(2);
    input_window->line_edit.enable_echo();
    return;
  }
  // The full log-in sets the state, shows the automap and F-key buttons, shows the panels the
  // settings ask for, and then lays the frame out again.
  login_state = 2;
  input_window->line_edit.swap_history(2);
  enable_automap();
  fkey_manager->enable_buttons(true);
  status_bar->Show(TConfig::GetStatusBar() != 0);
  status_bar->sky_bar.Show(TConfig::GetSkyBar() != 0);
  const int hp = TConfig::GetHpbarEnable(), exp = TConfig::GetExpDisplay(), enemy = TConfig::GetEnemyHpbarEnable();
  // The status display is shown when any of its three parts is enabled.
  status_display->Show(hp || exp || enemy);
  status_display->show_enemy = enemy;
  status_display->show_experience = exp;
  status_display->show_hp = hp;
  input_window->line_edit.enable_echo();
  resize();
  Refresh();
  prefs_dirty = 1;
}

// The enable flag and the mask are handled separately. A bad enable value is only logged, and the
// mask is still applied when one is given and valid. A valid mask goes both to the buttons and to
// the automap's exits.
void kess_mw::handle_dirs_tag(const char* data) {
  const kess_dirs_data d = kess_parse_dirs(data);
  if (d.enable == 1)
    direction_buttons->enable();
  else if (d.enable == 0)
    direction_buttons->disable();
  else
    warn_tag("Warning in kess_mw::process_tagged_data(), bad dirs string '%s'.\n", data);
  if (!d.mask_given) return;
  if (!d.mask_valid) {
    warn_tag("Warning in kess_mw::process_tagged_data(), bad dirs mask in '%s'.\n", data);
    return;
  }
  direction_buttons->enable(d.mask);
  automap_display->renderer.exit_mask = d.mask;
}

void kess_mw::handle_event_tag(const char* data) {
  const char* rest = "";
  switch (kess_classify_event(data, &rest)) {
    case kess_event::colorflash:
      if (TConfig::GetColorFlash() && current_display) current_display->text->parse_colorflash(rest);
      break;
    case kess_event::tqpong: {
      int ms = 0;
      // Without a pending ping the pong is only logged, and ping_send_time is left as it was.
      if (!kess_ping_round_trip(kess_gettimeofday_useconds(), ping_send_time, &ms)) {
        KESS_LOG(2, "Warning in kess_mw::process_tagged_data(), pong without a ping.\n");
        break;
      }
      // One answer per ping.
      ping_send_time = 0;
      status_bar->record_ping_time(ms);
      status_bar->repaint();
      break;
    }
    // A newcreate event sets login_state 1 and logoff sets 3; handle_login_tag sets 2.
    case kess_event::newcreate: login_state = 1; break;
    case kess_event::logoff: login_state = 3; break;
    case kess_event::unknown:
      warn_tag("Warning in kess_mw::process_tagged_data(), got unhandled event '%s'.\n", data);
      break;
  }
}

void kess_mw::display_hp(const char* data) {
  kess_status_display* s = status_display;
  // Filled in the order hp, its max, mana, its max, move, its max. The display is repainted only
  // when kess_apply_hp returns nonzero.
  int* const fields[6] = {&s->hp, &s->hp_max, &s->mana, &s->mana_max, &s->move, &s->move_max};
  if (kess_apply_hp(data, fields)) s->repaint();
}

void kess_mw::display_enemy_hp(const char* data) {
  kess_status_display* s = status_display;
  // On -1, the display is repainted when the enemy bar is enabled, otherwise its enemy part is
  // hidden, and Show is skipped. On 0 nothing happens. On 2 it repaints and then reaches Show. Any
  // other result reaches Show without a repaint.
  switch (kess_apply_enemy_hp(data, &s->enemy_percent, &s->enemy_name)) {
    case -1:
      if (TConfig::GetEnemyHpbarEnable())
        s->repaint();
      else
        s->show_enemy = 0;
      return;
    case 0: return;
    case 2: s->repaint(); break;
    default: break;
  }
  s->Show(TConfig::GetEnemyHpbarEnable() || TConfig::GetHpbarEnable() || TConfig::GetExpDisplay());
}

void kess_mw::display_xp_percentages(const char* data) {
  const int changed = kess_apply_xpp(data, status_display->exp_values);
  // The values are sorted on every tag, but repainted only when something changed and the
  // experience display is on.
  status_display->sort_exp_array();
  if (changed && TConfig::GetExpDisplay()) status_display->repaint();
}

void kess_mw::display_group(const char* data) { group_display->update(data); }

// ---------------------------------------------------------------- output selection

// A popup's display takes the main display's place; divert starts it afresh
// and shows it whole at "undivert", append adds to it as text arrives.
void kess_mw::select_popup_display(const char* name, int keep_text) {
  // A popup found by name becomes the current display. For divert (keep_text 0), its updates are
  // suspended and its scrollback cleared; for append, its text is kept and its updates continue.
  kess_ansi_display* popup = popup_manager->find_display(name);
  if (popup) {
    current_display = popup;
    if (!keep_text) {
      popup->suspend_updates();
      popup->clear_scrollback();
    }
    return;
  }
  // Only the display's colours are reset: a tag still being read stays intact.
  current_display = main_display;
  main_display->reset_colors();
  main_display->write("\n");
  main_display->write("Sorry, no popup window by that name has been defined.\n");
  main_display->write("\n");
  main_display->refresh_text();
}

void kess_mw::tq_divert(const char* name) { select_popup_display(name, 0); }
void kess_mw::tq_append(const char* name) { select_popup_display(name, 1); }

void kess_mw::tq_undivert() {
  // Falls back to the main display when none is current.
  kess_ansi_display* d = current_display ? current_display : main_display;
  d->refresh_text();
  // The scroll position is read after the refresh and before updates resume, then set again as
  // scrolling is disabled.
  saved_scroll_position = d->get_scroll_position();
  d->resume_updates();
  d->disable_and_set_scroll_position(saved_scroll_position);
  current_display = main_display;
}

void kess_mw::tq_unappend() {
  kess_ansi_display* d = current_display ? current_display : main_display;
  d->refresh_text();
  // An appended popup is left scrolled to its end rather than at a saved position.
  d->scroll_to_bottom();
  current_display = main_display;
}

void kess_mw::channel_divert(const char* name) {
  channel_window->set_divert_channel(name);
  // The flag is read by display_socket_data when routing text.
  channel_divert_active = 1;
}

void kess_mw::channel_undivert() {
  channel_window->clear_divert_channel();
  channel_divert_active = 0;
}

// Returns text to the main display and ends a channel divert if one is active.
void kess_mw::reset_output_selection() {
  current_display = main_display;
  if (channel_divert_active) channel_undivert();
}
