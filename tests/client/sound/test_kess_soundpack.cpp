// The sound pack on real files in a temporary configuration directory: the
// "sound" tag with pack files, custom overrides, damaged and unusable files,
// files that arrive late, the playout limit, and hostile names.
#include "kess_soundpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "audio_test_output.h"
#include "kess_config_dir.h"
#include "log_capture.h"
#include "temp_home.h"

namespace {

std::string fixture(const char* name) { return std::string(SOUND_FIXTURES) + "/" + name; }

// Each test gets a new temporary HOME with the client's configuration directory, an empty sound
// store, a log capture and the test audio backend. The members are built before SetUp runs, so the
// directory is made inside that home.
class SoundPack : public ::testing::Test {
 protected:
  void SetUp() override {
    kess_client_set_up_config_directory("Embermoor");
    dir = kess_client_get_config_directory_path();
    // Clears any records a previous test left, so records() and the playout counts start at zero.
    kess_soundpack::reset_store();
  }
  void TearDown() override {
    // Only while output is still on, because a test may already have stopped it, as
    // SoundsMadeWhileOutputIsOffAreNotHeard does.
    if (kess_audio_object::global_audio_enabled) stop_audio();
    kess_soundpack::reset_store();
  }
  // Copies a fixture to a path under the configuration directory.
  void place(const char* fixture_name, const std::string& relative) {
    const std::string path = dir + "/" + relative;
    // The search starts past dir and its slash, so only directories below dir are made. For
    // "soundpack/door/open.ogg" it makes soundpack and then soundpack/door, ignoring any that
    // already exist.
    for (size_t at = path.find('/', dir.size() + 1); at != std::string::npos; at = path.find('/', at + 1))
      ::mkdir(path.substr(0, at).c_str(), 0700);
    kess_test::write_file(path, kess_test::read_file(fixture(fixture_name)));
  }
  static int records() {
    int n = 0;
    // Counts the entries in the store's linked list of effect records, whatever their state.
    for (kess_sound_effect* e = kess_soundpack::Instance()->effects; e; e = e->next) n++;
    return n;
  }
  static kess_sound_effect* record(const char* name) {
    // Records are keyed by the pack-relative path, so the tag "bell" is found as
    // "soundpack/bell.ogg".
    for (kess_sound_effect* e = kess_soundpack::Instance()->effects; e; e = e->next)
      if (std::string(e->name) == std::string("soundpack/") + name + ".ogg") return e;
    return nullptr;
  }
  static int playing() {
    int n = 0;
    // Counts the audio objects on the global play list, that is, sounds started and not yet
    // finished.
    for (kess_audio_object* o = kess_audio_object::global_audio_play_list; o; o = o->next) n++;
    return n;
  }

  kess_test::log_capture log;
  kess_test::temp_home home;
  std::string dir;
  kess_test::audio_output output;
};

TEST_F(SoundPack, TagPlaysThePackFileNamedByItsFirstWord) {
  place("stereo_44100.ogg", "soundpack/door/open.ogg");
  kess_soundpack::parse_audio_tag("door/open slowly and loudly");
  ASSERT_EQ(playing(), 1);
  kess_sound_effect* e = record("door/open");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->state, sound_effect_loaded);
  EXPECT_EQ(e->channels, 2);
  EXPECT_EQ(e->length, 44100);
  EXPECT_EQ(e->playouts.get(), 1);
  // The custom file is looked for first, and its absence is logged before the pack file is loaded.
  EXPECT_TRUE(log.has("kess_soundpack::get_sound_data() - unable to open custom soundpack file "
                      "'soundpack/door/open.ogg'.  Falling back to normal locations."));
  EXPECT_TRUE(log.has("kess_soundpack::get_sound_data() - loaded sound 'soundpack/door/open.ogg'."));
  // Faded in: the first frame is silent, and the sound is heard after it.
  const auto frames = output.pull_until_silent();
  // 44100 bytes of 16-bit stereo make 11025 frames, plus the backend's last, silent answer.
  EXPECT_EQ(frames.size(), 11026u);
  EXPECT_EQ(frames[0], std::make_pair(short(0), short(0)));
  bool loud = false;
  // Requires frames whose two channels differ, so the second channel was kept and not copied from
  // the first.
  for (const auto& f : frames) loud |= f.first != 0 && f.second != 0 && f.first != f.second;
  EXPECT_TRUE(loud);
}

