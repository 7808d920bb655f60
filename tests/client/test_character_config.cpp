// A character's settings record and its file, written into a temporary HOME.
#include "character_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kess_config_dir.h"
#include "kess_xml.h"
#include "temp_home.h"

namespace {

// A temporary HOME with the client's configuration directory set up in it.
struct config_home {
  // Declared before dir so that the temporary HOME exists when the constructor sets up the
  // configuration directory in it.
  kess_test::temp_home home;
  std::string dir;
  config_home() {
    kess_client_set_up_config_directory("Embermoor");
    dir = kess_client_get_config_directory_path();
  }
  // An empty name gives the file ".cfg" in char_configs.
  std::string char_file(const std::string& name) const { return dir + "/char_configs/" + name + ".cfg"; }
};

// Loads a record from a "single_config" document.
character_config load_record(const std::string& text) {
  // Reads the string as a FILE. fmemopen takes a non-const buffer, but mode "r" only reads it.
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  kess_xml_file_reader reader(f);
  char tag[100];
  character_config record;
  // The first tag is read but not checked, so any document element works. With no tag at all, the
  // record keeps its defaults.
  if (reader.read_tag(tag, sizeof tag)) record.load_config_xml(reader);
  std::fclose(f);
  return record;
}

character_config load_one_key(const std::string& key, const std::string& value) {
  // Wraps one key and value in a single_config document, as LoadingRepairsOutOfRangeValues needs.
  return load_record("<single_config>\n  <" + key + ">" + value + "</" + key + ">\n</single_config>\n");
}

// The lines a default record writes between the font and the popup list, in the order saved. The
// tests compare whole files, so any new or moved key must be changed here too.
const char* const default_body =
    "  <font_size>10</font_size>\n"
    "  <button_font></button_font>\n"
    "  <button_font_size>7</button_font_size>\n"
    "  <keypad_walking>1</keypad_walking>\n"
    "  <url_hotlinking>1</url_hotlinking>\n"
    "  <compact_mode>0</compact_mode>\n"
    "  <local_echo>1</local_echo>\n"
    "  <cmd_separator>1</cmd_separator>\n"
    "  <cmd_pushthrough>0</cmd_pushthrough>\n"
    "  <hint_button_enable>1</hint_button_enable>\n"
    "  <direction_button_enable>0</direction_button_enable>\n"
    "  <fkey_button_display>0</fkey_button_display>\n"
    "  <button_tooltips>0</button_tooltips>\n"
    "  <status_bar>1</status_bar>\n"
    "  <sky_bar>1</sky_bar>\n"
    "  <exp_display>1</exp_display>\n"
    "  <hpbar_enable>1</hpbar_enable>\n"
    "  <hp_display>0</hp_display>\n"
    "  <enemy_hpbar_enable>1</enemy_hpbar_enable>\n"
    "  <enemy_hp_display>1</enemy_hp_display>\n"
    "  <group_status_display>1</group_status_display>\n"
    "  <group_status_inverted_bars>1</group_status_inverted_bars>\n"
    "  <popup_display>1</popup_display>\n"
    "  <locking_scrollback_enable>0</locking_scrollback_enable>\n"
    "  <mw_scrollbar_enable>1</mw_scrollbar_enable>\n"
    "  <current_layout>2</current_layout>\n"
    "  <current_theme>1</current_theme>\n"
    "  <current_background_theme>2</current_background_theme>\n"
    "  <font_colors_setting>0</font_colors_setting>\n"
    "  <theme_bg_setting>3</theme_bg_setting>\n"
    "  <automap_docked>1</automap_docked>\n"
    "  <automap_display>1</automap_display>\n"
    "  <automap_size>11</automap_size>\n"
    "  <input_height>48</input_height>\n"
    "  <channel_window_enable>0</channel_window_enable>\n"
    "  <channel_window_height>25</channel_window_height>\n"
    "  <channel_window_dupe>1</channel_window_dupe>\n"
    "  <colorflash_enable>1</colorflash_enable>\n";

}  // namespace

