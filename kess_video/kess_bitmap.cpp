// kess_bitmap: construction, copying, pixels and bitmap copies.
#include "kess_bitmap.h"

#include <algorithm>
#include <cstring>

#include "kess_debug_log.h"
#include "kess_pixel_access.h"

namespace {

// The toolkit's raw access to a bitmap that is logically read-only here.
wxBitmap& raw_source(const wxBitmap& bmp) { return const_cast<wxBitmap&>(bmp); }

// An image as the toolkit converts it, given an alpha channel first when it
// has none: only 32-bit bitmaps offer raw alpha-pixel access.
wxImage with_alpha(const wxImage& image) {
  if (image.HasAlpha()) return image;
  wxImage copy = image.Copy();
  copy.InitAlpha();
  return copy;
}

}  // namespace

// A 16x16 32-bit bitmap with every pixel's alpha set to 255.
kess_bitmap::kess_bitmap() : wxBitmap(16, 16, 32) { InitClearAlpha(); }

kess_bitmap::kess_bitmap(int w, int h) : wxBitmap(w, h, 32) { InitClearAlpha(); }

// An invalid image or a failed conversion falls back to a blank opaque 16x16 bitmap, with the
// failure logged.
kess_bitmap::kess_bitmap(const wxImage& image) {
  if (image.IsOk()) {
    // with_alpha gives the image an alpha channel first, so the 32-bit conversion keeps raw
    // alpha-pixel access.
    wxBitmap converted(with_alpha(image), 32, 1.0);
    wxBitmap::operator=(converted);
  }
  if (!IsOk()) {
    KESS_LOG(2, "Error in kess_bitmap::kess_bitmap(), image conversion failed, using a blank bitmap.\n");
    wxBitmap::operator=(wxBitmap(16, 16, 32));
    InitClearAlpha();
  }
}

// The base starts empty and copy_pixels_from replaces it with a deep copy, so the two bitmaps
// never share pixels.
kess_bitmap::kess_bitmap(const kess_bitmap& other) : wxBitmap() { copy_pixels_from(other); }

// Self-assignment is skipped; otherwise this bitmap gets a new pixel store copied from other.
kess_bitmap& kess_bitmap::operator=(const kess_bitmap& other) {
  if (this != &other) copy_pixels_from(other);
  return *this;
}

kess_bitmap::~kess_bitmap() = default;

int kess_bitmap::GetWidth() const { return wxBitmap::GetWidth(); }

int kess_bitmap::GetHeight() const { return wxBitmap::GetHeight(); }

// A new pixel store with the same size and contents: copies never share
// pixels with their source.
void kess_bitmap::copy_pixels_from(const kess_bitmap& other) {
  wxBitmap fresh(other.GetWidth(), other.GetHeight(), 32);
  {
    kess_pixel_access dest(fresh);
    kess_pixel_access src(raw_source(other));
    // Row copies need raw access to both bitmaps; without it the toolkit's sub-bitmap of the whole
    // source area serves as the copy.
    if (dest.ok() && src.ok()) {
      const size_t row_bytes = static_cast<size_t>(dest.width) * kess_pixel_access::pixel_size;
      // Each row is width * pixel_size bytes, alpha included, so a 100-pixel-wide bitmap copies
      // 100 * pixel_size bytes per row.
      for (int y = 0; y < dest.height; y++) std::memcpy(dest.row(y), src.row(y), row_bytes);
    } else {
      fresh = other.wxBitmap::GetSubBitmap(wxRect(0, 0, other.GetWidth(), other.GetHeight()));
    }
  }
  // The inner scope ends both pixel accesses before fresh is assigned into this bitmap.
  wxBitmap::operator=(fresh);
}

// Only the alpha byte of each pixel changes, to 255; without raw access the failure is reported
// and nothing is changed.
void kess_bitmap::InitClearAlpha() {
  kess_pixel_access dest(*this);
  if (!dest.ok_or_report("ClearAlpha", "")) return;
  for (int y = 0; y < dest.height; y++) {
    unsigned char* p = dest.row(y);
    for (int x = 0; x < dest.width; x++, p += kess_pixel_access::pixel_size) p[kess_pixel_access::A] = 255;
  }
}

