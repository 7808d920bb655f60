// The settings store and the system settings file.
//
// System file form ("<config dir>/embermoor.cfg"):
//   <?xml version="1.0" encoding="ISO-8859-1"?>
//   <system_config_list>
//     <uuid>...</uuid>
//     <uuid_create_time>0</uuid_create_time>
//     <curr_config>Aria</curr_config>          (only for a named current record)
//     <system_audio_enable>1</system_audio_enable>
//     <last_voting_time>0</last_voting_time>
//     <last_voting_reminder_time>0</last_voting_reminder_time>
//     <voting_reminders>1</voting_reminders>
//     <vote_menu0_name>...</vote_menu0_name>   (a pair for each named slot)
//     <vote_menu0_url>...</vote_menu0_url>
//   </system_config_list>
//   (an empty line)
// Character records live in their own files (character_config.cpp).
#include "tconfig.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "buffer.h"
#include "kess_config_dir.h"
#include "kess_debug_log.h"
#include "kess_files.h"
#include "kess_mw.h"
#include "kess_random.h"
#include "kess_settings_file.h"
#include "kess_string.h"
#include "kess_xml.h"

char global_uuid[36] = "";
int global_uuid_create_time = 0;
int global_last_voting_time = 0;
int global_last_voting_reminder_time = 0;
int global_voting_reminder_enable = 1;
char* voting_urls[voting_url_count][2] = {};

namespace {

constexpr char system_file_name[] = "/embermoor.cfg";
constexpr int system_text_size = 1000;
// curr_config, the current record's name, reads back whole: UseConfig
// takes no longer name, and a log-in name is never longer (the tag's text is
// cut to what a Buffer holds).
constexpr int curr_config_size = TConfig::max_name_length + 1;
static_assert(curr_config_size == Buffer::capacity, "a log-in name must fit curr_config");
constexpr int record_tag_size = 10000;
// The identifier keeps at most 33 characters when read from the file, as
// many as the server's "uuid" tag sets and a save writes.
constexpr int loaded_uuid_length = 33;

// Path of a file directly in the configuration directory; 0 without one.
int config_dir_file(Buffer* out, const char* file_name) {
  const char* dir = kess_client_get_config_directory_path();
  if (!dir) return 0;
  out->clear();
  out->add(dir);
  out->add(file_name);
  return 1;
}

void vote_key(char* out, size_t size, int n, int url) {
  std::snprintf(out, size, url ? "vote_menu%d_url" : "vote_menu%d_name", n);
}

// Whether a document read to its end loaded cleanly: nothing malformed met
// and every element closed.
bool read_cleanly(const kess_xml_reader& reader) { return !reader.met_malformed_data() && reader.get_depth() == 0; }

// Reads a character file: each top-level "single_config" named `name` is
// stored. Returns whether the file loaded cleanly.
bool load_character_file(FILE* f, const char* name) {
  kess_xml_file_reader reader(f);
  std::vector<char> buffer(record_tag_size);
  char* tag = buffer.data();
  while (reader.read_tag(tag, record_tag_size)) {
    if (wordcmp(tag, "single_config"))
      TConfig::load_xml_single_system_config(reader, name);
    else
      reader.skip_data();
  }
  return read_cleanly(reader);
}

// The bytes of the open file, from its start.
void read_whole_file(FILE* f, std::string& out) {
  out.clear();
  std::rewind(f);
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) out.append(block, got);
  if (std::ferror(f)) out.clear();
}

}  // namespace

TConfig* TConfig::Instance() {
  // Never destroyed: records may be saved until the very end of the process.
  static TConfig* instance = new TConfig;
  return instance;
}

void TConfig::reset_store() {
  TConfig* s = Instance();
  for (character_config* r : s->config_list) delete r;
  s->config_list.clear();
  s->current_char_cfg = nullptr;
  s->system_audio_enable = 1;
  s->new_records_this_connection = 0;
  s->new_record_refusal_noted = false;
  s->system_save_pending = false;
  s->last_system_save_ms = INT64_MIN;
  settings_files_forget();
  global_uuid[0] = 0;
  global_uuid_create_time = 0;
  global_last_voting_time = 0;
  global_last_voting_reminder_time = 0;
  global_voting_reminder_enable = 1;
  for (auto& pair : voting_urls)
    for (char*& text : pair) kess_string_free(const_cast<const char**>(&text));
}

