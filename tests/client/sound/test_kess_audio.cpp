// The mixer and the output: frames pulled through the stream callback of the
// test backend, the compressor's curve, starting and stopping with every
// failure of the audio library, and the lists under two threads.
#include "kess_audio.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "audio_test_output.h"
#include "kess_audio_objects.h"
#include "log_capture.h"

namespace {

// Plays a constant pair for a number of frames and says when it is deleted.
class constant_source : public kess_audio_object {
 public:
  // Registers itself with the mixer as it is built, so tests create these with a bare new and
  // never delete them; the failed-start test expects one made while output is off to be deleted at
  // once.
  constant_source(short l, short r, int frames, bool* deleted = nullptr)
      : left(l), right(r), remaining(frames), deleted(deleted) {
    add_global(this);
  }
  // The flag lets a test see when the mixer side, not the test, deleted the object.
  ~constant_source() override {
    if (deleted) *deleted = true;
  }
  // Post-decrement: with frames = 3 the first three calls give a frame and the fourth returns 0,
  // the end report, leaving remaining at -1.
  int fetch_data(short* l, short* r) override {
    if (remaining-- <= 0) return 0;
    *l = left;
    *r = right;
    return 1;
  }

 private:
  short left, right;
  // Frames still to give; it goes below zero once the end is reported.
  int remaining;
  // May be null when the test does not watch the deletion.
  bool* deleted;
};

// Walks next links with no lock, so only call it while no callback thread is running.
int list_length(kess_audio_object* list) {
  int n = 0;
  for (; list; list = list->next) n++;
  return n;
}

// The expected values follow a curve whose slope halves at each knee on the positive side: the sum
// itself up to 16384, then sum >> 2 plus 12288 (32767 gives 8191 + 12288 = 20479), sum >> 3 plus
// 16384 (40000 gives 5000 + 16384 = 21384), sum >> 4 plus 20480, sum >> 5 plus 24576, and 32767
// from 262143 on.
TEST(AudioCompress, KneesAndEnds) {
  const struct {
    int sum;
    short out;
  } cases[] = {
      {0, 0},           {16383, 16383},   {16384, 16384},   {32767, 20479},   {32768, 20480},
      {40000, 21384},   {65535, 24575},   {65536, 24576},   {131071, 28671},  {131072, 28672},
      {262143, 32767},  {262144, 32767},  {300000, 32767},  {-16383, -16383}, {-16384, -16384},
      {-32767, -20480}, {-32768, -20480}, {-65535, -24576}, {-65536, -24576}, {-131071, -28672},
      {-131072, -28671}, {-262143, -32767}, {-262144, -32767}, {-300000, -32767},
  };
  for (const auto& c : cases) EXPECT_EQ(kess_audio_compress(c.sum), c.out) << c.sum;
}

TEST(AudioCompress, CurveIsContinuousAndStaysInside16Bits) {
  // Every step of the sum moves the output by at most one; the one place
  // where it steps back is the offset segment at -131072.
  short previous = kess_audio_compress(-400000);
  // Checks every sum in the range, so a jump or a drop at any knee fails at its exact sum.
  for (int s = -399999; s <= 400000; s++) {
    const short out = kess_audio_compress(s);
    ASSERT_LE(out - previous, 1) << s;
    // At -131071 the output may drop by one, as the expected -131071 to -28672 and -131072 to
    // -28671 pair shows.
    ASSERT_GE(out - previous, s == -131071 ? -1 : 0) << s;
    ASSERT_GE(out, -32767);
    previous = out;
  }
}

TEST(AudioMixer, NothingPlayingIsExactSilenceAndTheFirstCallbackEndsTheStart) {
  kess_test::audio_output output;
  EXPECT_EQ(kess_audio_object::global_audio_starting, 1);
  // pull prefills 12345, so 2048 zeros prove the mixer wrote every sample of the 1024 frames as
  // silence.
  const std::vector<short> frames = output.pull(1024);
  EXPECT_EQ(frames, std::vector<short>(2048, 0));
  EXPECT_EQ(kess_audio_object::global_audio_starting, 0);
}

TEST(AudioMixer, OverlappingSoundsAddUpAndAFinishedOneAddsNothing) {
  kess_test::audio_output output;
  bool short_deleted = false;
  // Three frames from the short source and five from the long one, so frames 5 and 6 of the seven
  // pulled have no source.
  new constant_source(20000, -100, 3, &short_deleted);
  new constant_source(20000, 300, 5);
  const std::vector<short> f = output.pull(7);
  // Both: (40000 >> 3) + 16384 on the left, 200 on the right.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(f[2 * i], 21384) << i;
    EXPECT_EQ(f[2 * i + 1], 200) << i;
  }
  // The short one reports its end in frame 3 and is not heard there.
  for (int i = 3; i < 5; i++) {
    // The long source alone: 20000 >> 2 is 5000, plus 12288 gives 17288.
    EXPECT_EQ(f[2 * i], (20000 >> 2) + 12288) << i;
    EXPECT_EQ(f[2 * i + 1], 300) << i;
  }
  // Frame 5 left and frame 6 right; the long source reports its end in frame 5.
  EXPECT_EQ(f[10], 0);
  EXPECT_EQ(f[13], 0);
  // Finished objects wait on the delete list for the GUI thread.
  EXPECT_EQ(list_length(kess_audio_object::global_audio_play_list), 0);
  EXPECT_EQ(list_length(kess_audio_object::global_audio_delete_list), 2);
  EXPECT_FALSE(short_deleted);
  // clear_queues is the GUI thread's side, deleting what the mixer left on the delete list.
  kess_audio_object::clear_queues();
  EXPECT_TRUE(short_deleted);
  EXPECT_EQ(kess_audio_object::global_audio_delete_list, nullptr);
}

