// Audio output and the mixer: starting and stopping the stream, the stream
// callback, the mix of one frame with its soft-knee compressor, and the two
// object lists.
#include "kess_audio.h"

#include "kess_debug_log.h"

// The stream callback walks the play list under play_mutex. Objects that report no more data move
// from it to the delete list under delete_mutex, and clear_queues deletes them later on the
// caller's thread.
kess_audio_object* kess_audio_object::global_audio_play_list = nullptr;
kess_audio_object* kess_audio_object::global_audio_delete_list = nullptr;
kess_thread_mutex kess_audio_object::play_mutex;
kess_thread_mutex kess_audio_object::delete_mutex;
// Set by start_audio before the stream opens, and cleared by stop_audio or a failed start. The
// callback returns paComplete once it reads zero, which ends the stream.
std::atomic<int> kess_audio_object::global_audio_enabled{0};
// Set just before start_stream and cleared by the first callback or by release_audio. While it is
// set, start_audio refuses to run.
std::atomic<int> kess_audio_object::global_audio_starting{0};

namespace {

constexpr int output_rate = 44100;
constexpr unsigned long frames_per_buffer = 1024;

PaStream* audio_stream = nullptr;
kess_audio_backend* chosen_backend = nullptr;

// Falls back to the PortAudio backend whenever kess_audio_use_backend has not chosen one.
kess_audio_backend* backend() { return chosen_backend ? chosen_backend : kess_audio_portaudio_backend(); }

void log_library_error(const char* function, const char* what, PaError code) {
  KESS_LOG(2, "Error in %s(), '%s' - err code %d '%s'.\n", function, what, int(code), backend()->error_text(code));
}

// Undoes a failed start; the starting flag is cleared as well, so that one
// failure never refuses every later start.
int start_failed() {
  backend()->terminate();
  kess_audio_object::global_audio_starting = 0;
  kess_audio_object::global_audio_enabled = 0;
  audio_stream = nullptr;
  return 0;
}

// Opens 16-bit interleaved stereo at 44100 Hz, 1024 frames per buffer, with the default device's
// low output latency and with clipping and dithering off. Every failure path ends in start_failed,
// which terminates the backend.
int start_audio_internal() {
  static const char* const name = "start_audio_internal";
  kess_audio_backend* b = backend();
  PaError err = b->initialize();
  if (err != paNoError) {
    log_library_error(name, "unable to initialize", err);
    return start_failed();
  }
  PaStreamParameters output{};
  output.device = b->default_output_device();
  if (output.device == paNoDevice) {
    KESS_LOG(2, "Error in %s() - %s.\n", name, "no device available");
    return start_failed();
  }
  const PaDeviceInfo* info = b->device_info(output.device);
  if (!info) {
    KESS_LOG(2, "Error in %s() - %s.\n", name, "bad device index");
    return start_failed();
  }
  output.channelCount = 2;
  output.sampleFormat = paInt16;
  output.suggestedLatency = info->defaultLowOutputLatency;
  output.hostApiSpecificStreamInfo = nullptr;
  KESS_LOG(2, "Requested output latency = %.4f seconds.\n", output.suggestedLatency);
  KESS_LOG(2, "%d frames per buffer.\n.\n", int(frames_per_buffer));

  err = b->open_stream(&audio_stream, &output, output_rate, frames_per_buffer, paClipOff | paDitherOff,
                       patestCallback);
  if (err != paNoError) {
    log_library_error(name, "unable to open stream", err);
    return start_failed();
  }
  // Set before the stream runs, so that its first callback is the one that
  // clears it.
  kess_audio_object::global_audio_starting = 1;
  err = b->start_stream(audio_stream);
  if (err != paNoError) {
    log_library_error(name, "unable to start stream", err);
    return start_failed();
  }
  return 1;
}

// Unlinks every object of a list into a private list.
kess_audio_object* take_all(kess_audio_object*& list) {
  kess_audio_object* all = list;
  list = nullptr;
  return all;
}

}  // namespace

void kess_audio_use_backend(kess_audio_backend* b) { chosen_backend = b; }

int start_audio() {
  if (kess_audio_object::global_audio_starting) {
    KESS_LOG(2, "Error in start_audio(), startup already in progress.\n");
    return 0;
  }
  if (kess_audio_object::global_audio_enabled) {
    KESS_LOG(2, "Error in start_audio(), audio already enabled.\n");
    return 0;
  }
  kess_audio_object::clear_queues();
  kess_audio_object::global_audio_enabled = 1;
  return start_audio_internal();
}

void stop_audio() {
  if (!kess_audio_object::global_audio_enabled) {
    KESS_LOG(2, "Error in stop_audio(), audio not enabled.\n");
    return;
  }
  kess_audio_object::global_audio_enabled = 0;
  release_audio();
  kess_audio_object::clear_queues();
}