TEST_F(SoundPack, CustomFileOverridesByTheNameAfterTheFirstSlash) {
  place("stereo_44100.ogg", "soundpack/door/open.ogg");
  place("mono_44100.ogg", "soundpack/custom/open.ogg");
  place("mono_44100.ogg", "soundpack/custom/bell.ogg");
  kess_soundpack::parse_audio_tag("door/open");
  kess_soundpack::parse_audio_tag("bell");
  // Only the part after the first slash, "open", is looked up under custom. A name without a
  // slash, such as "bell", uses the whole name.
  EXPECT_EQ(record("door/open")->state, sound_effect_custom);
  EXPECT_EQ(record("door/open")->channels, 1);
  EXPECT_EQ(record("bell")->state, sound_effect_custom);
  EXPECT_EQ(playing(), 2);
  EXPECT_TRUE(log.has("kess_soundpack::get_sound_data() - got custom sound 'door/open'."));
}

TEST_F(SoundPack, DamagedCustomFileFallsBackToThePack) {
  place("stereo_44100.ogg", "soundpack/door/open.ogg");
  place("text.ogg", "soundpack/custom/open.ogg");
  kess_soundpack::parse_audio_tag("door/open");
  // The damaged custom file is logged by its full path, and the pack file is loaded instead.
  EXPECT_TRUE(log.has("bad file format for '" + dir + "/soundpack/custom/open.ogg'"));
  EXPECT_EQ(record("door/open")->state, sound_effect_loaded);
  EXPECT_EQ(record("door/open")->channels, 2);
  EXPECT_EQ(playing(), 1);
}

TEST_F(SoundPack, MissingFileKeepsNoRecordAndIsFoundOnceItArrives) {
  // 500 distinct missing names, after which the store still holds no record for any of them.
  for (int i = 0; i < 500; i++) kess_soundpack::parse_audio_tag(("made/up" + std::to_string(i)).c_str());
  EXPECT_EQ(records(), 0);
  EXPECT_TRUE(log.has("kess_soundpack::get_sound_data() - file 'soundpack/made/up7.ogg' not found."));
  EXPECT_TRUE(log.has("kess_soundpack::parse_audio_tag - no sound available for 'made/up7'"));
  place("mono_44100.ogg", "soundpack/made/up7.ogg");  // the updater's download
  // The name is looked for again on this call, since the missing file left nothing remembered.
  kess_soundpack::parse_audio_tag("made/up7");
  EXPECT_EQ(playing(), 1);
  EXPECT_EQ(records(), 1);
}

TEST_F(SoundPack, UnusableFilesAreRefusedOnceAndNeverTriedAgain) {
  const struct {
    const char* fixture;
    const char* name;
    const char* message;
  } cases[] = {
      {"mono_22050.ogg", "slow", "had unusable sample rate 22050."},
      {"three_channels.ogg", "wide", "had unusable channel count 3."},
      {"long_mono.ogg", "long", "exceeds available decode space."},
      {"truncated.ogg", "cut", "bad file format for"},
  };
  for (const auto& c : cases) {
    place(c.fixture, std::string("soundpack/") + c.name + ".ogg");
    kess_soundpack::parse_audio_tag(c.name);
    // Each refusal logs its own reason followed by the common decode-failure notice.
    EXPECT_TRUE(log.has(c.message)) << c.name;
    EXPECT_TRUE(log.has(std::string("file 'soundpack/") + c.name + ".ogg' failed decode.")) << c.name;
    ASSERT_NE(record(c.name), nullptr) << c.name;
    EXPECT_EQ(record(c.name)->state, sound_effect_unusable) << c.name;
    // Even a good file in its place is not looked at again in this run.
    place("mono_44100.ogg", std::string("soundpack/") + c.name + ".ogg");
    // Marks the end of the log so far, so the search below sees only what the second tag logs.
    const size_t logged = log.text().size();
    kess_soundpack::parse_audio_tag(c.name);
    // The absence of any load_from_file notice after the mark shows the file was not opened again.
    EXPECT_EQ(log.text().find("load_from_file", logged), std::string::npos) << c.name;
  }
  EXPECT_EQ(playing(), 0);
}