TEST(AudioMixer, PlayoutCounterFollowsThePlayoutsBackToZero) {
  kess_test::audio_output output;
  kess_atomic_counter users;
  static const unsigned char pcm[8] = {1, 0, 2, 0, 3, 0, 4, 0};
  // The pcm bytes are little-endian 16-bit samples 1, 2, 3, 4: four frames mono, two frames
  // stereo.
  new kess_audio_playout_mono_memory(pcm, sizeof pcm, &users);
  new kess_audio_playout_stereo_memory(pcm, sizeof pcm, &users);
  EXPECT_EQ(users.get(), 2);
  // Stops once the play list is empty, which includes the silent frame of the last end report.
  const auto frames = output.pull_until_silent();
  // Mono 1, 2, 3, 4 on both sides; stereo (1, 2), (3, 4); newest first.
  const std::vector<std::pair<short, short>> expected = {{2, 3}, {5, 6}, {3, 3}, {4, 4}, {0, 0}};
  EXPECT_EQ(frames, expected);
  // The counter falls only when an object is deleted, not when it finishes.
  EXPECT_EQ(users.get(), 2);  // finished, not yet deleted
  kess_audio_object::clear_queues();
  EXPECT_EQ(users.get(), 0);
}

TEST(AudioOutput, StreamIsStereo16Bit44100WithTheDevicesLowLatency) {
  kess_test::audio_output output;
  EXPECT_EQ(output.backend.opened_with.channelCount, 2);
  EXPECT_EQ(output.backend.opened_with.sampleFormat, paInt16);
  EXPECT_DOUBLE_EQ(output.backend.opened_with.suggestedLatency, 0.0116);
  EXPECT_EQ(output.backend.opened_rate, 44100);
  EXPECT_EQ(output.backend.opened_frames, 1024u);
  EXPECT_EQ(output.backend.opened_flags, paClipOff | paDitherOff);
}

