// A record's fonts: the defaults from the shared fonts, and taking a font over.
#include <wx/font.h>

#include "buffer.h"
#include "character_config.h"
#include "kess_font.h"
#include "kess_string.h"
#include "kess_wx_unicode.h"

namespace {

// Converts the font's native description to UTF-8 and returns a new string, which the record later
// frees with kess_string_free.
char* font_description(const kess_font* f) {
  Buffer text;
  wx_utf8_buffer_print(f->wx_font().GetNativeFontInfoDesc(), text);
  return kess_string_dup(text.get_text());
}

}  // namespace

// Without global_font the description is empty; without the small button font, the button
// description is empty and its size is 7.
void character_config_default_fonts(char** font, int* font_size, char** button_font, int* button_font_size) {
  *font = global_font ? font_description(global_font) : kess_string_dup("");
  *font_size = global_font_size;
  *button_font = global_button_small_font ? font_description(global_button_small_font) : kess_string_dup("");
  *button_font_size = global_button_small_font ? global_button_small_font->GetPointSize() : 7;
}

// A null font leaves the record unchanged. The old description is freed before the new one is
// stored, together with the point size.
void character_config::set_font(const kess_font* f) {
  if (!f) return;
  kess_string_free(const_cast<const char**>(&font));
  font = font_description(f);
  font_size = f->GetPointSize();
}

void character_config::set_button_font(const kess_font* f) {
  if (!f) return;
  kess_string_free(const_cast<const char**>(&button_font));
  button_font = font_description(f);
  button_font_size = f->GetPointSize();
}