character_config* TConfig::add(const character_config& record) {
  TConfig* s = Instance();
  for (character_config* stored : s->config_list) {
    if (stored->is_name(record.name)) {
      kess_log_text shown;
      KESS_LOG(3, "TConfig::add(), replacing config for %s.\n", kess_log_escape(shown, record.name ? record.name : ""));
      *stored = record;
      return stored;
    }
  }
  auto* copy = new character_config(record);
  s->config_list.push_back(copy);
  return copy;
}

character_config* TConfig::get_only(const char* name) {
  for (character_config* r : Instance()->config_list)
    if (r->is_name(name)) return r;
  return nullptr;
}

character_config* TConfig::get_or_load(const char* name) {
  character_config* found = get_only(name);
  if (found) return found;
  // Character names come from the server: the log only gets them escaped.
  kess_log_text shown;
  KESS_LOG(2, "TConfig::get_or_load() - trying load of config '%s'.\n", kess_log_escape(shown, name ? name : ""));
  if (!character_config_name_is_storable(name)) {
    KESS_LOG(2, "TConfig::get_or_load() - a config name holding '/', a leading '.', control characters or the "
                "name of a client file is kept in memory only.\n");
    return nullptr;
  }
  Buffer old_path;
  Buffer path;
  if (!character_config_file_path(&old_path, "", name) ||
      !character_config_file_path(&path, "/char_configs", name))
    return nullptr;
  bool old_layout = false;
  FILE* f = std::fopen(old_path.get_text(), "r");
  if (f) {
    KESS_LOG(1, "TConfig::get_or_load() - got old style per-char config file '%s'.\n",
             kess_log_escape(shown, old_path.get_text()));
    old_layout = true;
  } else {
    f = std::fopen(path.get_text(), "r");
    if (!f) {
      KESS_LOG(2, "TConfig::get_or_load() - no config file for '%s'.\n", kess_log_escape(shown, path.get_text()));
      return nullptr;
    }
  }
  const bool clean = load_character_file(f, name);
  found = get_only(name);
  // A file that loaded cleanly is not written again until the record changes.
  if (found && clean && !old_layout) read_whole_file(f, found->saved_form);
  std::fclose(f);
  // A file holding no record of this character is replaced by a new record.
  const char* loaded_path = old_layout ? old_path.get_text() : path.get_text();
  if (!clean || !found) settings_file_damaged(loaded_path);
  if (found && old_layout) {
    // The older file goes only once its content is safe in the new place
    // (and, when damaged, kept beside itself).
    if (found->save_config_xml() && settings_file_is_safe_to_replace(loaded_path))
      ::unlink(old_path.get_text());
    else
      KESS_LOG(1, "TConfig::get_or_load() - keeping old style config file '%s', the move failed.\n",
               kess_log_escape(shown, old_path.get_text()));
  }
  if (found) KESS_LOG(2, "TConfig::get_or_load() - load of config '%s' success.\n", kess_log_escape(shown, name));
  return found;
}

void TConfig::load_xml_single_system_config(kess_xml_reader& reader, const char* expected_name) {
  character_config record;
  record.load_config_xml(reader);
  if (!record.name || !record.name[0]) {
    KESS_LOG(1, "Error in TConfig::load_xml_single_system_config(), missing name for loaded config.  Ignoring.\n");
    return;
  }
  if (expected_name && std::strcmp(record.name, expected_name) != 0) {
    kess_log_text shown_record, shown_expected;
    KESS_LOG(1, "Error in TConfig::load_xml_single_system_config(), got bad name '%s' for loaded config '%s'.\n",
             kess_log_escape(shown_record, record.name), kess_log_escape(shown_expected, expected_name));
    return;
  }
  character_config* stored = add(record);
  kess_log_text shown;
  KESS_LOG(3, "TConfig::load_xml_single_system_config() - Font size %d, '%s'.\n", stored->font_size,
           kess_log_escape(shown, stored->font ? stored->font : ""));
  KESS_LOG(3, "TConfig::load_xml_single_system_config() - Button font size %d, '%s'.\n",
           stored->button_font_size, kess_log_escape(shown, stored->button_font ? stored->button_font : ""));
}

