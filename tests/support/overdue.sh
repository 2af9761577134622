# shellcheck shell=bash
# Sourced by the long shell tests:
#   overdue_after <seconds> ends the test, failed, once it has run that long: a line "FAILED:
#     overdue after <seconds> s, at: <the newest command still running>", then every process the
#     test still runs (as a tree), then TERM to them and to the test, whose own traps end it as
#     for any failure. Given a little less than the test's time-out, a test that hangs says where
#     instead of being killed without a word. The watch ends by itself with the test. No watch
#     when <seconds> is 0 or empty (the test's CMake entry sets TESSALINE_OVERDUE_SECONDS; a
#     test run by hand has none).
overdue_after() {
    local test_pid=$BASHPID seconds=${1:-0}
    [ "$seconds" -gt 0 ] || return 0
    (
        trap - EXIT INT TERM HUP
        set +e
        watch=$BASHPID
        for ((waited = 0; waited < seconds; ++waited)); do
            kill -0 "$test_pid" 2>/dev/null || exit 0
            sleep 1
        done
        # The test's processes: its descendants, this watch and its own aside.
        tree=$(ps -e -o pid=,ppid=,etimes=,user=,args= | awk -v top="$test_pid" -v self="$watch" '
            { pid[NR] = $1; parent[NR] = $2; line[NR] = $0 }
            END {
                mine[top] = 1
                do {
                    more = 0
                    for (i = 1; i <= NR; ++i)
                        if (!(pid[i] in mine) && (parent[i] in mine) && pid[i] != self) { mine[pid[i]] = 1; more = 1 }
                } while (more)
                for (i = 1; i <= NR; ++i) if (pid[i] in mine && pid[i] != top) print line[i]
            }')
        newest=$(sort -k3,3n <<<"$tree" | head -n 1 | awk '{ $1 = $2 = $3 = $4 = ""; sub(/^ +/, ""); print }')
        echo "FAILED: overdue after $seconds s, at: ${newest:-nothing running}" >&2
        echo "--- the test's processes (pid, parent, seconds, account, command):" >&2
        echo "$tree" | cut -c1-240 >&2
        kill -TERM "$test_pid" 2>/dev/null
        # A command in the foreground holds the test's traps until it ends.
        for pid in $(awk '{ print $1 }' <<<"$tree"); do kill -TERM "$pid" 2>/dev/null; done
        exit 0
    ) &
}
