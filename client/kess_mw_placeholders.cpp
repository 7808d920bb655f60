// Stand-ins for panels that are not built yet.
#include "kess_mw_placeholders.h"

void kess_ansi_display::write(const char* text) {
  if (text) shown += text;
}

void kess_ansi_display::write(const char* text, int count) {
  if (text && count > 0) shown.append(text, size_t(count));
}
