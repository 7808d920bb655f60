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

// Blends a glyph (its green channel is the coverage) into dest at (x, y).
// With bg, uncovered pixels become bg and covered ones mix fg with bg; without
// it, uncovered pixels are left alone and covered ones mix fg with the pixel.
void blend_glyph(const px& dest, const px& glyph, int x, int y, const kess_color& fg, const kess_color* bg) {
  clip_rect r;
  if (!clip_placement(x, y, glyph.width, glyph.height, dest.width, dest.height, &r)) return;
  for (int row = r.y0; row < r.y1; row++) {
    unsigned char* d = dest.at(r.x0, row);
    const unsigned char* s = glyph.at(r.sx, r.sy + row - r.y0);
    for (int col = r.x0; col < r.x1; col++, d += px::pixel_size, s += px::pixel_size) {
      const long long a = s[px::G];
      if (a == 0) {
        if (bg) px::set_rgb(d, bg->red, bg->green, bg->blue);
        continue;
      }
      const long long inv = 255 - a;
      long long br, bgn, bb;
      if (bg) {
        br = bg->red;
        bgn = bg->green;
        bb = bg->blue;
      } else {
        br = d[px::R];
        bgn = d[px::G];
        bb = d[px::B];
      }
      px::set_rgb(d, low_byte((fg.red * a + br * inv) / 256), low_byte((fg.green * a + bgn * inv) / 256),
                  low_byte((fg.blue * a + bb * inv) / 256));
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
  if (!dest.ok()) {
    KESS_LOG(2, "Error in kess_bitmap::%s(), pixel data dest failed?\n", name);
    return;
  }
  long long pen = x;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    const kess_bitmap* g = font->get_glyph(*p);
    if (!g) continue;
    if (pen < dest.width) {
      px src(raw_source(*g));
      if (!src.ok())
        KESS_LOG(2, "Error in kess_bitmap::%s(), pixel data src failed?\n", name);
      else
        blend_glyph(dest, src, static_cast<int>(pen), y, fg, bg);
    }
    pen += g->GetWidth();
  }
}

void kess_bitmap::DrawTextGlyph(const kess_bitmap& glyph, int x, int y, const kess_color& fg, const kess_color& bg) {
  px dest(*this);
  if (!dest.ok()) {
    KESS_LOG(2, "Error in kess_bitmap::DrawTextGlyph(), pixel data dest failed?\n");
    return;
  }
  px src(raw_source(glyph));
  if (!src.ok()) {
    KESS_LOG(2, "Error in kess_bitmap::DrawTextGlyph(), pixel data src failed?\n");
    return;
  }
  blend_glyph(dest, src, x, y, fg, &bg);
}

void kess_bitmap::DrawTextGlyphTransparent(const kess_bitmap& glyph, int x, int y, const kess_color& fg) {
  px dest(*this);
  if (!dest.ok()) {
    KESS_LOG(2, "Error in kess_bitmap::DrawTextGlyphTransparent(), pixel data dest failed?\n");
    return;
  }
  px src(raw_source(glyph));
  if (!src.ok()) {
    KESS_LOG(2, "Error in kess_bitmap::DrawTextGlyphTransparent(), pixel data src failed?\n");
    return;
  }
  blend_glyph(dest, src, x, y, fg, nullptr);
}

