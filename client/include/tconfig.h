// The settings store: every character record of this run, the current one,
// and the system settings file "<config dir>/embermoor.cfg".
//
// One store for the whole program, created on first use and never destroyed;
// GUI thread only. Settings reach the disk only when the system settings are
// saved (every 5 minutes, at exit and when the frame closes); that save also
// writes the file of every named character whose settings changed since its
// file was last written or loaded. A new identifier from the server is saved
// a little later by the frame's tick, in the system file only.
//
// The server names the characters: one connection can add only
// max_new_records_per_connection records; a log-in with a further new name
// keeps the settings in use.
#pragma once

#include <cstdint>
#include <vector>

#include "character_config.h"

class Buffer;
class kess_font;
class kess_xml_reader;
class kess_xml_writer;

class TConfig {
 public:
  static TConfig* Instance();

  // Stores a copy of the record, replacing a stored record of the same name.
  static character_config* add(const character_config& record);
  // The first stored record answering to the name; never loads.
  static character_config* get_only(const char* name);
  // Finds the record, or loads it from the character's file (moving a file
  // of the older layout to the current one).
  static character_config* get_or_load(const char* name);
  // A record for a character seen for the first time.
  static character_config* create_new_config(const char* name, character_config* current);
  // Chooses the current record at start-up.
  static void setup_default_config(const char* name);
  // Makes the character's record current (the log-in). A name not in
  // memory beyond the connection's allowance, or one longer than
  // max_name_length, is refused: 0, and the settings in use stay (the
  // defaults, unnamed, when none were); 1 otherwise.
  static int UseConfig(const char* name);
  // A new game connection: its allowance of new records starts afresh.
  static void connection_started();

  static void load_system_config_file();
  // Writes the system file and the file of every named record that changed;
  // 1 when all of them are saved. Any pending save is done by it.
  static int save_system_config_file();
  // Writes the system file alone; 1 when saved.
  static int save_system_file_only();
  // Asks for a save of the system file alone, done by run_pending_save.
  static void request_system_file_save() { Instance()->system_save_pending = true; }
  static bool system_file_save_pending() { return Instance()->system_save_pending; }
  // The frame's tick: does the pending save once the system file was last
  // written at least system_save_interval_ms ago (`now_ms` on a steady
  // clock). 1 when it wrote.
  static int run_pending_save(int64_t now_ms);
  // The steady clock those times are taken on, in ms.
  static int64_t clock_ms();
  static void load_xml_system_config(kess_xml_reader& reader, Buffer* curr_config);
  static void load_xml_single_system_config(kess_xml_reader& reader, const char* expected_name);

  static character_config* current() { return Instance()->current_char_cfg; }

  // Preferences of the current character. A getter answers 0 without a
  // current record, a setter then does nothing. Each setter brings the
  // interface into line at once: it ticks the preference's menu item, shows
  // or hides the panel concerned, lays the frame out again and, for what the
  // server must know, marks the preference report as due (kess_mw::prefs_dirty).
  static int GetKeypadWalking();
  static void SetKeypadWalking(int value);
  static int GetUrlHotlinking();
  static void SetUrlHotlinking(int value);
  static int GetCompactMode();
  static void SetCompactMode(int value);
  // The program-wide sound switch, the store's own setting (answered without
  // a current record too). Setting it starts or stops the output; a failed
  // start turns it off again.
  static int GetSystemAudio();
  static void SetSystemAudio(int value);
  static int GetCommandPushthrough();
  static void SetCommandPushthrough(int value);
  static int GetLocalEcho();
  static void SetLocalEcho(int value);
  static int GetCommandSeparator();
  static void SetCommandSeparator(int value);
  static int GetButtonTooltips();
  static void SetButtonTooltips(int value);
  static int GetDirectionButton();
  static void SetDirectionButton(int value);
  static int GetHintButton();
  static void SetHintButton(int value);
  static int GetFkeyButton();
  static void SetFkeyButton(int value);
  static int GetStatusBar();
  static void SetStatusBar(int value);
  static int GetSkyBar();
  static void SetSkyBar(int value);
  static int GetExpDisplay();
  static void SetExpDisplay(int value);
  static int GetHpbarEnable();
  static void SetHpbarEnable(int value);
  static int GetEnemyHpbarEnable();
  static void SetEnemyHpbarEnable(int value);
  static int GetPopupDisplay();
  static void SetPopupDisplay(int value);
  static int GetMwScrollbar();
  static void SetMwScrollbar(int value);
  static int GetLockingScrollback();
  static void SetLockingScrollback(int value);
  static int GetGroupStatus();
  static void SetGroupStatus(int value);
  static int UseGroupStatusInvertedBars();
  static void SetGroupStatusInvertedBars(int value);
  static int GetLayout();
  static void SetLayout(int value);
  static int GetButtonTheme();
  static void SetButtonTheme(int value);
  static int GetBackgroundColor();
  static void SetBackgroundColor(int value);
  static int GetFontColors();
  static void SetFontColors(int value);
  static int GetBackgroundStyle();
  static void SetBackgroundStyle(int value);
  static int GetAutomapDocked();
  static void SetAutomapDocked(int value);
  static int GetAutomapEnable();
  static void SetAutomapEnable(int value);
  // The three sizes are stored as given; callers keep them in range.
  static int GetAutomapSize();
  static void SetAutomapSize(int value);
  static int GetInputHeight();
  static void SetInputHeight(int value);
  static int GetChannelWindow();
  static void SetChannelWindow(int value);
  static int GetChannelHeight();
  static void SetChannelHeight(int value);
  static int GetChannelDupe();
  static void SetChannelDupe(int value);
  static int GetColorFlash();
  static void SetColorFlash(int value);

