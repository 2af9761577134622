#!/usr/bin/env bash
# The centralisation service's events a second while a member of the suite's group works against
# the suite's own Firebird instance, with the real programs: the installer step without systemd
# in a temporary prefix (the door started by the step, the real engines behind it), a site made
# by the workstation's own creation as a member, ServiceTessaline run as the service's account,
# and ten controllers played by send_events from 127.0.0.1 to 127.0.0.10, each event sent again
# after "BUSY" or a lost connection and counted once acknowledged.
#   1. quiet, a quarter of LOAD_SECONDS: the reference;
#   2. the member's deep expressions in a loop for LOAD_SECONDS (a sum of 30 000 terms, 10 000
#      nested COALESCE, within Firebird's statement limits);
#   3. the member's engines ended by SIGSEGV in a loop for LOAD_SECONDS (each connection runs a
#      long count, its engine killed a few tenths of a second in).
# Beside them, for reference, what the member's processes cost without the door or an engine:
# one busy loop of the member's, and the member's clients started in a loop against a port
# nothing listens on while the benchmark looks for engines to end as in 3.
# The deep expressions must keep LOAD_SHARE % (80) of the quiet rate (the mean of a quiet part
# before and one after); no part may go 5 s without an acknowledgement, and none drains the
# instance; at the end every acknowledged event is stored and `gfix -v -full` finds nothing.
# The figures are in the last line.
# Run as root: the accounts it makes are removed at the end.
#
# Usage, from the build folder: bash ../benchmarks/bench_door_service_load.sh [<programs folder>
# [<test helpers folder>]]
# Exit status 0 when every check passed, 77 when not run as root or a tool is missing.
set -euo pipefail

source_root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$PWD/bin}
helpers=${2:-$PWD/tests/helpers/bin}
. "$source_root/tests/support/root-only.sh"
root_with_tools "the benchmark makes accounts and runs engines under them" \
    setpriv isql-fb gfix timeout /usr/bin/python3 ss /usr/sbin/firebird

. "$source_root/tests/support/door-instance.sh"
root=$(mktemp -d /tmp/tessaline-svcload-XXXXXX)
chmod 755 "$root"
suffix=$$
db_account="tess-sdb-$suffix"
account="tess-ssv-$suffix"
group="tess-sgr-$suffix"
member="tess-sme-$suffix"
made_accounts=()
made_group=""
pids=()
cleanup() {
    touch "$root/attack.stop" "$root/crashes.stop" 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    pkill -f "$helpers/send_events ${event_port:-none} " 2>/dev/null || true
    remove_accounts "${made_accounts[@]}"
    remove_groups "$db_account" $made_group
    rm -rf "$root"
}
trap cleanup EXIT
seconds=${LOAD_SECONDS:-60}
quiet=$((seconds / 4))
share=${LOAD_SHARE:-80}
controllers=10
site_code=7777

fail() {
    echo "FAILED: $*" >&2
    [ -z "${figures:-}" ] || echo "figures so far: $figures" >&2
    for log in installer.out installer.err service.out events.err attack.err; do
        [ ! -s "$root/$log" ] || { echo "--- $log" >&2; tail -n 10 "$root/$log" >&2; }
    done
    [ ! -s "${data:-/nonexistent}/Tessaline.log" ] || { echo "--- Tessaline.log" >&2; tail -n 20 "$data/Tessaline.log" >&2; }
    exit 1
}

groupadd --system "$group"
made_group=$group
made_accounts+=("$member" "$account" "$db_account")
useradd --system --gid "$group" --no-create-home --shell /usr/sbin/nologin "$member"

. "$source_root/tests/support/free-port.sh"
port=$(free_port) || fail "no free port"
. "$source_root/tests/support/instance-prefix.sh"
instance_prefix "$root" "$db_account" "$port" "$root/no-systemd" "$bin"
data="$PUBLIC/Documents/Korval/Tessaline"
dbs="$root/state/databases"
lock="$root/state/engines/lock"
"$source_root/install/install-service-account.sh" "$data" "$account" "$group" \
    >"$root/installer.out" 2>"$root/installer.err" || fail "the installer step failed"
said=$(grep "listening on" "$root/installer.out" | tail -n 1)
door_log=$(sed -n 's/.*, log \([^ ,]*\).*/\1/p' <<<"$said")
[ -f "$door_log" ] || fail "the step named no log of the door: $said"

as_member() { setpriv --reuid="$member" --regid="$group" --clear-groups -- "$@"; }
# shellcheck source=tests/support/member-load.sh
. "$source_root/tests/support/member-load.sh"

