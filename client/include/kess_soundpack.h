// The sound pack: its files live in the configuration directory's
// "soundpack/" folder, which the updater thread keeps current.
#pragma once

class kess_soundpack {
 public:
  // Starts the sound-pack updater thread (once, at the end of the boot).
  static void start_updater();
};
