// Output running on the test backend, for tests that pull mixed frames.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "kess_audio.h"

namespace kess_test {

class audio_output {
 public:
  audio_output() {
    kess_audio_use_backend(&backend);
    EXPECT_EQ(start_audio(), 1);
  }
  ~audio_output() {
    if (kess_audio_object::global_audio_enabled) stop_audio();
    kess_audio_object::clear_queues();
    kess_audio_use_backend(nullptr);
  }
  audio_output(const audio_output&) = delete;
  audio_output& operator=(const audio_output&) = delete;

  // Pulls frames through the stream callback: interleaved left, right.
  std::vector<short> pull(unsigned long frames) {
    std::vector<short> out(frames * 2, 12345);
    EXPECT_EQ(backend.pull(out.data(), frames), 0);
    return out;
  }
  // One frame at a time while anything plays: the {left, right} pairs,
  // including the silent frame in which the last object reports its end.
  std::vector<std::pair<short, short>> pull_until_silent(int at_most = 100000) {
    std::vector<std::pair<short, short>> frames;
    while (kess_audio_object::global_audio_play_list && at_most-- > 0) {
      short pair[2];
      backend.pull(pair, 1);
      frames.emplace_back(pair[0], pair[1]);
    }
    return frames;
  }

  kess_audio_test_backend backend;
};

}  // namespace kess_test