TEST(AudioOutput, RepeatedStartsAndStopsAreRefusedWithANote) {
  kess_test::log_capture log;
  kess_test::audio_output output;
  // No callback has run yet, so the start is still in progress; the pull below completes it and
  // changes the refusal message.
  EXPECT_EQ(start_audio(), 0);  // no callback yet
  EXPECT_TRUE(log.has("Error in start_audio(), startup already in progress."));
  output.pull(1);
  EXPECT_EQ(start_audio(), 0);
  EXPECT_TRUE(log.has("Error in start_audio(), audio already enabled."));
  EXPECT_EQ(output.backend.initialized, 1);
  // The second stop has nothing to stop and only logs.
  stop_audio();
  EXPECT_EQ(output.backend.running, false);
  stop_audio();
  EXPECT_TRUE(log.has("Error in stop_audio(), audio not enabled."));
}

TEST(AudioOutput, EveryFailedStartLeavesOutputOffAndALaterStartWorks) {
  const struct {
    const char* what;
    void (*script)(kess_audio_test_backend&);
    const char* message;
  } cases[] = {
      {"initialize", [](kess_audio_test_backend& b) { b.initialize_result = paNotInitialized; },
       "Error in start_audio_internal(), 'unable to initialize' - err code -10000 'PortAudio not initialized'."},
      {"device", [](kess_audio_test_backend& b) { b.no_device = true; },
       "Error in start_audio_internal() - no device available."},
      {"info", [](kess_audio_test_backend& b) { b.no_device_info = true; },
       "Error in start_audio_internal() - bad device index."},
      {"open", [](kess_audio_test_backend& b) { b.open_result = paInvalidSampleRate; },
       "Error in start_audio_internal(), 'unable to open stream' - err code -9997 'Invalid sample rate'."},
      {"start", [](kess_audio_test_backend& b) { b.start_result = paDeviceUnavailable; },
       "Error in start_audio_internal(), 'unable to start stream' - err code -9985 'Device unavailable'."},
  };
  for (const auto& c : cases) {
    kess_test::log_capture log;
    kess_audio_test_backend failing;
    // Each case scripts one failure into a fresh backend before starting.
    c.script(failing);
    kess_audio_use_backend(&failing);
    EXPECT_EQ(start_audio(), 0) << c.what;
    EXPECT_TRUE(log.has(c.message)) << c.what << ": " << log.text();
    EXPECT_EQ(kess_audio_object::global_audio_enabled, 0) << c.what;
    EXPECT_EQ(kess_audio_object::global_audio_starting, 0) << c.what;
    EXPECT_EQ(failing.initialized, 0) << c.what;
    bool deleted = false;
    new constant_source(1, 1, 10, &deleted);
    EXPECT_TRUE(deleted) << c.what << ": a sound made while output is off is discarded at once";
    kess_audio_use_backend(nullptr);

    // A working start right after the failure shows the failed one left no flag or stream behind.
    kess_test::audio_output working;
    EXPECT_EQ(kess_audio_object::global_audio_enabled, 1) << c.what;
  }
}

TEST(AudioOutput, AStartThatNeverSawACallbackDoesNotBlockTheNext) {
  kess_audio_test_backend backend;
  kess_audio_use_backend(&backend);
  ASSERT_EQ(start_audio(), 1);
  // Without the stop clearing the starting flag, the next start would be refused as already in
  // progress.
  stop_audio();  // before the stream ever called back
  EXPECT_EQ(start_audio(), 1);
  stop_audio();
  kess_audio_use_backend(nullptr);
}

TEST(AudioOutput, StopDropsEveryPlayingSoundAndReleaseFailuresStillClearTheStream) {
  kess_test::log_capture log;
  kess_test::audio_output output;
  bool deleted = false;
  new constant_source(5, 5, 100000, &deleted);
  output.pull(4);
  // Set only after the start, so just the stop of the stream fails.
  output.backend.stop_result = paInternalError;
  stop_audio();
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(log.has("Error in release_audio(), 'unable to stop stream' - err code -9986"));
  // Despite the failed stop, the stream is cleared and the playing sound deleted.
  EXPECT_EQ(output.backend.initialized, 0);
  release_audio();  // no stream any more: nothing is called
  // find equal to rfind means the stop message appears once: the second release found no stream to
  // stop.
  EXPECT_EQ(log.text().find("unable to stop stream"), log.text().rfind("unable to stop stream"));
}

