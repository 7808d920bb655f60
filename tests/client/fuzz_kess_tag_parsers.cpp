// libFuzzer entry for the tag data parsers: the first byte chooses the tag
// name's length, the rest up to it is the name and the remainder the data (cut
// at its first NUL, as the stream parser hands it on). Every parser reads the
// data; the results must stay in their ranges and the buffers whole.
// Built as fuzz_kess_tag_parsers with clang (tools/fuzz.sh); the unit tests
// replay seeds through it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_tag_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  disable_library_code_notify();
  const size_t name_length = size ? bytes[0] % 70 : 0;
  const std::string rest = size ? std::string(reinterpret_cast<const char*>(bytes) + 1, size - 1) : std::string();
  const std::string name = rest.substr(0, name_length).c_str();
  const std::string data_text = rest.size() > name_length ? rest.substr(name_length).c_str() : std::string();
  const char* data = data_text.c_str();

  int button = -1;
  const kess_tag tag = kess_classify_tag(name.c_str(), &button);
  if ((tag == kess_tag::hint_button || tag == kess_tag::fkey_button) != (button > 0)) std::abort();

  const char* after = nullptr;
  if (kess_classify_event(data, &after) == kess_event::colorflash &&
      (after < data || after > data + data_text.size()) && *after)
    std::abort();

  const kess_dirs_data dirs = kess_parse_dirs(data);
  if (dirs.mask_valid && (dirs.mask < 0 || dirs.mask > 1023)) std::abort();
  if (!dirs.mask_valid && dirs.mask != 0) std::abort();

  int hp[6] = {-1, 1, -1, 1, -1, 1};
  int* const fields[6] = {&hp[0], &hp[1], &hp[2], &hp[3], &hp[4], &hp[5]};
  kess_apply_hp(data, fields);

  int percent = -1;
  Buffer enemy("(no enemy)");
  const int kind = kess_apply_enemy_hp(data, &percent, &enemy);
  if (kind < -1 || kind > 2 || std::strlen(enemy.get_text()) > 5999) std::abort();

  int exp[8] = {};
  kess_apply_xpp(data, exp);

  Buffer login;
  kess_login_name(data, &login);
  if (std::strchr(login.get_text(), '\n') || std::strlen(login.get_text()) > 5999) std::abort();

  kess_log_text shown;
  const char* escaped = kess_log_escape(shown, data, int(data_text.size()));
  for (const char* p = escaped; *p; p++)
    if (static_cast<unsigned char>(*p) < 32 || static_cast<unsigned char>(*p) >= 127) std::abort();
  enable_library_code_notify();
  return 0;
}