TEST(CharacterConfig, DefaultRecordFileIsWrittenExactly) {
  config_home h;
  character_config record;
  // save_config_xml returns 1 when the file was written and 0 when the name cannot be stored.
  ASSERT_EQ(record.save_config_xml(), 1);
  // An unnamed record asked directly goes to ".cfg"; the empty popup list is
  // always written.
  EXPECT_EQ(kess_test::read_file(h.char_file("")),
            std::string("<single_config>\n  <name></name>\n  <font></font>\n") + default_body +
                "  <popup_window_list>\n  </popup_window_list>\n</single_config>\n");
}

TEST(CharacterConfig, NamedRecordWithPopupsIsWrittenExactlyAndPrivately) {
  config_home h;
  character_config record;
  // The name's '<', '&' and '>' are escaped in the file text but not in the file name.
  record.set_name("Aria <&>");
  record.set_font_description("Monospace 12");
  record.font_size = 12;
  popup_data who;
  std::snprintf(who.name, sizeof who.name, "who");
  who.x = 5;
  who.y = -3;
  who.width = 300;
  who.height = 200;
  who.text_columns = 80;  // memory only
  // add_popup_entry puts each new entry at the head, so "map", added last, is written first.
  record.add_popup_entry(who);
  popup_data map;
  std::snprintf(map.name, sizeof map.name, "map");
  // Only the name is set, so the file shows the defaults 48, 48, 0 and 0.
  record.add_popup_entry(map);
  ASSERT_EQ(record.save_config_xml(), 1);

  std::string body = default_body;
  // Replaces the 13 characters of "<font_size>10" with the saved size.
  body.replace(body.find("<font_size>10"), 13, "<font_size>12");
  EXPECT_EQ(kess_test::read_file(h.char_file("Aria <&>")),
            "<single_config>\n"
            "  <name>Aria &lt;&amp;&gt;</name>\n"
            "  <font>Monospace 12</font>\n" +
                body +
                "  <popup_window_list>\n"
                "    <single_popup_window>\n"
                "      <name>map</name>\n"
                "      <x>48</x>\n"
                "      <y>48</y>\n"
                "      <width>0</width>\n"
                "      <height>0</height>\n"
                "    </single_popup_window>\n"
                "    <single_popup_window>\n"
                "      <name>who</name>\n"
                "      <x>5</x>\n"
                "      <y>-3</y>\n"
                "      <width>300</width>\n"
                "      <height>200</height>\n"
                "    </single_popup_window>\n"
                "  </popup_window_list>\n"
                "</single_config>\n");
  struct stat st;
  ASSERT_EQ(::stat(h.char_file("Aria <&>").c_str(), &st), 0);
  // The file is readable by its owner only, and the directory has no group or other permission
  // bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((h.dir + "/char_configs").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);

  // Reading it back gives the same record, the popups in the same order.
  character_config back = load_record(kess_test::read_file(h.char_file("Aria <&>")));
  EXPECT_STREQ(back.name, "Aria <&>");
  EXPECT_STREQ(back.font, "Monospace 12");
  EXPECT_EQ(back.font_size, 12);
  ASSERT_NE(back.popup_list, nullptr);
  EXPECT_STREQ(back.popup_list->name, "map");
  ASSERT_NE(back.popup_list->next, nullptr);
  EXPECT_STREQ(back.popup_list->next->name, "who");
  EXPECT_EQ(back.popup_list->next->y, -3);
  // text_columns is not saved, so it reads back as 0.
  EXPECT_EQ(back.popup_list->next->text_columns, 0);
  EXPECT_EQ(back.popup_list->next->next, nullptr);
}