character_config* TConfig::create_new_config(const char* name, character_config* current) {
  if (!current) {
    KESS_LOG(1, "Error in TConfig::create_new_config(), NULL old config?  Creating new.\n");
    return add(character_config());
  }
  if (!current->name || !current->name[0]) {
    kess_log_text shown;
    KESS_LOG(3, "TConfig::create_new_config() - attaching name '%s' to current blank config.\n",
             kess_log_escape(shown, name ? name : ""));
    current->set_name(name);
    return current;
  }
  kess_log_text shown_current, shown_new;
  KESS_LOG(3, "TConfig::create_new_config() - making a copy of current config '%s' to create config '%s'.\n",
           kess_log_escape(shown_current, current->name), kess_log_escape(shown_new, name ? name : ""));
  character_config copy(*current);
  copy.set_name(name);
  return add(copy);
}

void TConfig::setup_default_config(const char* name) {
  TConfig* s = Instance();
  if (name && name[0]) {
    kess_log_text shown;
    KESS_LOG(3, "TConfig::setup_default_config() - trying to use previous config '%s'.\n",
             kess_log_escape(shown, name));
    character_config* record = get_or_load(name);
    if (record) {
      s->current_char_cfg = record;
      return;
    }
    KESS_LOG(3, "TConfig::setup_default_config() - unable to load or find previous config, using default.\n");
  } else {
    KESS_LOG(3, "TConfig::setup_default_config() - no previous config specified, using default.\n");
  }
  s->current_char_cfg = add(character_config());
}

void TConfig::connection_started() {
  TConfig* s = Instance();
  s->new_records_this_connection = 0;
  s->new_record_refusal_noted = false;
}

int TConfig::keep_settings_in_use() {
  TConfig* s = Instance();
  if (s->current_char_cfg) return 0;
  // Nothing in use yet: the defaults, as an unnamed record (never saved).
  s->current_char_cfg = add(character_config());
  apply_record();
  return 0;
}

int TConfig::UseConfig(const char* name) {
  TConfig* s = Instance();
  // The current name is saved as curr_config, which must read back whole.
  if (name && std::strlen(name) > size_t(max_name_length)) {
    KESS_LOG(1,
             "TConfig::UseConfig() - refusing a character name of %zu bytes (at most %d can be saved) and keeping "
             "the settings in use.\n",
             std::strlen(name), max_name_length);
    return keep_settings_in_use();
  }
  character_config* record = get_only(name);
  if (!record) {
    // Each name not in memory adds a record that stays for the whole run and
    // is saved: a connection gets a few, more than any player uses.
    if (s->new_records_this_connection >= max_new_records_per_connection) {
      if (!s->new_record_refusal_noted) {
        s->new_record_refusal_noted = true;
        kess_log_text shown;
        KESS_LOG(1,
                 "TConfig::UseConfig() - this connection already added %d character configs; refusing new "
                 "ones (first refused: '%s') and keeping the settings in use.\n",
                 max_new_records_per_connection, kess_log_escape(shown, name ? name : ""));
      }
      return keep_settings_in_use();
    }
    s->new_records_this_connection++;
    record = get_or_load(name);
    if (!record) record = create_new_config(name, s->current_char_cfg);
  }
  s->current_char_cfg = record;
  apply_record();
  return 1;
}

// Themes, preferences and fonts of the current record take effect.
void TConfig::apply_record() {
  RefreshThemes();
  RefreshPrefs();
  apply_font();
  if (main_window) {
    main_window->global_font_resync();
    main_window->button_font_resync();
  }
}

