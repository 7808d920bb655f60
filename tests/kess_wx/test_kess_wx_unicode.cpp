// Wide text to 8-bit text: decoding, the transliteration table and the limits.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "kess_wx_unicode.h"

namespace {

// Builds the string one code point at a time, so the test strings do not depend on how the source
// file is encoded.
wxString wide(std::u32string s) {
  wxString out;
  for (char32_t c : s) out += wxUniChar(static_cast<wxUint32>(c));
  return out;
}

std::string to_buffer(const wxString& in) {
  Buffer b;
  wx_utf8_buffer_print(in, b);
  return b.get_text();
}

}  // namespace

TEST(WxUnicode, ConvertsEachCodePoint) {
  struct Case {
    std::u32string in;
    std::string out;
  } cases[] = {
      {U"plain text 123 ~", "plain text 123 ~"},
      {U"caf\u00e9 Stra\u00dfe \u20ac5", "cafe Strasse EU5"},
      {U"\u00a0|\u00ad|\u2014|\u2026", " | |-|..."},
      {U"\u03b1\u4e2d", "[945][20013]"},
      {U"\x7f\x0c\x11\x12\x13\x14\x15\x01", "[127].-\"\"''."},
      {U"a\tb\nc\rd", "a\tb\nc\rd"},
      {U"\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00c6\u00e6", "AeOeUeaeoeueAEae"},
      {U"\u0080\u0099\u2122\u20a4\u00a9\u00ae\u00bd", "EUTMTML(C)(R)1/2"},
      {U"\u201c\u201d\u2018\u2019\u00ab\u00bb", "\"\"''<<>>"},
      {U"\u00a6\u01c0\u2016", "||||"},
      {U"\u0152\u0153\u0132\u01c4\u035a\u04e6\u04d0", "OEoeIJDZ(inf)OA"},
      // Unlisted code points inside the table's ranges, and just outside them.
      {U"\u0100\u04e8\u203b\u201f\u205a\u205b\u2207\U0001F600", "A[1256][8251]\":[8283][8711][128512]"},
  };
  // Both entry points must give the same text for every case.
  for (const Case& c : cases) {
    EXPECT_EQ(to_buffer(wide(c.in)), c.out);
    EXPECT_EQ(std::string(wx_unicode_destroy(wide(c.in)).ToStdString()), c.out);
  }
}

TEST(WxUnicode, AppendsAndStopsWhereTheBufferFills) {
  // Output is appended after the text the buffer already holds.
  Buffer b("x=");
  wx_utf8_buffer_print(wide(U"\u00e9"), b);
  EXPECT_STREQ(b.get_text(), "x=e");

  // Each accented letter becomes one byte, so all 3000 fit. Each euro sign becomes "EU", which
  // would need 6000 bytes, but output stops at 5999 and the last "EU" is cut to "E".
  std::u32string accents(3000, U'\u00e9'), euros(3000, U'\u20ac');
  EXPECT_EQ(to_buffer(wide(accents)), std::string(3000, 'e'));
  std::string kept = to_buffer(wide(euros));
  EXPECT_EQ(kept.size(), 5999u);
  EXPECT_EQ(kept.substr(5994), "EUEUE");

  wxString out("a");
  // Printing into a wxString is not cut: "a" plus 6000 characters gives 6001.
  wx_utf8_buffer_print(wide(euros), out);
  EXPECT_EQ(out.length(), 6001u);
}

// An incomplete sequence yields the bits gathered so far. For "\xE2\x82" that is (0xE2 & 0x0F) <<
// 6 | (0x82 & 0x3F) = 130, using 2 bytes. A stray continuation byte yields its low six bits, and
// 0xFF yields '.'.
TEST(WxUnicode, ExtractGlyphKeepsPartialSequences) {
  struct Case {
    const char* bytes;
    int glyph;
    int used;
  } cases[] = {
      {"A", 65, 1},
      {"\xC3\xA9", 233, 2},
      {"\xC3\x41", 3, 1},
      {"\xE2\x82\xAC", 8364, 3},
      {"\xE2\x82", (2 << 6) | 0x02, 2},
      {"\xE2" "A", 2, 1},
      {"\xF0\x9F\x98\x80", 128512, 4},
      {"\xF0\x9F\x98", (0x1F << 6) | 0x18, 3},
      {"\x9F", 0x1F, 1},
      {"\xFF", '.', 1},
  };
  for (const Case& c : cases) {
    int glyph = -1;
    const char* next = utf8_extract_glyph(c.bytes, &glyph);
    EXPECT_EQ(glyph, c.glyph) << c.bytes;
    EXPECT_EQ(next - c.bytes, c.used) << c.bytes;
  }
  int glyph = 7;
  // An empty string returns nullptr and leaves the glyph as it was.
  EXPECT_EQ(utf8_extract_glyph("", &glyph), nullptr);
  EXPECT_EQ(glyph, 7);
  // After a lead byte that nothing continues, decoding resumes at the very next byte, here 'A'.
  const char* after = "\xC3\x41";
  after = utf8_extract_glyph(after, &glyph);
  utf8_extract_glyph(after, &glyph);
  EXPECT_EQ(glyph, 65);
}

// Any byte string decodes without reading past its terminator: each call
// moves 1 to 4 bytes and stops before the NUL.
TEST(WxUnicode, ExtractGlyphNeverPassesTheTerminator) {
  // The fixed seed repeats the strings. Bytes run from 1 to 255, so the only NUL is the
  // terminator.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> length(0, 12), byte(1, 255);
  for (int i = 0; i < 3000; i++) {
    const int n = length(rng);
    std::unique_ptr<char[]> text(new char[n + 1]);  // exact size: ASan sees overreads
    for (int k = 0; k < n; k++) text[k] = static_cast<char>(byte(rng));
    text[n] = 0;
    const char* p = text.get();
    int glyph;
    while (const char* next = utf8_extract_glyph(p, &glyph)) {
      ASSERT_GE(next - p, 1);
      ASSERT_LE(next - p, 4);
      ASSERT_LE(next, text.get() + n);
      p = next;
    }
    // Decoding must stop exactly at the terminator, having used every byte before it.
    EXPECT_EQ(p, text.get() + n);
  }
}