// Loading keeps the file's order of popup placements, so that every start
// saves the same file and finds the same one of two placements of a name.
TEST(CharacterConfig, PopupPlacementsKeepTheirOrderThroughLoadAndSave) {
  config_home h;
  // Builds one single_popup_window entry with the given name and x, with y, width and height at
  // their defaults.
  auto popup = [](const char* name, int x) {
    return "    <single_popup_window>\n      <name>" + std::string(name) + "</name>\n      <x>" + std::to_string(x) +
           "</x>\n      <y>48</y>\n      <width>0</width>\n      <height>0</height>\n    </single_popup_window>\n";
  };
  character_config first;
  first.set_name("Aria");
  ASSERT_EQ(first.save_config_xml(), 1);
  std::string file = kess_test::read_file(h.char_file("Aria"));
  const std::string list = "  <popup_window_list>\n";
  // Two placements named "who" and one named "map" go at the head of the list, in that order.
  file.insert(file.find(list) + list.size(), popup("who", 1) + popup("map", 2) + popup("who", 3));

  for (int start = 1; start <= 3; start++) {
    SCOPED_TRACE(start);
    // Each start loads the file written by the start before, so a reversed order would show up as
    // a changed file on the second round.
    character_config loaded = load_record(file);
    std::vector<std::string> order;
    // Joining name and x tells the two "who" placements apart.
    for (const popup_data* p = loaded.popup_list; p; p = p->next) order.push_back(p->name + std::to_string(p->x));
    EXPECT_EQ(order, (std::vector<std::string>{"who1", "map2", "who3"}));
    ASSERT_EQ(loaded.save_config_xml(), 1);
    EXPECT_EQ(kess_test::read_file(h.char_file("Aria")), file);
  }
  // A name of escaped characters (each '&' saved as "&amp;") and one over
  // 99 characters read back as saved.
  std::string ampersands = file;
  const std::string list_start = "  <popup_window_list>\n";
  // Forty '&' take 200 characters in the file, and the 120-byte name is cut to 99 bytes on load.
  ampersands.insert(ampersands.find(list_start) + list_start.size(),
                    popup(std::string(40, '&').c_str(), 5) + popup(std::string(120, 'n').c_str(), 6));
  character_config escaped = load_record(ampersands);
  ASSERT_NE(escaped.popup_list, nullptr);
  EXPECT_EQ(escaped.popup_list->name, std::string(40, '&'));
  ASSERT_NE(escaped.popup_list->next, nullptr);
  EXPECT_EQ(escaped.popup_list->next->name, std::string(99, 'n'));
  ASSERT_EQ(escaped.save_config_xml(), 1);
  character_config again = load_record(kess_test::read_file(h.char_file("Aria")));
  ASSERT_NE(again.popup_list, nullptr);
  EXPECT_EQ(again.popup_list->name, std::string(40, '&'));

  // A second list adds its placements after those of the first.
  const std::string end = "  </popup_window_list>\n";
  std::string twice = file;
  // A second list, holding one more placement, is inserted after the end of the first.
  twice.insert(twice.find(end) + end.size(), list + popup("chat", 4) + end);
  character_config loaded = load_record(twice);
  std::string names;
  for (const popup_data* p = loaded.popup_list; p; p = p->next) names += p->name;
  EXPECT_EQ(names, "whomapwhochat");
}

