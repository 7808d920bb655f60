// Stand-ins for panels that are not built yet.
#include "kess_mw_placeholders.h"

#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_mw.h"
#include "tconfig.h"

// Stand-ins for the keyboard operations of the menus' family until the menus
// are written: each does the plain effect on the current character's record.
void kess_mw::toggle_automap_display() { set_automap_display_enable(!TConfig::GetAutomapEnable()); }

void kess_mw::zoom_in() {
  if (!global_font) return;
  global_font_size++;
  global_font->SetPointSize(global_font_size);
  main_display->enable_scrolling();
  global_font_resync();
}

void kess_mw::zoom_out() {
  if (!global_font) return;
  if (global_font_size <= 3) {
    global_font_size = 3;
    return;
  }
  global_font_size--;
  global_font->SetPointSize(global_font_size);
  main_display->enable_scrolling();
  global_font_resync();
}

void kess_mw::incr_automap_size() {
  automap_display->incr_size();
  resize();
  Refresh();
}

void kess_mw::decr_automap_size() {
  automap_display->decr_size();
  resize();
  Refresh();
}

void kess_mw::incr_input_window_size() {
  if (character_config* c = TConfig::current()) c->input_height += 12;
  resize();
  Refresh();
}

void kess_mw::decr_input_window_size() {
  if (character_config* c = TConfig::current()) {
    c->input_height -= 12;
    if (c->input_height < 24) c->input_height = 24;
  }
  resize();
  Refresh();
}

void kess_mw::incr_chan_window_size() {
  if (character_config* c = TConfig::current()) {
    c->channel_window_height += 5;
    if (c->channel_window_height > 80) c->channel_window_height = 80;
  }
  resize();
}

void kess_mw::decr_chan_window_size() {
  if (character_config* c = TConfig::current()) {
    c->channel_window_height -= 5;
    if (c->channel_window_height < 10) c->channel_window_height = 10;
  }
  resize();
}

// Stand-in: the menus give the "config" tag its panel actions.
void kess_mw::config_cmd_process(const char* data) {
  kess_log_text shown;
  KESS_LOG(3, "kess_mw::config_cmd_process() - '%s'.\n", kess_log_escape(shown, data));
}