# The site, as the workstation creates it, and its controllers as an operator sets them.
mkdir -m 0700 "$root/member-runtime"
chown "$member" "$root/member-runtime"
site=$(as_member env XDG_RUNTIME_DIR="$root/member-runtime" "$helpers/make_site" "Site de charge" 2>"$root/make_site.err") ||
    fail "make_site: $(cat "$root/make_site.err")"
login=$(as_member "$helpers/machine_password") || fail "the member did not read the machine settings"
workstations_user=$(sed -n 1p <<<"$login")
workstations_password=$(sed -n 2p <<<"$login")
site_sql() {
    as_member env ISC_USER="$workstations_user" ISC_PASSWORD="$workstations_password" \
        timeout -k 2 120 isql-fb -q -b "127.0.0.1/$port:$dbs/$site"
}
# The service's two ports, free together.
command_port=$(free_port 2) || fail "no two free ports"
event_port=$((command_port + 1))
{
    echo "DELETE FROM CONNEXION;"
    echo "INSERT INTO CONNEXION (MONIT_SERV, MONIT_CENT, MONIT_PORT) VALUES ('O', 'OOOOOOOOOO', '$event_port');"
    for n in $(seq 1 "$controllers"); do
        echo "UPDATE OR INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, CENT_COD_SITE) VALUES ($n, 'Centrale $n', $site_code) MATCHING (CONFIG_NUM);"
        echo "UPDATE OR INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP) VALUES ($n, '127.0.0.$n') MATCHING (NUM_CENT);"
    done
    echo "COMMIT;"
} | site_sql || fail "the site's controllers could not be written"

# The service, as its unit runs it.
mkdir -m 0700 "$root/service-runtime"
chown "$account" "$root/service-runtime"
# (setpriv execs the service: the pid is the service's own.)
setpriv --reuid="$account" --regid="$group" --clear-groups -- env -i HOME="$data" PATH="$PATH" PUBLIC="$PUBLIC" TESSALINE_REGISTRY_DIR="$TESSALINE_REGISTRY_DIR" \
    XDG_RUNTIME_DIR="$root/service-runtime" FIREBIRD_TMP="$FIREBIRD_TMP" \
    "$bin/ServiceTessaline" --command-port "$command_port" --event-port "$event_port" \
    --language-file "$data/Tessaline.ini" >"$root/service.out" 2>&1 &
service_pid=$!
pids+=("$service_pid")

# The controllers: each acknowledgement's time in acks, written as it comes (a part judged at
# its end must find its last acknowledgements there).
SEND_EVENTS_TRACE=1 "$helpers/send_events" "$event_port" "$controllers" 1000000 "$site_code" \
    2>"$root/events.err" | sed -u -n 's/^ack //p' >"$root/acks" &
pids+=($!)
for _ in $(seq 1 600); do [ "$(wc -l <"$root/acks")" -ge 20 ] && break; sleep 0.1; done
[ "$(wc -l <"$root/acks")" -ge 20 ] || fail "no event acknowledged within a minute"

figures=""
# `judge <name> <share %|0>`: the service over [from, to) against the quiet rate; a part that
# misses its bounds is told at the end, after every part has run.
missed=()
judge() {
    local name=$1 wanted=$2 got stop
    got=$(rate "$from" "$to")
    stop=$(longest_stop "$from" "$to")
    figures="$figures; $name: $got events/s ($((${got%.*} * 100 / ${quiet_rate%.*})) % of quiet), longest stop $stop ms"
    [ "$stop" -lt 5000 ] || missed+=("$name: no event acknowledged for $stop ms")
    [ "$wanted" = 0 ] || awk -v got="$got" -v ref="$quiet_rate" -v share="$wanted" 'BEGIN { exit !(got * 100 >= ref * share) }' ||
        missed+=("$name: $got events/s, under $wanted % of the quiet $quiet_rate")
}

# 1. Quiet, after ten seconds of warming up; quiet again after the attacks, and the mean of the
# two is the reference (the rate drifts by a tenth or more over minutes on a quiet machine).
sleep 10
from=$(now_ms)
sleep "$quiet"
to=$(now_ms)
quiet_before=$(rate "$from" "$to")
quiet_rate=$quiet_before
figures="quiet: $quiet_before events/s, longest stop $(longest_stop "$from" "$to") ms"

# The reference for what a member's processor use alone costs: one busy loop of the member's,
# no Firebird in it, for as long as an attack.
busy() { as_member timeout "$seconds" sh -c 'while :; do :; done' || true; }
parts=()
attack "$seconds" busy
parts+=("one busy loop of the member's (no Firebird)|0|$from|$to")

# 2. Deep expressions, each in the member's own engine, on a database of its own.
member_db="127.0.0.1/$port:$dbs/member.fdb"
printf "CREATE DATABASE '%s';\nCOMMIT;\n" "$member_db" |
    as_member env ISC_USER="$workstations_user" ISC_PASSWORD="$workstations_password" \
        timeout -k 2 30 isql-fb -q -b >/dev/null || fail "the member's database could not be made"
