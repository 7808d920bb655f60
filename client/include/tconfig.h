// The settings store: every character record of this run, the current one,
// and the system settings file "<config dir>/embermoor.cfg".
//
// One store for the whole program, created on first use and never destroyed;
// GUI thread only. Settings reach the disk only when the system settings are
// saved (every 5 minutes, at exit, when the frame closes and when the server
// assigns the client identifier); that save also writes every named
// character's own file.
#pragma once

#include <vector>

#include "character_config.h"

class Buffer;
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
  // Makes the character's record current (the log-in).
  static void UseConfig(const char* name);

  static void load_system_config_file();
  // 1 when the system file and every named record's file were saved.
  static int save_system_config_file();
  static void load_xml_system_config(kess_xml_reader& reader, Buffer* curr_config);
  static void load_xml_single_system_config(kess_xml_reader& reader, const char* expected_name);

  // The program-wide sound switch. Setting it starts or stops the output; a
  // failed start turns it off again.
  static int GetSystemAudio();
  static void SetSystemAudio(int value);

  static character_config* current() { return Instance()->current_char_cfg; }
  static const std::vector<character_config*>& records() { return Instance()->config_list; }

  // Empties the store and resets the program-wide values (tests run many
  // start-ups in one process).
  static void reset_store();

  std::vector<character_config*> config_list;
  character_config* current_char_cfg = nullptr;
  int system_audio_enable = 1;

 private:
  TConfig() = default;
  static int save_xml_system_config(kess_xml_writer& writer);
};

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
// Takes the identifier assigned by the server and saves at once.
void set_uuid(const char* text);
int save_system_config();
// Start-up: loads the system settings, then deletes the older "bootname.txt".
void load_system_config();
