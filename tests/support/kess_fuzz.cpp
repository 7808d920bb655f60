/*
 * Feeds inputs to a fuzz entry inside a unit test. run hands one input to the entry in a heap
 * buffer of exactly its size. replay_corpus reads every regular file of a seed folder and expects
 * each call to return 0.
 */
#include "kess_fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace kess_fuzz {

int run(entry fn, const std::string& input) {
  // A copy of exactly the input's size, so that ASan sees a read past its end.
  std::vector<uint8_t> bytes(input.begin(), input.end());
  return fn(bytes.data(), bytes.size());
}

void replay_corpus(const char* folder, entry fn) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(e.path());
  // Sorting gives a fixed order, because directory_iterator's order is unspecified, so a failing
  // seed shows up in the same place on every run.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no seeds in " << folder;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << path;
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(run(fn, input), 0);
  }
}

}  // namespace kess_fuzz
