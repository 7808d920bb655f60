// The terminal's reads of the current character's preferences.
#pragma once

#include "character_config.h"
#include "tconfig.h"

// A preference of the current character, or `fallback` (the field's default)
// while no character settings are loaded.
inline int terminal_pref(int character_config::*field, int fallback) {
  const character_config* current = TConfig::current();
  return current ? current->*field : fallback;
}
