// One character's preferences: defaults, file form, loading and repair.
//
// File form (two blanks per level, no declaration line):
//   <single_config>
//     <name>Aria</name>
//     <font>...</font>
//     ... one leaf per setting, in the order of int_settings below ...
//     <popup_window_list>
//       <single_popup_window>
//         <name>who</name>
//         <x>48</x> <y>48</y> <width>0</width> <height>0</height>  (one per line)
//       </single_popup_window>
//     </popup_window_list>
//   </single_config>
#include "character_config.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "buffer.h"
#include "kess_config_dir.h"
#include "kess_debug_log.h"
#include "kess_files.h"
#include "kess_settings_file.h"
#include "kess_string.h"
#include "kess_xml.h"

namespace {

// How a loaded value is repaired.
enum class repair {
  none,      // taken as it is
  flag,      // value & 1
  range,     // outside lo..hi -> fallback
  unsigned_max,  // above hi taken unsigned (so also negative) -> fallback
  clamp,     // below lo -> lo, above hi -> hi
};

// One row of the settings table. The key is both the leaf written on save and the tag matched on
// load. Through field, one table drives the defaults, copying, saving, loading and repair. lo, hi
// and fallback are read only by the range, unsigned_max and clamp rules; flag and none ignore
// them.
struct int_setting {
  const char* key;
  int character_config::*field;
  int default_value;
  repair rule;
  int lo, hi, fallback;
};

// Every int setting except the font sizes, in the order of the file.
const int_setting int_settings[] = {
    {"keypad_walking", &character_config::keypad_walking, 1, repair::flag, 0, 0, 0},
    {"url_hotlinking", &character_config::url_hotlinking, 1, repair::flag, 0, 0, 0},
    {"compact_mode", &character_config::compact_mode, 0, repair::flag, 0, 0, 0},
    {"local_echo", &character_config::local_echo, 1, repair::flag, 0, 0, 0},
    {"cmd_separator", &character_config::cmd_separator, 1, repair::flag, 0, 0, 0},
    {"cmd_pushthrough", &character_config::cmd_pushthrough, 0, repair::flag, 0, 0, 0},
    {"hint_button_enable", &character_config::hint_button_enable, 1, repair::flag, 0, 0, 0},
    {"direction_button_enable", &character_config::direction_button_enable, 0, repair::flag, 0, 0, 0},
    {"fkey_button_display", &character_config::fkey_button_display, 0, repair::flag, 0, 0, 0},
    {"button_tooltips", &character_config::button_tooltips, 0, repair::flag, 0, 0, 0},
    {"status_bar", &character_config::status_bar, 1, repair::flag, 0, 0, 0},
    {"sky_bar", &character_config::sky_bar, 1, repair::flag, 0, 0, 0},
    {"exp_display", &character_config::exp_display, 1, repair::flag, 0, 0, 0},
    {"hpbar_enable", &character_config::hpbar_enable, 1, repair::flag, 0, 0, 0},
    {"hp_display", &character_config::hp_display, 0, repair::flag, 0, 0, 0},
    {"enemy_hpbar_enable", &character_config::enemy_hpbar_enable, 1, repair::flag, 0, 0, 0},
    {"enemy_hp_display", &character_config::enemy_hp_display, 1, repair::flag, 0, 0, 0},
    {"group_status_display", &character_config::group_status_display, 1, repair::unsigned_max, 0, 2, 0},
    {"group_status_inverted_bars", &character_config::group_status_inverted_bars, 1, repair::flag, 0, 0, 0},
    {"popup_display", &character_config::popup_display, 1, repair::flag, 0, 0, 0},
    {"locking_scrollback_enable", &character_config::locking_scrollback_enable, 0, repair::flag, 0, 0, 0},
    {"mw_scrollbar_enable", &character_config::mw_scrollbar_enable, 1, repair::flag, 0, 0, 0},
    {"current_layout", &character_config::current_layout, 2, repair::clamp, 0, 2, 0},
    {"current_theme", &character_config::current_theme, 1, repair::none, 0, 0, 0},
    {"current_background_theme", &character_config::current_background_theme, 2, repair::none, 0, 0, 0},
    {"font_colors_setting", &character_config::font_colors_setting, 0, repair::unsigned_max, 0, 3, 0},
    {"theme_bg_setting", &character_config::theme_bg_setting, 3, repair::unsigned_max, 0, 5, 3},
    {"automap_docked", &character_config::automap_docked, 1, repair::flag, 0, 0, 0},
    {"automap_display", &character_config::automap_display, 1, repair::flag, 0, 0, 0},
    {"automap_size", &character_config::automap_size, 11, repair::range, 1, 400, 11},
    {"input_height", &character_config::input_height, 48, repair::range, character_config_min_input_height,
     character_config_max_input_height, 48},
    {"channel_window_enable", &character_config::channel_window_enable, 0, repair::flag, 0, 0, 0},
    {"channel_window_height", &character_config::channel_window_height, 25, repair::range, 10, 80, 25},
    {"channel_window_dupe", &character_config::channel_window_dupe, 1, repair::flag, 0, 0, 0},
    {"colorflash_enable", &character_config::colorflash_enable, 1, repair::flag, 0, 0, 0},
};

// Both font sizes share one rule, so that a damaged file cannot ask for
// glyphs of an absurd size.
constexpr int min_font_size = character_config_min_font_size;
constexpr int max_font_size = character_config_max_font_size;
// A font size outside min..max is replaced with this value, not clamped to the nearer bound. For
// example, a size just below the minimum becomes 10, not the minimum.
constexpr int fallback_font_size = 10;

// Keys of older files that set a newer field.
struct legacy_palette_key {
  const char* key;
  int palette;
};
// When one of these keys is read with a nonzero value, font_colors_setting is set to that key's
// palette. Of several such tags, and a font_colors_setting tag, whichever comes last in the file
// wins.
const legacy_palette_key legacy_palette_keys[] = {
    {"bright_color_display", 1}, {"zmud_color_display", 2}, {"gmud_color_display", 3}};

// Names whose file would be one of the client's own files in the
// configuration directory (the older layout keeps character files there).
const char* const reserved_names[] = {"embermoor", "sound_version"};

// The size of every tag and text buffer given to the reader; each read is given this same limit.
constexpr int tag_buffer_size = 10000;

// Applies one table rule to a loaded value and returns the repaired value. The switch covers every
// rule.
int repaired(int value, const int_setting& s) {
  switch (s.rule) {
    case repair::none: return value;
    // For example, 2 becomes 0 and 3 becomes 1; only the low bit survives.
    case repair::flag: return value & 1;
    // For example, automap_size 0 or 401 becomes 11, while 1 and 400 are kept.
    case repair::range: return (value < s.lo || value > s.hi) ? s.fallback : value;
    // The cast folds the lower bound into the comparison. For group_status_display (hi 2), -1
    // becomes 4294967295, which is above 2, so it gives fallback 0; 3 also gives 0, and 0..2 are
    // kept.
    case repair::unsigned_max: return unsigned(value) > unsigned(s.hi) ? s.fallback : value;
    // For current_layout, 5 becomes 2 and -3 becomes 0.
    case repair::clamp: return value < s.lo ? s.lo : value > s.hi ? s.hi : value;
  }
  // Reached only for a rule value outside the enum; the value is returned unchanged.
  return value;
}

// A null source stays null rather than becoming an empty copy.
char* dup_or_null(const char* s) { return s ? kess_string_dup(s) : nullptr; }

// The new copy is made before the old text is freed. So value may point at the field's own text,
// as in self-assignment, without reading freed memory.
void replace_text(char*& field, const char* value) {
  const char* old = field;
  field = dup_or_null(value);
  kess_string_free(&old);
}

// A log-safe copy of a name that may hold control bytes.
void add_printable(Buffer& msg, const char* text) {
  // Also stops at once on a null text, which adds nothing. Bytes below 32 and 127 become '?';
  // bytes 128 and above pass through.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; p++)
    msg.add_char(*p < 32 || *p == 127 ? '?' : char(*p));
}

// Reads one placement and links a copy in at *tail.
void load_popup_entry(kess_xml_reader& reader, popup_data**& tail, char* tag) {
  // Starts from popup_data's own initial values, so any number the file omits keeps that value.
  popup_data entry;
  struct {
    const char* key;
    int* value;
  } numbers[] = {{"x", &entry.x}, {"y", &entry.y}, {"width", &entry.width}, {"height", &entry.height}};
  // Takes child tags until read_tag fails. Each child is a name, one of the four numbers, or
  // something skipped.
  while (reader.read_tag(tag, tag_buffer_size)) {
    if (wordcmp(tag, "name")) {
      // Read aside, so that a text the reader refuses leaves the name as it
      // was; a longer name than the field holds is cut to it.
      std::vector<char> name(tag_buffer_size);
      // snprintf cuts an overlong name to the field and always terminates it.
      if (reader.read_data(name.data(), tag_buffer_size))
        std::snprintf(entry.name, sizeof entry.name, "%s", name.data());
      continue;
    }
    bool known = false;
    for (auto& n : numbers) {
      if (wordcmp(tag, n.key)) {
        reader.read_data(n.value);
        known = true;
        break;
      }
    }
    // An unknown child's data is skipped, so that its content is not read as the next tag.
    if (!known) reader.skip_data();
  }
  *tail = new popup_data(entry);
  // The tail moves to the new node's link, so the next placement goes after this one and file
  // order is kept.
  tail = &(*tail)->next;
}

// Placements are kept in file order (after any loaded before), so that saving
// writes them back unchanged and, of two placements of one name, the same one
// is found first at every start.
void load_popup_list(kess_xml_reader& reader, character_config& record, char* tag) {
  // Walks to the end of any list already held, so loaded placements follow it; the list is not
  // cleared first.
  popup_data** tail = &record.popup_list;
  while (*tail) tail = &(*tail)->next;
  while (reader.read_tag(tag, tag_buffer_size)) {
    // Only single_popup_window children become placements; any other child is skipped whole.
    if (wordcmp(tag, "single_popup_window"))
      load_popup_entry(reader, tail, tag);
    else
      reader.skip_data();
  }
}

}  // namespace

