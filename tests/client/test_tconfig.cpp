// The settings store and the system settings file, on real files in a
// temporary HOME: first start, log-ins, the older layout, failed and
// interrupted saves.
#include "tconfig.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "buffer.h"
#include "kess_config_dir.h"
#include "kess_random.h"
#include "kess_settings_file.h"
#include "kess_xml.h"
#include "log_capture.h"
#include "temp_home.h"

namespace {

// A fresh store over a temporary HOME with the configuration directory in it.
struct store_home {
  kess_test::temp_home home;
  std::string dir;
  store_home() {
    TConfig::reset_store();
    kess_client_set_up_config_directory("Embermoor");
    dir = kess_client_get_config_directory_path();
  }
  ~store_home() { TConfig::reset_store(); }
  std::string system_file() const { return dir + "/embermoor.cfg"; }
  std::string char_file(const std::string& name) const { return dir + "/char_configs/" + name + ".cfg"; }
  std::string old_char_file(const std::string& name) const { return dir + "/" + name + ".cfg"; }
};

// A store with character Aria current and everything saved once.
struct saved_store : store_home {
  std::string old_system;
  std::string old_char;
  saved_store() {
    load_system_config();
    TConfig::UseConfig("Aria");
    save_system_config();
    old_system = kess_test::read_file(system_file());
    old_char = kess_test::read_file(char_file("Aria"));
  }
};

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The inode of a file (0 when there is none): every save replaces the file
// by a new one, so a changed inode means the file was written.
ino_t inode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) n++;
  return n;
}

// The files in a directory, "." and ".." left out.
size_t files_in(const std::string& dir) {
  size_t n = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) n++;
    ::closedir(d);
  }
  return n;
}

std::string record_file(const std::string& name, int input_height) {
  return "<single_config>\n  <name>" + name + "</name>\n  <input_height>" + std::to_string(input_height) +
         "</input_height>\n</single_config>\n";
}

// Names come from the server: the log holds them only escaped, so nothing in
// it is a control or high byte but the line ends.
void expect_log_is_escaped(const std::string& log) {
  for (char c : log) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << log;
}

void set_vote(int n, const char* name, const char* url) {
  voting_urls[n][0] = name ? strdup(name) : nullptr;
  voting_urls[n][1] = url ? strdup(url) : nullptr;
}

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; i++) out += piece;
  return out;
}

// The name the system file's curr_config holds, read as a start-up reads it.
std::string saved_curr_config(const store_home& h) {
  FILE* f = std::fopen(h.system_file().c_str(), "r");
  if (!f) return "(no file)";
  char line[100];
  if (!std::fgets(line, sizeof line, f)) line[0] = 0;
  kess_xml_file_reader reader(f);
  char tag[100];
  Buffer curr_config;
  while (reader.read_tag(tag, sizeof tag)) {
    if (std::strcmp(tag, "system_config_list") == 0)
      TConfig::load_xml_system_config(reader, &curr_config);
    else
      reader.skip_data();
  }
  std::fclose(f);
  return curr_config.get_text();
}

}  // namespace

