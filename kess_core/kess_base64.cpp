// Base64 encoding and decoding.
#include "kess_base64.h"

#include <cstring>

namespace {

// The value of a digit; anything outside the alphabet counts as 0.
int digit_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

inline bool ends_digits(char c) { return c == 0 || c == '='; }

// Walks the digits of text and hands each completed byte to emit, which
// returns false to stop. Returns a pointer to where decoding stopped.
template <class Emit>
const char* decode_digits(const char* text, Emit emit) {
  unsigned bits = 0;
  int bit_count = 0;
  const char* p = text;
  while (!ends_digits(*p)) {
    bits = (bits << 6) | unsigned(digit_value(*p++));
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      if (!emit((unsigned char)(bits >> bit_count))) break;
      bits &= (1u << bit_count) - 1;
    }
  }
  return p;
}

}  // namespace

char base64_encode_byte(int value) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  return (value >= 0 && value < 64) ? alphabet[value] : '=';
}

int base64_encode(Buffer& out, const unsigned char* data, int length) {
  for (int i = 0; data && i < length; i += 3) {
    const int left = length - i;
    const unsigned group = (unsigned(data[i]) << 16) | (left > 1 ? unsigned(data[i + 1]) << 8 : 0u) |
                           (left > 2 ? unsigned(data[i + 2]) : 0u);
    out.add_char(base64_encode_byte(int(group >> 18) & 63));
    out.add_char(base64_encode_byte(int(group >> 12) & 63));
    out.add_char(left > 1 ? base64_encode_byte(int(group >> 6) & 63) : '=');
    out.add_char(left > 2 ? base64_encode_byte(int(group) & 63) : '=');
  }
  return out.get_length() < Buffer::capacity - 1;
}

int base64_encode(Buffer& out, const char* text) {
  if (!text) text = "";
  return base64_encode(out, reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
}

int base64_decode(Buffer& out, const char* text) {
  if (!text) return 0;
  decode_digits(text, [&out](unsigned char byte) {
    out.add_char(char(byte));
    return true;
  });
  return out.get_length() < Buffer::capacity - 1;
}

int base64_decode(unsigned char* out, int size, const char* text) {
  if (!out || !text || !*text || size < 1) return 0;
  int written = 0;
  const char* stop = decode_digits(text, [&](unsigned char byte) {
    out[written++] = byte;
    return written < size;
  });
  // Stopped by a full array while digits remain: the result would be cut.
  if (written == size && !ends_digits(*stop)) return 0;
  return written;
}
