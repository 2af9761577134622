#!/usr/bin/env bash
# Prints, from the output of `ctest --output-on-failure` (the file $1), a few lines of what each
# failed test said: for a GoogleTest case its failures (the "file:line: Failure" line and the four
# after it, which hold the message), for a shell test its "FAILED:" lines, after up to two lines before the first
# (where the test was); else (a time-out, a crash) its last lines.
# Each line is cut short and the whole kept brief, so that the end of a long run's output, which
# is often all that is seen of it, says why it failed. Prints nothing when no test failed.
#   failed-tests-words.sh <ctest output> [<lines a test, default 6>] [<tests, default 4>]
set -euo pipefail
log=$1
each=${2:-6}
tests=${3:-4}
[ -r "$log" ] || exit 0
awk -v each="$each" -v tests="$tests" '
function flush(    n, i, k, shown) {
    if (name == "") return
    ++failed
    if (failed > tests) { name = ""; return }
    printf "-- %s (%s)\n", name, why
    shown = 0
    first = 0
    want = 0
    for (i = 1; i <= count; ++i)
        if (lines[i] ~ /: Failure$/ || lines[i] ~ /^FAILED: / || lines[i] ~ /^SKIPPED: /) {
            if (!first) first = i
            want += lines[i] ~ /: Failure$/ ? 5 : 1
        }
    if (first) {
        # Up to two lines before the first failure (where the test was), then the failures.
        before = each - want
        if (before > 2) before = 2
        if (before > first - 1) before = first - 1
        if (lines[first] ~ /: Failure$/) before = 0
        for (i = first - before; i < first; ++i) { print "   " substr(lines[i], 1, 200); ++shown }
        for (i = first; i <= count && shown < each; ++i) {
            if (lines[i] ~ /: Failure$/ || lines[i] ~ /^FAILED: / || lines[i] ~ /^SKIPPED: /) {
                for (k = i; k <= count && k < i + (lines[i] ~ /: Failure$/ ? 5 : 1) && shown < each; ++k) {
                    print "   " substr(lines[k], 1, 200); ++shown
                }
            }
        }
    } else
        for (i = (count > each ? count - each + 1 : 1); i <= count; ++i)
            print "   " substr(lines[i], 1, 200)
    name = ""
}
/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
    flush()
    count = 0
    if ($0 ~ /\*\*\*|Failed|Exception/ && $0 !~ / Passed / && $0 !~ /Not Run|Skipped/) {
        name = $0
        sub(/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: /, "", name)
        sub(/ .*$/, "", name)
        why = $0
        if (why ~ /Timeout/) why = "time-out"
        else if (why ~ /Exception/) why = "crashed"
        else why = "failed"
    }
    next
}
/^[0-9]+% tests passed/ { flush(); done = 1 }
name != "" && !done { lines[++count] = $0 }
END {
    flush()
    if (failed > tests) printf "-- and %d failed tests more\n", failed - tests
}' "$log" | { read -r first || exit 0; echo "== What the failed tests said"; echo "$first"; cat; }