TEST(TConfig, FirstStartThenLogInsOfTwoCharacters) {
  store_home h;
  // Files left by older versions go at the first load.
  kess_test::write_file(h.dir + "/sound_version.cfg", "1");
  kess_test::write_file(h.dir + "/bootname.txt", "x");
  load_system_config();
  EXPECT_FALSE(exists(h.dir + "/sound_version.cfg"));
  EXPECT_FALSE(exists(h.dir + "/bootname.txt"));
  ASSERT_EQ(std::strlen(global_uuid), 32u);
  EXPECT_EQ(std::string(global_uuid, 4), "DFLT");
  EXPECT_EQ(std::string(global_uuid + 4).find_first_not_of("0123456789abcdef"), std::string::npos);
  character_config* first = TConfig::current();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->is_name(""), 1);
  EXPECT_EQ(TConfig::records().size(), 1u);

  // The settings chosen before the first log-in become the character's own.
  first->input_height = 120;
  TConfig::UseConfig("Aria");
  EXPECT_EQ(TConfig::current(), first);
  EXPECT_STREQ(first->name, "Aria");

  // A second character starts from a copy of the current one.
  TConfig::UseConfig("Bryn");
  character_config* bryn = TConfig::current();
  ASSERT_NE(bryn, first);
  EXPECT_STREQ(bryn->name, "Bryn");
  EXPECT_EQ(bryn->input_height, 120);
  bryn->input_height = 200;
  EXPECT_EQ(first->input_height, 120);
  EXPECT_EQ(TConfig::get_only("Aria"), first);

  ASSERT_EQ(save_system_config(), 1);
  EXPECT_NE(kess_test::read_file(h.char_file("Aria")).find("<input_height>120</input_height>"), std::string::npos);
  EXPECT_NE(kess_test::read_file(h.char_file("Bryn")).find("<input_height>200</input_height>"), std::string::npos);
  const std::string system = kess_test::read_file(h.system_file());
  EXPECT_NE(system.find("  <curr_config>Bryn</curr_config>\n"), std::string::npos);
  EXPECT_EQ(system.find("single_config"), std::string::npos);  // records live in their own files
  struct stat st;
  ASSERT_EQ(::stat(h.system_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The next start picks up the identifier and the last character.
  const std::string uuid = global_uuid;
  TConfig::reset_store();
  load_system_config();
  EXPECT_EQ(std::string(global_uuid), uuid);
  ASSERT_NE(TConfig::current(), nullptr);
  EXPECT_STREQ(TConfig::current()->name, "Bryn");
  EXPECT_EQ(TConfig::current()->input_height, 200);
}

TEST(TConfig, SystemFileIsWrittenExactlyAndReadBack) {
  store_home h;
  std::snprintf(global_uuid, sizeof global_uuid, "%s", "0123456789abcdef0123456789abcdef");
  global_uuid_create_time = 1700000000;
  global_last_voting_time = 11;
  global_last_voting_reminder_time = 12;
  global_voting_reminder_enable = 0;
  TConfig::Instance()->system_audio_enable = 0;
  set_vote(1, "Top <Sites>", "https://example.com/?a=1&b=2");
  set_vote(10, "No url", nullptr);
  character_config aria;
  aria.set_name("Aria");
  TConfig::Instance()->current_char_cfg = TConfig::add(aria);
  ASSERT_EQ(save_system_config(), 1);  // the pair without a url gets an empty element
  EXPECT_EQ(kess_test::read_file(h.system_file()),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            "<system_config_list>\n"
            "  <uuid>0123456789abcdef0123456789abcdef</uuid>\n"
            "  <uuid_create_time>1700000000</uuid_create_time>\n"
            "  <curr_config>Aria</curr_config>\n"
            "  <system_audio_enable>0</system_audio_enable>\n"
            "  <last_voting_time>11</last_voting_time>\n"
            "  <last_voting_reminder_time>12</last_voting_reminder_time>\n"
            "  <voting_reminders>0</voting_reminders>\n"
            "  <vote_menu1_name>Top &lt;Sites&gt;</vote_menu1_name>\n"
            "  <vote_menu1_url>https://example.com/?a=1&amp;b=2</vote_menu1_url>\n"
            "  <vote_menu10_name>No url</vote_menu10_name>\n"
            "  <vote_menu10_url></vote_menu10_url>\n"
            "</system_config_list>\n"
            "\n");

  TConfig::reset_store();
  load_system_config();
  EXPECT_STREQ(global_uuid, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(global_uuid_create_time, 1700000000);
  EXPECT_EQ(global_last_voting_time, 11);
  EXPECT_EQ(global_last_voting_reminder_time, 12);
  EXPECT_EQ(global_voting_reminder_enable, 0);
  EXPECT_EQ(TConfig::Instance()->system_audio_enable, 0);
  EXPECT_STREQ(voting_urls[1][0], "Top <Sites>");
  EXPECT_STREQ(voting_urls[1][1], "https://example.com/?a=1&b=2");
  EXPECT_STREQ(voting_urls[10][1], "");
  EXPECT_EQ(voting_urls[0][0], nullptr);
  EXPECT_STREQ(TConfig::current()->name, "Aria");
}

TEST(TConfig, SystemFileVariantsOnLoad) {
  struct {
    const char* what;
    std::string text;
    const char* uuid;  // null: a provisional one
    const char* current;
  } cases[] = {
      {"34-character uuid (longer than a save writes) is cut to 33",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list><uuid>"
       "0123456789abcdef0123456789abcdefXY</uuid></system_config_list>\n",
       "0123456789abcdef0123456789abcdefX", ""},
      {"bad declaration ignores the file",
       "<?xml version=\"1.0\"?>\n<system_config_list><uuid>abc</uuid></system_config_list>\n", nullptr, ""},
      {"current character without a file",
       "<?xml version=\"1.0\" encoding=\"x\"?>\n<system_config_list><uuid>abc</uuid>"
       "<curr_config>Ghost</curr_config></system_config_list>\n",
       "abc", ""},
      {"older files kept records inside",
       "<?xml version=\"1.0\" encoding=\"x\"?>\n<system_config_list><bootloader_version>9</bootloader_version>"
       "<autoupdate_executable1_state>1</autoupdate_executable1_state><curr_config>Old</curr_config>"
       "<single_config><name>Old</name><input_height>99</input_height></single_config>"
       "<mystery><deep>1</deep></mystery><uuid>u1</uuid></system_config_list>\n",
       "u1", "Old"},
      {"unknown top-level tag is skipped",
       "<?xml version=\"1.0\" encoding=\"x\"?>\n<junk><a>1</a></junk>\n<system_config_list><uuid>u2</uuid>"
       "</system_config_list>\n",
       "u2", ""},
      {"unreadable identifier keeps none",
       "<?xml version=\"1.0\" encoding=\"x\"?>\n<system_config_list><uuid>bad\x01</uuid></system_config_list>\n",
       nullptr, ""},
  };
  for (const auto& c : cases) {
    store_home h;
    kess_test::write_file(h.system_file(), c.text);
    load_system_config();
    if (c.uuid)
      EXPECT_STREQ(global_uuid, c.uuid) << c.what;
    else
      EXPECT_EQ(std::string(global_uuid, 4), "DFLT") << c.what;
    ASSERT_NE(TConfig::current(), nullptr) << c.what;
    EXPECT_EQ(TConfig::current()->is_name(c.current), 1) << c.what;
  }
}

// Names the server gives (a character, popups, the identifier) and font
// descriptions may hold tabs, control and high bytes: saved and loaded again
// they come back unchanged, and the files saved again are the same bytes.
TEST(TConfig, NamesWithControlAndHighBytesRoundTripByteForByte) {
  store_home h;
  kess_test::log_capture log;
  load_system_config();
  const std::string name = "Ar\xe9n \xff";
  TConfig::UseConfig(name.c_str());
  character_config* record = TConfig::current();
  const std::string popups[] = {"tab\there", "esc\x1b[1mbold\x01", "caf\xe9 \x80\x7f", "<&amp;> \"q\"", ""};
  for (const std::string& p : popups) {
    popup_data entry;
    std::snprintf(entry.name, sizeof entry.name, "%s", p.c_str());
    record->add_popup_entry(entry);
  }
  record->set_font_description("Caf\xe9 Sans\t10");
  std::snprintf(global_uuid, sizeof global_uuid, "%s", "u\x02\xe9\tv");
  ASSERT_EQ(save_system_config(), 1);
  const std::string system = kess_test::read_file(h.system_file());
  const std::string chr = kess_test::read_file(h.char_file(name));
  for (const std::string* file : {&system, &chr})
    for (char c : *file) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << *file;

  TConfig::reset_store();
  load_system_config();
  record = TConfig::current();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->is_name(name.c_str()), 1) << (record->name ? record->name : "(null)");
  EXPECT_STREQ(record->font, "Caf\xe9 Sans\t10");
  EXPECT_STREQ(global_uuid, "u\x02\xe9\tv");
  size_t n = 0;
  for (const popup_data* p = record->popup_list; p; p = p->next, n++) {
    ASSERT_LT(n, std::size(popups));
    EXPECT_EQ(std::string(p->name), popups[std::size(popups) - 1 - n]);
  }
  EXPECT_EQ(n, std::size(popups));
  EXPECT_FALSE(exists(h.system_file() + ".damaged"));
  EXPECT_FALSE(exists(h.char_file(name) + ".damaged"));

  ASSERT_EQ(save_system_config(), 1);
  EXPECT_EQ(kess_test::read_file(h.system_file()), system);
  EXPECT_EQ(kess_test::read_file(h.char_file(name)), chr);
  expect_log_is_escaped(log.text());
  EXPECT_TRUE(log.has("Ar\\xe9n \\xff")) << log.text();
}

// The current character's name is saved as curr_config, which loads back
// byte for byte however long its escaped form (up to six characters a
// byte): a log-in name of any length a log-in can give. A name that can be
// a file name is the current character again at the next start, and the
// system file saved then is the same.
TEST(TConfig, CurrentNameLoadsBackWholeAtAnyLengthALogInGives) {
  const int limit = TConfig::max_name_length;
  struct {
    const char* what;
    std::string name;
    bool has_file;  // short enough, and fit, to name a file
  } cases[] = {
      {"200 '&'", std::string(200, '&'), true},
      {"200 high bytes", std::string(200, '\xe9'), true},
      {"'<' and high bytes", repeat("<\xe9", 120), true},
      {"1000 plain", std::string(1000, 'a'), false},
      {"control bytes", repeat("\x01\t\x1b", 300), false},
      {"longest, high bytes", std::string(size_t(limit), '\xff'), false},
      {"longest, mixed", repeat("&<\x80>", limit / 4) + std::string(size_t(limit % 4), '&'), false},
  };
  for (const auto& c : cases) {
    store_home h;
    kess_test::log_capture log;
    load_system_config();
    ASSERT_EQ(TConfig::UseConfig(c.name.c_str()), 1) << c.what;
    save_system_config();
    const std::string saved = kess_test::read_file(h.system_file());
    EXPECT_EQ(saved_curr_config(h), c.name) << c.what;
    if (!c.has_file) continue;
    TConfig::reset_store();
    load_system_config();
    ASSERT_NE(TConfig::current(), nullptr) << c.what;
    EXPECT_EQ(TConfig::current()->is_name(c.name.c_str()), 1) << c.what;
    EXPECT_FALSE(log.has("unable to load or find previous config")) << c.what;
    ASSERT_EQ(save_system_config(), 1) << c.what;
    EXPECT_EQ(kess_test::read_file(h.system_file()), saved) << c.what;
  }

  // A longer name (no log-in gives one) is refused: the character in use
  // stays, and so does the saved curr_config.
  store_home h;
  kess_test::log_capture log;
  load_system_config();
  TConfig::UseConfig("Aria");
  EXPECT_EQ(TConfig::UseConfig(std::string(size_t(limit) + 1, '\xe9').c_str()), 0);
  EXPECT_STREQ(TConfig::current()->name, "Aria");
  EXPECT_TRUE(log.has("refusing a character name of 6000 bytes")) << log.text();
  ASSERT_EQ(save_system_config(), 1);
  EXPECT_EQ(saved_curr_config(h), "Aria");
}

// The vote menu texts come only from the file: each loads whole up to the
// reader's 999 bytes whatever its escaped length, and what a save writes of
// them loads back the same. A longer text (no save writes one) loads cut.
TEST(TConfig, VoteMenuTextsLoadBackWholeAtTheReadersLimit) {
  store_home h;
  const std::string file = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n"
                           "  <vote_menu0_name>" + repeat("&#233;", 999) + "</vote_menu0_name>\n"
                           "  <vote_menu0_url>" + repeat("&amp;", 999) + "</vote_menu0_url>\n"
                           "  <vote_menu1_name>" + repeat("&lt;", 1000) + "</vote_menu1_name>\n"
                           "  <vote_menu1_url>" + repeat("&#1;&#127;x", 333) + "</vote_menu1_url>\n"
                           "</system_config_list>\n";
  kess_test::write_file(h.system_file(), file);
  const std::string expected[2][2] = {{std::string(999, '\xe9'), std::string(999, '&')},
                                      {std::string(999, '<'), repeat("\x01\x7fx", 333)}};
  std::string saved;
  for (int start = 0; start < 3; start++) {
    TConfig::reset_store();
    load_system_config();
    for (int n = 0; n < 2; n++)
      for (int url = 0; url < 2; url++) {
        ASSERT_NE(voting_urls[n][url], nullptr) << start;
        EXPECT_EQ(voting_urls[n][url], expected[n][url]) << start << " " << n << " " << url;
      }
    ASSERT_EQ(save_system_config(), 1);
    if (start > 0) {
      EXPECT_EQ(kess_test::read_file(h.system_file()), saved) << start;
    }
    saved = kess_test::read_file(h.system_file());
  }
  EXPECT_FALSE(exists(h.system_file() + ".damaged"));
}

TEST(TConfig, OlderLayoutIsMovedOnlyAfterASuccessfulSave) {
  {
    store_home h;
    kess_test::write_file(h.old_char_file("Aria"), record_file("Aria", 100));
    ::mkdir((h.dir + "/char_configs").c_str(), 0700);
    kess_test::write_file(h.char_file("Aria"), record_file("Aria", 200));
    character_config* r = TConfig::get_or_load("Aria");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->input_height, 100);
    EXPECT_FALSE(exists(h.old_char_file("Aria")));
    EXPECT_NE(kess_test::read_file(h.char_file("Aria")).find("<input_height>100</input_height>"), std::string::npos);
  }
  {
    // The new place cannot be created: the older file stays.
    store_home h;
    kess_test::write_file(h.old_char_file("Aria"), record_file("Aria", 100));
    kess_test::write_file(h.dir + "/char_configs", "a file where the directory should be");
    character_config* r = TConfig::get_or_load("Aria");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->input_height, 100);
    EXPECT_EQ(kess_test::read_file(h.old_char_file("Aria")), record_file("Aria", 100));
  }
  {
    // A file holding another character's record gives no record.
    store_home h;
    ::mkdir((h.dir + "/char_configs").c_str(), 0700);
    kess_test::write_file(h.char_file("Cara"), record_file("Dana", 100));
    EXPECT_EQ(TConfig::get_or_load("Cara"), nullptr);
    EXPECT_EQ(TConfig::get_or_load("Nobody"), nullptr);
  }
}

