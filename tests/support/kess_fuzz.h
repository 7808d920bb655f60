// Unit-test side of the libFuzzer entries (see kess_fuzz_entry in
// cmake/KessTargets.cmake): inside a unit test the entry of fuzz_<name>.cpp
// is called kess_fuzz_<name>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#define KESS_FUZZ_ENTRY(name) extern "C" int kess_fuzz_##name(const uint8_t* data, size_t size)

namespace kess_fuzz {

using entry = int (*)(const uint8_t* data, size_t size);

// Runs the entry over one input; the entry's result (always 0).
int run(entry fn, const std::string& input);

// Runs the entry over every file of the folder (at least one must be there),
// naming the file in any failure.
void replay_corpus(const char* folder, entry fn);

}  // namespace kess_fuzz
