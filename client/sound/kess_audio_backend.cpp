// The two backends of the audio output: the real PortAudio library, and a
// stand-in without a device whose stream runs only when a test pulls frames.
#include "kess_audio.h"

namespace {

class portaudio_backend : public kess_audio_backend {
 public:
  PaError initialize() override { return Pa_Initialize(); }
  PaError terminate() override { return Pa_Terminate(); }
  PaDeviceIndex default_output_device() override { return Pa_GetDefaultOutputDevice(); }
  const PaDeviceInfo* device_info(PaDeviceIndex device) override { return Pa_GetDeviceInfo(device); }
  PaError open_stream(PaStream** stream, const PaStreamParameters* output, double sample_rate,
                      unsigned long frames_per_buffer, PaStreamFlags flags, PaStreamCallback* callback) override {
    return Pa_OpenStream(stream, nullptr, output, sample_rate, frames_per_buffer, flags, callback, nullptr);
  }
  PaError start_stream(PaStream* stream) override { return Pa_StartStream(stream); }
  PaError stop_stream(PaStream* stream) override { return Pa_StopStream(stream); }
  PaError close_stream(PaStream* stream) override { return Pa_CloseStream(stream); }
  const char* error_text(PaError code) override { return Pa_GetErrorText(code); }
};

}  // namespace

kess_audio_backend* kess_audio_portaudio_backend() {
  static portaudio_backend instance;
  return &instance;
}

kess_audio_test_backend::kess_audio_test_backend() {
  info.name = "test output";
  info.maxOutputChannels = 2;
  info.defaultLowOutputLatency = 0.0116;
  info.defaultHighOutputLatency = 0.0464;
  info.defaultSampleRate = 44100;
}

PaError kess_audio_test_backend::initialize() {
  if (initialize_result == paNoError) initialized++;
  return initialize_result;
}

PaError kess_audio_test_backend::terminate() {
  if (initialized > 0) initialized--;
  running = false;
  callback = nullptr;
  return paNoError;
}

PaDeviceIndex kess_audio_test_backend::default_output_device() { return no_device ? paNoDevice : 0; }

const PaDeviceInfo* kess_audio_test_backend::device_info(PaDeviceIndex device) {
  return no_device_info || device != 0 ? nullptr : &info;
}

PaError kess_audio_test_backend::open_stream(PaStream** stream, const PaStreamParameters* output, double sample_rate,
                                             unsigned long frames_per_buffer, PaStreamFlags flags,
                                             PaStreamCallback* stream_callback) {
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
  if (stream != &stream_token) return paBadStreamPtr;
  if (start_result != paNoError) return start_result;
  running = true;
  return paNoError;
}

PaError kess_audio_test_backend::stop_stream(PaStream* stream) {
  if (stream != &stream_token) return paBadStreamPtr;
  running = false;
  return stop_result;
}

PaError kess_audio_test_backend::close_stream(PaStream* stream) {
  if (stream != &stream_token) return paBadStreamPtr;
  if (close_result != paNoError) return close_result;
  callback = nullptr;
  return paNoError;
}

const char* kess_audio_test_backend::error_text(PaError code) { return Pa_GetErrorText(code); }

int kess_audio_test_backend::pull(short* out, unsigned long frames) {
  if (!running || !callback) return -1;
  const int answer = callback(nullptr, out, frames, nullptr, 0, nullptr);
  if (answer != paContinue) running = false;
  return answer;
}