TEST(TConfig, NamesThatCannotBeFilesNeverTouchFiles) {
  store_home h;
  kess_test::log_capture log;
  load_system_config();
  const std::string before = kess_test::read_file(h.system_file());
  // "embermoor" would read the system file as its older-layout file.
  for (const char* name : {"embermoor", "../../escape", ".x", "a\nb"}) {
    TConfig::UseConfig(name);
    ASSERT_NE(TConfig::current(), nullptr);
    EXPECT_STREQ(TConfig::current()->name, name);
  }
  EXPECT_EQ(save_system_config(), 1);
  EXPECT_FALSE(exists(h.dir + "/escape.cfg"));
  EXPECT_FALSE(exists(h.char_file("embermoor")));
  EXPECT_NE(kess_test::read_file(h.system_file()).find("<system_config_list>"), std::string::npos);
  expect_log_is_escaped(log.text());
  EXPECT_TRUE(log.has("'a\\x0ab'")) << log.text();
}

TEST(TConfig, UuidAssignment) {
  store_home h;
  set_uuid("");
  EXPECT_EQ(std::string(global_uuid, 4), "DFLT");
  EXPECT_FALSE(exists(h.system_file()));
  EXPECT_EQ(global_uuid_create_time, 0);

  const std::string long_uuid(40, 'z');
  set_uuid(long_uuid.c_str());
  EXPECT_EQ(std::string(global_uuid), std::string(33, 'z'));
  EXPECT_GT(global_uuid_create_time, 1600000000);
  EXPECT_EQ(global_last_voting_time, global_uuid_create_time);
  EXPECT_FALSE(exists(h.system_file()));  // saved by the frame's tick
  ASSERT_EQ(TConfig::run_pending_save(TConfig::clock_ms()), 1);
  EXPECT_NE(kess_test::read_file(h.system_file()).find("<uuid>" + std::string(33, 'z') + "</uuid>"),
            std::string::npos);
  TConfig::reset_store();
  load_system_config();
  EXPECT_EQ(std::string(global_uuid), std::string(33, 'z')) << "the identifier the server gave loads back whole";
}