// A null name counts as storable; character_config_file_path then writes it as an empty name.
int character_config_name_is_storable(const char* name) {
  if (!name) return 1;
  // Rejects any leading dot. This covers "." and ".." as well as hidden files.
  if (name[0] == '.') return 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++)
    if (*p < 32 || *p == '/') return 0;
  for (const char* reserved : reserved_names)
    if (strcasecmp(name, reserved) == 0) return 0;
  return 1;
}

// Builds dir + subdir + "/" + name + ".cfg", so subdir is expected to start with '/', as
// "/char_configs" does. For a name of "Aria" the result ends in "/char_configs/Aria.cfg". It
// returns 0 with no config directory, or when the buffer filled up. write_file reports that second
// case as ENAMETOOLONG.
int character_config_file_path(Buffer* out, const char* subdir, const char* name) {
  const char* dir = kess_client_get_config_directory_path();
  if (!dir) return 0;
  // Cleared first, so a reused buffer holds only this path.
  out->clear();
  out->add(dir);
  out->add(subdir);
  out->add("/");
  out->add(name ? name : "");
  out->add(".cfg");
  return !out->is_full();
}

// Fonts come from the shared defaults and int settings from the table; the popup list starts as
// declared in the class.
character_config::character_config() {
  character_config_default_fonts(&font, &font_size, &button_font, &button_font_size);
  load_defaults();
}

