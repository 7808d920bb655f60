// One game character's preferences and their settings file.
//
// The file is "<config dir>/char_configs/<name>.cfg" in the XML dialect of
// kess_xml.h, without a declaration line: the root "single_config" holds one
// leaf per setting and the always-written "popup_window_list". Loading repairs
// every value that is out of range (sanity_check_system_config).
#pragma once

#include <string>

class Buffer;
class kess_font;
class kess_xml_reader;
class kess_xml_writer;

// Limits that loading enforces (a value outside is reset to its default), so
// the interface keeps a player's choices inside them.
constexpr int character_config_min_font_size = 2;
constexpr int character_config_max_font_size = 150;
constexpr int character_config_min_input_height = 24;
constexpr int character_config_max_input_height = 800;

// One remembered popup-window placement.
struct popup_data {
  char name[100] = "";
  int x = 48;
  int y = 48;
  int text_columns = 0;  // kept in memory only
  int text_rows = 0;     // kept in memory only
  int width = 0;
  int height = 0;
  popup_data* next = nullptr;
};

class character_config {
 public:
  character_config();
  ~character_config();
  character_config(const character_config& other);
  // Replaces every field with fresh copies of the other record's.
  character_config& operator=(const character_config& other);

  // Every int setting (keypad_walking .. colorflash_enable) back to its
  // default; name, fonts, font sizes and popup placements stay.
  void load_defaults();
  void set_name(const char* new_name);
  // 1 when the names are equal; null and "" both name an unnamed record.
  int is_name(const char* other) const;
  // font = the 8-bit native description of the font, font_size = its size.
  void set_font(const kess_font* f);
  // The same for button_font and button_font_size.
  void set_button_font(const kess_font* f);
  void set_font_description(const char* description);
  void set_button_font_description(const char* description);
  void sanity_check_system_config();

  // Saves the record to its own file; 1 when the new file is in place.
  int save_config_xml();
  // Saves the record only when its file content differs from what its file
  // was last written or loaded with (saved_form); 1 when the file holds the
  // record as it is now (also when nothing had to be written).
  int save_config_xml_if_changed();
  // The record's file content, as saving writes it.
  std::string file_form();
  // Writes the "single_config" element with the given writer.
  void save_config_xml(kess_xml_writer& writer);
  // Reads the element whose opening tag was just read, then repairs it.
  void load_config_xml(kess_xml_reader& reader);

  // Puts a copy of the entry at the front of the popup list.
  popup_data* add_popup_entry(const popup_data& entry);
  void free_popup_list();

  char* name = nullptr;
  char* font = nullptr;
  int font_size;
  char* button_font = nullptr;
  int button_font_size;
  int keypad_walking;
  int url_hotlinking;
  int compact_mode;
  int cmd_pushthrough;
  int local_echo;
  int cmd_separator;
  int button_tooltips;
  int direction_button_enable;
  int hint_button_enable;
  int fkey_button_display;
  int status_bar;
  int sky_bar;
  int exp_display;
  int hp_display;
  int hpbar_enable;
  int enemy_hp_display;
  int enemy_hpbar_enable;
  int popup_display;
  int mw_scrollbar_enable;
  int locking_scrollback_enable;
  int group_status_display;
  int group_status_inverted_bars;
  int current_layout;
  int current_theme;
  int current_background_theme;
  int font_colors_setting;
  int theme_bg_setting;
  int automap_docked;
  int automap_display;
  int automap_size;
  int input_height;
  int channel_window_enable;
  int channel_window_height;
  int channel_window_dupe;
  int colorflash_enable;
  // Remembered popup placements: those loaded in file order, each added one
  // in front.
  popup_data* popup_list = nullptr;

  // The content this record's file got when it was last written, or held
  // when the record was loaded from it; empty while the record was never
  // written (so its first save writes the file). It describes the record's
  // own file: copying or assigning a record leaves it as it was.
  std::string saved_form;

 private:
  // Writes `form` as the record's file (atomically); 1 when it is in place.
  int write_file(const std::string& form);
};

// 1 when a character name can safely become part of a settings file path:
// no "/", no leading ".", no byte below 32, and not the name of one of the
// client's own files. Other names keep their record in memory only.
int character_config_name_is_storable(const char* name);

// Path of a character's settings file: "<config dir>" + subdir + "/" + name + ".cfg".
// Returns 0 without a configuration directory.
int character_config_file_path(Buffer* out, const char* subdir, const char* name);

// The font defaults of a new record: the descriptions and sizes of the shared
// main text font and small button font (before those exist: no description
// and the start-up sizes). Each text is a fresh heap copy.
void character_config_default_fonts(char** font, int* font_size, char** button_font, int* button_font_size);
