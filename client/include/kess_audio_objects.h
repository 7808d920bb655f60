// The sound sources of the mixer: a filtered-noise button click, a triangle
// wall bump, white noise, and playouts of decoded PCM in memory.
//
// Create them with new and drop the pointer: the constructor hands the
// object to the mixer, which deletes it when it has finished (at once when
// output is off). All run at 44100 sample pairs per second.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "kess_audio.h"
#include "kess_random.h"

// How many users hold something; changed under its own mutex.
class kess_atomic_counter {
 public:
  kess_atomic_counter() { pthread_mutex_init(&mutex, nullptr); }
  ~kess_atomic_counter() { pthread_mutex_destroy(&mutex); }
  kess_atomic_counter(const kess_atomic_counter&) = delete;
  kess_atomic_counter& operator=(const kess_atomic_counter&) = delete;

  void increment();
  void decrement();
  int get();

 private:
  pthread_mutex_t mutex;
  int users = 0;
};

// White noise for a given time. Draws from a generator of its own (seeded
// from the GUI thread's at construction), never from the process-wide one on
// the audio thread.
class kess_audio_white_noise : public kess_audio_object {
 public:
  explicit kess_audio_white_noise(int duration_ms);
  int fetch_data(short* left, short* right) override;

 private:
  int remaining;
  Random generator;
};

// The button click: 352 samples (about 8 ms) of low-passed noise under a
// falling envelope.
class kess_audio_noise_tick : public kess_audio_object {
 public:
  kess_audio_noise_tick();
  int fetch_data(short* left, short* right) override;

 private:
  int remaining = 352;
  int total = 352;
  int filter = 0;
  uint32_t seed = 689052;
};

// The wall bump: 661 samples (about 15 ms) of a 99 Hz triangle wave.
class kess_audio_wall_bump : public kess_audio_object {
 public:
  kess_audio_wall_bump();
  int fetch_data(short* left, short* right) override;

 private:
  int remaining = 661;
  int limit = 8192;
  int step = 74;
  int16_t phase = 0;
};

// What both memory playouts share: PCM that the caller keeps alive, a read
// position, and a counter of live playouts (may be null) that includes this
// one for as long as it lives.
class kess_audio_memory_playout : public kess_audio_object {
 public:
  ~kess_audio_memory_playout() override;

 protected:
  kess_audio_memory_playout(const unsigned char* data, long length, kess_atomic_counter* counter);
  long position = 0;
  long length;
  const unsigned char* data;
  kess_atomic_counter* counter;
};

// Plays 16-bit little-endian mono PCM on both channels.
class kess_audio_playout_mono_memory : public kess_audio_memory_playout {
 public:
  kess_audio_playout_mono_memory(const unsigned char* data, long length, kess_atomic_counter* counter);
  int fetch_data(short* left, short* right) override;
};

// Plays interleaved left/right 16-bit little-endian PCM.
class kess_audio_playout_stereo_memory : public kess_audio_memory_playout {
 public:
  kess_audio_playout_stereo_memory(const unsigned char* data, long length, kess_atomic_counter* counter);
  int fetch_data(short* left, short* right) override;
};