// Frees the three owned strings and every node of the popup list.
character_config::~character_config() {
  kess_string_free(const_cast<const char**>(&name));
  kess_string_free(const_cast<const char**>(&font));
  kess_string_free(const_cast<const char**>(&button_font));
  free_popup_list();
}

// Delegates to the assignment below, which replaces each owned string and rebuilds the placement
// list.
character_config::character_config(const character_config& other) : font_size(other.font_size) {
  *this = other;
}

character_config& character_config::operator=(const character_config& other) {
  // Without this guard, free_popup_list would empty other's list before it was copied.
  if (this == &other) return *this;
  replace_text(name, other.name);
  replace_text(font, other.font);
  replace_text(button_font, other.button_font);
  font_size = other.font_size;
  button_font_size = other.button_font_size;
  // Copies every table setting through its member pointer, so a setting added to the table is
  // copied with no change here.
  for (const auto& s : int_settings) this->*s.field = other.*s.field;
  free_popup_list();
  // Copy keeping the source's order (front first).
  popup_data** tail = &popup_list;
  for (const popup_data* p = other.popup_list; p; p = p->next) {
    *tail = new popup_data(*p);
    (*tail)->next = nullptr;
    tail = &(*tail)->next;
  }
  return *this;
}

// Resets only the table's int settings; the name, fonts, font sizes and placements are left as
// they are.
void character_config::load_defaults() {
  for (const auto& s : int_settings) this->*s.field = s.default_value;
}