// A save writes a character's file only when the record differs from what
// its file was last written or loaded with, whatever changed it; a record
// never written is written at its first save.
TEST(TConfig, SavesWriteOnlyTheRecordsThatChanged) {
  store_home h;
  load_system_config();
  for (const char* name : {"Aria", "Bryn", "Cara"}) TConfig::UseConfig(name);
  ASSERT_EQ(save_system_config(), 1);
  const std::string names[] = {"Aria", "Bryn", "Cara"};
  ino_t before[3];
  for (int i = 0; i < 3; i++) {
    before[i] = inode(h.char_file(names[i]));
    ASSERT_NE(before[i], 0u) << names[i];
  }
  const ino_t system_before = inode(h.system_file());

  // Nothing changed: no character file is written (the system file is).
  ASSERT_EQ(save_system_config(), 1);
  for (int i = 0; i < 3; i++) EXPECT_EQ(inode(h.char_file(names[i])), before[i]) << names[i];
  EXPECT_NE(inode(h.system_file()), system_before);

  // One preference of one character, changed without any setter, and a
  // popup placement of another.
  TConfig::get_only("Bryn")->input_height = 201;
  popup_data entry;
  std::snprintf(entry.name, sizeof entry.name, "%s", "who");
  TConfig::get_only("Cara")->add_popup_entry(entry);
  ASSERT_EQ(save_system_config(), 1);
  EXPECT_EQ(inode(h.char_file("Aria")), before[0]);
  EXPECT_NE(inode(h.char_file("Bryn")), before[1]);
  EXPECT_NE(inode(h.char_file("Cara")), before[2]);
  EXPECT_NE(kess_test::read_file(h.char_file("Bryn")).find("<input_height>201</input_height>"), std::string::npos);

  // The next run: records loaded from their files are not written again
  // until they change; a file in another form than the one saved (an older
  // or hand-written one) is written once in the saved form.
  kess_test::write_file(h.char_file("Dana"), record_file("Dana", 100));
  TConfig::reset_store();
  load_system_config();
  for (const char* name : {"Aria", "Bryn", "Dana"}) TConfig::UseConfig(name);
  const ino_t bryn = inode(h.char_file("Bryn")), dana = inode(h.char_file("Dana"));
  ASSERT_EQ(save_system_config(), 1);
  EXPECT_EQ(inode(h.char_file("Aria")), before[0]);
  EXPECT_EQ(inode(h.char_file("Bryn")), bryn);
  EXPECT_NE(inode(h.char_file("Dana")), dana);
  EXPECT_NE(kess_test::read_file(h.char_file("Dana")).find("<popup_window_list>"), std::string::npos);
  const ino_t dana_saved = inode(h.char_file("Dana"));
  ASSERT_EQ(save_system_config(), 1);
  EXPECT_EQ(inode(h.char_file("Dana")), dana_saved);

  // A file removed behind the client's back comes back with the next change.
  ::unlink(h.char_file("Aria").c_str());
  TConfig::get_only("Aria")->keypad_walking = 0;
  ASSERT_EQ(save_system_config(), 1);
  EXPECT_NE(kess_test::read_file(h.char_file("Aria")).find("<keypad_walking>0</keypad_walking>"), std::string::npos);
}