TEST(AudioOutput, ThisMachinesAudioLibraryFailsCleanlyOrPlays) {
  kess_test::log_capture log;
  // nullptr selects the real audio library, so the branch taken depends on the machine's device.
  kess_audio_use_backend(nullptr);
  if (start_audio() == 1) {
    // A machine with a sound device: the stream's callbacks run the mixer,
    // which plays a short sound to its end.
    auto waited = [](auto done) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return done();
    };
    EXPECT_TRUE(waited([] { return kess_audio_object::global_audio_starting == 0; })) << "no callback ran";
    new kess_audio_noise_tick;
    EXPECT_TRUE(waited([] {
      // The callback thread changes the play list, so it is read under play_mutex.
      kess_audio_object::play_mutex.lock();
      const bool none = kess_audio_object::global_audio_play_list == nullptr;
      kess_audio_object::play_mutex.unlock();
      return none;
    })) << "the sound never ended";
    stop_audio();
    EXPECT_EQ(kess_audio_object::global_audio_enabled, 0);
  } else {
    EXPECT_TRUE(log.has("Error in start_audio_internal()")) << log.text();
    EXPECT_EQ(kess_audio_object::global_audio_enabled, 0);
    EXPECT_EQ(kess_audio_object::global_audio_starting, 0);
  }
  // The test backend still starts after the real library was used or failed.
  kess_test::audio_output output;
  EXPECT_EQ(kess_audio_object::global_audio_enabled, 1);
}

// Once the real library was started, ALSA's messages reach the debug log
// escaped, and after the first ones of the run nothing more but one note.
TEST(AudioOutput, TheAudioLibrariesMessagesGoToTheLogEscapedAndCapped) {
  kess_test::log_capture log;
  kess_audio_use_backend(nullptr);
  if (start_audio() == 1) stop_audio();
  // 250 messages, each with an escape byte and its own number, to pass the cap.
  for (int i = 0; i < 250; i++) snd_lib_error("pcm.c", i, "open", 0, "no card \x1b[31m%d", i);
  const std::string text = log.text();
  EXPECT_NE(text.find("Note in the audio output, ALSA says 'pcm.c:0:(open) no card \\x1b[31m0'.\n"),
            std::string::npos)
      << text;
  // The last message must be dropped by the cap.
  EXPECT_EQ(text.find("no card \\x1b[31m249'"), std::string::npos);
  const std::string note = "further messages of the audio libraries are not logged.\n";
  ASSERT_NE(text.find(note), std::string::npos);
  // The cap note is written only once however many messages follow.
  EXPECT_EQ(text.find(note), text.rfind(note));
}

TEST(AudioMixer, CallbackThreadAndGuiThreadShareTheListsSafely) {
  kess_test::audio_output output;
  std::atomic<bool> done{false};
  std::atomic<long> loud{0};
  // Stands in for the stream's callback thread, pulling 64 frames at a time while this thread adds
  // sounds.
  std::thread audio([&] {
    short buffer[2 * 64];
    while (!done) {
      output.backend.pull(buffer, 64);
      for (short s : buffer) loud += s != 0;
    }
  });
  for (int i = 0; i < 3000; i++) {
    if (i % 2) {
      new kess_audio_noise_tick;
    } else {
      new kess_audio_wall_bump;
    }
    // Yielding now and then lets the two threads interleave their list changes.
    if (i % 100 == 0) std::this_thread::yield();
  }
  auto playing = [] {
    kess_audio_object::play_mutex.lock();
    const bool any = kess_audio_object::global_audio_play_list != nullptr;
    kess_audio_object::play_mutex.unlock();
    return any;
  };
  while (playing()) std::this_thread::yield();
  done = true;
  audio.join();
  // Called after join, so no callback can touch the delete list while it is emptied.
  kess_audio_object::clear_queues();
  EXPECT_EQ(kess_audio_object::global_audio_delete_list, nullptr);
  // Some sample was non-zero, so the added sounds were mixed and heard.
  EXPECT_GT(loud.load(), 0);
}

}  // namespace
