#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMBERMOOR_BUILD_TESTS=OFF -DEMBERMOOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target embermoor
exec "$build/client/embermoor" "$@"