  // Font descriptions ("junk" without a current record) and sizes.
  static const char* GetFontName();
  static const char* GetButtonFontName();
  static int GetFontSize();
  static int GetButtonFontSize();
  static void SetFont(kess_font* font);
  static void SetButtonFont(kess_font* font);
  // Pushes the current record's fonts into the three shared fonts.
  static void apply_font();
  static void apply_record();
  // A refused log-in keeps the settings in use (the defaults, unnamed, when
  // none were); returns 0.
  static int keep_settings_in_use();

  // The remembered placement of a popup window (x = y = 48 and no size when
  // none is remembered); the name is cut to 99 characters.
  static popup_data GetPopupData(const char* name);
  static void SavePopupData(popup_data data);

  // Back to the default preferences, applied at once.
  static void UseDefaultPrefs();
  // Push the current record's panel and behaviour settings, or its colour
  // settings, into the interface.
  static void RefreshPrefs();
  static void RefreshThemes();
  static const std::vector<character_config*>& records() { return Instance()->config_list; }

  // Empties the store and resets the program-wide values (tests run many
  // start-ups in one process).
  static void reset_store();

  // Character records one connection may add for names not in memory
  // (whether their files exist or not).
  static constexpr int max_new_records_per_connection = 16;
  // The longest character name UseConfig takes: as long as a log-in name can
  // be, and all the system file's curr_config reads back.
  static constexpr int max_name_length = 5999;
  // Saves of the system file asked for by request_system_file_save are this
  // far apart at least.
  static constexpr int64_t system_save_interval_ms = 5000;

  std::vector<character_config*> config_list;
  character_config* current_char_cfg = nullptr;
  int system_audio_enable = 1;
  // New records this connection has added, and whether a refused name was
  // noted in the debug log (once per connection).
  int new_records_this_connection = 0;
  bool new_record_refusal_noted = false;
  bool system_save_pending = false;
  // When the system file was last written (steady clock, ms); set by every
  // save of it.
  int64_t last_system_save_ms = INT64_MIN;

 private:
  TConfig() = default;
  static int save_xml_system_config(kess_xml_writer& writer);
};

// Switches an on/off preference to the other value through its setter (the
// menu items and the keys that toggle a preference).
inline void toggle_pref(int (*get)(), void (*set)(int)) { set(get() ? 0 : 1); }

// Program-wide values kept in the system settings file.
constexpr int voting_url_count = 16;
extern char global_uuid[36];
extern int global_uuid_create_time;
extern int global_last_voting_time;
extern int global_last_voting_reminder_time;
extern int global_voting_reminder_enable;
// {name, url} pairs, null when absent; carried through the file unchanged.
extern char* voting_urls[voting_url_count][2];

// A provisional identifier: "DFLT" and 28 random lower-case hex digits,
// unpredictable and different in every process.
void create_default_uuid();
// Takes the identifier assigned by the server. An unchanged one does nothing;
// a changed one is saved shortly after by the frame's tick (the system file
// only).
void set_uuid(const char* text);
int save_system_config();
// Start-up: loads the system settings, then deletes the older "bootname.txt".
void load_system_config();
