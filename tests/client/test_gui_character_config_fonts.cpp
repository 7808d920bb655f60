// A new record takes its fonts from the shared fonts.
#include <gtest/gtest.h>
#include <wx/font.h>

#include <string>

#include "character_config.h"
#include "kess_font.h"

// Checks that a default character_config copies the shared main and small button fonts' native
// descriptions and sizes, and that set_button_font changes both the description and the size.
TEST(CharacterConfigFonts, NewRecordsCopyTheSharedFonts) {
  kess_create_shared_fonts();
  const std::string main_desc(global_font->wx_font().GetNativeFontInfoDesc().ToAscii());
  const std::string button_desc(global_button_small_font->wx_font().GetNativeFontInfoDesc().ToAscii());
  ASSERT_FALSE(main_desc.empty());
  character_config r;
  EXPECT_EQ(r.font, main_desc);
  EXPECT_EQ(r.font_size, global_font_size);
  EXPECT_EQ(r.button_font, button_desc);
  EXPECT_EQ(r.button_font_size, 7);

  r.set_button_font(global_button_large_font);
  EXPECT_EQ(r.button_font_size, 10);
  EXPECT_EQ(r.button_font, std::string(global_button_large_font->wx_font().GetNativeFontInfoDesc().ToAscii()));
  // The test expects a null font to leave the main description as it was.
  r.set_font(nullptr);
  EXPECT_EQ(r.font, main_desc);
}
