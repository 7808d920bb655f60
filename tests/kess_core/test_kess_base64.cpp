// Base64 encoding and decoding.
#include <gtest/gtest.h>

#include <string>

#include "kess_base64.h"

TEST(Base64, EncodeTable) {
  struct {
    std::string in, out;
  } cases[] = {{"abc", "YWJj"},
               {"ab", "YWI="},
               {"a", "YQ=="},
               {"", ""},
               {std::string("\0\xff\xfe", 3), "AP/+"},
               {"user:pass word", "dXNlcjpwYXNzIHdvcmQ="}};
  for (auto& c : cases) {
    Buffer out;
    EXPECT_EQ(base64_encode(out, reinterpret_cast<const unsigned char*>(c.in.data()), int(c.in.size())), 1);
    EXPECT_EQ(std::string(out.get_text()), c.out);
    if (c.in.find('\0') == std::string::npos) {
      Buffer text_out;
      base64_encode(text_out, c.in.c_str());
      EXPECT_EQ(std::string(text_out.get_text()), c.out);
    }
  }
  EXPECT_EQ(base64_encode_byte(0), 'A');
  EXPECT_EQ(base64_encode_byte(62), '+');
  EXPECT_EQ(base64_encode_byte(63), '/');
  EXPECT_EQ(base64_encode_byte(64), '=');
  EXPECT_EQ(base64_encode_byte(-1), '=');
}

// The buffer decoder returns 1 for any non-null text, even one holding characters outside the
// alphabet, and "YWJjYQ" shows that an unpadded final group still yields its byte ("YQ" gives
// "a").
TEST(Base64, DecodeIntoBufferTakesStrangeCharactersAsZero) {
  struct {
    const char* in;
    std::string out;
  } cases[] = {{"YWJj", "abc"},
               {"YWI=", "ab"},
               {"YQ==", "a"},
               {"YWJjYQ", "abca"},
               {"YW I=", "a`\b"},  // the blank is the digit 0, not skipped
               {"YQ==YWJj", "a"},                // stops at the first "="
               {"", ""}};
  for (auto& c : cases) {
    Buffer out;
    EXPECT_EQ(base64_decode(out, c.in), 1) << c.in;
    // The result is read by get_length rather than strlen because decoded bytes may include NUL.
    EXPECT_EQ(std::string(out.get_text(), size_t(out.get_length())), c.out) << c.in;
  }
  Buffer out;
  // Only a null text makes the buffer decoder return 0.
  EXPECT_EQ(base64_decode(out, nullptr), 0);
}

// The array decoder returns the number of bytes written, or 0 when they do not fit: "YWJj" needs 3
// bytes, so size 2 gives 0, while "YWI=" needs only 2 and fits exactly.
TEST(Base64, DecodeIntoArrayReportsTruncation) {
  struct {
    const char* in;
    int size;
    int result;
    const char* bytes;
  } cases[] = {{"YWJj", 2, 0, ""},   {"YWI=", 2, 2, "ab"}, {"YWJj", 3, 3, "abc"}, {"YWJj", 10, 3, "abc"},
               {"YQ==", 1, 1, "a"},  {"", 4, 0, ""},      {"YWJj", 0, 0, ""},    {nullptr, 4, 0, ""}};
  for (auto& c : cases) {
    unsigned char out[16] = {};
    // A null text and a zero size both give 0, like a result that does not fit.
    EXPECT_EQ(base64_decode(out, c.size, c.in), c.result) << (c.in ? c.in : "(null)") << " " << c.size;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(c.result)), c.bytes);
  }
}

// All 256 byte values, NUL and bytes above 0x7f included, must survive both decoders.
TEST(Base64, RoundTripOfEveryByteAndOverflowResult) {
  std::string all;
  for (int i = 0; i < 256; i++) all += char(i);
  Buffer encoded;
  ASSERT_EQ(base64_encode(encoded, reinterpret_cast<const unsigned char*>(all.data()), int(all.size())), 1);
  unsigned char back[256];
  EXPECT_EQ(base64_decode(back, 256, encoded.get_text()), 256);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 256), all);
  Buffer decoded;
  EXPECT_EQ(base64_decode(decoded, encoded.get_text()), 1);
  EXPECT_EQ(std::string(decoded.get_text(), size_t(decoded.get_length())), all);

  // 4500 bytes encode to 6000 digits: the buffer keeps 5999 and says so.
  std::string big(4500, 'z');
  Buffer full;
  // The text overload serves here because the input has no NUL, and its result of 0, not the
  // length, is what tells the caller the output was cut.
  EXPECT_EQ(base64_encode(full, big.c_str()), 0);
  EXPECT_EQ(full.get_length(), 5999);
}
