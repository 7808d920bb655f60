// The sound pack: the server's "sound" tag names an effect, which is decoded
// on first use from the user's custom folder or the sound-pack directory,
// kept in memory for the rest of the run, and played with at most three
// playouts of one effect at a time.
//
// Files, under the configuration directory:
//   soundpack/custom/<name after its first '/'>.ogg   the user's override
//   soundpack/<name>.ogg                              the sound pack's file
// The updater thread keeps the sound pack's files current; the two meet only
// through the file system.
#pragma once

#include <pthread.h>

#include "kess_audio_objects.h"

enum sound_effect_state {
  sound_effect_not_loaded = 0,  // new, or no file found last time: looks again
  sound_effect_loaded = 3,      // from the sound pack
  sound_effect_custom = 5,      // from the custom folder
  sound_effect_unusable = 99,   // a file was found but could not be used: never tried again
};

// One named effect. Its PCM is kept for the life of the program, since
// playouts borrow it.
class kess_sound_effect {
 public:
  unsigned char* data = nullptr;  // 16-bit little-endian PCM, interleaved
  long length = 0;                // bytes of data
  int channels = 0;               // 1 or 2 once loaded
  char name[1000] = {};           // the key: "soundpack/" + name + ".ogg"
  kess_sound_effect* next = nullptr;
  int state = sound_effect_not_loaded;
  kess_atomic_counter playouts;  // playouts of this effect alive
};

class kess_soundpack {
 public:
  static kess_soundpack* Instance();
  // The record with that key, or a new one in state 0.
  static kess_sound_effect* find_or_create_sound_effect(const char* key);
  // A record ready to play, loading it on first use; null when there is
  // none. Names that would leave the sound-pack folder are refused.
  static kess_sound_effect* get_sound_data(const char* name);
  // Decodes one file into the record: 0 when the file cannot be opened
  // (nothing changed), 1 when it was found (state 3, or 99 when unusable).
  static int load_from_file(kess_sound_effect* record, const char* path);
  // The "sound" tag's data: plays the effect named by its first word.
  static void parse_audio_tag(const char* text);
  // Starts the sound-pack updater's background thread (once, at boot).
  static void start_updater();

  // Forgets every record and frees its PCM; only while no playout lives
  // (tests start from an empty store).
  static void reset_store();

  static kess_soundpack* instance;
  kess_sound_effect* effects = nullptr;  // newest first, under mutex

 private:
  kess_soundpack();
  // Unlinks and deletes a record that nothing uses.
  static void forget(kess_sound_effect* record);

  pthread_mutex_t mutex;
};