// Every pixel gets the colour with alpha 255, packed into one word once and copied into each
// pixel.
void kess_bitmap::Clear(const kess_color& c) {
  kess_pixel_access dest(*this);
  if (!dest.ok_or_report("Clear", "")) return;
  const uint32_t word = kess_pixel_access::make_word(c.red, c.green, c.blue, 255);
  for (int y = 0; y < dest.height; y++) {
    unsigned char* p = dest.row(y);
    for (int x = 0; x < dest.width; x++, p += sizeof word) std::memcpy(p, &word, sizeof word);
  }
}

void kess_bitmap::DrawPixel(int x, int y, const kess_color& c) { DrawPixel(x, y, c.red, c.green, c.blue); }

// Coordinates outside the bitmap, or a bitmap without raw access, make the call do nothing.
void kess_bitmap::DrawPixel(int x, int y, int r, int g, int b) {
  if (x < 0 || y < 0) return;
  kess_pixel_access dest(*this);
  if (!dest.ok() || x >= dest.width || y >= dest.height) return;
  kess_pixel_access::set_rgb(dest.at(x, y), r, g, b);
}

// Copies the clipped overlap whole row by row, source alpha bytes included; clip_placement yields
// the destination range [x0, x1) by [y0, y1) and the matching source origin sx, sy.
void kess_bitmap::DrawBitmapIgnoreAlpha(const kess_bitmap& src_bitmap, int x, int y) {
  kess_pixel_access dest(*this);
  if (!dest.ok_or_report("DrawBitmapIgnoreAlpha", "dest ")) return;
  kess_pixel_access src(raw_source(src_bitmap));
  if (!src.ok_or_report("DrawBitmapIgnoreAlpha", "src ")) return;
  clip_rect r;
  if (!clip_placement(x, y, src.width, src.height, dest.width, dest.height, &r)) return;
  const size_t row_bytes = static_cast<size_t>(r.x1 - r.x0) * kess_pixel_access::pixel_size;
  for (int row = r.y0; row < r.y1; row++)
    std::memmove(dest.at(r.x0, row), src.at(r.sx, r.sy + row - r.y0), row_bytes);
}

// The destination colour is replaced, not mixed: each source channel is scaled by its alpha with a
// shift by 8, so 200 at alpha 255 becomes 200*255>>8 = 199.
void kess_bitmap::DrawBitmapUseAlpha(const kess_bitmap& src_bitmap, int x, int y) {
  kess_pixel_access dest(*this);
  if (!dest.ok_or_report("DrawBitmapUseAlpha", "dest ")) return;
  kess_pixel_access src(raw_source(src_bitmap));
  if (!src.ok_or_report("DrawBitmapUseAlpha", "src ")) return;
  clip_rect r;
  if (!clip_placement(x, y, src.width, src.height, dest.width, dest.height, &r)) return;
  using px = kess_pixel_access;
  for (int row = r.y0; row < r.y1; row++) {
    unsigned char* d = dest.at(r.x0, row);
    const unsigned char* s = src.at(r.sx, r.sy + row - r.y0);
    for (int col = r.x0; col < r.x1; col++, d += px::pixel_size, s += px::pixel_size) {
      const int a = s[px::A];
      px::set_rgb(d, (s[px::R] * a) >> 8, (s[px::G] * a) >> 8, (s[px::B] * a) >> 8);
    }
  }
}

// Fills whichever outputs are non-null and returns 1 for a readable pixel inside the bitmap, or 0
// otherwise.
int kess_bitmap::ReadPixel(int x, int y, kess_color* c, int* alpha) const {
  if (x < 0 || y < 0) return 0;
  kess_pixel_access src(raw_source(*this));
  if (!src.ok() || x >= src.width || y >= src.height) return 0;
  const unsigned char* p = src.at(x, y);
  if (c) *c = kess_color(p[kess_pixel_access::R], p[kess_pixel_access::G], p[kess_pixel_access::B]);
  if (alpha) *alpha = p[kess_pixel_access::A];
  return 1;
}
