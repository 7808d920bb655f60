// The automap's cost per step of a walk: decoding one "map" message of a full
// 11 by 11 room map and drawing it into the map bitmap at the default cell
// size (11), then composing the view once. A walk sends a map per step; this
// must stay far below one 20 ms tick.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/support/automap_message.h"
#include "kess_automap_renderer.h"
#include "bench_wx_main.h"
#include "kess_font.h"
#include "kess_mw.h"

namespace {

// Every room known, with mixed terrain, roads and markers, walls and doors
// on some links and diagonal passages at some corners.
std::string full_map() {
  kess_test::automap_message m;
  for (int y = 1; y <= 21; y += 2)
    for (int x = 1; x <= 21; x += 2) m.room(x, y, (x * 7 + y * 3) % 35, (x + y) % 4 == 0 ? 2 : (x % 5 == 0 ? 4 : 8), x * 3 + y);
  for (int y = 0; y <= 22; y += 2)
    for (int x = 1; x <= 21; x += 2) m.vertical_link(x, y, (x + y) % 5);
  for (int y = 1; y <= 21; y += 2)
    for (int x = 0; x <= 22; x += 2) m.horizontal_link(x, y, (x + 2 * y) % 5);
  for (int y = 0; y <= 22; y += 2)
    for (int x = 0; x <= 22; x += 2) m.corner(x, y, (x + y) % 6 == 0 ? 0 : 4, (x * y) % 3 == 0 ? 0 : 4);
  return m.text('A');
}

void BM_AutomapDecodeAndDraw(benchmark::State& state) {
  if (!global_font) kess_create_shared_fonts();
  auto* frame = new kess_mw("Embermoor", wxDefaultPosition, wxSize(984, 728));
  frame->update_timer.Stop();
  frame->login_state = 2;
  auto* renderer = new kess_automap_renderer(frame, wxID_ANY, "bench map");
  renderer->set_size(11);
  kess_bitmap view(renderer->view_size, renderer->view_size);
  const std::string map = full_map();
  for (auto _ : state) {
    renderer->parse_socket_data(map.c_str(), static_cast<int>(map.size()));
    renderer->repaint_dc(view);
  }
  state.SetItemsProcessed(state.iterations());
  frame->login_state = 0;
  frame->Destroy();
}
BENCHMARK(BM_AutomapDecodeAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return kess_bench_main_with_toolkit(argc, argv); }
