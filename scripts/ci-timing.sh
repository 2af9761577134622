#!/usr/bin/env bash
# What scripts/test.sh (and so CI) runs: installs what is missing, builds, runs every test,
# compiles the fuzz targets' libraries with clang (scripts/fuzz.sh --compile, so that code only
# gcc accepts is seen at once), then prints how long the build, the tests and the clang compile
# took (wall and processor time) and the ten slowest tests, so that the cost of every change is
# seen, and last a few lines of what each failed test said (scripts/failed-tests-words.sh). The
# exit status is the tests', else the clang compile's.
#   TESSALINE_BUILD_JOBS  build jobs (default: all cores)
#   TESSALINE_TEST_JOBS   tests run at once (default: all cores)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSALINE_BUILD_DIR:-$root/build}"
log="$(mktemp "${TMPDIR:-/tmp}/tessaline-ctest-XXXXXX.log")"
clanglog="$(mktemp "${TMPDIR:-/tmp}/tessaline-clang-XXXXXX.log")"
clock="$(mktemp "${TMPDIR:-/tmp}/tessaline-times-XXXXXX")"
trap 'rm -f "$log" "$clanglog" "$clock"' EXIT

# Processor time (user, system) of the finished children of this shell, in seconds. `times`
# must run in this shell itself (a subshell has children of its own), hence the file.
children_times() {
    tail -n 1 "$clock" | awk '{
        for (i = 1; i <= 2; ++i) { split($i, p, "m"); sub("s", "", p[2]); t[i] = p[1] * 60 + p[2] }
        printf "%.1f %.1f\n", t[1], t[2] }'
}
now() { date +%s.%N; }

"$root/scripts/install-deps.sh" || exit 1

times > "$clock"
read -r user0 sys0 < <(children_times)
start=$(now)
"$root/scripts/build.sh" || exit 1
built=$(now)
times > "$clock"
read -r user1 sys1 < <(children_times)

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" -j "${TESSALINE_TEST_JOBS:-$(nproc)}" --output-on-failure \
      --timeout 300 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
tested=$(now)
times > "$clock"
read -r user2 sys2 < <(children_times)

"$root/scripts/fuzz.sh" --compile >"$clanglog" 2>&1
clang_status=$?
[ "$clang_status" -ne 0 ] && { echo "== clang compile of the fuzz targets' libraries failed"; tail -n 40 "$clanglog"; }
compiled=$(now)
times > "$clock"
read -r user3 sys3 < <(children_times)

awk -v b0="$start" -v b1="$built" -v t1="$tested" -v c1="$compiled" \
    -v bu="$(echo "$user1 - $user0" | bc)" -v bs="$(echo "$sys1 - $sys0" | bc)" \
    -v tu="$(echo "$user2 - $user1" | bc)" -v ts="$(echo "$sys2 - $sys1" | bc)" \
    -v cu="$(echo "$user3 - $user2" | bc)" -v cs="$(echo "$sys3 - $sys2" | bc)" 'BEGIN {
    printf "\n== CI time (%d cores)\n", '"$(nproc)"'
    printf "build: %7.1f s wall, %7.1f s processor (user %.1f + system %.1f)\n", b1 - b0, bu + bs, bu, bs
    printf "tests: %7.1f s wall, %7.1f s processor (user %.1f + system %.1f)\n", t1 - b1, tu + ts, tu, ts
    printf "clang: %7.1f s wall, %7.1f s processor (user %.1f + system %.1f)\n", c1 - t1, cu + cs, cu, cs
}'
echo "== Slowest ten tests"
# CTest's lines: "  12/635 Test  #34: Suite.Name ......   Passed    1.23 sec"
grep -E '^ *[0-9]+/[0-9]+ +Test +#[0-9]+: ' "$log" |
    sed -E 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec.*$/\2 \1/' |
    sort -rn | head -n 10 | awk '{ printf "%8.2f s  %s\n", $1, $2 }'
# Last, where a short view of the end of the output still shows them: what each failed test
# said of its failure (its test's failure lines, else its last lines), a few lines a test.
"$root/scripts/failed-tests-words.sh" "$log"
[ "$status" -eq 0 ] && status=$clang_status
exit "$status"