// A record whose save failed is written at the next save.
TEST(TConfig, AFailedRecordSaveIsRetried) {
  saved_store h;
  const std::string dir = h.dir + "/char_configs";
  TConfig::current()->input_height = 99;
  // A file where the folder should be: no character file can be saved.
  ASSERT_EQ(::rename(dir.c_str(), (dir + ".away").c_str()), 0);
  kess_test::write_file(dir, "in the way");
  EXPECT_EQ(save_system_config(), 0);
  ASSERT_EQ(::unlink(dir.c_str()), 0);
  ASSERT_EQ(::rename((dir + ".away").c_str(), dir.c_str()), 0);
  EXPECT_EQ(kess_test::read_file(h.char_file("Aria")), h.old_char);
  ASSERT_EQ(save_system_config(), 1);
  EXPECT_NE(kess_test::read_file(h.char_file("Aria")).find("<input_height>99</input_height>"), std::string::npos);
}

// One connection adds at most a few character records: later new names keep
// the settings in use, are noted once in the log (escaped), and leave no
// file; names in memory are always taken. A new connection may add again.
TEST(TConfig, NewNamesPerConnectionAreCapped) {
  store_home h;
  kess_test::log_capture log;
  load_system_config();
  TConfig::connection_started();
  const int cap = TConfig::max_new_records_per_connection;
  // A character with a file counts as new too.
  ::mkdir((h.dir + "/char_configs").c_str(), 0700);
  kess_test::write_file(h.char_file("Filed"), record_file("Filed", 100));
  for (int i = 0; i < cap; i++) TConfig::UseConfig(("New" + std::to_string(i)).c_str());
  character_config* last = TConfig::current();
  ASSERT_STREQ(last->name, ("New" + std::to_string(cap - 1)).c_str());
  last->input_height = 77;
  for (int i = 0; i < 100; i++) {
    TConfig::UseConfig(("Flood\x1b[31m" + std::to_string(i)).c_str());
    EXPECT_EQ(TConfig::current(), last);
  }
  TConfig::UseConfig("Filed");
  EXPECT_EQ(TConfig::current(), last);
  EXPECT_EQ(TConfig::current()->input_height, 77);
  EXPECT_EQ(TConfig::records().size(), size_t(cap));
  TConfig::UseConfig("New3");
  EXPECT_STREQ(TConfig::current()->name, "New3");
  ASSERT_EQ(save_system_config(), 1);
  EXPECT_EQ(files_in(h.dir + "/char_configs"), size_t(cap) + 1);  // and Filed's own
  const std::string text = log.text();
  EXPECT_EQ(count_of(text, "refusing new ones"), 1u) << text;
  EXPECT_TRUE(log.has("'Flood\\x1b[31m0'")) << text;
  expect_log_is_escaped(text);

  TConfig::connection_started();
  TConfig::UseConfig("Filed");
  EXPECT_STREQ(TConfig::current()->name, "Filed");
  EXPECT_EQ(TConfig::current()->input_height, 100);
  for (int i = 0; i < cap; i++) TConfig::UseConfig(("Flood" + std::to_string(i)).c_str());
  EXPECT_STREQ(TConfig::current()->name, ("Flood" + std::to_string(cap - 2)).c_str());
  EXPECT_EQ(count_of(log.text(), "refusing new ones"), 2u);
}