// If stopping fails, the close is skipped and the backend is terminated. audio_stream is nulled on
// every path, so a second call returns at once.
void release_audio() {
  if (!audio_stream) return;
  kess_audio_backend* b = backend();
  PaError err = b->stop_stream(audio_stream);
  if (err != paNoError) {
    log_library_error("release_audio", "unable to stop stream", err);
    b->terminate();
    audio_stream = nullptr;
  } else {
    err = b->close_stream(audio_stream);
    if (err != paNoError) {
      log_library_error("release_audio", "unable to close stream", err);
      b->terminate();
    }
    audio_stream = nullptr;
  }
  // No callback runs any more: a start that never saw one is over as well.
  kess_audio_object::global_audio_starting = 0;
}

// Fills frame_count left/right pairs, mixing each frame through fetch_channel_data, which takes
// play_mutex once per frame.
int patestCallback(const void* input, void* output, unsigned long frame_count,
                   const PaStreamCallbackTimeInfo* time_info, PaStreamCallbackFlags status, void* user_data) {
  (void)input;
  (void)time_info;
  (void)status;
  (void)user_data;
  short* out = static_cast<short*>(output);
  for (unsigned long i = 0; i < frame_count; i++) {
    short left, right;
    kess_audio_object::fetch_channel_data(&left, &right);
    *out++ = left;
    *out++ = right;
  }
  kess_audio_object::global_audio_starting = 0;
  return kess_audio_object::global_audio_enabled ? paContinue : paComplete;
}

// Piecewise linear: each doubling of the input range halves the slope, and the pieces meet. For
// example, 20000 gives (20000>>2)+12288 = 17288, 32767 gives 20479, and 32768 gives 4096+16384 =
// 20480. The top piece reaches 32767 at 262143; anything above that is held there.
short kess_audio_compress(int s) {
  // Arithmetic shifts, rounding towards minus infinity. The negative side
  // ends at -32767, and its top segment is offset by one.
  if (s >= 0) {
    if (s < 16384) return short(s);
    if (s < 32768) return short((s >> 2) + 12288);
    if (s < 65536) return short((s >> 3) + 16384);
    if (s < 131072) return short((s >> 4) + 20480);
    if (s < 262144) return short((s >> 5) + 24576);
    return 32767;
  }
  if (s > -16384) return short(s);
  if (s > -32768) return short((s >> 2) - 12288);
  if (s > -65536) return short((s >> 3) - 16384);
  if (s > -131072) return short((s >> 4) - 20480);
  if (s > -262144) return short((s >> 5) - 24575);
  return -32767;
}

short kess_audio_object::fetch_channel_data(short* left, short* right) {
  play_mutex.lock();
  if (!global_audio_play_list) {
    play_mutex.unlock();
    *left = *right = 0;
    return 0;
  }
  // The sums are int, so several full-scale objects add up beyond 16 bits before compression folds
  // the result back into range.
  int sum_left = 0, sum_right = 0;
  // link points at the pointer that holds the current object, so an object can be unlinked without
  // tracking its predecessor.
  kess_audio_object** link = &global_audio_play_list;
  while (kess_audio_object* object = *link) {
    short l = 0, r = 0;
    if (object->fetch_data(&l, &r)) {
      sum_left += l;
      sum_right += r;
      link = &object->next;
    } else {
      *link = object->next;
      delete_mutex.lock();
      object->next = global_audio_delete_list;
      global_audio_delete_list = object;
      delete_mutex.unlock();
    }
  }
  play_mutex.unlock();
  *left = kess_audio_compress(sum_left);
  *right = kess_audio_compress(sum_right);
  return *left;
}

void kess_audio_object::add_global(kess_audio_object* object) {
  play_mutex.lock();
  object->next = global_audio_play_list;
  global_audio_play_list = object;
  play_mutex.unlock();
  clear_queues();
}

// The play list is emptied only while audio is disabled. The delete list is always reaped, and
// add_global calls this each time so that finished objects get freed.
void kess_audio_object::clear_queues() {
  // Objects are unlinked under their lock and deleted outside it, so that a
  // destructor never runs while the audio thread waits.
  if (!global_audio_enabled) {
    play_mutex.lock();
    kess_audio_object* playing = take_all(global_audio_play_list);
    play_mutex.unlock();
    clear_queue(playing);
  }
  delete_mutex.lock();
  kess_audio_object* finished = take_all(global_audio_delete_list);
  delete_mutex.unlock();
  clear_queue(finished);
}

// Deletes every object in the chain and leaves list null.
void kess_audio_object::clear_queue(kess_audio_object*& list) {
  while (kess_audio_object* object = list) {
    list = object->next;
    delete object;
  }
}