void TConfig::load_xml_system_config(kess_xml_reader& reader, Buffer* curr_config) {
  TConfig* s = Instance();
  char tag[system_text_size];
  char text[system_text_size];
  struct {
    const char* key;
    int* field;
  } numbers[] = {{"system_audio_enable", &s->system_audio_enable},
                 {"uuid_create_time", &global_uuid_create_time},
                 {"last_voting_time", &global_last_voting_time},
                 {"last_voting_reminder_time", &global_last_voting_reminder_time},
                 {"voting_reminders", &global_voting_reminder_enable}};
  while (reader.read_tag(tag, sizeof tag)) {
    // Texts the reader could not read back are ignored throughout.
    if (wordcmp(tag, "curr_config")) {
      std::vector<char> name(curr_config_size);
      if (reader.read_data(name.data(), curr_config_size) && curr_config) {
        curr_config->clear();
        curr_config->add(name.data());
      }
      continue;
    }
    if (wordcmp(tag, "uuid")) {
      if (reader.read_data(text, sizeof text)) {
        std::snprintf(global_uuid, sizeof global_uuid, "%.*s", loaded_uuid_length, text);
        kess_log_text shown;
        KESS_LOG(3, "load_xml_system_config() - loaded uuid '%s'.\n", kess_log_escape(shown, global_uuid));
      }
      continue;
    }
    bool done = false;
    for (auto& n : numbers) {
      if (wordcmp(tag, n.key)) {
        reader.read_data(n.field);
        done = true;
        break;
      }
    }
    for (int i = 0; i < voting_url_count * 2 && !done; i++) {
      char key[32];
      vote_key(key, sizeof key, i / 2, i % 2);
      if (!wordcmp(tag, key)) continue;
      if (reader.read_data(text, sizeof text)) {
        char*& slot = voting_urls[i / 2][i % 2];
        kess_string_free(const_cast<const char**>(&slot));
        slot = kess_string_dup(text);
      }
      done = true;
    }
    if (done) continue;
    if (wordcmp(tag, "bootloader_version")) {
      reader.read_data(text, sizeof text);
    } else if (wordcmp(tag, "autoupdate_executable1_state") || wordcmp(tag, "autoupdate_executable2_state")) {
      int ignored;
      reader.read_data(&ignored);
    } else if (wordcmp(tag, "single_config")) {
      load_xml_single_system_config(reader, nullptr);
    } else {
      reader.skip_data();
    }
  }
}

void TConfig::load_system_config_file() {
  Buffer path;
  if (!config_dir_file(&path, "/sound_version.cfg")) {
    KESS_LOG(1, "Unable to load system config - no config file directory.\n");
    return;
  }
  ::unlink(path.get_text());
  config_dir_file(&path, system_file_name);
  KESS_LOG(3, "load_system_config_file() - using core config file name '%s'.\n", path.get_text());
  Buffer curr_config;
  FILE* f = std::fopen(path.get_text(), "r");
  if (!f) {
    KESS_LOG(1, "Unable to load system config - cannot open config file '%s'.\n", path.get_text());
  } else {
    static char line[10000];
    if (!fget_line(f, line, sizeof line)) line[0] = 0;
    kess_xml_file_reader reader(f);
    if (!reader.check_xml_header_string(line)) {
      KESS_LOG(1, "Warning in load_system_config_file() - bad XML header, bailing.\n");
      settings_file_damaged(path.get_text());
    } else {
      char tag[system_text_size];
      while (reader.read_tag(tag, sizeof tag)) {
        if (wordcmp(tag, "system_config_list")) {
          load_xml_system_config(reader, &curr_config);
        } else {
          KESS_LOG(1, "TConfig::load_system_config_file() got unknown tag '%s'\n", tag);
          reader.skip_data();
        }
      }
      if (!read_cleanly(reader)) settings_file_damaged(path.get_text());
    }
    std::fclose(f);
  }
  if (!global_uuid[0]) {
    create_default_uuid();
    KESS_LOG(3, "load_system_config_file() - created default uuid '%s'.\n", global_uuid);
  }
  setup_default_config(curr_config.get_text());
  apply_font();
}

int TConfig::save_xml_system_config(kess_xml_writer& w) {
  TConfig* s = Instance();
  w.start_tag("system_config_list", 1, nullptr);
  settings_write_leaf(w, "uuid", global_uuid);
  settings_write_leaf(w, "uuid_create_time", global_uuid_create_time);
  if (s->current_char_cfg && s->current_char_cfg->name && s->current_char_cfg->name[0])
    settings_write_leaf(w, "curr_config", s->current_char_cfg->name);
  settings_write_leaf(w, "system_audio_enable", s->system_audio_enable);
  settings_write_leaf(w, "last_voting_time", global_last_voting_time);
  settings_write_leaf(w, "last_voting_reminder_time", global_last_voting_reminder_time);
  settings_write_leaf(w, "voting_reminders", global_voting_reminder_enable);
  for (int n = 0; n < voting_url_count; n++) {
    if (!voting_urls[n][0]) continue;
    char key[32];
    vote_key(key, sizeof key, n, 0);
    settings_write_leaf(w, key, voting_urls[n][0]);
    vote_key(key, sizeof key, n, 1);
    settings_write_leaf(w, key, voting_urls[n][1]);
  }
  w.end_tag(nullptr, 1);
  w.print_blank_line();
  return !w.has_write_error();
}

