// The sound switch of the settings store: starts and stops the audio output.
#include <wx/menu.h>

#include "kess_audio.h"
#include "kess_debug_log.h"
#include "kess_mw.h"
#include "tconfig.h"

namespace {

// Menu id of the sounds entry. Its tick is set from the stored flag at the end of every real
// change.
constexpr int enable_sounds_menu_item = 34;

void mark_prefs_dirty() {
  if (main_window) main_window->prefs_dirty = 1;
}

}  // namespace

int TConfig::GetSystemAudio() { return Instance()->system_audio_enable; }

void TConfig::SetSystemAudio(int value) {
  TConfig* store = Instance();
  // An unchanged value returns before any side effect, so repeated calls neither restart audio nor
  // mark the preferences.
  if (value == store->system_audio_enable) return;
  store->system_audio_enable = value;
  mark_prefs_dirty();
  if (!value) {
    stop_audio();
  } else if (!start_audio()) {
    KESS_LOG(1, "TConfig::SetSystemAudio() - unable to start audio.  Disabling.\n");
    store->system_audio_enable = 0;
    mark_prefs_dirty();
    stop_audio();
  }
  // Reads the stored flag back rather than value, so a failed start clears the tick.
  if (main_window && main_window->menu_bar) {
    if (wxMenuItem* item = main_window->menu_bar->FindItem(enable_sounds_menu_item)) {
      if (item->IsCheckable()) item->Check(store->system_audio_enable != 0);
    }
  }
}
