// The two backends of the audio output: the real PortAudio library, and a
// stand-in without a device whose stream runs only when a test pulls frames.
#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "kess_audio.h"
#include "kess_debug_log.h"

namespace {

// PortAudio's ALSA and JACK libraries write to the terminal about every
// device they try and cannot open (some 65 lines on a machine without sound).
// Their messages go to the debug log instead, escaped and cut like any text
// from outside, and only the first ones of a run: each start of the output
// repeats them all.
constexpr int audio_library_message_limit = 200;
// Shared by the ALSA and JACK handlers, which may run on any thread, so it is atomic. It keeps
// counting past the limit.
std::atomic<int> audio_library_messages{0};

void log_audio_library_message(const char* library, const char* text) {
  // fetch_add returns the count before this message. Counts 0 to 199 are logged when the level is
  // at least 3, count 200 writes the one closing note, and later ones return at once. Messages
  // still use up the count at lower levels, and then the closing note is not written either.
  const int count = audio_library_messages.fetch_add(1, std::memory_order_relaxed);
  if (count > audio_library_message_limit || kess_client_debug_log_level.load(std::memory_order_relaxed) < 3) return;
  if (count == audio_library_message_limit) {
    kess_client_debug_log_function(
        "Note in the audio output, further messages of the audio libraries are not logged.\n");
    return;
  }
  kess_log_text escaped;
  kess_client_debug_log_function("Note in the audio output, %s says '%s'.\n", library,
                                 kess_log_escape(escaped, text));
}

// ALSA's own form: "file:line:(function) message", and the error's text.
void alsa_message(const char* file, int line, const char* function, int error, const char* format, ...) {
  // One byte more than the log's input limit, for the terminator. Longer text is cut by snprintf
  // rather than written past the end.
  char text[kess_log_text::max_input + 1];
  // snprintf returns the length it wanted, so used can exceed the buffer when the prefix is cut,
  // and the size checks below then skip both appends. A negative result (an encoding error) counts
  // as an empty prefix.
  int used = std::snprintf(text, sizeof text, "%s:%d:(%s) ", file ? file : "", line, function ? function : "");
  if (used < 0) used = 0;
  if (format && size_t(used) < sizeof text) {
    va_list args;
    va_start(args, format);
    // The library's own formatted message follows the prefix, with the same cutting and the same
    // growth of used.
    const int added = std::vsnprintf(text + used, sizeof text - size_t(used), format, args);
    va_end(args);
    if (added > 0) used += added;
  }
  // A nonzero error code appends ALSA's text for it after ": ", if room is left.
  if (error && size_t(used) < sizeof text)
    std::snprintf(text + used, sizeof text - size_t(used), ": %s", snd_strerror(error));
  log_audio_library_message("ALSA", text);
}

// JACK may hand over a null text, which is logged as empty.
void jack_message(const char* text) { log_audio_library_message("JACK", text ? text : ""); }

// Once, before the first start: the handlers are process-wide.
void route_audio_library_messages() {
  static std::once_flag routed;
  // call_once installs the handlers a single time, even when initialize runs again or from several
  // threads at once.
  std::call_once(routed, [] {
    snd_lib_error_set_handler(alsa_message);
    // Error and info messages of JACK share the one handler, so both count toward the same limit.
    jack_set_error_function(jack_message);
    jack_set_info_function(jack_message);
  });
}

// Each backend operation passes straight to the PortAudio call of the same purpose.
class portaudio_backend : public kess_audio_backend {
 public:
  PaError initialize() override {
    // The handlers are set before Pa_Initialize, so the messages printed while PortAudio probes
    // the devices are already captured.
    route_audio_library_messages();
    return Pa_Initialize();
  }
  PaError terminate() override { return Pa_Terminate(); }
  PaDeviceIndex default_output_device() override { return Pa_GetDefaultOutputDevice(); }
  const PaDeviceInfo* device_info(PaDeviceIndex device) override { return Pa_GetDeviceInfo(device); }
  PaError open_stream(PaStream** stream, const PaStreamParameters* output, double sample_rate,
                      unsigned long frames_per_buffer, PaStreamFlags flags, PaStreamCallback* callback) override {
    // No input parameters and a null user-data pointer: the stream is output only, and the
    // callback receives null userData.
    return Pa_OpenStream(stream, nullptr, output, sample_rate, frames_per_buffer, flags, callback, nullptr);
  }
  PaError start_stream(PaStream* stream) override { return Pa_StartStream(stream); }
  PaError stop_stream(PaStream* stream) override { return Pa_StopStream(stream); }
  PaError close_stream(PaStream* stream) override { return Pa_CloseStream(stream); }
  const char* error_text(PaError code) override { return Pa_GetErrorText(code); }
};

}  // namespace

