#!/usr/bin/env bash
# Installs what is missing (tools/install-deps.sh: among it nginx-light, whose
# binary an updater test starts on a loopback port; its service is kept from
# starting), builds everything with AddressSanitizer and UBSan
# (BUILD_DIR, default build-test/) and once more in Release (RELEASE_BUILD_DIR,
# default build-release/), the build users make, both with warnings as
# errors; runs the whole test suite on the first (GUI tests under a virtual X
# server), then builds every fuzz program with clang and runs each for
# FUZZ_SECONDS (default 20; 0 skips them) with tools/fuzz.sh. The tests reach
# their scripted servers whatever game and web hosts the build names, so the
# trees are configured as a packager's would be.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
build=${BUILD_DIR:-build-test}
release=${RELEASE_BUILD_DIR:-build-release}
jobs=${JOBS:-$(nproc)}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DEMBERMOOR_SANITIZE=ON -DEMBERMOOR_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
cmake -S . -B "$release" -DCMAKE_BUILD_TYPE=Release -DEMBERMOOR_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$release" -j "$jobs"
# tools/run.sh builds without the test suite: its local game server must
# build there too.
run_tree=${RUN_CHECK_BUILD_DIR:-build-run-check}
cmake -S . -B "$run_tree" -DCMAKE_BUILD_TYPE=Release -DEMBERMOOR_BUILD_TESTS=OFF -DEMBERMOOR_BUILD_BENCH=OFF \
  -DEMBERMOOR_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$run_tree" -j "$jobs" --target embermoor-game-server
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" ctest --output-on-failure -j "$jobs" --timeout 600 "$@"
cd - >/dev/null
fuzz_seconds=${FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" -gt 0 ]; then
  JOBS=$jobs ./tools/fuzz.sh "$fuzz_seconds"
fi