int64_t TConfig::clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int TConfig::save_system_file_only() {
  TConfig* s = Instance();
  s->system_save_pending = false;
  s->last_system_save_ms = clock_ms();
  Buffer path;
  if (!config_dir_file(&path, system_file_name)) {
    KESS_LOG(1, "Unable to save system config - no config file directory.\n");
    return 0;
  }
  kess_settings_file_writer file;
  if (!file.open(path.get_text())) {
    KESS_LOG(1, "Unable to save system config - cannot open config file '%s'.\n", path.get_text());
    return 0;
  }
  kess_xml_file_writer writer(file.stream());
  if (!writer.print_standard_header()) {
    settings_save_failed(path.get_text(), std::strerror(errno));
    KESS_LOG(1, "Error in TConfig::save_system_config_file(), unable to write to system config file '%s'.\n",
             path.get_text());
    file.abandon();
    return 0;
  }
  if (file.commit(save_xml_system_config(writer))) return 1;
  KESS_LOG(1, "Error in TConfig::save_system_config_file(), unable to write to system config file '%s': %s.\n",
           path.get_text(), std::strerror(errno));
  return 0;
}

int TConfig::save_system_config_file() {
  int ok = save_system_file_only();
  if (!kess_client_get_config_directory_path()) return 0;
  // Each named record whose settings changed goes to its own file; a name
  // that cannot be a file name keeps its record in memory only.
  for (character_config* r : Instance()->config_list) {
    if (!r->name || !r->name[0] || !character_config_name_is_storable(r->name)) continue;
    if (!r->save_config_xml_if_changed()) ok = 0;
  }
  return ok;
}

int TConfig::run_pending_save(int64_t now_ms) {
  TConfig* s = Instance();
  if (!s->system_save_pending) return 0;
  if (s->last_system_save_ms != INT64_MIN && now_ms - s->last_system_save_ms < system_save_interval_ms) return 0;
  save_system_file_only();
  s->last_system_save_ms = now_ms;
  return 1;
}

// The digits come from a generator seeded afresh from the clock, the process
// id and the system's random source, not from the process-wide generator
// (whose only seed is the start time in seconds): two clients started in the
// same second get different identifiers, and none can be told from the start
// time.
void create_default_uuid() {
  static const char digits[] = "0123456789abcdef";
  Random generator(nullptr);
  for (int i = 0; i < 32; i++) global_uuid[i] = digits[generator.rnd() & 15];
  std::memcpy(global_uuid, "DFLT", 4);
  global_uuid[32] = 0;
  KESS_LOG(3, "create_default_uuid() - created default uuid '%s'.\n", global_uuid);
}

void set_uuid(const char* text) {
  if (!text || !text[0]) {
    KESS_LOG(1, "Error in set_uuid(), null string?\n");
    create_default_uuid();
    return;
  }
  // The identifier keeps at most 33 characters; the same one again (a
  // server may repeat it at every log-in) changes nothing.
  char next[34];
  std::snprintf(next, sizeof next, "%s", text);
  if (std::strcmp(next, global_uuid) == 0) return;
  safe_strcpy(global_uuid, text, 34);
  kess_log_text shown;
  KESS_LOG(3, "Changed uuid to '%s'.\n", kess_log_escape(shown, global_uuid));
  const int now = int(std::time(nullptr));
  global_uuid_create_time = now;
  global_last_voting_reminder_time = now;
  global_last_voting_time = now;
  // Saved by the frame's tick (or the exit save), never from the tag itself.
  TConfig::request_system_file_save();
}

int save_system_config() { return TConfig::save_system_config_file(); }

void load_system_config() {
  TConfig::load_system_config_file();
  KESS_LOG(3, "load_system_config() - finished\n\n");
  Buffer path;
  if (config_dir_file(&path, "/bootname.txt")) ::unlink(path.get_text());
}
