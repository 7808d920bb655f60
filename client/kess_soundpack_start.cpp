// The boot's start of the sound-pack updater thread.
#include "kess_soundpack.h"
#include "kess_soundpack_updater.h"

void kess_soundpack::start_updater() { kess_soundpack_start_updater_thread(); }