void character_config::set_name(const char* new_name) { replace_text(name, new_name); }

// A null name and an empty name compare equal, on either side.
int character_config::is_name(const char* other) const {
  return std::strcmp(name ? name : "", other ? other : "") == 0;
}

void character_config::set_font_description(const char* description) { replace_text(font, description); }

void character_config::set_button_font_description(const char* description) {
  replace_text(button_font, description);
}

// The font sizes are checked first, then every table setting is passed through repaired(). It runs
// at the end of each load.
void character_config::sanity_check_system_config() {
  if (font_size < min_font_size || font_size > max_font_size) font_size = fallback_font_size;
  if (button_font_size < min_font_size || button_font_size > max_font_size) button_font_size = fallback_font_size;
  for (const auto& s : int_settings) this->*s.field = repaired(this->*s.field, s);
}

// Pushes the copy onto the front, unlike loading, which appends. A placement added here therefore
// comes before those loaded from the file.
popup_data* character_config::add_popup_entry(const popup_data& entry) {
  auto* copy = new popup_data(entry);
  // Forces a terminator, so a caller's unterminated name cannot run past the field.
  copy->name[sizeof copy->name - 1] = 0;
  copy->next = popup_list;
  popup_list = copy;
  return copy;
}

void character_config::free_popup_list() {
  while (popup_list) {
    popup_data* next = popup_list->next;
    delete popup_list;
    popup_list = next;
  }
}

// Writes leaves in a fixed order: name, the two fonts with their sizes, then the table in order,
// then every placement in list order. This order matches the layout at the top of the file.
void character_config::save_config_xml(kess_xml_writer& w) {
  w.start_tag("single_config", 1, nullptr);
  // A null name is written as an empty leaf.
  settings_write_leaf(w, "name", name ? name : "");
  settings_write_leaf(w, "font", font);
  settings_write_leaf(w, "font_size", font_size);
  settings_write_leaf(w, "button_font", button_font);
  settings_write_leaf(w, "button_font_size", button_font_size);
  for (const auto& s : int_settings) settings_write_leaf(w, s.key, this->*s.field);
  // The list element is written even when there are no placements.
  w.start_tag("popup_window_list", 1, nullptr);
  for (const popup_data* p = popup_list; p; p = p->next) {
    w.start_tag("single_popup_window", 1, nullptr);
    settings_write_leaf(w, "name", p->name);
    settings_write_leaf(w, "x", p->x);
    settings_write_leaf(w, "y", p->y);
    settings_write_leaf(w, "width", p->width);
    settings_write_leaf(w, "height", p->height);
    w.end_tag(nullptr, 1);
  }
  w.end_tag(nullptr, 1);
  w.end_tag(nullptr, 1);
}

// Serializes into a text writer and hands back its text. The same text is used to compare with the
// last save and to write the file.
std::string character_config::file_form() {
  settings_text_writer writer;
  save_config_xml(writer);
  return std::move(writer.text);
}

// Writes even when nothing has changed since the last save.
int character_config::save_config_xml() { return write_file(file_form()); }

int character_config::save_config_xml_if_changed() {
  const std::string form = file_form();
  // saved_form changes only after a successful write. So an unchanged form returns 1 without
  // touching the disk, and a failed save is tried again on the next call.
  if (form == saved_form) return 1;
  return write_file(form);
}

