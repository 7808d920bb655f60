// kess_bitmap: a 32-bit off-screen bitmap on which the program draws itself.
//
// Every pixel operation opens the toolkit's raw alpha-pixel access, works on
// the bytes with integer arithmetic and clips to the valid area
// 0 <= x < width, 0 <= y < height; nothing is ever written outside it. Only
// the constructors, Clear and DrawBitmapIgnoreAlpha write alpha bytes; every
// other operation writes red, green and blue only, so back buffers stay
// opaque. Bitmaps are created, drawn and destroyed on the GUI thread.
#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include "kess_color.h"

class kess_font;

class kess_bitmap : private wxBitmap {
 public:
  kess_bitmap();  // 16 by 16
  kess_bitmap(int w, int h);
  explicit kess_bitmap(const wxImage& image);
  kess_bitmap(const kess_bitmap& other);
  kess_bitmap& operator=(const kess_bitmap& other);
  ~kess_bitmap() override;

  int GetWidth() const override;
  int GetHeight() const override;

  // The toolkit bitmap, for handing to a device context (glyph rendering,
  // window painting). Drawing through it bypasses the clipping rules above.
  wxBitmap& wx_bitmap() { return *this; }
  const wxBitmap& wx_bitmap() const { return *this; }

  // Pixels and copies.
  void Clear(const kess_color& c);
  void DrawPixel(int x, int y, const kess_color& c);
  void DrawPixel(int x, int y, int r, int g, int b);
  void DrawBitmapIgnoreAlpha(const kess_bitmap& src, int x, int y);
  void DrawBitmapUseAlpha(const kess_bitmap& src, int x, int y);

  // Text from a font's pre-rendered glyphs. Each byte is looked up as
  // (byte & 127); bytes without a glyph are skipped without advancing.
  void GetTextSize(kess_font* font, const char* text, int* w, int* h);
  void RenderText(kess_font* font, const char* text, int x, int y, const kess_color& fg, const kess_color& bg);
  void DrawTextGlyph(const kess_bitmap& glyph, int x, int y, const kess_color& fg, const kess_color& bg);
  void RenderTextTransparent(kess_font* font, const char* text, int x, int y, const kess_color& fg);
  void DrawTextGlyphTransparent(const kess_bitmap& glyph, int x, int y, const kess_color& fg);

  // Shapes. Rectangles include both corners, which may come in any order.
  void DrawFilledCircle(int cx, int cy, int r, const kess_color& c);
  void DrawFilledRectangle(int x1, int y1, int x2, int y2, const kess_color& c);
  void DrawXGradientRectangle(int x1, int y1, int x2, int y2, const kess_color& c1, const kess_color& c2);
  void DrawYGradientRectangle(int x1, int y1, int x2, int y2, const kess_color& c1, const kess_color& c2);
  void DrawLine(int x1, int y1, int x2, int y2, const kess_color& c);
  void DrawGradientLine(int x1, int y1, int x2, int y2, const kess_color& c1, const kess_color& c2);
  void DrawPolygon(int n, wxPoint* points, int xoff, int yoff, const kess_color& outline, const kess_color& fill);

  // Reads one pixel back through raw access (for tests and diagnostics).
  // Returns 0 when (x, y) lies outside the bitmap or access fails.
  int ReadPixel(int x, int y, kess_color* c, int* alpha) const;

 private:
  void InitClearAlpha();
  void copy_pixels_from(const kess_bitmap& other);
  void render_text(kess_font* font, const char* text, int x, int y, const kess_color& fg, const kess_color* bg);
};
