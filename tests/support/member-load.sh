# shellcheck shell=bash
# Sourced by the shell tests and benchmarks that measure the service while a member of the
# suite's group works against the suite's own Firebird instance (tests/databasedoor
# door-member-load.sh, benchmarks/bench_door_service_load.sh). They set:
#   root      the test's folder: acks holds "<ms> …" per acknowledgement, one a line, in order;
#   door_log  the door's log;
#   port      the instance's port, member the member's account;
#   pids      the background processes to end at the end (attack adds its loop).

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# The acknowledgements a second between two times (ms), and the longest time without one (ms)
# over that span.
rate() { awk -v from="$1" -v to="$2" '$1 >= from && $1 < to { n++ } END { printf "%.1f", n * 1000 / (to - from) }' "$root/acks"; }
longest_stop() {
    awk -v from="$1" -v to="$2" 'BEGIN { last = from; worst = 0 }
        $1 >= from && $1 < to { if ($1 - last > worst) worst = $1 - last; last = $1 }
        END { if (to - last > worst) worst = to - last; print worst }' "$root/acks"
}

# The door's drains, and the engines' ends it told as their own connection's loss, so far.
drains() { grep -cE "perdu ou changé|arrêtés? en plein travail|du dossier des verrous" "$door_log" || true; }
ends_alone() { grep -c "sa connexion seule perdue" "$door_log" || true; }

# An attack in the background for the given seconds: `attack <seconds> <command…>` runs the
# command again and again (its output in attack.out), then sets from and to.
attack() {
    local length=$1
    shift
    rm -f "$root/attack.stop"
    : >"$root/attack.out"
    ( set +e; while [ ! -e "$root/attack.stop" ]; do "$@" >>"$root/attack.out" 2>>"$root/attack.err"; done ) &
    local loop=$!
    pids+=("$loop")
    from=$(now_ms)
    sleep "$length"
    to=$(now_ms)
    touch "$root/attack.stop"
    wait "$loop" 2>/dev/null || true
}

# The member's deep expressions, within Firebird's statement limits (a sum of 30 000 terms, 10 000
# nested COALESCE), in deep.sql; each sum run whole prints 30000.
deep_expressions_made() {
    local sum nested
    sum="SELECT $(printf '1+%.0s' $(seq 1 29999))1 FROM RDB\$DATABASE;"
    nested="SELECT $(printf 'COALESCE(%.0s' $(seq 1 10000))1$(printf ', 1)%.0s' $(seq 1 10000)) FROM RDB\$DATABASE;"
    printf "SET HEADING OFF;\n%s\n%s\n" "$sum" "$nested" >"$root/deep.sql"
    chmod 644 "$root/deep.sql"
}
deep_sums_run() { grep -c '^ *30000 *$' "$root/attack.out" || true; }

# The member's engines: those serving a connection whose client end belongs to the member (read
# from /proc/net/tcp).
member_engines() {
    /usr/bin/python3 - "$port" "$(id -u "$member")" <<'EOF'
import os, sys
port, uid = int(sys.argv[1]), sys.argv[2]
rows = [line.split() for line in open("/proc/net/tcp").read().splitlines()[1:]]
local_port = lambda r: int(r[1].split(":")[1], 16)
remote_port = lambda r: int(r[2].split(":")[1], 16)
clients = {local_port(r) for r in rows if remote_port(r) == port and r[7] == uid}
inodes = {"socket:[%s]" % r[9] for r in rows if local_port(r) == port and remote_port(r) in clients}
for pid in filter(str.isdigit, os.listdir("/proc")):
    try:
        if open("/proc/%s/comm" % pid).read().strip() != "firebird":
            continue
        for fd in os.listdir("/proc/%s/fd" % pid):
            if os.readlink("/proc/%s/fd/%s" % (pid, fd)) in inodes:
                print(pid)
                break
    except OSError:
        pass
EOF
}

# Every 0.3 s, each engine of the member's found is ended by SIGSEGV, as a crash ends it (its id
# added to crashed), until crash_loop_ended.
crash_loop() {
    rm -f "$root/crashes.stop"
    (
        set +e
        while [ ! -e "$root/crashes.stop" ]; do
            for engine in $(member_engines); do kill -SEGV "$engine" 2>/dev/null && echo "$engine" >>"$root/crashed"; done
            sleep 0.3
        done
    ) &
    crasher_pid=$!
    pids+=("$crasher_pid")
}
crash_loop_ended() {
    touch "$root/crashes.stop"
    wait "$crasher_pid" 2>/dev/null || true
}
