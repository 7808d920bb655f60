// main() of the benchmarks that draw: bitmaps and fonts need a running
// toolkit (and a display).
#pragma once

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

inline int kess_bench_main_with_toolkit(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
