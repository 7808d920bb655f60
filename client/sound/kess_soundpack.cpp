// The sound pack: effect records, loading a file into a record, and playing
// the server's "sound" tag.
#include "kess_soundpack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "buffer.h"
#include "kess_config_dir.h"
#include "kess_debug_log.h"
#include "kess_manifest.h"
#include "kess_ogg.h"
#include "kess_string.h"

kess_soundpack* kess_soundpack::instance = nullptr;

namespace {

// Ten seconds of 44100 Hz stereo (twenty of mono).
constexpr int max_effect_bytes = 1764000;
constexpr int fade_ms = 5;
constexpr int max_playouts = 3;
// How much of a server text a log line shows.
constexpr int shown_text = 200;
// The longest name whose key "soundpack/" + name + ".ogg" fits a record.
constexpr size_t max_name_length = sizeof(kess_sound_effect::name) - 1 - 14;

const char* config_directory() {
  const char* dir = kess_client_get_config_directory_path();
  return dir ? dir : "(null)";
}

}  // namespace

kess_soundpack::kess_soundpack() { pthread_mutex_init(&mutex, nullptr); }

kess_soundpack* kess_soundpack::Instance() {
  // Created before any thread but the GUI thread uses it.
  if (!instance) instance = new kess_soundpack;
  return instance;
}

kess_sound_effect* kess_soundpack::find_or_create_sound_effect(const char* key) {
  kess_soundpack* store = Instance();
  pthread_mutex_lock(&store->mutex);
  for (kess_sound_effect* e = store->effects; e; e = e->next) {
    if (!std::strcmp(e->name, key)) {
      pthread_mutex_unlock(&store->mutex);
      return e;
    }
  }
  auto* e = new kess_sound_effect;
  safe_strcpy(e->name, key, int(sizeof e->name));
  e->next = store->effects;
  store->effects = e;
  pthread_mutex_unlock(&store->mutex);
  return e;
}

void kess_soundpack::forget(kess_sound_effect* record) {
  kess_soundpack* store = Instance();
  pthread_mutex_lock(&store->mutex);
  for (kess_sound_effect** link = &store->effects; *link; link = &(*link)->next) {
    if (*link == record) {
      *link = record->next;
      break;
    }
  }
  pthread_mutex_unlock(&store->mutex);
  std::free(record->data);
  delete record;
}

void kess_soundpack::reset_store() {
  kess_soundpack* store = Instance();
  pthread_mutex_lock(&store->mutex);
  kess_sound_effect* all = store->effects;
  store->effects = nullptr;
  pthread_mutex_unlock(&store->mutex);
  while (kess_sound_effect* e = all) {
    all = e->next;
    std::free(e->data);
    delete e;
  }
}

int kess_soundpack::load_from_file(kess_sound_effect* record, const char* path) {
  FILE* probe = kess_open_regular_file(path);
  if (!probe) return 0;
  std::fclose(probe);

  kess_oggdec_output out;
  const int result = kess_ogg_decode_from_file_to_memory(path, max_effect_bytes, &out);
  if (result == 0) {
    if (out.rate == 44100 && (out.channels == 1 || out.channels == 2)) {
      out.apply_audio_fadein(fade_ms);
      out.apply_audio_fadeout(fade_ms);
      record->data = out.data;
      record->length = out.length;
      record->channels = out.channels;
      record->state = sound_effect_loaded;
      return 1;
    }
    if (out.rate != 44100) {
      KESS_LOG(2, "Error in kess_soundpack::load_from_file() - file '%s' had unusable sample rate %d.\n", path,
               out.rate);
    } else {
      KESS_LOG(2, "Error in kess_soundpack::load_from_file() - file '%s' had unusable channel count %d.\n", path,
               out.channels);
    }
    std::free(out.data);
  } else if (result == 1) {
    KESS_LOG(2, "Error in kess_soundpack::load_from_file() - cannot open '%s'.\n", path);
    return 0;
  } else if (result == 2) {
    KESS_LOG(2, "Error in kess_soundpack::load_from_file() - bad file format for '%s'.\n", path);
  } else if (result == 3) {
    KESS_LOG(2, "Error in kess_soundpack::load_from_file() - file '%s' exceeds available decode space.\n", path);
  } else {
    KESS_LOG(2, "Error in kess_soundpack::load_from_file() - decode failed for file '%s'.\n", path);
  }
  record->state = sound_effect_unusable;
  return 1;
}

