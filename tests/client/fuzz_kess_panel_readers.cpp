// libFuzzer entry for what the panels read from the server's tags: the
// input's first line is a tag name, the rest its data, read as a hint-button
// tag, a function-key tag (whose label is then broken into two lines), group
// member lines, a "skystate" and an "icons" tag. Every result must stay in
// its bounds. Built as fuzz_kess_panel_readers with clang (tools/fuzz.sh);
// the unit tests replay seeds through it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kess_debug_log.h"
#include "kess_fkey_manager.h"
#include "kess_group_display.h"
#include "kess_hint_buttons.h"
#include "kess_status_bar.h"

namespace {

int fit_twelve(const char* text, void*) { return static_cast<int>(std::min<size_t>(std::strlen(text), 12)); }

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  disable_library_code_notify();
  // Text as a tag brings it: up to the first NUL.
  const std::string input(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  const size_t newline = input.find('\n');
  const std::string tag = input.substr(0, newline);
  const std::string body = newline == std::string::npos ? "" : input.substr(newline + 1);

  const kess_hint_tag hint = kess_parse_hint_tag(tag.c_str(), body.c_str());
  check(std::strlen(hint.label) <= 400 && std::strlen(hint.command) <= 400 && !std::strchr(hint.label, '\n'));
  check(hint.kind != kess_hint_tag::button || (hint.number >= 1 && hint.number <= 12));

  const kess_fkey_tag fkey = kess_parse_fkey_tag(tag.c_str(), body.c_str());
  check(std::strlen(fkey.label) <= 400 && !std::strchr(fkey.label, '\n'));
  check(fkey.kind != kess_fkey_tag::button || (fkey.number >= 1 && fkey.number <= 8));
  char line1[256], line2[256];
  kess_fkey_break_label(input.c_str(), fit_twelve, nullptr, line1, line2);
  check(std::strlen(line1) <= 254 && std::strlen(line2) <= 98);
  check(!std::strchr(line1, '\n') && !std::strchr(line2, '\n') && !std::strchr(line2, '\t'));

  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(start, end - start);
    if (hpbar_display_data* m = kess_group_display::parse_update_line(line.c_str())) {
      check(m->kind >= 0 && m->kind <= 2 && std::strlen(m->name.get_text()) <= 5999);
      delete m;
    }
    start = end + 1;
  }

  const kess_sky_state sky = kess_parse_skystate(input.c_str());
  check(std::strlen(sky.text) <= 5999 && !std::strchr(sky.text, '\n'));
  check(sky.ok ? sky.error == 0 : (sky.error == 1 || sky.error == 2));
  int flags[5];
  kess_parse_icons(input.c_str(), flags);
  for (int f : flags) check(f == 0 || f == 1);
  enable_library_code_notify();
  return 0;
}
