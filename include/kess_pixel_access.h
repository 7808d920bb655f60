// Raw 32-bit access to a toolkit bitmap for the span of one operation.
//
// Channels are addressed through the raw-access pixel format's own indices,
// never through fixed byte offsets, so the code follows the platform's byte
// order. On release the bitmap is marked as carrying alpha; declare a source
// access after the destination so that the source is released first.
#pragma once

#include "kess_debug_log.h"

#include <wx/bitmap.h>
#include <wx/rawbmp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

class kess_pixel_access {
 public:
  static constexpr int R = wxAlphaPixelFormat::RED;
  static constexpr int G = wxAlphaPixelFormat::GREEN;
  static constexpr int B = wxAlphaPixelFormat::BLUE;
  static constexpr int A = wxAlphaPixelFormat::ALPHA;
  static constexpr int pixel_size = wxAlphaPixelFormat::SizePixel;

  explicit kess_pixel_access(wxBitmap& bmp) : bitmap(bmp), data(bmp) {
    if (data) {
      base = reinterpret_cast<unsigned char*>(data.GetPixels().m_ptr);
      stride = data.GetRowStride();
      width = data.GetWidth();
      height = data.GetHeight();
    }
  }
  ~kess_pixel_access() {
    if (base) bitmap.UseAlpha(true);
  }
  kess_pixel_access(const kess_pixel_access&) = delete;
  kess_pixel_access& operator=(const kess_pixel_access&) = delete;

  bool ok() const { return base != nullptr; }
  // ok(), logging "Error in kess_bitmap::<method>(), pixel data <which>failed?"
  // when the pixels cannot be reached (`which` is "", "dest " or "src ").
  bool ok_or_report(const char* method, const char* which) const {
    if (!base) KESS_LOG(2, "Error in kess_bitmap::%s(), pixel data %sfailed?\n", method, which);
    return base != nullptr;
  }
  unsigned char* row(int y) const { return base + static_cast<std::ptrdiff_t>(y) * stride; }
  unsigned char* at(int x, int y) const { return row(y) + static_cast<std::ptrdiff_t>(x) * pixel_size; }

  static void set_rgb(unsigned char* p, int r, int g, int b) {
    p[R] = static_cast<unsigned char>(r);
    p[G] = static_cast<unsigned char>(g);
    p[B] = static_cast<unsigned char>(b);
  }

  // One whole pixel as a 32-bit word in the platform's byte order.
  static uint32_t make_word(int r, int g, int b, int a) {
    unsigned char bytes[4];
    bytes[R] = static_cast<unsigned char>(r);
    bytes[G] = static_cast<unsigned char>(g);
    bytes[B] = static_cast<unsigned char>(b);
    bytes[A] = static_cast<unsigned char>(a);
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }

  int width = 0;
  int height = 0;

 private:
  wxBitmap& bitmap;
  wxAlphaPixelData data;
  unsigned char* base = nullptr;
  std::ptrdiff_t stride = 0;
};

// The part of a source of size sw x sh placed at (x, y) that falls on a
// destination of size dw x dh: destination columns [x0, x1), rows [y0, y1),
// read from source column sx and row sy. Returns false when nothing is visible.
struct clip_rect {
  int x0, x1, y0, y1, sx, sy;
};

inline bool clip_placement(int x, int y, int sw, int sh, int dw, int dh, clip_rect* out) {
  long long x0 = std::max(x, 0), y0 = std::max(y, 0);
  long long x1 = std::min<long long>(static_cast<long long>(x) + sw, dw);
  long long y1 = std::min<long long>(static_cast<long long>(y) + sh, dh);
  if (x0 >= x1 || y0 >= y1) return false;
  out->x0 = static_cast<int>(x0);
  out->x1 = static_cast<int>(x1);
  out->y0 = static_cast<int>(y0);
  out->y1 = static_cast<int>(y1);
  out->sx = static_cast<int>(x0 - x);
  out->sy = static_cast<int>(y0 - y);
  return true;
}

static_assert(kess_pixel_access::pixel_size == 4, "bitmaps must have 4-byte pixels");
