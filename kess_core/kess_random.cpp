// The lag-8 multiply-with-carry generator and the process-wide instances.
#include "kess_random.h"

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "kess_base64.h"
#include "kess_thread.h"

constexpr uint32_t Random::start_state[8];

Random system_random_generator;
// The pointer argument only selects the constructor that mixes in the clock, the process id and
// /dev/urandom; its value is never read.
Random kess_server_main_rnd_gen(nullptr);

namespace {

constexpr uint32_t mix_multiplier = 1664525u;
constexpr uint32_t mix_increment = 1013904223u;

// Start state of the older seeding; any fixed values serve.
constexpr uint32_t brew_start_state[8] = {0x9E3779B9u, 0x7F4A7C15u, 0xF39CC060u, 0x5CEDC834u,
                                          0x85EBCA6Bu, 0xC2B2AE35u, 0x27D4EB2Fu, 0x165667B1u};

// A byte widened as a signed 8-bit value.
inline uint32_t widen(unsigned char byte) { return uint32_t(int32_t(int8_t(byte))); }

}  // namespace

// Every word starts at zero so that random_init only adds to a known state; the saved copy stays
// zeroed here.
Random::Random(void*) : index(0), saved_index(0), saved_state{}, state{}, saved_carry(0), carry(0) {
  random_init();
}

// Assigning a default-constructed object replaces every field, the saved copy included.
void Random::init() { *this = Random(); }

void Random::save() {
  std::memcpy(saved_state, state, sizeof state);
  saved_index = index;
  saved_carry = carry;
}

// One multiply-with-carry step on the current word: the low 32 bits of word times multiplier plus
// carry become the new word, and the high 32 bits become the next carry. The index then wraps with
// & 7, so index 7 is followed by 0 and the eight words take turns.
uint32_t Random::rnd() {
  const uint64_t t = uint64_t(state[index]) * multiplier + carry;
  state[index] = uint32_t(t);
  carry = uint32_t(t >> 32);
  const uint32_t result = state[index];
  index = (index + 1) & 7;
  return result;
}

// XORs eight successive values of a linear congruential sequence started at
// value into the eight words, then runs one step per word.
void Random::mix(uint32_t value) {
  uint32_t x = value;
  for (int i = 0; i < 8; i++) {
    x = x * mix_multiplier + mix_increment;
    state[i] ^= x;
  }
  // These eight steps carry the XORed changes through the carry into every word before any value
  // is handed out.
  for (int i = 0; i < 8; i++) rnd();
}

void Random::stir(int a) { mix(uint32_t(a)); }

// init first drops whatever state came before; save then records the seeded state so that reset()
// returns to it.
void Random::seed(int a) {
  init();
  stir(a);
  save();
}

void Random::seed(int a, int b) {
  init();
  stir(a);
  stir(b);
  save();
}

void Random::seed(int a, int b, int c) {
  init();
  stir(a);
  stir(b);
  stir(c);
  save();
}

// Goes back to the state recorded by the last save() or deprecated_EM_brew_init().
void Random::reset() {
  std::memcpy(state, saved_state, sizeof state);
  index = saved_index;
  carry = saved_carry;
}

void Random::random_init() {
  // The clock, least significant byte first, then the process id: 16 bytes.
  const uint64_t now = uint64_t(kess_gettimeofday_useconds());
  const uint64_t pid = uint64_t(::getpid());
  unsigned char bytes[16];
  for (int i = 0; i < 8; i++) {
    bytes[i] = (unsigned char)(now >> (8 * i));
    bytes[8 + i] = (unsigned char)(pid >> (8 * i));
  }
  // Each byte is mixed on its own, sign-extended by widen, so 0x80 enters as 0xFFFFFF80.
  for (unsigned char b : bytes) mix(widen(b));

  FILE* source = std::fopen("/dev/urandom", "rb");
  // Without /dev/urandom the state rests on the clock and the process id alone.
  if (!source) return;
  unsigned char noise[32];
  // A short read mixes in none of the bytes.
  if (std::fread(noise, 1, sizeof noise, source) == sizeof noise) {
    for (unsigned char b : noise) mix(widen(b));
  }
  std::fclose(source);
}