deep_expressions_made
member_isql() {
    as_member env ISC_USER="$workstations_user" ISC_PASSWORD="$workstations_password" \
        timeout -k 2 60 isql-fb -q -b -i "$1" "$member_db"
}
deep() { member_isql "$root/deep.sql"; }
drained=$(drains)
alone=$(ends_alone)
attack "$seconds" deep
parts+=("deep expressions|$share|$from|$to")
ran=$(deep_sums_run)
[ "$ran" -gt 0 ] || fail "no deep sum ran whole: $(tail -c 300 "$root/attack.out") $(tail -n 3 "$root/attack.err")"
[ "$(drains)" = "$drained" ] || fail "the member's deep expressions drained the instance"
[ "$(ends_alone)" = "$alone" ] || fail "an engine of the member's deep expressions ended"
told="$ran sums of 30 000 terms run whole"

# 3. The member's engines ended by SIGSEGV in a loop.
printf "SELECT COUNT(*) FROM RDB\$TYPES A, RDB\$TYPES B, RDB\$TYPES C;\n" >"$root/long.sql"
chmod 644 "$root/long.sql"
long_count() { member_isql "$root/long.sql"; }
# The reference for the crash loop's own costs without any engine: the member's clients started
# in a loop against a port nothing listens on, the engines looked for meanwhile.
closed_port=$(free_port) || fail "no free port"
refused() {
    as_member env ISC_USER="$workstations_user" ISC_PASSWORD="$workstations_password" \
        timeout -k 2 60 isql-fb -q -b -i "$root/long.sql" "127.0.0.1/$closed_port:$dbs/member.fdb"
}
: >"$root/crashed"
crash_loop
attack "$seconds" refused
crash_loop_ended
parts+=("the member's clients refused in a loop, the engines looked for (no engine)|0|$from|$to")
[ ! -s "$root/crashed" ] || fail "an engine was ended while the member's clients were refused"
crash_loop
drained=$(drains)
alone=$(ends_alone)
attack "$seconds" long_count
crash_loop_ended
parts+=("engines ended in a loop|0|$from|$to")
crashed=$(sort -u "$root/crashed" | grep -c . || true)
[ "$crashed" -gt 0 ] || fail "no engine of the member was ended"
[ "$(drains)" = "$drained" ] || fail "the member's engines' ends drained the instance"
told="$told; $crashed engines ended, $(($(ends_alone) - alone)) told as their own connection's loss, $(grep -c "compte retenu" "$door_log" || true) hold-back lines"

from=$(now_ms)
sleep "$quiet"
to=$(now_ms)
quiet_after=$(rate "$from" "$to")
quiet_rate=$(awk -v a="$quiet_before" -v b="$quiet_after" 'BEGIN { printf "%.1f", (a + b) / 2 }')
figures="$figures; quiet again: $quiet_after events/s, longest stop $(longest_stop "$from" "$to") ms"
# Each attack against the mean of the two quiet rates.
for part in "${parts[@]}"; do
    IFS='|' read -r name wanted from to <<<"$part"
    judge "$name" "$wanted"
done

# 4. Every event acknowledged stored, the site clean.
pkill -f "$helpers/send_events $event_port " 2>/dev/null || true
kill -TERM "$service_pid"
for _ in $(seq 1 200); do kill -0 "$service_pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$service_pid" 2>/dev/null || fail "the service did not end on SIGTERM"
acknowledged=$(wc -l <"$root/acks")
as_instance() {
    setpriv --reuid="$db_account" --regid="$db_account" --clear-groups -- \
        env FIREBIRD="$TESSALINE_INSTANCE_ROOT" FIREBIRD_LOCK="$lock" ISC_USER=SYSDBA "$@"
}
stored=$(printf "SET HEADING OFF;\nSELECT COUNT(*) FROM T_EVENEMENTS_EVEN;\n" |
    as_instance isql-fb -q -b "$dbs/$site" | tr -d ' \n') || fail "the site's events could not be counted"
[ "$stored" -ge "$acknowledged" ] || fail "$stored events stored, $acknowledged acknowledged"
# (The engines of the connections just ended may still be going.)
for _ in $(seq 1 20); do
    verified=$(as_instance gfix -v -full "$dbs/$site" 2>&1) && break
    sleep 1
done
[ -z "$verified" ] || fail "the site's check: $verified"

[ "${#missed[@]}" = 0 ] || fail "$(printf '%s; ' "${missed[@]}")($told)"
echo "PASSED: $figures ($told); $acknowledged events acknowledged, $stored stored, gfix -v -full clean"
