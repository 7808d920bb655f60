// Sound in the real main frame: the delayed start of the output, the sound
// switch, and releasing the output when the frame closes.
#include <gtest/gtest.h>

#include <wx/menu.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_audio.h"
#include "kess_audio_objects.h"
#include "kess_config_dir.h"
#include "kess_mw.h"
#include "kess_soundpack.h"
#include "kess_ssl.h"
#include "kess_test_net.h"
#include "log_capture.h"
#include "socket_queue.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

class FrameSound : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before any frame opens: the test certificate authority is
  // trusted and the SSL startup must report 1, or every test stops here.
  static void SetUpTestSuite() {
    kess_test::trust_test_ca();
    ASSERT_EQ(kess_ssl_startup(), 1);
  }
  // The config store is emptied before the config directory is set up, so each test starts from
  // fresh settings. The test backend is installed before any frame exists, so the frame's audio
  // start reaches it and not a real device.
  void SetUp() override {
    TConfig::reset_store();
    kess_client_set_up_config_directory("Embermoor");
    kess_audio_use_backend(&backend);
  }
  // The frame closes while the test backend is still installed, because closing releases the
  // output through it. Audio is stopped only if it is still enabled. The backend is removed only
  // after the sound pack store is reset.
  void TearDown() override {
    if (frame) kess_test::close_test_frame(frame);
    if (kess_audio_object::global_audio_enabled) stop_audio();
    kess_soundpack::reset_store();
    kess_audio_use_backend(nullptr);
    TConfig::reset_store();
  }
  // Connects go to `port`; by default where nothing listens.
  void open_frame(int port = 1) {
    // The default port 1 gives a frame whose connection attempts find nothing listening, so the
    // sound tests run without server traffic.
    frame = kess_test::open_test_frame(port);
    // The sound menu item, as the menus build it.
    wxMenu* view = new wxMenu;
    // Item 34 is the id that `sound_item_checked` reads back. Its check state starts from the
    // stored audio setting, so the menu and the config agree from the start.
    view->AppendCheckItem(34, "Enable Sounds");
    frame->menu_bar->Append(view, "View");
    view->Check(34, TConfig::GetSystemAudio() != 0);
  }
  bool sound_item_checked() { return frame->menu_bar->IsChecked(34); }
  // Mixed frames, as the audio thread would take them.
  std::vector<short> pull(unsigned long frames) {
    // The buffer holds two shorts per frame, one for each stereo channel. The backend must return
    // 0 for a successful pull; for example, 512 frames fill 1024 samples.
    std::vector<short> out(frames * 2);
    EXPECT_EQ(backend.pull(out.data(), frames), 0);
    return out;
  }
  // Any nonzero sample counts as sound; an all-zero buffer means silence.
  static bool loud(const std::vector<short>& samples) {
    for (short s : samples) {
      if (s) return true;
    }
    return false;
  }

  // First: the capture must name the log before anything opens it.
  kess_test::log_capture log;
  kess_test::temp_home home;
  // This is the test double that stands in for the output device. Its `running`, `no_device` and
  // `open_result` fields let each test watch the output start or stop, or force it to fail.
  kess_audio_test_backend backend;
  kess_mw* frame = nullptr;
};

TEST_F(FrameSound, FrameStartsTheOutputWhenSoundIsOnAndAClickIsHeard) {
  open_frame();
  EXPECT_EQ(kess_audio_object::global_audio_enabled, 1);
  EXPECT_TRUE(backend.running);
  new kess_audio_noise_tick;
  EXPECT_TRUE(loud(pull(512)));
}

TEST_F(FrameSound, WithoutADeviceTheFrameRunsSilentWithSoundSwitchedOff) {
  backend.no_device = true;
  open_frame();
  EXPECT_TRUE(log.has("Warning in kess_mw::delayed_initialization() - unable to open audio path.  Disabling in config."))
      << log.text();
  EXPECT_EQ(TConfig::GetSystemAudio(), 0);
  EXPECT_EQ(kess_audio_object::global_audio_enabled, 0);
  // With audio disabled, a new sound object never joins the play list, so the list stays null.
  new kess_audio_wall_bump;  // discarded at once
  EXPECT_EQ(kess_audio_object::global_audio_play_list, nullptr);
  // A frame tick must still run without an audio output.
  kess_test::frame_tick(frame);
}

