// A small, fast, repeatable pseudo-random generator (not for cryptography).
//
// Random is a lag-8 multiply-with-carry generator over eight 32-bit words. It
// keeps a saved copy of its state so that a sequence can be replayed exactly
// with reset(). A generator is not locked: each instance belongs to one thread.
#pragma once

#include <cstdint>

#include "buffer.h"

class Random {
 public:
  static constexpr uint32_t multiplier = 809430660u;  // 0x303EEE84
  static constexpr uint32_t start_carry = 362436u;
  static constexpr uint32_t start_state[8] = {123456789u,  920370032u,  0xE036180Fu, 0x863B2622u,
                                              1475571481u, 0x8B808DA4u, 1600748723u, 1240767094u};

  // The fixed start state in both copies; constant-initialised for statics.
  constexpr Random()
      : index(0),
        saved_index(0),
        saved_state{start_state[0], start_state[1], start_state[2], start_state[3],
                    start_state[4], start_state[5], start_state[6], start_state[7]},
        state{start_state[0], start_state[1], start_state[2], start_state[3],
              start_state[4], start_state[5], start_state[6], start_state[7]},
        saved_carry(start_carry),
        carry(start_carry) {}

  // A time-seeded generator: starts from all zero and runs random_init(); the
  // saved copy stays zero. The pointer is not used.
  explicit Random(void*);

  void init();
  // Mixes the clock and 32 bytes of /dev/urandom (when readable) into the working state.
  void random_init();

  // init(), stir with each value in order, then save the state for reset().
  void seed(int a);
  void seed(int a, int b);
  void seed(int a, int b, int c);
  // Mixes a into the working state (eight derived words, then eight steps).
  void stir(int a);
  // Back to the state saved by the last seed (or construction).
  void reset();

  // Older seeding kept for compatibility of stored sequences.
  void deprecated_EM_brew_init();
  void deprecated_EM_brew_stir(int a);

  // One step: the new state word.
  uint32_t rnd();
  uint32_t iterate() { return rnd(); }
  // 1..n (two steps for n above 10000).
  int rnd(int n);
  // [0, 1).
  double frnd();
  // Sum of count rolls of rnd(sides); 0 when count is outside 1..500.
  int dieroll(int count, int sides);
  // Appends length characters "0".."9", "a".."v" (stops when out is full).
  void generate_random_base32_string(Buffer& out, int length);

  int index;                 // next word to update, 0..7
  int saved_index;           // index of the saved copy
  uint32_t saved_state[8];   // copy restored by reset()
  uint32_t state[8];         // the working lag table
  uint32_t saved_carry;      // carry of the saved copy
  uint32_t carry;            // the working carry

 private:
  void mix(uint32_t value);
  void save();
};

// The process-wide generator of the GUI thread: fixed start state, stirred
// with the time at start-up by xrand_initialize().
extern Random system_random_generator;
// The library's own generator, seeded from the clock and /dev/urandom before main.
extern Random kess_server_main_rnd_gen;

uint32_t xrand();
// 0..n-1 for n from 1 to 32768.
int xrand(int n);
// [0, 1) as a float; never 1.0.
float frand();
void xrand_stir(int seed);
void xrand_initialize();
void xrand_test_reset();

int rnd(int n);
int dieroll(int count, int sides);
void generate_random_hash_string(Buffer& out, int length);
void generate_random_base32_string(Buffer& out, int length);
void generate_random_base64_string(Buffer& out, int length);
// Puts kess_server_main_rnd_gen into the fixed start state, for repeatable tests.
void kess_random_testcase_init();
