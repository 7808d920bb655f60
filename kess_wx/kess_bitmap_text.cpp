// kess_bitmap text drawing from the pre-rendered glyphs of a kess_font.
// (Kept beside the font so that the pixel library does not depend on it.)
#include "kess_bitmap.h"
#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_pixel_access.h"

namespace {

using px = kess_pixel_access;

wxBitmap& raw_source(const wxBitmap& bmp) { return const_cast<wxBitmap&>(bmp); }

// The low byte of an integer channel, as it reaches a pixel.
int low_byte(long long v) { return static_cast<int>(v & 255); }

// The colours of one text drawing call. With a background, every coverage
// value maps to a fixed colour, so the blends are looked up per call instead
// of computed per pixel: coverage 0 gives bg exactly, any other a gives
// (fg * a + bg * (255 - a)) / 256 per channel.
struct glyph_ink {
  const kess_color& fg;
  const kess_color* bg;
  unsigned char table[3][256];

  glyph_ink(const kess_color& fg, const kess_color* bg) : fg(fg), bg(bg) {
    if (!bg) return;
    const long long f[3] = {fg.red, fg.green, fg.blue}, b[3] = {bg->red, bg->green, bg->blue};
    for (int ch = 0; ch < 3; ch++) {
      table[ch][0] = static_cast<unsigned char>(low_byte(b[ch]));
      for (long long a = 1; a < 256; a++)
        table[ch][a] = static_cast<unsigned char>(low_byte((f[ch] * a + b[ch] * (255 - a)) / 256));
    }
  }
};

// Blends a glyph (its green channel is the coverage) into dest at (x, y).
// With a background, the whole cell takes the looked-up blends; without one,
// uncovered pixels are left alone and covered ones mix fg with the pixel.
void blend_glyph(const px& dest, const px& glyph, int x, int y, const glyph_ink& ink) {
  clip_rect r;
  if (!clip_placement(x, y, glyph.width, glyph.height, dest.width, dest.height, &r)) return;
  for (int row = r.y0; row < r.y1; row++) {
    unsigned char* d = dest.at(r.x0, row);
    const unsigned char* s = glyph.at(r.sx, r.sy + row - r.y0);
    if (ink.bg) {
      for (int col = r.x0; col < r.x1; col++, d += px::pixel_size, s += px::pixel_size) {
        const unsigned char a = s[px::G];
        px::set_rgb(d, ink.table[0][a], ink.table[1][a], ink.table[2][a]);
      }
      continue;
    }
    for (int col = r.x0; col < r.x1; col++, d += px::pixel_size, s += px::pixel_size) {
      const long long a = s[px::G];
      if (a == 0) continue;
      const long long inv = 255 - a;
      px::set_rgb(d, low_byte((ink.fg.red * a + d[px::R] * inv) / 256),
                  low_byte((ink.fg.green * a + d[px::G] * inv) / 256),
                  low_byte((ink.fg.blue * a + d[px::B] * inv) / 256));
    }
  }
}

}  // namespace

void kess_bitmap::GetTextSize(kess_font* font, const char* text, int* w, int* h) {
  if (font) font->GetTextSize(text, w, h);
}

void kess_bitmap::RenderText(kess_font* font, const char* text, int x, int y, const kess_color& fg,
                             const kess_color& bg) {
  render_text(font, text, x, y, fg, &bg);
}

void kess_bitmap::RenderTextTransparent(kess_font* font, const char* text, int x, int y, const kess_color& fg) {
  render_text(font, text, x, y, fg, nullptr);
}

// One raw access to the destination for the whole string; each glyph is
// opened as a source in turn.
void kess_bitmap::render_text(kess_font* font, const char* text, int x, int y, const kess_color& fg,
                              const kess_color* bg) {
  if (!font || !text || !*text) return;
  if (y > GetHeight() || x > GetWidth()) return;
  const char* name = bg ? "DrawTextGlyph" : "DrawTextGlyphTransparent";
  px dest(*this);
  if (!dest.ok_or_report(name, "dest ")) return;
  const glyph_ink ink(fg, bg);
  long long pen = x;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    const kess_bitmap* g = font->get_glyph(*p);
    if (!g) continue;
    if (pen < dest.width) {
      px src(raw_source(*g));
      if (src.ok_or_report(name, "src "))
        blend_glyph(dest, src, static_cast<int>(pen), y, ink);
    }
    pen += g->GetWidth();
  }
}

void kess_bitmap::DrawTextGlyph(const kess_bitmap& glyph, int x, int y, const kess_color& fg, const kess_color& bg) {
  px dest(*this);
  if (!dest.ok_or_report("DrawTextGlyph", "dest ")) return;
  px src(raw_source(glyph));
  if (!src.ok_or_report("DrawTextGlyph", "src ")) return;
  blend_glyph(dest, src, x, y, glyph_ink(fg, &bg));
}

void kess_bitmap::DrawTextGlyphTransparent(const kess_bitmap& glyph, int x, int y, const kess_color& fg) {
  px dest(*this);
  if (!dest.ok_or_report("DrawTextGlyphTransparent", "dest ")) return;
  px src(raw_source(glyph));
  if (!src.ok_or_report("DrawTextGlyphTransparent", "src ")) return;
  blend_glyph(dest, src, x, y, glyph_ink(fg, nullptr));
}