// The steps run in order: check the name, find the config directory, make sure char_configs
// exists, build the path, then open, write and commit. Each failure returns 0 and leaves
// saved_form unchanged.
int character_config::write_file(const std::string& form) {
  if (!character_config_name_is_storable(name)) {
    if (kess_client_debug_log_level >= 2) {
      Buffer msg("Warning in character_config::save_config_xml(), the name '");
      add_printable(msg, name);
      msg.add("' cannot name a settings file; its settings are kept in memory only.\n");
      kess_client_debug_log_function("%s", msg.get_text());
    }
    return 0;
  }
  const char* config_dir = kess_client_get_config_directory_path();
  if (!config_dir) {
    KESS_LOG(1, "Unable to save config file - no config file directory.\n");
    return 0;
  }
  Buffer dir(config_dir);
  dir.add("/char_configs");
  // The directory is created with mode 0700, owner only. errno still holds the failure's cause
  // when it is reported just below.
  if (!kess_create_and_check_writeable_directory(dir.get_text(), 0700, nullptr)) {
    settings_save_failed(dir.get_text(), std::strerror(errno));
    KESS_LOG(2, "Unable to create directory for config file '%s'.\n", dir.get_text());
    return 0;
  }
  Buffer path;
  kess_settings_file_writer file;
  // The path holds the character's name, which comes from the server.
  kess_log_text shown;
  // The only failure here after the directory check is a full buffer, which is why ENAMETOOLONG is
  // reported.
  if (!character_config_file_path(&path, "/char_configs", name)) {
    settings_save_failed(path.get_text(), std::strerror(ENAMETOOLONG));
    KESS_LOG(1, "Unable to save config file '%s'.\n", kess_log_escape(shown, path.get_text()));
    return 0;
  }
  if (!file.open(path.get_text())) {
    KESS_LOG(1, "Unable to save config file '%s'.\n", kess_log_escape(shown, path.get_text()));
    return 0;
  }
  // commit is told whether every byte was written; a false return from commit is logged with
  // errno.
  const bool content_ok = std::fwrite(form.data(), 1, form.size(), file.stream()) == form.size();
  if (!file.commit(content_ok)) {
    KESS_LOG(1, "Unable to save config file '%s': %s.\n", kess_log_escape(shown, path.get_text()),
             std::strerror(errno));
    return 0;
  }
  // Recorded only after the commit succeeds, for save_config_xml_if_changed.
  saved_form = form;
  return 1;
}

// Each tag is tried in turn against the text fields, the font sizes, the table, use_new_layout,
// the legacy palette keys and the popup list; anything else is skipped. Values are read
// unrepaired, and one repair pass runs after the last tag, so the order of tags in the file does
// not affect repair.
void character_config::load_config_xml(kess_xml_reader& reader) {
  std::vector<char> buffer(tag_buffer_size);
  char* tag = buffer.data();
  std::vector<char> text(tag_buffer_size);
  while (reader.read_tag(tag, tag_buffer_size)) {
    // A text the reader could not read back (raw bytes outside printable
    // ASCII, which saved files escape) is ignored: the field keeps its value.
    struct {
      const char* key;
      char** field;
    } texts[] = {{"name", &name}, {"font", &font}, {"button_font", &button_font}};
    bool done = false;
    for (auto& t : texts) {
      if (wordcmp(tag, t.key)) {
        if (reader.read_data(text.data(), tag_buffer_size)) replace_text(*t.field, text.data());
        done = true;
        break;
      }
    }
    if (done) continue;
    if (wordcmp(tag, "font_size")) {
      reader.read_data(&font_size);
      continue;
    }
    if (wordcmp(tag, "button_font_size")) {
      reader.read_data(&button_font_size);
      continue;
    }
    for (const auto& s : int_settings) {
      if (wordcmp(tag, s.key)) {
        // Read straight into the field; an out-of-range value stands until
        // sanity_check_system_config runs below.
        reader.read_data(&(this->*s.field));
        done = true;
        break;
      }
    }
    if (done) continue;
    int value;
    if (wordcmp(tag, "use_new_layout")) {
      // Any nonzero value gives layout 1 and zero gives 0. A current_layout tag later in the file
      // overrides it.
      if (reader.read_data(&value)) current_layout = value ? 1 : 0;
      continue;
    }
    for (const auto& l : legacy_palette_keys) {
      if (wordcmp(tag, l.key)) {
        // A zero value leaves the palette as it was.
        if (reader.read_data(&value) && value) font_colors_setting = l.palette;
        done = true;
        break;
      }
    }
    if (done) continue;
    if (wordcmp(tag, "popup_window_list")) {
      // Placements are appended after any the record already holds.
      load_popup_list(reader, *this, tag);
      continue;
    }
    // The data of an unknown tag is skipped, so it is not read as the next tag.
    reader.skip_data();
  }
  // Repairs every setting once, whether it came from the file or from earlier values.
  sanity_check_system_config();
}
