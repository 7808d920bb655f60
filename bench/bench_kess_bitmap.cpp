// The hot paths of the terminal and the panels: an 80-character line of glyph
// text, and an X gradient over a whole terminal-sized bitmap.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_wx_main.h"
#include "kess_font.h"

namespace {

// A terminal of 80 by 25 cells in the main text font.
struct terminal_surface {
  int cell_w = 0, cell_h = 0;
  kess_bitmap* bitmap = nullptr;
  terminal_surface() {
    kess_create_shared_fonts();
    global_font->GetCharacterSize('M', &cell_w, &cell_h);
    bitmap = new kess_bitmap(80 * cell_w, 25 * cell_h);
    bitmap->Clear(kess_BLACK);
  }
  ~terminal_surface() { delete bitmap; }
};

void BM_RenderText80(benchmark::State& state) {
  terminal_surface t;
  std::string line;
  for (int i = 0; i < 80; i++) line += static_cast<char>('!' + i % 90);
  int row = 0;
  for (auto _ : state) {
    t.bitmap->RenderText(global_font, line.c_str(), 0, row * t.cell_h, kess_LIGHT_GREY, kess_BLACK);
    row = (row + 1) % 25;
  }
  state.SetBytesProcessed(state.iterations() * 80);
  state.counters["pixels"] = benchmark::Counter(static_cast<double>(state.iterations()) * 80 * t.cell_w * t.cell_h,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderText80);

void BM_XGradientFullBitmap(benchmark::State& state) {
  terminal_surface t;
  const int w = t.bitmap->GetWidth(), h = t.bitmap->GetHeight();
  for (auto _ : state) t.bitmap->DrawXGradientRectangle(0, 0, w - 1, h - 1, kess_BLUE, kess_YELLOW);
  state.SetItemsProcessed(state.iterations() * w * h);
  state.counters["pixels"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * w * h, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XGradientFullBitmap);

}  // namespace

int main(int argc, char** argv) { return kess_bench_main_with_toolkit(argc, argv); }
