// The mixer's cost: one second of 44100 Hz stereo output mixed from 32 sounds
// (sound-pack playouts of stereo PCM), pulled through the stream callback in
// the audio library's 1024-frame buffers. Reports the share of one core that
// real-time output needs, and how many allocations the callback made (none
// expected; counted by a replaced operator new). Under ThreadSanitizer, whose
// runtime brings its own operator new, the count is left out.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "kess_audio.h"
#include "kess_audio_objects.h"

#if defined(__SANITIZE_THREAD__)
#define KESS_BENCH_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KESS_BENCH_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef KESS_BENCH_COUNT_ALLOCATIONS
#define KESS_BENCH_COUNT_ALLOCATIONS 1
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

#if KESS_BENCH_COUNT_ALLOCATIONS
namespace {

void note_allocation() {
  if (counting.load(std::memory_order_relaxed)) allocations++;
}

void* counted_allocation(std::size_t size) {
  note_allocation();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

constexpr int rate = 44100;
constexpr int sounds = 32;
constexpr unsigned long buffer_frames = 1024;

void BM_MixOneSecondOf32Sounds(benchmark::State& state) {
  // Two seconds of a stereo ramp, so that no playout ends within the second.
  std::vector<unsigned char> pcm(size_t(2 * rate) * 4);
  for (size_t i = 0; i < pcm.size(); i += 2) {
    const short v = short((i * 7) % 3000 - 1500);
    pcm[i] = (unsigned char)(v & 0xff);
    pcm[i + 1] = (unsigned char)((v >> 8) & 0xff);
  }
  kess_audio_test_backend backend;
  kess_audio_use_backend(&backend);
  if (!start_audio()) {
    state.SkipWithError("output did not start");
    return;
  }
  std::vector<short> out(buffer_frames * 2);
  kess_atomic_counter users;
  double seconds = 0;
  for (auto _ : state) {
    for (int i = 0; i < sounds; i++) new kess_audio_playout_stereo_memory(pcm.data(), long(pcm.size()), &users);
    counting = true;
    const auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < rate; done += int(buffer_frames)) backend.pull(out.data(), buffer_frames);
    const auto end = std::chrono::steady_clock::now();
    counting = false;
    const double elapsed = std::chrono::duration<double>(end - start).count();
    seconds += elapsed;
    state.SetIterationTime(elapsed);
    benchmark::DoNotOptimize(out.data());
    stop_audio();  // drops the playouts
    start_audio();
  }
  stop_audio();
  kess_audio_use_backend(nullptr);
  // Time to mix one second of output, as a share of one second.
  state.counters["core_percent"] = 100.0 * seconds / double(state.iterations());
  if (KESS_BENCH_COUNT_ALLOCATIONS) state.counters["callback_allocations"] = double(allocations.load());
}
BENCHMARK(BM_MixOneSecondOf32Sounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
