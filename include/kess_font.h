// kess_font: a toolkit font carrying pre-rendered glyph bitmaps for 32..126.
//
// Each glyph is white on black at exactly the text extent of its one-character
// string, so every colour channel of a glyph pixel is its coverage. Text
// drawing blits these glyphs (see kess_bitmap) and never asks the toolkit to
// render text. Lookups mask the byte to 7 bits: bytes 160..254 draw as
// 32..126, and characters without a glyph add no width. GUI thread only.
#pragma once

#include <wx/font.h>

#include "kess_bitmap.h"

class kess_font : private wxFont {
 public:
  kess_font(int pointSize, wxFontFamily family, int style, wxFontWeight weight, bool underline,
            const wxString& faceName, wxFontEncoding encoding);
  ~kess_font() override;
  // The font owns its glyph bitmaps.
  kess_font(const kess_font&) = delete;
  kess_font& operator=(const kess_font&) = delete;

  // Renders glyphs 32..126 afresh for the current attributes.
  void rebuild_font_glyphs();

  int GetPointSize() const override;
  // Changes the size and rebuilds the glyphs.
  void SetPointSize(int pointSize) override;

  // Takes f's face name, style, underline flag and weight, then its point
  // size (which rebuilds the glyphs once). The family is not copied.
  void bulk_change_font(const wxFont& f);

  // Width and height of the glyph of c, or 0 and 0 when c is outside 32..126
  // or has no glyph; either pointer may be null.
  void GetCharacterSize(int c, int* w, int* h) const;

  // text null: outputs untouched; otherwise the sum of the glyph widths and
  // the height of the last character that has a glyph (0 if none has one).
  void GetTextSize(const char* text, int* w, int* h) const {
    if (!text) return;
    int width = 0, height = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
      const kess_bitmap* g = get_glyph(*p);
      if (!g) continue;
      width += g->GetWidth();
      height = g->GetHeight();
    }
    if (w) *w = width;
    if (h) *h = height;
  }

  // The glyph that draws byte c, or null.
  const kess_bitmap* get_glyph(unsigned char c) const { return glyph[c & 127]; }

  // The toolkit font, for device contexts, font dialogs and descriptions.
  // Changing it directly leaves the old glyphs in place until the next rebuild.
  wxFont& wx_font() { return *this; }
  const wxFont& wx_font() const { return *this; }

 private:
  kess_bitmap* glyph[128];
};

// The three fonts shared by every text view, button and panel, and the main
// text font's size in points (10 until the settings change it).
extern kess_font* global_font;
extern kess_font* global_button_small_font;
extern kess_font* global_button_large_font;
extern int global_font_size;

// The fixed-pitch face that the build dependencies install (fonts-dejavu-core).
constexpr const char* kess_preferred_monospace_face = "DejaVu Sans Mono";
// kess_preferred_monospace_face when the machine has it, otherwise empty (the
// platform's generic monospace face then serves). Looked up once.
const wxString& kess_monospace_face_name();

// Creates the three shared fonts, in the order global_font (global_font_size
// points, fixed pitch), global_button_small_font (7 points) and
// global_button_large_font (10 points), in kess_monospace_face_name(). Called
// once at start-up.
void kess_create_shared_fonts();
