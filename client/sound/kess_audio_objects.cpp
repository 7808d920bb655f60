// The synthesised sounds and the memory playouts.
#include "kess_audio_objects.h"

namespace {

// Counts down one sample: 1 while more follow, 0 on the last one (whose pair
// the mixer discards), so an object with N remaining answers N times.
int count_down(int& remaining) { return remaining-- > 1 ? 1 : 0; }

// Two bytes read as a signed little-endian 16-bit sample. Bytes 0x00, 0x80 give -32768.
short little_endian_sample(const unsigned char* at) { return short(uint16_t(at[0] | (at[1] << 8))); }

}  // namespace

// The mutex guards users. Memory playouts increment it on construction and decrement it on
// destruction, so get reports how many are alive.
void kess_atomic_counter::increment() {
  pthread_mutex_lock(&mutex);
  users++;
  pthread_mutex_unlock(&mutex);
}

void kess_atomic_counter::decrement() {
  pthread_mutex_lock(&mutex);
  users--;
  pthread_mutex_unlock(&mutex);
}

int kess_atomic_counter::get() {
  pthread_mutex_lock(&mutex);
  const int n = users;
  pthread_mutex_unlock(&mutex);
  return n;
}

// Duration turned into samples at 44100 Hz, truncated: 250 ms gives 11025.
kess_audio_white_noise::kess_audio_white_noise(int duration_ms) : remaining(int(duration_ms * 44100.0 / 1000.0)) {
  generator.seed(int(xrand()));
  add_global(this);
}

// Each channel takes 12 random bits re-centred, so values run from -2048 to 2047.
int kess_audio_white_noise::fetch_data(short* left, short* right) {
  *left = short(int(generator.rnd() & 0xfff) - 2048);
  *right = short(int(generator.rnd() & 0xfff) - 2048);
  return count_down(remaining);
}

kess_audio_noise_tick::kess_audio_noise_tick() { add_global(this); }

int kess_audio_noise_tick::fetch_data(short* left, short* right) {
  // The envelope falls linearly from 2048 (remaining equal to total) toward 0. total must not be
  // zero.
  const int envelope = remaining * 2048 / total;
  // A linear congruential step. Unsigned arithmetic wraps modulo 2^32 by definition.
  seed = seed * 1103515245u + 12345u;
  // One-pole low-pass of the noise (stays within about 16 x 2048 x 2048).
  filter = filter - (filter >> 4) + (int(seed & 0xfff) - 2048) * envelope;
  *left = *right = short(filter / 4096);
  return count_down(remaining);
}

kess_audio_wall_bump::kess_audio_wall_bump() { add_global(this); }

int kess_audio_wall_bump::fetch_data(short* left, short* right) {
  // A triangle wave: phase moves by step and reverses once it reaches ±limit, so it can overshoot
  // limit by up to one step.
  phase = int16_t(phase + step);
  if (phase >= limit || phase <= -limit) step = -step;
  *left = *right = phase;
  return count_down(remaining);
}

// counter may be null, in which case nothing is counted.
kess_audio_memory_playout::kess_audio_memory_playout(const unsigned char* pcm, long bytes, kess_atomic_counter* users)
    : length(bytes), data(pcm), counter(users) {
  if (counter) counter->increment();
}

kess_audio_memory_playout::~kess_audio_memory_playout() {
  if (counter) counter->decrement();
}

kess_audio_playout_mono_memory::kess_audio_playout_mono_memory(const unsigned char* pcm, long bytes,
                                                               kess_atomic_counter* users)
    : kess_audio_memory_playout(pcm, bytes, users) {
  add_global(this);
}

int kess_audio_playout_mono_memory::fetch_data(short* left, short* right) {
  // Two bytes must remain at position. An odd trailing byte is never played, and at the end 0 is
  // returned without writing a sample.
  if (position + 1 >= length) return 0;
  *left = *right = little_endian_sample(data + position);
  position += 2;
  return 1;
}

kess_audio_playout_stereo_memory::kess_audio_playout_stereo_memory(const unsigned char* pcm, long bytes,
                                                                   kess_atomic_counter* users)
    : kess_audio_memory_playout(pcm, bytes, users) {
  add_global(this);
}

int kess_audio_playout_stereo_memory::fetch_data(short* left, short* right) {
  // A whole four-byte frame must remain. A partial frame at the end is dropped.
  if (position + 3 >= length) return 0;
  *left = little_endian_sample(data + position);
  *right = little_endian_sample(data + position + 2);
  position += 4;
  return 1;
}