kess_sound_effect* kess_soundpack::get_sound_data(const char* name) {
  // The name comes from the server: it must name a file inside the folder.
  // A longer name would be cut in its record's key, which then matches no
  // later request, so every request would decode the file into a new record.
  const char* refusal = kess_relative_path_refusal(name);
  if (!refusal && std::strlen(name) > max_name_length) refusal = "name too long";
  if (refusal) {
    Buffer shown;
    rbq_append_printable(shown, name, shown_text);
    KESS_LOG(2, "Warning in kess_soundpack::get_sound_data() - refused sound name '%s': %s.\n", shown.get_text(),
             refusal);
    return nullptr;
  }
  Buffer key("soundpack/");
  key.add(name);
  key.add(".ogg");
  kess_sound_effect* record = find_or_create_sound_effect(key.get_text());
  switch (record->state) {
    case sound_effect_unusable:
      return nullptr;
    case sound_effect_loaded:
      return record;
    case sound_effect_custom:
      KESS_LOG(3, "kess_soundpack::get_sound_data() - got custom sound '%s'.\n", name);
      return record;
    default:
      break;
  }

  const char* slash = std::strchr(name, '/');
  Buffer custom(config_directory());
  custom.add("/soundpack/custom/");
  custom.add(slash ? slash + 1 : name);
  custom.add(".ogg");
  if (!load_from_file(record, custom.get_text())) {
    KESS_LOG(3,
             "kess_soundpack::get_sound_data() - unable to open custom soundpack file '%s'.  Falling back to normal "
             "locations.\n",
             record->name);
  } else if (record->state == sound_effect_loaded) {
    record->state = sound_effect_custom;
    KESS_LOG(3, "kess_soundpack::get_sound_data() - got custom sound '%s'.\n", name);
    return record;
  } else {
    record->state = sound_effect_not_loaded;  // a damaged override falls back
  }

  Buffer pack(config_directory());
  pack.add("/");
  pack.add(record->name);
  if (!load_from_file(record, pack.get_text())) {
    KESS_LOG(3, "kess_soundpack::get_sound_data() - file '%s' not found.\n", record->name);
    // No record is kept for a sound without files, so made-up names cost no
    // memory; the next request looks for the files again.
    forget(record);
    return nullptr;
  }
  if (record->state == sound_effect_unusable) {
    KESS_LOG(3, "kess_soundpack::get_sound_data() - file '%s' failed decode.\n", record->name);
    return nullptr;
  }
  KESS_LOG(3, "kess_soundpack::get_sound_data() - loaded sound '%s'.\n", record->name);
  return record;
}

void kess_soundpack::parse_audio_tag(const char* text) {
  if (!text) text = "";
  // The first word, up to a blank, tab, line feed or the end.
  Buffer name;
  for (const char* c = text; *c && *c != ' ' && *c != '\t' && *c != '\n'; c++) name.add_char(*c);
  kess_sound_effect* record = get_sound_data(name.get_text());
  if (!record) {
    Buffer shown;
    rbq_append_printable(shown, text, shown_text);
    KESS_LOG(1, "kess_soundpack::parse_audio_tag - no sound available for '%s'\n", shown.get_text());
    return;
  }
  // Finished playouts are deleted first, so that they are no longer counted.
  kess_audio_object::clear_queues();
  if (record->playouts.get() >= max_playouts) {
    KESS_LOG(3, "kess_soundpack::parse_audio_tag() - too many simultaneous playouts of '%s'\n", record->name);
    return;
  }
  if (record->channels == 2) {
    new kess_audio_playout_stereo_memory(record->data, record->length, &record->playouts);
  } else if (record->channels == 1) {
    new kess_audio_playout_mono_memory(record->data, record->length, &record->playouts);
  } else {
    KESS_LOG(1, "kess_soundpack::parse_audio_tag() - data for '%s' has %d channel format?\n", record->name,
             record->channels);
  }
}