// Every text a record is saved with loads back byte for byte from its file,
// up to the reader's 9999 bytes whatever its escaped length (five or six
// characters a byte for '&', '<', '>', control and high bytes): the fonts at
// that limit, the name as long as it can name a file, popup names at their
// 99. A longer text, which no save writes, loads cut, and what is saved of
// it loads back.
TEST(CharacterConfig, TextsLoadBackWholeAtTheReadersLimit) {
  const size_t limit = 9999;
  // Builds 9999 bytes cycling through count values from first: cycle('<', 3) gives "<=><=>...",
  // and cycle(0x80, 128) gives every byte from 0x80 to 0xff.
  auto cycle = [limit](int first, int count) {
    std::string text;
    for (size_t i = 0; i < limit; i++) text += char(first + int(i % size_t(count)));
    return text;
  };
  struct {
    const char* what;
    std::string text;
    bool names_a_file;  // its first 240 bytes can name the file
  } cases[] = {
      {"plain", std::string(limit, 'a'), true},
      {"ampersands", std::string(limit, '&'), true},
      {"angle brackets", cycle('<', 3), true},
      {"high bytes", cycle(0x80, 128), true},
      {"control bytes", cycle(1, 31), false},
  };
  for (const auto& c : cases) {
    config_home h;
    // The control-byte text cannot name a file, as tab and newline show in
    // NamesThatCannotBeFilesStayInMemory, so that case uses a plain name.
    const std::string name = c.names_a_file ? c.text.substr(0, 240) : "Ctl";
    // Reversed so the button font differs from the font, and a swap of the two would be caught.
    std::string reversed(c.text.rbegin(), c.text.rend());
    character_config record;
    record.set_name(name.c_str());
    record.set_font_description(c.text.c_str());
    record.set_button_font_description(reversed.c_str());
    popup_data popup;
    // snprintf cuts the text to fit the popup name's buffer, which the check below shows holds 99
    // bytes.
    std::snprintf(popup.name, sizeof popup.name, "%s", c.text.c_str());
    record.add_popup_entry(popup);
    ASSERT_EQ(record.save_config_xml(), 1) << c.what;
    const std::string file = kess_test::read_file(h.char_file(name));
    character_config back = load_record(file);
    EXPECT_STREQ(back.name, name.c_str()) << c.what;
    EXPECT_EQ(std::string(back.font), c.text) << c.what;
    EXPECT_EQ(std::string(back.button_font), reversed) << c.what;
    ASSERT_NE(back.popup_list, nullptr) << c.what;
    EXPECT_EQ(std::string(back.popup_list->name), c.text.substr(0, 99)) << c.what;
    // file_form gives the text save_config_xml writes, so equality shows that a second save would
    // write the same file.
    EXPECT_EQ(back.file_form(), file) << c.what;
  }

  std::string doc = "<single_config>\n  <font>";
  // 10000 escaped ampersands, one more than the reader keeps.
  for (size_t i = 0; i <= limit; i++) doc += "&amp;";
  doc += "</font>\n</single_config>\n";
  character_config cut = load_record(doc);
  EXPECT_EQ(std::string(cut.font), std::string(limit, '&'));
  const std::string saved = cut.file_form();
  // The cut text saves and loads back unchanged.
  EXPECT_EQ(load_record(saved).file_form(), saved);
}

TEST(CharacterConfig, LoadingRepairsOutOfRangeValues) {
  struct {
    const char* key;
    const char* value;
    // A pointer to member lets one table check different int fields.
    int character_config::*field;
    int expected;
  } cases[] = {
      {"font_size", "151", &character_config::font_size, 10},
      {"font_size", "2", &character_config::font_size, 2},
      {"font_size", "150", &character_config::font_size, 150},
      {"button_font_size", "9999", &character_config::button_font_size, 10},
      {"button_font_size", "-4", &character_config::button_font_size, 10},
      {"button_font_size", "9", &character_config::button_font_size, 9},
      {"input_height", "23", &character_config::input_height, 48},
      {"input_height", "800", &character_config::input_height, 800},
      {"channel_window_height", "9", &character_config::channel_window_height, 25},
      {"channel_window_height", "80", &character_config::channel_window_height, 80},
      {"automap_size", "0", &character_config::automap_size, 11},
      {"automap_size", "400", &character_config::automap_size, 400},
      {"group_status_display", "-1", &character_config::group_status_display, 0},
      {"group_status_display", "2", &character_config::group_status_display, 2},
      {"current_layout", "-1", &character_config::current_layout, 0},
      {"current_layout", "7", &character_config::current_layout, 2},
      {"font_colors_setting", "4", &character_config::font_colors_setting, 0},
      {"theme_bg_setting", "6", &character_config::theme_bg_setting, 3},
      {"theme_bg_setting", "-1", &character_config::theme_bg_setting, 3},
      {"keypad_walking", "2", &character_config::keypad_walking, 0},
      {"keypad_walking", "3", &character_config::keypad_walking, 1},
      {"colorflash_enable", "-1", &character_config::colorflash_enable, 1},
      {"current_theme", "17", &character_config::current_theme, 17},
      {"current_background_theme", "-5", &character_config::current_background_theme, -5},
      {"KEYPAD_WALKING", "0", &character_config::keypad_walking, 0},
      {"input_height", "tall", &character_config::input_height, 48},
      {"input_height", "99999999999", &character_config::input_height, 48},
  };
  // Most out-of-range values become the default: font_size 151 gives 10, and input_height 23 gives
  // 48. current_layout -1 gives 0 while 7 gives 2. Theme numbers are kept as given, key names
  // match in any case, and a non-number or a value past int range leaves the default.
  for (const auto& c : cases) {
    character_config r = load_one_key(c.key, c.value);
    // r.*c.field reads the field the row names from the loaded record.
    EXPECT_EQ(r.*c.field, c.expected) << c.key << "=" << c.value;
  }
}

