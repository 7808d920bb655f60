// Import of the older flat settings file, on a real wxFileConfig file (the
// toolkit wants its application object for that).
#include "legacy_config.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <memory>
#include <string>

#include "tconfig.h"
#include "temp_home.h"

namespace {

struct old_file {
  kess_test::temp_home home;
  std::string path;
  std::unique_ptr<wxFileConfig> config;

  explicit old_file(const std::string& content) : path(home.path() + "/old.ini") {
    TConfig::reset_store();
    kess_test::write_file(path, content);
    config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString(path), wxEmptyString,
                                            wxCONFIG_USE_LOCAL_FILE);
  }
  ~old_file() { TConfig::reset_store(); }
  // The file as it stands after the import.
  std::string flushed() {
    config->Flush();
    return kess_test::read_file(path);
  }
};

}  // namespace

TEST(LegacyConfig, ImportsTheCharacterAndDeletesWhatItRead) {
  old_file f(
      "main_curr_config=1\n"
      "main_last_voting_time=100\n"
      "main_last_voting_reminder_time=200\n"
      "main_voting_reminders=0\n"
      "pf001_name=Aria\n"
      "pf001_font=Monospace 9\n"
      "pf001_font_size=200\n"
      "pf001_button_display=0\n"
      "pf001_mini_hp_display=1\n"
      "pf001_use_new_layout=1\n"
      "pf001_zmud_color_display=1\n"
      "pf001_current_theme=40\n"
      "pf001_input_height=notanumber\n"
      "pf001_automap_size=30\n"
      "other_key=kept\n");
  load_and_nuke_oldstyle_system_config(f.config.get());
  EXPECT_EQ(global_last_voting_time, 100);
  EXPECT_EQ(global_last_voting_reminder_time, 200);
  EXPECT_EQ(global_voting_reminder_enable, 0);
  character_config* r = TConfig::get_only("Aria");
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->font, "Monospace 9");
  EXPECT_EQ(r->font_size, 10);  // 200 is repaired
  EXPECT_EQ(r->hint_button_enable, 0);
  EXPECT_EQ(r->current_theme, 40);
  EXPECT_EQ(r->automap_size, 30);
  EXPECT_EQ(r->input_height, 48);        // not a number: the default
  EXPECT_EQ(r->font_colors_setting, 0);  // read, deleted, not used
  EXPECT_EQ(r->current_layout, 2);
  EXPECT_EQ(f.flushed(), "other_key=kept\n");
}

TEST(LegacyConfig, WithoutCharacterOnlyTheProgramValuesGo) {
  {
    // curr_config but no name: no record.
    old_file f("main_curr_config=1\nmain_voting_reminders=0\npf001_font_size=12\n");
    load_and_nuke_oldstyle_system_config(f.config.get());
    EXPECT_TRUE(TConfig::records().empty());
    EXPECT_EQ(f.flushed(), "pf001_font_size=12\n");
  }
  {
    // No curr_config at all: no record, the voting entries still go.
    old_file f("main_last_voting_time=5\npf001_name=Aria\n");
    load_and_nuke_oldstyle_system_config(f.config.get());
    EXPECT_TRUE(TConfig::records().empty());
    EXPECT_EQ(global_last_voting_time, 5);
    EXPECT_EQ(f.flushed(), "pf001_name=Aria\n");
  }
  {
    // The older spelling with a null prefix; the name arrives as 8-bit text.
    old_file f("(null)_curr_config=1\npf001_name=Br\xc3\xbdn\n");
    load_and_nuke_oldstyle_system_config(f.config.get());
    EXPECT_NE(TConfig::get_only("Bryn"), nullptr);
    EXPECT_EQ(f.flushed(), "");
  }
}

TEST(LegacyConfig, KeyFunctions) {
  old_file f("");
  config_write_int(f.config.get(), "pf001", "x", -12);
  config_write_string(f.config.get(), "main", "s", "text");
  config_write_int(f.config.get(), nullptr, "y", 3);
  int v = 7;
  EXPECT_EQ(config_read_int(f.config.get(), "pf001", "x", &v), 1);
  EXPECT_EQ(v, -12);
  EXPECT_EQ(config_read_int(f.config.get(), "main", "s", &v), 0);
  EXPECT_EQ(v, -12);
  EXPECT_EQ(config_read_int(f.config.get(), "main", "missing", &v), 0);
  wxString s;
  EXPECT_EQ(config_read_string(f.config.get(), "main", "s", &s), 1);
  EXPECT_EQ(s, "text");
  config_delete_entry(f.config.get(), "main", "s");
  EXPECT_EQ(f.flushed(), "pf001_x=-12\n(null)_y=3\n");
}
