#!/usr/bin/env bash
# The service's rows a second through the suite's own Firebird instance while a member works
# against it (deep expressions, its engines ending in a loop, backups over the lock folder's
# shared areas), against the same run's quiet rate: tests/databasedoor/door-member-load.sh run
# alone, each attack LOAD_SECONDS long (60), the service held to 80 % of its quiet rate under
# the first two. Run as root on a quiet machine, from the build folder:
#   bash ../benchmarks/bench_door_member_load.sh
# The figures are in the last line.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
LOAD_SHARE=${LOAD_SHARE:-80} LOAD_CRASH_LOOP=1 exec bash "$here/tests/databasedoor/door-member-load.sh" "$here" \
    "${1:-$PWD/bin}"
