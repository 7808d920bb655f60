// Built-in pictures, border styles and the layout trace.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <cstdio>
#include <string>

#include "bitmap_pixel.h"
#include "kess_bitmap.h"
#include "kess_images.h"

namespace {

using kess_test::pixel;

// construct_all_images fills global bitmap pointers from built-in picture data; each must then be
// non-null and have the size checked here. The icon loop covers every entry of icon_bitmaps at 17
// by 17.
TEST(Images, BuiltInPicturesDecodeAtTheirSizes) {
  // The PNG handler is added only when none is registered, so the test can run after other tests
  // in the same process have already added one.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  construct_all_images();
  ASSERT_NE(embermoor_logo_bitmap, nullptr);
  EXPECT_EQ(embermoor_logo_bitmap->GetWidth(), 192);
  EXPECT_EQ(embermoor_logo_bitmap->GetHeight(), 43);
  ASSERT_NE(lock_bitmap, nullptr);
  EXPECT_EQ(lock_bitmap->GetWidth(), 21);
  for (kess_bitmap* icon : icon_bitmaps) {
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 17);
    EXPECT_EQ(icon->GetHeight(), 17);
  }
}

TEST(Images, ThinBorderCutsTheCorners) {
  kess_bitmap b(4, 3);
  const kess_color fill(10, 20, 30), edge(200, 100, 50);
  b.Clear(fill);
  // On a 4 by 3 bitmap the four corners, x 0 or 3 with y 0 or 2, end up black rather than in the
  // edge colour. The other outer pixels take the edge colour, and the two inner pixels (1,1) and
  // (2,1) keep the fill.
  draw_thin_border(b, edge, 4, 3);
  for (int x : {0, 3})
    for (int y : {0, 2}) EXPECT_EQ(pixel(b, x, y), kess_color(0, 0, 0)) << x << "," << y;
  EXPECT_EQ(pixel(b, 1, 1), fill);
  EXPECT_EQ(pixel(b, 2, 1), fill);
  EXPECT_EQ(pixel(b, 1, 0), edge);
  EXPECT_EQ(pixel(b, 0, 1), edge);
  EXPECT_EQ(pixel(b, 3, 1), edge);
  EXPECT_EQ(pixel(b, 2, 2), edge);
}

TEST(Images, StrongBorderHasAGreyInnerLeftColumnOnly) {
  kess_bitmap b(6, 5);
  b.Clear(kess_color(0, 0, 0));
  // With 15 and no colour, the outer ring is white, the inner column at x 1 is grey, the inner
  // column at x 4 is white and the centre stays black. With 8 and a colour, the inner left column
  // takes that colour and the outer right column stays black.
  draw_strong_border(b, 6, 5, 15, nullptr);
  const kess_color white(255, 255, 255), grey(128, 128, 128);
  EXPECT_EQ(pixel(b, 0, 2), white);
  EXPECT_EQ(pixel(b, 1, 2), grey);
  EXPECT_EQ(pixel(b, 4, 2), white);
  EXPECT_EQ(pixel(b, 5, 2), white);
  EXPECT_EQ(pixel(b, 3, 0), white);
  EXPECT_EQ(pixel(b, 3, 4), white);
  EXPECT_EQ(pixel(b, 2, 2), kess_color(0, 0, 0));
  const kess_color blue(0, 0, 255);
  kess_bitmap c(6, 5);
  c.Clear(kess_color(0, 0, 0));
  draw_strong_border(c, 6, 5, 8, &blue);
  EXPECT_EQ(pixel(c, 1, 2), blue);
  EXPECT_EQ(pixel(c, 5, 2), kess_color(0, 0, 0));
}

TEST(Images, NestedTracesIndent) {
  // mkstemp replaces the six X characters with a unique name, creates the file and returns an open
  // descriptor, or -1 on failure.
  char path[] = "/tmp/kess_trace_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // stdout is flushed before it is swapped, so earlier buffered output does not land in the
  // capture file. Reassigning stdout sends the trace printing to the temporary file.
  std::fflush(stdout);
  FILE* saved = stdout;
  stdout = fdopen(fd, "w");
  resize_debug_function("outer", 0, static_cast<wxWindow*>(nullptr));
  resize_debug_function("inner", 0, static_cast<wxWindow*>(nullptr));
  resize_debug_function("inner", 1, static_cast<wxWindow*>(nullptr));
  resize_debug_function("outer", 1, static_cast<wxWindow*>(nullptr));
  // Closing flushes the trace and the descriptor together. The saved stream is put back before
  // anything else prints.
  std::fclose(stdout);
  stdout = saved;
  FILE* in = std::fopen(path, "r");
  ASSERT_NE(in, nullptr);
  char buffer[512] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, in);
  std::fclose(in);
  std::remove(path);
  // Each start and end pair nested inside another is indented by three spaces. Phase 0 prints
  // "start" and phase 1 prints "end", and with a null window both numbers print as 0.
  EXPECT_EQ(std::string(buffer, n),
            "outer - start    0,    0\n   inner - start    0,    0\n   inner - end      0,    0\n"
            "outer - end      0,    0\n");
}

}  // namespace
