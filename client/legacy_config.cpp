// Import of the older flat settings file.
#include "legacy_config.h"

#include <wx/fileconf.h>

#include "buffer.h"
#include "character_config.h"
#include "kess_debug_log.h"
#include "kess_string.h"
#include "kess_wx_unicode.h"
#include "tconfig.h"

namespace {

constexpr char main_prefix[] = "main";
constexpr char character_prefix[] = "pf001";

// Keys are prefix, an underscore and name: "main" and "last_voting_time" give
// "main_last_voting_time".
wxString make_key(const char* prefix, const char* name) {
  Buffer key;
  key.add(prefix);
  key.add("_");
  key.add(name);
  return wxString::FromAscii(key.get_text());
}

// The 8-bit form of a text read from the file.
void to_8bit(const wxString& in, Buffer& out) {
  // Cleared first so out holds only the converted text.
  out.clear();
  wx_utf8_buffer_print(in, out);
}

// Reads the number under prefix_name into out and deletes the entry when present.
void take_int(wxFileConfig* file, const char* prefix, const char* name, int* out) {
  // A present entry is deleted once read, whether or not its value parsed as a number.
  if (file->HasEntry(make_key(prefix, name))) {
    config_read_int(file, prefix, name, out);
    config_delete_entry(file, prefix, name);
  }
}

}  // namespace

// Returns 0 for a null file or a missing key, else the result of is_int on the 8-bit text; a null
// name is logged, not refused.
int config_read_int(wxFileConfig* file, const char* prefix, const char* name, int* out) {
  if (!name) KESS_LOG(1, "Error in config_read_int(), NULL name?\n");
  wxString text;
  if (!file || !file->Read(make_key(prefix, name), &text)) return 0;
  Buffer value;
  to_8bit(text, value);
  return is_int(value.get_text(), out);
}

// True only with a file, an output and a successful read.
int config_read_string(wxFileConfig* file, const char* prefix, const char* name, wxString* out) {
  return file && out && file->Read(make_key(prefix, name), out);
}

void config_delete_entry(wxFileConfig* file, const char* prefix, const char* name) {
  // With true, wxFileConfig also removes the group when this leaves it empty.
  if (file) file->DeleteEntry(make_key(prefix, name), true);
}

void config_write_int(wxFileConfig* file, const char* prefix, const char* name, int value) {
  if (!prefix) KESS_LOG(1, "Error in config_write_int(), NULL prefix?\n");
  if (!name) KESS_LOG(1, "Error in config_write_int(), NULL name?\n");
  if (file) file->Write(make_key(prefix, name), wxString::Format("%d", value));
}

void config_write_string(wxFileConfig* file, const char* prefix, const char* name, const wxString& value) {
  if (file) file->Write(make_key(prefix, name), value);
}

// curr_config, under main or a null prefix, decides whether the old character settings are
// imported; the voting values are read and deleted either way.
void load_and_nuke_oldstyle_system_config(wxFileConfig* file) {
  if (!file) return;
  bool found = false;
  for (const char* prefix : {main_prefix, static_cast<const char*>(nullptr)}) {
    if (file->HasEntry(make_key(prefix, "curr_config"))) {
      config_delete_entry(file, prefix, "curr_config");
      found = true;
      break;
    }
  }
  take_int(file, main_prefix, "last_voting_time", &global_last_voting_time);
  take_int(file, main_prefix, "last_voting_reminder_time", &global_last_voting_reminder_time);
  take_int(file, main_prefix, "voting_reminders", &global_voting_reminder_enable);
  if (!found) return;

  wxString text;
  // Without a name nothing more is imported, and the other character entries stay in the file.
  if (!config_read_string(file, character_prefix, "name", &text)) return;
  config_delete_entry(file, character_prefix, "name");
  Buffer name;
  to_8bit(text, name);
  KESS_LOG(2, "Loading and deleting old style system config %d '%s'.\n", 1, name.get_text());
  character_config record;
  record.set_name(name.get_text());

  if (config_read_string(file, character_prefix, "font", &text)) {
    config_delete_entry(file, character_prefix, "font");
    // An empty font is deleted but not applied.
    if (!text.empty()) {
      Buffer font;
      to_8bit(text, font);
      record.set_font_description(font.get_text());
    }
  }

  // unused takes the keys whose values are no longer kept, so they are still read and deleted.
  int unused = 0;
  const struct {
    const char* key;
    int* field;
  } numbers[] = {
      {"font_size", &record.font_size},
      {"keypad_walking", &record.keypad_walking},
      {"url_hotlinking", &record.url_hotlinking},
      {"local_echo", &record.local_echo},
      {"cmd_pushthrough", &record.cmd_pushthrough},
      {"button_display", &record.hint_button_enable},
      {"fkey_button_display", &record.fkey_button_display},
      {"button_tooltips", &record.button_tooltips},
      {"hp_display", &record.hp_display},
      {"mini_hp_display", &unused},
      {"enemy_hp_display", &record.enemy_hp_display},
      {"group_status_display", &record.group_status_display},
      {"popup_display", &record.popup_display},
      {"mw_scrollbar_enable", &record.mw_scrollbar_enable},
      {"use_new_layout", &unused},
      {"current_theme", &record.current_theme},
      {"bright_color_display", &unused},
      {"zmud_color_display", &unused},
      {"gmud_color_display", &unused},
      {"automap_docked", &record.automap_docked},
      {"automap_display", &record.automap_display},
      {"automap_size", &record.automap_size},
      {"input_height", &record.input_height},
  };
  // Keys missing from the file leave the record's values as they were.
  for (const auto& n : numbers) take_int(file, character_prefix, n.key, n.field);
  // The record is checked before TConfig takes it.
  record.sanity_check_system_config();
  TConfig::add(record);
}
