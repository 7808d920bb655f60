// Fonts with pre-rendered glyphs, the shared fonts, and text drawn from them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kess_font.h"

namespace {

kess_color pixel(const kess_bitmap& b, int x, int y) {
  kess_color c(-1, -1, -1);
  EXPECT_TRUE(b.ReadPixel(x, y, &c, nullptr));
  return c;
}

// A font of the face the shared fonts use.
kess_font* mono(int points) {
  return new kess_font(points, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                       kess_monospace_face_name(), wxFONTENCODING_DEFAULT);
}

// Whether the glyph of c has a fully covered pixel and an empty one.
bool glyph_has_ink_and_paper(const kess_font& f, int c) {
  const kess_bitmap* g = f.get_glyph(static_cast<unsigned char>(c));
  bool ink = false, paper = false;
  for (int y = 0; y < g->GetHeight(); y++)
    for (int x = 0; x < g->GetWidth(); x++) {
      const kess_color p = pixel(*g, x, y);
      ink |= p.green == 255;
      paper |= p.green == 0;
    }
  return ink && paper;
}

}  // namespace

TEST(KessFont, SharedFontsAreMonospaceAtTheirSizes) {
  kess_create_shared_fonts();
  ASSERT_NE(global_font, nullptr);
  ASSERT_NE(global_button_small_font, nullptr);
  ASSERT_NE(global_button_large_font, nullptr);
  kess_font* before = global_font;
  kess_create_shared_fonts();
  EXPECT_EQ(global_font, before);
  EXPECT_EQ(global_font_size, 10);
  EXPECT_EQ(global_font->GetPointSize(), 10);
  EXPECT_EQ(global_button_small_font->GetPointSize(), 7);
  EXPECT_EQ(global_button_large_font->GetPointSize(), 10);
  // The installed face is asked for by name, whatever face the machine's
  // font configuration prefers for monospace text.
  const wxString face = kess_monospace_face_name();
  for (kess_font* f : {global_font, global_button_small_font, global_button_large_font}) {
    if (!face.empty()) {
      EXPECT_EQ(f->wx_font().GetFaceName(), face);
    }
    EXPECT_TRUE(f->wx_font().IsFixedWidth());
    int wi = 0, wm = 0, h = 0;
    f->GetCharacterSize('i', &wi, &h);
    f->GetCharacterSize('M', &wm, nullptr);
    EXPECT_GT(wi, 0);
    EXPECT_GT(h, wi);
    EXPECT_EQ(wi, wm);
  }
  // The cells of DejaVu Sans Mono (installed with the build dependencies) at
  // the display's 96 pixels per inch; a machine without it uses another face.
  if (face == "DejaVu Sans Mono") {
    int w = 0, h = 0;
    global_font->GetCharacterSize('M', &w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 17);
    global_button_small_font->GetCharacterSize('M', &w, &h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 12);
  }
}

TEST(KessFont, GlyphsAreWhiteOnBlackForPrintableCharactersOnly) {
  std::unique_ptr<kess_font> f(mono(12));
  for (int c : {0, 31, 127}) EXPECT_EQ(f->get_glyph(static_cast<unsigned char>(c)), nullptr) << c;
  for (int c = 32; c <= 126; c++) EXPECT_NE(f->get_glyph(static_cast<unsigned char>(c)), nullptr) << c;
  EXPECT_TRUE(glyph_has_ink_and_paper(*f, 'M'));
  EXPECT_TRUE(glyph_has_ink_and_paper(*f, '#'));
  const kess_bitmap* space = f->get_glyph(' ');
  for (int y = 0; y < space->GetHeight(); y++)
    for (int x = 0; x < space->GetWidth(); x++) EXPECT_EQ(pixel(*space, x, y), kess_BLACK);
  // Bytes with the high bit set use the glyphs of their low seven bits.
  EXPECT_EQ(f->get_glyph(0xC1), f->get_glyph('A'));
}

TEST(KessFont, CharacterAndTextSizes) {
  std::unique_ptr<kess_font> f(mono(12));
  for (int c : {31, 127, 200, -1}) {
    int w = 5, h = 5;
    f->GetCharacterSize(c, &w, &h);
    EXPECT_EQ(w, 0) << c;
    EXPECT_EQ(h, 0) << c;
  }
  int aw, ah, bw, bh, w, h;
  f->GetCharacterSize('A', &aw, &ah);
  f->GetCharacterSize('B', &bw, &bh);
  f->GetTextSize("AB", &w, &h);
  EXPECT_EQ(w, aw + bw);
  EXPECT_EQ(h, bh);
  int hw, hh;
  f->GetTextSize("\xC1\xC2", &hw, &hh);
  EXPECT_EQ(hw, w);
  EXPECT_EQ(hh, h);
  f->GetTextSize("\x01" "A\x7F", &w, &h);  // characters without glyphs add nothing
  EXPECT_EQ(w, aw);
  w = h = 7;
  f->GetTextSize("", &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  f->GetTextSize("\x01", &w, &h);
  EXPECT_EQ(h, 0);
  w = h = 7;
  f->GetTextSize(nullptr, &w, &h);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 7);
  kess_bitmap b(4, 4);
  b.GetTextSize(f.get(), "AB", &w, &h);
  EXPECT_EQ(w, aw + bw);
}

