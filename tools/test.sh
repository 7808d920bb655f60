#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan,
# runs the whole test suite (GUI tests under a virtual X server), then every
# fuzz program for FUZZ_SECONDS (default 20; 0 skips them) with tools/fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
build=${BUILD_DIR:-build-test}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DEMBERMOOR_SANITIZE=ON \
  -DEMBERMOOR_GAME_HOST=localhost -DEMBERMOOR_WEB_HOST=localhost >/dev/null
cmake --build "$build" -j "$jobs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" ctest --output-on-failure -j "$jobs" --timeout 600 "$@"
cd - >/dev/null
fuzz_seconds=${FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" -gt 0 ]; then
  JOBS=$jobs ./tools/fuzz.sh "$fuzz_seconds"
fi