TEST_F(SoundPack, AtMostThreePlayoutsOfOneSound) {
  place("mono_44100.ogg", "soundpack/bell.ogg");
  for (int i = 0; i < 4; i++) kess_soundpack::parse_audio_tag("bell");
  EXPECT_EQ(playing(), 3);
  // The fourth tag is refused and not counted.
  EXPECT_EQ(record("bell")->playouts.get(), 3);
  EXPECT_TRUE(log.has("kess_soundpack::parse_audio_tag() - too many simultaneous playouts of 'soundpack/bell.ogg'"));
  // Playing all three to silence removes them from the play list and brings the count back to
  // zero.
  output.pull_until_silent();
  kess_soundpack::parse_audio_tag("bell");  // the finished ones no longer count
  EXPECT_EQ(playing(), 1);
  EXPECT_EQ(record("bell")->playouts.get(), 1);
}

TEST_F(SoundPack, HostileNamesOpenNoFile) {
  // Files where each name would lead if it were followed.
  place("mono_44100.ogg", "x.ogg");
  place("mono_44100.ogg", "soundpack/b.ogg");
  place("mono_44100.ogg", "soundpack/a/b.ogg");
  ::mkdir((dir + "/soundpack/custom").c_str(), 0700);
  // FIFOs under both the pack and the custom directories, so neither lookup may open a special
  // file.
  ASSERT_EQ(::mkfifo((dir + "/soundpack/pipe.ogg").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir + "/soundpack/custom/pipe.ogg").c_str(), 0600), 0);
  const std::string absolute = dir + "/x";
  // Empty, absolute and parent-relative names, dot segments, a backslash and control bytes. "./b"
  // and "a/./b" are refused even though they would lead to files placed above.
  const char* const names[] = {"",      "/x",    absolute.c_str(), "../x", "a/../../x", "./b", "a/./b",
                               "a/..",  "..",    ".",              "a\\b", "a\x01" "b", "a\x7f"};
  for (const char* name : names) {
    // A fresh capture for each name, so each refusal is checked against its own log.
    kess_test::log_capture refused;
    kess_soundpack::parse_audio_tag(name);
    EXPECT_TRUE(refused.has("refused sound name")) << name;
    EXPECT_EQ(playing(), 0) << name;
  }
  EXPECT_TRUE(log.has("refused sound name 'a\\x01b': control character in name."));
  // A name too long for a record's key is refused; one that just fits is
  // looked for.
  const std::string fits(985, 'n');
  // fits is 985 bytes; this name is 986 bytes and is refused.
  kess_soundpack::parse_audio_tag((fits + "n").c_str());
  EXPECT_TRUE(log.has("': name too long."));
  kess_soundpack::parse_audio_tag(fits.c_str());
  // (The log quotes the name's first 512 bytes.)
  EXPECT_TRUE(log.has("file 'soundpack/" + fits.substr(0, 502) + "' not found."));
  // A FIFO named like a sound is not opened and does not block.
  kess_soundpack::parse_audio_tag("pipe");
  EXPECT_EQ(playing(), 0);
  // The FIFO lookup leaves no record either.
  EXPECT_EQ(records(), 0);
}

TEST_F(SoundPack, SoundsMadeWhileOutputIsOffAreNotHeard) {
  place("mono_44100.ogg", "soundpack/bell.ogg");
  stop_audio();
  kess_soundpack::parse_audio_tag("bell");
  // The record is still made, since record("bell") is dereferenced here, but no playout is started
  // or counted.
  EXPECT_EQ(playing(), 0);
  EXPECT_EQ(record("bell")->playouts.get(), 0);
}

}  // namespace
