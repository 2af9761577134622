#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (address and undefined-behaviour
# sanitizers) in build-fuzz/ (or $TESSALINE_FUZZ_BUILD_DIR), then runs each for SECONDS
# seconds (default 60), starting from its stored corpus. New inputs go to a work folder of the
# build, never into the stored corpus; a crash, hang or sanitizer report leaves its input in
# build-fuzz/fuzz/findings/<target>/ and makes the script fail.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#   scripts/fuzz.sh --compile   only compiles the targets' libraries (CI: clang keeps building)
# TESSALINE_FUZZ_JOBS (default 2): fuzzers run at once; TESSALINE_BUILD_JOBS: compile jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
compile_only=0
if [ "${1:-}" = --compile ]; then
  compile_only=1
  shift
fi
seconds="${1:-60}"
shift || true
build="${TESSALINE_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${TESSALINE_FUZZ_JOBS:-2}"

"$root/scripts/install-deps.sh" fuzz
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed" >&2; exit 2; }
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/tessaline-ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTESSALINE_FUZZ=ON -DTESSALINE_PCH=OFF \
  "${launcher[@]}" >/dev/null
if [ "$compile_only" = 1 ]; then
  cmake --build "$build" -j "${TESSALINE_BUILD_JOBS:-$(nproc)}" --target tess_fuzztargets
  exit 0
fi
cmake --build "$build" -j "${TESSALINE_BUILD_JOBS:-3}" --target fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/fuzz/fuzz_*; do targets+=("$(basename "$program" | sed 's/^fuzz_//')"); done
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
logs="$build/fuzz/logs"
mkdir -p "$logs"

run_one() {
  local name="$1"
  local work="$build/fuzz/work/$name" findings="$build/fuzz/findings/$name"
  mkdir -p "$work" "$findings"
  # One run per target; -timeout makes a hang (an input taking over 10 s) a finding.
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work" "$root/tests/fuzz/corpus/$name" >"$logs/$name.log" 2>&1
}

status=0
pids=()
names=()
for name in "${targets[@]}"; do
  run_one "$name" &
  pids+=($!)
  names+=("$name")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || true
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

printf '%-24s %12s %8s %8s  %s\n' target executions cov ft result
for name in "${names[@]}"; do
  log="$logs/$name.log"
  execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo "?")
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || echo "?")
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || echo "?")
  findings=$(ls "$build/fuzz/findings/$name" 2>/dev/null)
  if [ -n "$findings" ] || grep -qE 'ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer)|runtime error:' "$log"; then
    status=1
    printf '%-24s %12s %8s %8s  %s\n' "$name" "$execs" "$cov" "$ft" "FAULT (see $log)"
    for f in $findings; do echo "    input: $build/fuzz/findings/$name/$f"; done
  else
    printf '%-24s %12s %8s %8s  %s\n' "$name" "$execs" "$cov" "$ft" ok
  fi
done
exit $status