// An identifier the server repeats does nothing; changed ones set one save of
// the system file alone, done by the tick a few seconds apart at most, and
// the exit save writes it anyway.
TEST(TConfig, IdentifiersAreSavedOnceAndAlone) {
  saved_store h;
  TConfig::UseConfig("Bryn");
  ASSERT_EQ(save_system_config(), 1);
  const ino_t aria = inode(h.char_file("Aria")), bryn = inode(h.char_file("Bryn"));
  ino_t system = inode(h.system_file());
  set_uuid("server-given-1");
  int64_t now = TConfig::clock_ms() + TConfig::system_save_interval_ms;
  ASSERT_EQ(TConfig::run_pending_save(now), 1);
  system = inode(h.system_file());
  const int create_time = global_uuid_create_time;
  global_uuid_create_time = 5;  // shows that the same identifier changes nothing

  for (int i = 0; i < 50; i++) set_uuid("server-given-1");
  EXPECT_FALSE(TConfig::system_file_save_pending());
  EXPECT_EQ(global_uuid_create_time, 5);
  EXPECT_EQ(TConfig::run_pending_save(now + 60000), 0);
  EXPECT_EQ(inode(h.system_file()), system);
  global_uuid_create_time = create_time;

  // Many changes: nothing is written in the tag, and the tick writes the
  // system file once the last save is a few seconds old.
  for (int i = 0; i < 50; i++) set_uuid(("server-given-" + std::to_string(i + 2)).c_str());
  EXPECT_EQ(inode(h.system_file()), system);
  EXPECT_EQ(TConfig::run_pending_save(now + TConfig::system_save_interval_ms - 1), 0);
  EXPECT_EQ(inode(h.system_file()), system);
  now += TConfig::system_save_interval_ms;
  ASSERT_EQ(TConfig::run_pending_save(now), 1);
  EXPECT_NE(inode(h.system_file()), system);
  EXPECT_NE(kess_test::read_file(h.system_file()).find("<uuid>server-given-51</uuid>"), std::string::npos);
  EXPECT_EQ(TConfig::run_pending_save(now + 60000), 0);  // nothing pending
  EXPECT_EQ(inode(h.char_file("Aria")), aria);
  EXPECT_EQ(inode(h.char_file("Bryn")), bryn);

  // A change just before the exit: the exit save writes it.
  set_uuid("server-given-last");
  ASSERT_EQ(save_system_config(), 1);
  EXPECT_FALSE(TConfig::system_file_save_pending());
  EXPECT_NE(kess_test::read_file(h.system_file()).find("<uuid>server-given-last</uuid>"), std::string::npos);
  EXPECT_EQ(inode(h.char_file("Aria")), aria);
}