// A function-local static, built on the first call and shared by every caller.
kess_audio_backend* kess_audio_portaudio_backend() {
  static portaudio_backend instance;
  return &instance;
}

// One fixed device at index 0, with two output channels at 44100 Hz.
kess_audio_test_backend::kess_audio_test_backend() {
  info.name = "test output";
  info.maxOutputChannels = 2;
  info.defaultLowOutputLatency = 0.0116;
  info.defaultHighOutputLatency = 0.0464;
  info.defaultSampleRate = 44100;
}

// initialized counts successful starts. A failure set through initialize_result leaves the count
// unchanged.
PaError kess_audio_test_backend::initialize() {
  if (initialize_result == paNoError) initialized++;
  return initialize_result;
}

// Also stops the stream and drops the callback, so pull returns -1 afterwards. The count stops at
// zero.
PaError kess_audio_test_backend::terminate() {
  if (initialized > 0) initialized--;
  running = false;
  callback = nullptr;
  return paNoError;
}

PaDeviceIndex kess_audio_test_backend::default_output_device() { return no_device ? paNoDevice : 0; }

const PaDeviceInfo* kess_audio_test_backend::device_info(PaDeviceIndex device) {
  // Only index 0 has information, and no_device_info withholds even that.
  return no_device_info || device != 0 ? nullptr : &info;
}

PaError kess_audio_test_backend::open_stream(PaStream** stream, const PaStreamParameters* output, double sample_rate,
                                             unsigned long frames_per_buffer, PaStreamFlags flags,
                                             PaStreamCallback* stream_callback) {
  // An injected failure returns before anything is recorded, so the opened_* fields keep their
  // earlier values. On success output is dereferenced and must not be null.
  if (open_result != paNoError) return open_result;
  opened_with = *output;
  opened_rate = sample_rate;
  opened_frames = frames_per_buffer;
  opened_flags = flags;
  callback = stream_callback;
  *stream = &stream_token;
  return paNoError;
}

PaError kess_audio_test_backend::start_stream(PaStream* stream) {
  // The only valid stream is the address of stream_token. Any other pointer gives paBadStreamPtr.
  if (stream != &stream_token) return paBadStreamPtr;
  if (start_result != paNoError) return start_result;
  running = true;
  return paNoError;
}

PaError kess_audio_test_backend::stop_stream(PaStream* stream) {
  if (stream != &stream_token) return paBadStreamPtr;
  running = false;
  // The stream counts as stopped even when stop_result reports a failure.
  return stop_result;
}

PaError kess_audio_test_backend::close_stream(PaStream* stream) {
  if (stream != &stream_token) return paBadStreamPtr;
  // A failed close keeps the callback, so pull can still run it.
  if (close_result != paNoError) return close_result;
  callback = nullptr;
  return paNoError;
}

const char* kess_audio_test_backend::error_text(PaError code) { return Pa_GetErrorText(code); }

// Runs the stream callback as PortAudio would: no input, no time info, flags 0, null user data.
// out must hold frames frames of the channel count opened.
int kess_audio_test_backend::pull(short* out, unsigned long frames) {
  if (!running || !callback) return -1;
  const int answer = callback(nullptr, out, frames, nullptr, 0, nullptr);
  // Any answer but paContinue (paComplete or paAbort) ends the stream, and later pulls return -1.
  if (answer != paContinue) running = false;
  return answer;
}
