// Audio output and the software mixer.
//
// Every sound is a kess_audio_object: creating one hands it to the mixer (its
// constructor's last step is add_global), the audio library's callback thread
// mixes every playing object into one stereo 16-bit 44100 Hz stream, and a
// finished object is deleted later on the GUI thread by clear_queues.
//
// Locks: play_mutex guards the play list, delete_mutex the delete list. The
// callback takes delete_mutex while holding play_mutex; nothing ever takes
// them the other way round, and the GUI thread never holds both.
#pragma once

#include <portaudio.h>
#include <pthread.h>

#include <atomic>

// One POSIX mutex with default attributes.
class kess_thread_mutex {
 public:
  kess_thread_mutex() { pthread_mutex_init(&mutex, nullptr); }
  ~kess_thread_mutex() { pthread_mutex_destroy(&mutex); }
  kess_thread_mutex(const kess_thread_mutex&) = delete;
  kess_thread_mutex& operator=(const kess_thread_mutex&) = delete;
  void lock() { pthread_mutex_lock(&mutex); }
  void unlock() { pthread_mutex_unlock(&mutex); }

 private:
  pthread_mutex_t mutex;
};

class kess_audio_object {
 public:
  // Writes the next left and right sample; non-zero while there is more to
  // play, 0 when finished (the pair written with 0 is not mixed). Runs on the
  // audio thread under play_mutex: no allocation, no locking, no logging.
  virtual int fetch_data(short* left, short* right) = 0;
  virtual ~kess_audio_object() = default;

  kess_audio_object* next = nullptr;

  // Puts a new object at the front of the play list, then clear_queues().
  static void add_global(kess_audio_object* object);
  // GUI thread: deletes finished objects, and every playing one while output
  // is off (so a sound made while output is off is discarded at once).
  static void clear_queues();
  // Deletes every object of the list without locking; the caller owns it.
  static void clear_queue(kess_audio_object*& list);
  // Mixes one output frame; returns the left sample.
  static short fetch_channel_data(short* left, short* right);

  static kess_audio_object* global_audio_play_list;    // newest first
  static kess_audio_object* global_audio_delete_list;  // finished, waiting for the GUI thread
  static kess_thread_mutex play_mutex;
  static kess_thread_mutex delete_mutex;
  // Output is running or being started.
  static std::atomic<int> global_audio_enabled;
  // A stream has been started and no callback has run yet.
  static std::atomic<int> global_audio_starting;
};

// Opens and starts the output stream: 1 started, 0 not (logged, output off).
int start_audio();
// Stops output and drops every playing object.
void stop_audio();
// Stops and closes the stream (also at shutdown); nothing without a stream.
void release_audio();

// The stream callback: fills frame_count interleaved stereo frames; 0 to go
// on while output is enabled, 1 (complete) once it is not.
int patestCallback(const void* input, void* output, unsigned long frame_count,
                   const PaStreamCallbackTimeInfo* time_info, PaStreamCallbackFlags status, void* user_data);

// The mixer's fixed soft-knee compressor: a 32-bit sum to a sample within
// -32767..32767.
short kess_audio_compress(int sum);

// The calls the output makes on the audio library, so that a test can run
// the mixer without a sound device. Each answers as its PortAudio namesake.
class kess_audio_backend {
 public:
  virtual ~kess_audio_backend() = default;
  virtual PaError initialize() = 0;
  virtual PaError terminate() = 0;
  virtual PaDeviceIndex default_output_device() = 0;
  virtual const PaDeviceInfo* device_info(PaDeviceIndex device) = 0;
  virtual PaError open_stream(PaStream** stream, const PaStreamParameters* output, double sample_rate,
                              unsigned long frames_per_buffer, PaStreamFlags flags, PaStreamCallback* callback) = 0;
  virtual PaError start_stream(PaStream* stream) = 0;
  virtual PaError stop_stream(PaStream* stream) = 0;
  virtual PaError close_stream(PaStream* stream) = 0;
  virtual const char* error_text(PaError code) = 0;
};

// The real library.
kess_audio_backend* kess_audio_portaudio_backend();
// Chooses the backend for the next start (null: the real library). Only
// while output is off.
void kess_audio_use_backend(kess_audio_backend* backend);

// A backend without a device: its stream "runs" only when a test pulls
// frames through the callback. Each step's answer can be set to a failure.
class kess_audio_test_backend : public kess_audio_backend {
 public:
  kess_audio_test_backend();

  PaError initialize() override;
  PaError terminate() override;
  PaDeviceIndex default_output_device() override;
  const PaDeviceInfo* device_info(PaDeviceIndex device) override;
  PaError open_stream(PaStream** stream, const PaStreamParameters* output, double sample_rate,
                      unsigned long frames_per_buffer, PaStreamFlags flags, PaStreamCallback* callback) override;
  PaError start_stream(PaStream* stream) override;
  PaError stop_stream(PaStream* stream) override;
  PaError close_stream(PaStream* stream) override;
  const char* error_text(PaError code) override;

  // Runs the callback of the started stream into out (frames stereo pairs),
  // as the library's thread would; its answer, or -1 without a running stream.
  int pull(short* out, unsigned long frames);

  // Scripted answers.
  PaError initialize_result = paNoError;
  PaError open_result = paNoError;
  PaError start_result = paNoError;
  PaError stop_result = paNoError;
  PaError close_result = paNoError;
  bool no_device = false;
  bool no_device_info = false;

  // What the output asked for.
  PaStreamParameters opened_with{};
  double opened_rate = 0;
  unsigned long opened_frames = 0;
  PaStreamFlags opened_flags = 0;
  int initialized = 0;  // initialize() calls not yet matched by terminate()
  std::atomic<bool> running{false};

 private:
  PaDeviceInfo info{};
  PaStreamCallback* callback = nullptr;
  int stream_token = 0;
};