void Random::deprecated_EM_brew_init() {
  std::memcpy(state, brew_start_state, sizeof state);
  // Current and saved state both start from the fixed table, so reset() comes back here.
  std::memcpy(saved_state, brew_start_state, sizeof saved_state);
  index = saved_index = 0;
  carry = saved_carry = start_carry;
}

void Random::deprecated_EM_brew_stir(int a) {
  state[0] ^= uint32_t(a);
  // Seventeen steps cover every word twice, plus one.
  for (int i = 0; i < 17; i++) rnd();
}

int Random::rnd(int n) {
  const uint32_t w1 = rnd();
  // Small ranges use the top 16 bits of one word, and results run 1..n. For n = 6 and w1 >> 16 =
  // 32768, 32768 * 6 / 65536 = 3, giving 4; at most 65535 * 6 / 65536 = 5, giving 6.
  if (n <= 10000) return int(int64_t(w1 >> 16) * n / 65536) + 1;
  const uint32_t w2 = rnd();
  // Larger ranges scale a 32-bit fraction below 1, which keeps the result within 1..n; the top
  // half of w1 alters only the low 16 bits of w2.
  return int(double(n) * double((w1 >> 16) ^ w2) / 4294967296.0) + 1;
}

// The top 31 bits divided by 2^31 give a value in [0, 1).
double Random::frnd() { return double(rnd() >> 1) / 2147483648.0; }

int Random::dieroll(int count, int sides) {
  // A count outside 1..500 gives 0 without drawing.
  if (count < 1 || count > 500) return 0;
  int sum = 0;
  for (int i = 0; i < count; i++) sum += rnd(sides);
  return sum;
}

namespace {

// Appends length characters, each made from a new word; drawing stops once
// the buffer is full so that a huge length cannot spin.
template <class Digit>
void append_random_digits(Random& gen, Buffer& out, int length, Digit digit) {
  for (int i = 0; i < length && !out.is_full(); i++) out.add_char(digit(gen.rnd()));
}

char base32_digit(uint32_t w) {
  const uint32_t d = w >> 27;
  // The top five bits, 0..31, become '0'-'9' and then 'a'-'v', so 31 gives 'v'.
  return d < 10 ? char('0' + d) : char('a' + d - 10);
}

}  // namespace

void Random::generate_random_base32_string(Buffer& out, int length) {
  append_random_digits(*this, out, length, base32_digit);
}

// ---------------------------------------------------------------- process-wide wrappers

uint32_t xrand() { return system_random_generator.rnd(); }

// Scales the low 16 bits to 0..n-1: for n = 10, 0xFFFF * 10 >> 16 = 9.
int xrand(int n) { return int((int64_t(system_random_generator.rnd() & 0xFFFFu) * n) >> 16); }

float frand() {
  // Rounding to float could otherwise turn values just below 1 into 1.0.
  const float f = float(system_random_generator.frnd());
  return f < 1.0f ? f : std::nextafter(1.0f, 0.0f);
}

void xrand_stir(int seed) { system_random_generator.stir(seed); }

// Stirs into the current state rather than reseeding, so earlier state still counts.
void xrand_initialize() { system_random_generator.stir(int(std::time(nullptr))); }

void xrand_test_reset() { system_random_generator.init(); }

// The dice and string helpers draw from the server generator, not from system_random_generator.
int rnd(int n) { return kess_server_main_rnd_gen.rnd(n); }

int dieroll(int count, int sides) { return kess_server_main_rnd_gen.dieroll(count, sides); }

void generate_random_hash_string(Buffer& out, int length) {
  // The top four bits pick the hex digit.
  append_random_digits(kess_server_main_rnd_gen, out, length, [](uint32_t w) { return "0123456789abcdef"[w >> 28]; });
}

void generate_random_base32_string(Buffer& out, int length) {
  kess_server_main_rnd_gen.generate_random_base32_string(out, length);
}

void generate_random_base64_string(Buffer& out, int length) {
  // The top six bits, 0..63, are handed to base64_encode_byte.
  append_random_digits(kess_server_main_rnd_gen, out, length,
                       [](uint32_t w) { return base64_encode_byte(int(w >> 26)); });
}

void kess_random_testcase_init() { kess_server_main_rnd_gen.init(); }