// zmud_color_display 1 sets palette 2 and 0 sets 0, while bright_color_display with
// gmud_color_display gives 3. Whichever comes later of a legacy key and font_colors_setting wins.
// use_new_layout sets layout 1 when nonzero and 0 otherwise, and of two current_layout keys the
// last counts.
TEST(CharacterConfig, LegacyKeysAndLaterKeyWins) {
  struct {
    const char* body;
    int palette;
    int layout;
  } cases[] = {
      {"<zmud_color_display>1</zmud_color_display>", 2, 2},
      {"<zmud_color_display>0</zmud_color_display>", 0, 2},
      {"<bright_color_display>1</bright_color_display><gmud_color_display>1</gmud_color_display>", 3, 2},
      {"<zmud_color_display>1</zmud_color_display><font_colors_setting>1</font_colors_setting>", 1, 2},
      {"<font_colors_setting>1</font_colors_setting><zmud_color_display>1</zmud_color_display>", 2, 2},
      {"<use_new_layout>5</use_new_layout>", 0, 1},
      {"<use_new_layout>0</use_new_layout>", 0, 0},
      {"<current_layout>0</current_layout><current_layout>1</current_layout>", 0, 1},
  };
  for (const auto& c : cases) {
    character_config r = load_record(std::string("<single_config>") + c.body + "</single_config>");
    EXPECT_EQ(r.font_colors_setting, c.palette) << c.body;
    EXPECT_EQ(r.current_layout, c.layout) << c.body;
  }
}

TEST(CharacterConfig, SparseAndDamagedFiles) {
  // Only a name: every default.
  character_config r = load_record("<single_config><NAME>Bryn</NAME><mystery><a>1</a></mystery></single_config>");
  // Upper-case NAME is read as name, and the unknown mystery element is skipped along with its
  // child.
  EXPECT_STREQ(r.name, "Bryn");
  character_config defaults;
  defaults.set_name("Bryn");
  // Compared with a default record, so the check follows any change to the default input height.
  EXPECT_EQ(r.input_height, defaults.input_height);
  EXPECT_EQ(r.hint_button_enable, 1);

  // A popup without coordinates; a second list adds to the first.
  character_config p = load_record(
      "<single_config><popup_window_list><single_popup_window><name>map</name><odd>1</odd>"
      "</single_popup_window><other>x</other></popup_window_list>"
      "<popup_window_list><single_popup_window></single_popup_window></popup_window_list></single_config>");
  ASSERT_NE(p.popup_list, nullptr);
  EXPECT_STREQ(p.popup_list->name, "map");
  // A placement without coordinates gets the defaults 48, 48 and 0, and unknown children inside
  // and after it are skipped.
  EXPECT_EQ(p.popup_list->x, 48);
  EXPECT_EQ(p.popup_list->y, 48);
  EXPECT_EQ(p.popup_list->width, 0);
  ASSERT_NE(p.popup_list->next, nullptr);
  // An empty single_popup_window still adds a placement, with an empty name.
  EXPECT_STREQ(p.popup_list->next->name, "");

  // Texts the reader cannot read back keep the earlier value; the settings
  // after them are still read.
  character_config d = load_record(
      "<single_config><name>Cara</name><font>Caf\xe9 9</font><name>Da\x01n</name><input_height>100</input_height>"
      "</single_config>");
  // The raw 0xe9 byte and the raw control byte are refused here. In
  // TextsLoadBackWholeAtTheReadersLimit the same kinds of bytes load, because there they are saved
  // escaped.
  EXPECT_STREQ(d.name, "Cara");
  EXPECT_STREQ(d.font, "");
  EXPECT_EQ(d.input_height, 100);
}