// Two clients started in the same second have their process-wide generators
// in the same state; their provisional identifiers still differ, also from
// one made by this process in that state.
TEST(TConfig, ProvisionalIdentifiersDifferBetweenProcesses) {
  std::string ids[3];
  for (int i = 0; i < 2; i++) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      xrand_test_reset();
      create_default_uuid();
      const ssize_t n = ::write(out[1], global_uuid, 32);
      ::_exit(n == 32 ? 0 : 1);
    }
    ::close(out[1]);
    char text[33] = {};
    EXPECT_EQ(::read(out[0], text, 32), 32);
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    ids[i] = text;
  }
  xrand_test_reset();
  create_default_uuid();
  ids[2] = global_uuid;
  for (const std::string& id : ids) {
    EXPECT_EQ(id.substr(0, 4), "DFLT");
    EXPECT_EQ(id.size(), 32u);
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[0], ids[2]);
  EXPECT_NE(ids[1], ids[2]);
}

TEST(TConfig, SaveIntoAFullDeviceKeepsTheOldFiles) {
  saved_store h;
  const std::string& old_system = h.old_system;
  const std::string& old_char = h.old_char;

  // The child may write no more than 64 bytes per file: every save runs out
  // of room part-way, as on a full disk (this also holds for root).
  TConfig::current()->input_height = 333;
  for (int i = 0; i < 8; i++) set_vote(i, "a vote name long enough to pass the limit", "https://example.com/");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(save_system_config() == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save was reported as a success";
  EXPECT_EQ(kess_test::read_file(h.system_file()), old_system);
  EXPECT_EQ(kess_test::read_file(h.char_file("Aria")), old_char);
  EXPECT_FALSE(exists(h.system_file() + ".tmp"));
}

// Stops this process at the n-th settings file that is about to replace its
// old file (the new content is then complete beside it).
static int stop_at_commit = 0;
static void stop_before_rename(const char*) {
  if (--stop_at_commit == 0) ::raise(SIGSTOP);
}

// A save killed at any of its renames leaves every file old or new and whole:
// the system file is renamed first, then the character's file. The child
// stops itself just before the n-th rename and is killed there.
TEST(TConfig, SaveKilledMidwayLeavesOldOrNewFile) {
  saved_store h;
  const std::string old_system = h.old_system;
  const std::string old_char = h.old_char;
  TConfig::current()->input_height = 321;
  set_vote(15, "vote", "https://example.com/");
  const std::string new_system_end = "<vote_menu15_url>https://example.com/</vote_menu15_url>\n</system_config_list>\n\n";
  const std::string new_char_part = "<input_height>321</input_height>";

  struct {
    int rename;
    bool system_is_new, char_is_new;
  } const rounds[] = {{1, false, false}, {2, true, false}, {3, true, true}};
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.rename);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      stop_at_commit = round.rename;
      kess_atomic_file_before_rename = stop_before_rename;
      ::_exit(save_system_config() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    if (round.rename <= 2) {
      ASSERT_TRUE(WIFSTOPPED(status)) << "the save ended without stopping before its rename";
      // Stopped with the new content complete beside the old file.
      const std::string pending = kess_test::read_file((round.rename == 1 ? h.system_file() : h.char_file("Aria")) + ".tmp");
      EXPECT_NE(pending.find(round.rename == 1 ? new_system_end : new_char_part), std::string::npos) << pending;
      ::kill(child, SIGKILL);
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    const std::string sys = kess_test::read_file(h.system_file());
    const std::string chr = kess_test::read_file(h.char_file("Aria"));
    if (round.system_is_new) {
      EXPECT_NE(sys.find(new_system_end), std::string::npos) << sys;
    } else {
      EXPECT_EQ(sys, old_system);
    }
    if (round.char_is_new) {
      EXPECT_NE(chr.find(new_char_part), std::string::npos) << chr;
      EXPECT_EQ(chr.substr(chr.size() < 17 ? 0 : chr.size() - 17), "</single_config>\n");
    } else {
      EXPECT_EQ(chr, old_char);
    }
  }
  // What is on disk loads completely.
  TConfig::reset_store();
  load_system_config();
  ASSERT_NE(TConfig::current(), nullptr);
  EXPECT_STREQ(TConfig::current()->name, "Aria");
  EXPECT_EQ(TConfig::current()->input_height, 321);
}