TEST_F(FrameSound, TheSoundSwitchStartsAndStopsTheOutput) {
  TConfig::Instance()->system_audio_enable = 0;
  open_frame();
  EXPECT_EQ(kess_audio_object::global_audio_enabled, 0);

  // Turning sound on starts the output, checks the menu item and marks the preferences dirty.
  // Setting the same value again leaves `prefs_dirty` at 0.
  TConfig::SetSystemAudio(1);
  EXPECT_EQ(kess_audio_object::global_audio_enabled, 1);
  EXPECT_TRUE(sound_item_checked());
  EXPECT_EQ(frame->prefs_dirty, 1);

  frame->prefs_dirty = 0;
  TConfig::SetSystemAudio(1);  // unchanged: nothing happens
  EXPECT_EQ(frame->prefs_dirty, 0);

  new kess_audio_wall_bump;
  EXPECT_TRUE(loud(pull(64)));
  TConfig::SetSystemAudio(0);
  EXPECT_EQ(kess_audio_object::global_audio_enabled, 0);
  EXPECT_FALSE(backend.running);
  EXPECT_EQ(kess_audio_object::global_audio_play_list, nullptr);
  EXPECT_FALSE(sound_item_checked());
}

TEST_F(FrameSound, AFailedStartTurnsTheSwitchBackOff) {
  TConfig::Instance()->system_audio_enable = 0;
  open_frame();
  // PortAudio's device-unavailable error makes the next start fail. The switch then falls back to
  // 0, clears the menu check and still marks the preferences dirty.
  backend.open_result = paDeviceUnavailable;
  frame->prefs_dirty = 0;
  TConfig::SetSystemAudio(1);
  EXPECT_TRUE(log.has("TConfig::SetSystemAudio() - unable to start audio.  Disabling."));
  EXPECT_EQ(TConfig::GetSystemAudio(), 0);
  EXPECT_FALSE(sound_item_checked());
  EXPECT_EQ(frame->prefs_dirty, 1);
  // The next try, with the device back, works.
  backend.open_result = paNoError;
  TConfig::SetSystemAudio(1);
  EXPECT_EQ(kess_audio_object::global_audio_enabled, 1);
}

TEST_F(FrameSound, SoundTagsOfAGameSessionBecomeMixedFrames) {
  // The sound pack lives in the client's config directory. The fixture is copied to
  // `door/open.ogg` so that the tag `door/open` finds a file.
  const std::string pack = std::string(kess_client_get_config_directory_path()) + "/soundpack";
  ::mkdir(pack.c_str(), 0700);
  ::mkdir((pack + "/door").c_str(), 0700);
  kess_test::write_file(pack + "/door/open.ogg", kess_test::read_file(SOUND_FIXTURES "/stereo_44100.ogg"));
  kess_test::script s;
  // Once the client sends a newline, the server answers with a line that carries a sound tag.
  // `hold` keeps the connection open afterwards.
  s.expect("\n").send("You open the door.;ssound;door/open creaking;esound;\r\n").hold();
  kess_test::script_server server(s, kess_test::tls_server_options());
  open_frame(server.port());
  auto playing = [] { return kess_audio_object::global_audio_play_list != nullptr; };
  // The loop makes at most 150 rounds of one frame tick plus 20 event pumps. It stops as soon as a
  // sound object is playing.
  for (int i = 0; i < 150 && !playing(); i++) {
    kess_test::frame_tick(frame);
    kess_test::pump_events(20);
  }
  ASSERT_TRUE(playing()) << log.text();
  EXPECT_NE(frame->main_display->text->get_all_text().find("You open the door."), std::string::npos);
  EXPECT_TRUE(loud(pull(4096)));

  // With sound switched off the tag does not reach the sound pack at all.
  TConfig::SetSystemAudio(0);
  // The length 4 is the length of "bell". With sound off, the sound pack never looks the name up,
  // so no "no sound available" line appears in the log.
  frame->process_tagged_data("sound", "bell", 4);
  EXPECT_FALSE(log.has("no sound available for 'bell'"));
  frame->socket_disconnect("test over");
}

TEST_F(FrameSound, ClosingTheFrameReleasesTheOutput) {
  open_frame();
  ASSERT_TRUE(backend.running);
  // The frame pointer is cleared after `Close` so that TearDown does not close the frame a second
  // time.
  frame->shutdown_countdown = 1;  // the exit is under way: no veto
  frame->Close(true);
  frame = nullptr;
  kess_test::pump_events(20);
  EXPECT_FALSE(backend.running);
  // Once the output is released, the backend refuses a pull and returns -1.
  EXPECT_EQ(backend.pull(nullptr, 0), -1);
}

}  // namespace
