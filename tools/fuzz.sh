#!/usr/bin/env bash
# tools/fuzz.sh SECONDS [NAME...]
# Builds every libFuzzer program (clang, ASan and UBSan, warnings as errors)
# in build-fuzz/ and runs each for SECONDS, one core each, up to JOBS
# (default: the machine's cores) at a time; with names, only those programs.
# Exits non-zero on any crash, leak, timeout or out-of-memory, and prints the
# reproducer's path.
# New inputs a run finds are kept in build-fuzz/fuzz-work/<name>/ for the
# next run; the committed seeds stay untouched. FUZZ_TIMEOUT (default 10)
# is the seconds one input may take; raise it on a machine shared with
# builds, where a stalled process can pass 10 s without being stuck.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: tools/fuzz.sh SECONDS [NAME...]" >&2
  exit 2
fi
shift
./tools/install-deps.sh

build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${JOBS:-$(nproc)}
unit_timeout=${FUZZ_TIMEOUT:-10}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# -O1 with line tables: quick to build, fast enough to run, readable traces.
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DEMBERMOOR_FUZZ=ON -DEMBERMOOR_BUILD_BENCH=OFF -DEMBERMOOR_WERROR=ON \
  -DEMBERMOOR_GAME_HOST=localhost -DEMBERMOOR_WEB_HOST=localhost "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_programs >"$build/fuzz-build.log" 2>&1 || {
  tail -n 60 "$build/fuzz-build.log"
  echo "fuzz: build failed (full log: $build/fuzz-build.log)" >&2
  exit 1
}

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$build"/fuzz/*.txt; do names+=("$(basename "$f" .txt)"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
logs="$build/fuzz-logs"
mkdir -p "$logs"

# run_one NAME: one program for the whole time; its exit code is libFuzzer's.
run_one() {
  local name=$1 program seeds work artifacts
  { read -r program; read -r seeds; } <"$build/fuzz/$name.txt"
  work="$build/fuzz-work/$name"
  artifacts=$(realpath -m "$build/fuzz-artifacts/$name")
  mkdir -p "$work" "$artifacts"
  # The outer limit only catches a program that ignores its own.
  timeout -k 10 $((seconds + 120)) "$program" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout="$unit_timeout" \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$seeds" >"$logs/$name.log" 2>&1
}

report() {
  local name=$1 status=$2 runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $name passed (${runs:-?} executions in ${seconds} s)"
    return
  fi
  echo "fuzz: $name FAILED (exit $status); last lines of $logs/$name.log:"
  tail -n 40 "$logs/$name.log" | sed 's/^/    /'
  local artifact
  for artifact in $(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$logs/$name.log"); do
    echo "fuzz: reproducer $artifact (replay: $(sed -n 1p "$build/fuzz/$name.txt") $artifact)"
  done
}

passed=0
failed=0
declare -A running=()
finish_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  report "${running[$pid]}" "$status"
  if [ "$status" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  unset "running[$pid]"
}
for name in "${names[@]}"; do
  [ -f "$build/fuzz/$name.txt" ] || { echo "fuzz: no program named $name" >&2; exit 2; }
  while [ ${#running[@]} -ge "$jobs" ]; do finish_one; done
  run_one "$name" &
  running[$!]=$name
done
while [ ${#running[@]} -gt 0 ]; do finish_one; done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
