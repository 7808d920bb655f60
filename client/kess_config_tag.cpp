// The server's "config" tag: a panel word and an action word separated by
// blanks ("hint_buttons flash"); words after the action are ignored. It
// switches panels on and off and makes them flash. It sends nothing and runs
// no command; bad input only reaches the debug log, escaped and cut.
#include "kess_debug_log.h"
#include "kess_mw.h"
#include "kess_string.h"
#include "tconfig.h"

namespace {

// What one panel does with the three actions: `set` switches it (null:
// "enable" and "disable" are bad actions), `flash` makes it flash (null: a
// bad action).
struct panel_actions {
  const char* function;  // the parse function's name, for the log
  void (*set)(kess_mw& frame, int on);
  void (*flash)(kess_mw& frame);
};

void run_action(kess_mw& frame, const char* action, const panel_actions& panel) {
  if (!action || !*action) return;
  if (panel.set && wordcmp(action, "enable")) {
    panel.set(frame, 1);
  } else if (panel.set && wordcmp(action, "disable")) {
    panel.set(frame, 0);
  } else if (panel.flash && wordcmp(action, "flash")) {
    panel.flash(frame);
  } else {
    kess_log_text shown;
    KESS_LOG(2, "Error in kess_mw::%s(), bad command '%s'.\n", panel.function, kess_log_escape(shown, action));
  }
}

void set_automap(kess_mw& frame, int on) {
  if ((TConfig::GetAutomapEnable() != 0) != (on != 0)) frame.set_automap_display_enable(on);
}

// Panel switches that are plain settings.
template <void (*setter)(int)>
void set_setting(kess_mw&, int on) {
  setter(on);
}

}  // namespace

void kess_mw::config_cmd_process(const char* data) {
  if (!data || !*data) {
    KESS_LOG(2, "Warning in kess_mw::config_cmd_process() - got null string?\n");
    return;
  }
  static const struct {
    const char* word;
    void (kess_mw::*parse)(const char* action);
  } panels[] = {
      {"automap", &kess_mw::parse_cmd_automap},
      {"hint_buttons", &kess_mw::parse_cmd_hint_buttons},
      {"fkey_buttons", &kess_mw::parse_cmd_fkey_buttons},
      {"status_bar", &kess_mw::parse_cmd_status_bar},
      {"popup_buttons", &kess_mw::parse_cmd_popup_display},
      {"main_window", &kess_mw::parse_cmd_main_display},
      {"input_window", &kess_mw::parse_cmd_input_window},
      {"direction_buttons", &kess_mw::parse_cmd_direction_buttons},
      {"exp_bar", &kess_mw::parse_cmd_exp_bar},
  };
  for (const auto& p : panels) {
    if (!wordcmp(data, p.word)) continue;
    (this->*p.parse)(next_arg(data));
    return;
  }
  kess_log_text shown;
  KESS_LOG(2, "Warning in kess_mw::config_cmd_process() - got unknown command '%s'.\n", kess_log_escape(shown, data));
}

void kess_mw::parse_cmd_automap(const char* action) {
  run_action(*this, action, {"parse_cmd_automap", set_automap, [](kess_mw& f) {
                               set_automap(f, 1);
                               f.automap_display->start_newbie_demo_mode_flashing();
                             }});
}

void kess_mw::parse_cmd_hint_buttons(const char* action) {
  run_action(*this, action, {"parse_cmd_hint_buttons", set_setting<TConfig::SetHintButton>, [](kess_mw& f) {
                               TConfig::SetHintButton(1);
                               f.hint_buttons->start_newbie_demo_mode_flashing();
                             }});
}

void kess_mw::parse_cmd_fkey_buttons(const char* action) {
  run_action(*this, action, {"parse_cmd_fkey_buttons", set_setting<TConfig::SetFkeyButton>, nullptr});
}

void kess_mw::parse_cmd_status_bar(const char* action) {
  run_action(*this, action, {"parse_cmd_status_bar", set_setting<TConfig::SetHpbarEnable>, [](kess_mw& f) {
                               TConfig::SetHpbarEnable(1);
                               f.status_display->start_newbie_demo_mode_flashing();
                             }});
}

void kess_mw::parse_cmd_popup_display(const char* action) {
  run_action(*this, action, {"parse_cmd_popup_display", set_setting<TConfig::SetPopupDisplay>, [](kess_mw& f) {
                               TConfig::SetPopupDisplay(1);
                               f.popup_manager->start_newbie_demo_mode_flashing();
                             }});
}

void kess_mw::parse_cmd_main_display(const char* action) {
  run_action(*this, action, {"parse_cmd_main_display", nullptr, [](kess_mw& f) {
                               f.main_display->start_newbie_demo_mode_flashing();
                             }});
}

void kess_mw::parse_cmd_input_window(const char* action) {
  run_action(*this, action, {"parse_cmd_input_window", nullptr, [](kess_mw& f) {
                               f.input_window->start_newbie_demo_mode_flashing();
                             }});
}

void kess_mw::parse_cmd_direction_buttons(const char* action) {
  run_action(*this, action, {"parse_cmd_direction_buttons", set_setting<TConfig::SetDirectionButton>, nullptr});
}

void kess_mw::parse_cmd_exp_bar(const char* action) {
  run_action(*this, action, {"parse_cmd_exp_bar", set_setting<TConfig::SetExpDisplay>, nullptr});
}
