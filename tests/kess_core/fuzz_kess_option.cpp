// libFuzzer entry for the option, keyword and word-in-list functions: the
// input is cut at NUL bytes into a text, a word list and the flags byte. Every
// removal must end and make the text shorter. Built as fuzz_kess_option with
// clang (tools/fuzz.sh); the unit test replays its seeds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_fuzz_input.h"
#include "kess_option.h"
#include "kess_string.h"

using kess_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  disable_library_code_notify();
  const auto texts = kess_fuzz::split_texts(data, size, 3);
  const char* text = texts[0].c_str();
  const char* list = texts[1].c_str();
  const int flags = texts[2].empty() ? KESS_OPTION_ANYWHERE : static_cast<unsigned char>(texts[2][0]) & 15;

  insult_abbrev(text, list);
  allword_abbrev(text, list);
  multiword_is_abbrev(list, text, flags);
  insultcmp(text, list);
  multiword_insultcmp(list, text);
  allword_required_insultcmp(text, list);

  const size_t text_length = std::strlen(text);
  Buffer out;
  if (extract_string_option(text, out, list, flags)) require(std::strlen(out.get_text()) < text_length);
  int found = -1;
  const char* rest = extract_string_flag(text, out, list, &found);
  require(found == 0 || found == 1);
  if (found) require(!rest || std::strlen(rest) < text_length);
  extract_force_flag(text, out, &found);

  Buffer chaffless;
  remove_string_chaff(text, chaffless, list);
  require(std::strlen(chaffless.get_text()) <= text_length);

  // An added keyword goes to the front of the list.
  const char* keywords = texts[2].empty() ? nullptr : kess_string_dup(texts[2].c_str());
  const char* message = add_remove_keyword_line(list, &keywords);
  require(message != nullptr);
  const size_t keyword_length = std::strcspn(list, " \t\n");
  if (std::strcmp(message, "Keyword added.") == 0 && keyword_length < 5000)
    require(keywords && std::strncmp(keywords, list, keyword_length) == 0);
  add_remove_keyword_line(text, &keywords);
  kess_string_free(&keywords);

  enable_library_code_notify();
  return 0;
}