TEST(CharacterConfig, AssignmentCopiesEverythingDeeply) {
  character_config a;
  a.set_name("Aria");
  a.input_height = 300;
  popup_data e;
  std::snprintf(e.name, sizeof e.name, "one");
  a.add_popup_entry(e);
  std::snprintf(e.name, sizeof e.name, "two");
  a.add_popup_entry(e);
  character_config b;
  b.add_popup_entry(e);
  // b already had a placement; assignment replaces it with copies of a's two.
  b = a;
  a.set_name("Changed");
  // Changing a afterwards must not reach b, which shows the name and placements were copied and
  // not shared.
  a.popup_list->x = 1;
  EXPECT_STREQ(b.name, "Aria");
  EXPECT_EQ(b.input_height, 300);
  ASSERT_NE(b.popup_list, nullptr);
  EXPECT_STREQ(b.popup_list->name, "two");
  EXPECT_EQ(b.popup_list->x, 48);
  EXPECT_STREQ(b.popup_list->next->name, "one");
  EXPECT_EQ(b.popup_list->next->next, nullptr);
  // is_name compares case-sensitively, and an unnamed record matches both null and the empty
  // string.
  EXPECT_EQ(b.is_name("Aria"), 1);
  character_config unnamed;
  EXPECT_EQ(unnamed.is_name(nullptr), 1);
  EXPECT_EQ(unnamed.is_name(""), 1);
  EXPECT_EQ(b.is_name("aria"), 0);
  // load_defaults resets settings such as input_height but keeps the name and the placements.
  b.load_defaults();
  EXPECT_EQ(b.input_height, 48);
  EXPECT_STREQ(b.name, "Aria");
  EXPECT_NE(b.popup_list, nullptr);
}

TEST(CharacterConfig, NamesThatCannotBeFilesStayInMemory) {
  config_home h;
  struct {
    const char* name;
    int storable;
  } cases[] = {
      {"Aria", 1},      {"O'Neil the Bold", 1}, {"a/b", 0},       {"../up", 0},      {".hidden", 0},
      {"tab\there", 0}, {"new\nline", 0},       {"embermoor", 0}, {"EmberMoor", 0}, {"sound_version", 0},
  };
  // The refused names include path separators, a leading dot, tab and newline, "sound_version",
  // and "embermoor" in any case.
  for (const auto& c : cases) {
    EXPECT_EQ(character_config_name_is_storable(c.name), c.storable) << c.name;
    character_config r;
    r.set_name(c.name);
    // save_config_xml agrees with character_config_name_is_storable on every row: 1 writes the
    // file and 0 writes nothing.
    EXPECT_EQ(r.save_config_xml(), c.storable) << c.name;
  }
  EXPECT_FALSE(kess_test::read_file(h.char_file("Aria")).empty());
  // No refused name produced a file outside char_configs, nor the directory "a" that "a/b" would
  // need.
  EXPECT_TRUE(kess_test::read_file(h.dir + "/embermoor.cfg").empty());
  EXPECT_TRUE(kess_test::read_file(h.dir + "/up.cfg").empty());
  struct stat st;
  EXPECT_NE(::stat((h.dir + "/char_configs/a").c_str(), &st), 0);
}