TEST(KessFont, SizeChangesRebuildGlyphs) {
  std::unique_ptr<kess_font> f(mono(8));
  int w8, h8, w24, h24;
  f->GetCharacterSize('M', &w8, &h8);
  f->SetPointSize(24);
  EXPECT_EQ(f->GetPointSize(), 24);
  f->GetCharacterSize('M', &w24, &h24);
  EXPECT_GT(w24, 2 * w8);
  EXPECT_GT(h24, 2 * h8);
  EXPECT_EQ(f->get_glyph('M')->GetWidth(), w24);

  // bulk_change_font takes face, style, weight and size but not the family.
  wxFont other(16, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD, false, "DejaVu Sans");
  f->bulk_change_font(other);
  EXPECT_EQ(f->GetPointSize(), 16);
  EXPECT_EQ(f->wx_font().GetStyle(), wxFONTSTYLE_ITALIC);
  EXPECT_EQ(f->wx_font().GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(f->wx_font().GetFaceName(), "DejaVu Sans");
  int wi, wm;
  f->GetCharacterSize('i', &wi, nullptr);
  f->GetCharacterSize('M', &wm, nullptr);
  EXPECT_LT(wi, wm);  // the proportional face's glyphs were rendered
}

TEST(KessBitmapText, RenderTextFillsCellsWithBackground) {
  std::unique_ptr<kess_font> f(mono(12));
  int cw, ch;
  f->GetCharacterSize('M', &cw, &ch);
  kess_bitmap b(3 * cw + 4, ch + 4);
  b.Clear(kess_BLUE);
  const kess_color fg(255, 255, 255), bg(0, 0, 0);
  b.RenderText(f.get(), "M M", 2, 2, fg, bg);
  // Coverage 255 over black gives 254; coverage 0 gives bg exactly.
  bool saw_254 = false;
  for (int y = 2; y < 2 + ch; y++)
    for (int x = 2; x < 2 + 3 * cw; x++) {
      const kess_color p = pixel(b, x, y);
      EXPECT_EQ(p.red, p.green);
      EXPECT_NE(p.red, 255);
      saw_254 |= p.red == 254;
      if (x >= 2 + cw && x < 2 + 2 * cw) {
        EXPECT_EQ(p, bg);  // the space cell
      }
    }
  EXPECT_TRUE(saw_254);
  EXPECT_EQ(pixel(b, 1, 2), kess_BLUE);
  EXPECT_EQ(pixel(b, 2, 1), kess_BLUE);
  EXPECT_EQ(pixel(b, 2 + 3 * cw, 2), kess_BLUE);

  // The high-bit twins draw the same; nothing is drawn from past the right
  // or bottom edge, and drawing at the edges does not fail.
  kess_bitmap same(3 * cw + 4, ch + 4);
  same.Clear(kess_BLUE);
  same.RenderText(f.get(), "\xCD\xA0\xCD", 2, 2, fg, bg);
  for (int y = 0; y < ch + 4; y++)
    for (int x = 0; x < 3 * cw + 4; x++) ASSERT_EQ(pixel(same, x, y), pixel(b, x, y));
  kess_bitmap edge(cw, ch);
  edge.Clear(kess_BLUE);
  edge.RenderText(f.get(), "MM", cw + 1, 0, fg, bg);
  edge.RenderText(f.get(), "MM", cw, 0, fg, bg);
  edge.RenderText(f.get(), "MM", 0, ch + 1, fg, bg);
  edge.RenderText(f.get(), "MM", 0, ch, fg, bg);
  edge.RenderText(nullptr, "MM", 0, 0, fg, bg);
  edge.RenderText(f.get(), nullptr, 0, 0, fg, bg);
  for (int y = 0; y < ch; y++)
    for (int x = 0; x < cw; x++) ASSERT_EQ(pixel(edge, x, y), kess_BLUE);
  edge.RenderText(f.get(), "MM", -cw, 0, fg, bg);  // only the second M shows
  EXPECT_TRUE(glyph_has_ink_and_paper(*f, 'M'));
  bool drawn = false;
  for (int y = 0; y < ch; y++)
    for (int x = 0; x < cw; x++) drawn |= pixel(edge, x, y) != kess_BLUE;
  EXPECT_TRUE(drawn);
}

TEST(KessBitmapText, TransparentTextLiesOnTheBackground) {
  std::unique_ptr<kess_font> f(mono(14));
  int cw, ch;
  f->GetCharacterSize('W', &cw, &ch);
  kess_bitmap b(cw, ch);
  b.DrawXGradientRectangle(0, 0, cw - 1, ch - 1, kess_BLACK, kess_color(0, 0, 255));
  kess_bitmap before(b);
  b.RenderTextTransparent(f.get(), "W", 0, 0, kess_color(255, 0, 0));
  const kess_bitmap* g = f->get_glyph('W');
  for (int y = 0; y < ch; y++)
    for (int x = 0; x < cw; x++) {
      const int a = pixel(*g, x, y).green;
      const kess_color old = pixel(before, x, y);
      const kess_color now = pixel(b, x, y);
      if (a == 0) {
        EXPECT_EQ(now, old);
      } else {
        EXPECT_EQ(now, kess_color(255 * a / 256, 0, old.blue * (255 - a) / 256)) << x << "," << y;
      }
    }
  // The single-glyph forms do the same blends.
  kess_bitmap c(before);
  c.DrawTextGlyphTransparent(*g, 0, 0, kess_color(255, 0, 0));
  kess_bitmap d(before);
  d.DrawTextGlyph(*g, 0, 0, kess_color(255, 0, 0), kess_color(0, 9, 0));
  for (int y = 0; y < ch; y++)
    for (int x = 0; x < cw; x++) {
      ASSERT_EQ(pixel(c, x, y), pixel(b, x, y));
      if (pixel(*g, x, y).green == 0) {
        ASSERT_EQ(pixel(d, x, y), kess_color(0, 9, 0));
      }
    }
}
