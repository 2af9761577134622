#!/usr/bin/env bash
# The suite's own Firebird instance as the installer makes it (install/install-firebird-instance.sh,
# in a temporary prefix, without systemd: the door started by the step, the real engines behind
# it), one engine's end and the lock folder's files removed under the engines:
#   1. a writer holds one connection through the door and stores rows, each acknowledged after
#      its commit; another client's engine is killed (KILL), then another's faults (SEGV): the
#      writer's connection goes on, no drain;
#   2. two writers that connect again when their connection is lost store rows, a third
#      connection held across each removal; the lock tables (`fb_lock_*`) are removed from the
#      lock folder, then every file of it: the door drains and
#      makes the folder anew, no second lock table is made beside the old one, a new connection
#      stores again within 10 s with no command, the writers going on;
#   3. every row acknowledged is stored and `gfix -v -full` finds no error.
# Figures in the last line. Run as root: the accounts it makes are removed at the end.
#
# Usage: door-engine-ends.sh <source root> <programs folder>
# Exit status 0 when every check passed, 77 when not run as root or when a needed tool is missing.
set -euo pipefail

source_root=$1
bin=$2
. "$source_root/tests/support/root-only.sh"
root_with_tools "the test makes accounts and runs engines" \
    setpriv isql-fb gfix timeout pgrep /usr/sbin/firebird

. "$source_root/tests/support/door-instance.sh"
root=$(mktemp -d /tmp/tessaline-ends-XXXXXX)
chmod 755 "$root"
suffix=$$
db_account="tess-edb-$suffix"
service="tess-esv-$suffix"
group="tess-egr-$suffix"
made_accounts=()
made_group=""
pids=()
cleanup() {
    touch "$root/writers.stop" 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    remove_accounts "${made_accounts[@]}"
    remove_groups "$db_account" "$service" $made_group
    rm -rf "$root"
}
trap cleanup EXIT
. "$source_root/tests/support/overdue.sh"
overdue_after "${TESSALINE_OVERDUE_SECONDS:-0}"

fail() {
    echo "FAILED: $*" >&2
    for log in installer.out installer.err held.err writer-S.err writer-T.err; do
        [ ! -s "$root/$log" ] || { echo "--- $log" >&2; tail -n 10 "$root/$log" >&2; }
    done
    [ -z "${door_log:-}" ] || { echo "--- $door_log" >&2; tail -n 30 "$door_log" >&2; }
    exit 1
}

groupadd --system "$group"
made_group=$group
made_accounts+=("$service" "$db_account")
useradd --system --user-group --no-create-home --shell /usr/sbin/nologin "$service"

. "$source_root/tests/support/free-port.sh"
port=$(free_port) || fail "no free port"
. "$source_root/tests/support/instance-prefix.sh"
instance_prefix "$root" "$db_account" "$port" "$root/no-systemd" "$bin"
install_instance "$root" "$group" "$service" || fail "$install_error"
instance_users "$root" "$security" "CREATE USER WRITERU PASSWORD 'writer-pw' USING PLUGIN Srp;
GRANT CREATE DATABASE TO USER WRITERU;
COMMIT;" || fail "the user was not made"

site="127.0.0.1/$port:$dbs/ends.fdb"
through_door() { ISC_USER=WRITERU ISC_PASSWORD=writer-pw timeout -k 2 "${bound:-20}" isql-fb -q -b "$@"; }
printf "CREATE DATABASE '%s' PAGE_SIZE 8192;\nCREATE TABLE ROWS_STORED (N INTEGER);\nCOMMIT;\n" "$site" |
    through_door >/dev/null || fail "the database could not be made through the door"
drains() { grep -cE "perdu ou changé|en plein travail|du dossier des verrous" "$door_log" || true; }
# Sorted as comm(1) reads them (as text, not by number).
engines() { pgrep -u "$db_account" -x firebird | sort || true; }

# 1. One connection held, a row a tenth of a second, each acknowledged (read once it ends); its
# rows counted meanwhile through another connection. Its status says whether it lost its
# connection.
(
    set -o pipefail
    for i in $(seq 1 100000); do
        [ -e "$root/held.stop" ] && break
        printf "INSERT INTO ROWS_STORED VALUES (%d);\nCOMMIT;\nSELECT 'ACK %d' FROM RDB\$DATABASE;\n" "$i" "$i"
        sleep 0.1
    done | bound=120 through_door "$site" 2>"$root/held.err" | grep -o "ACK [0-9]*" >"$root/held.acks"
    echo $? >"$root/held.status"
) &
held=$!
pids+=($held)
acks() { { wc -l <"$root/$1.acks"; } 2>/dev/null || echo 0; }
held_rows() {
    printf "SET HEADING OFF;\nSELECT COUNT(*) FROM ROWS_STORED WHERE N < 1000000;\n" |
        through_door "$site" 2>/dev/null | tr -dc '0-9'
}
for _ in $(seq 1 100); do [ "$(held_rows)" -ge 5 ] && break; sleep 0.1; done
[ "$(held_rows)" -ge 5 ] || fail "the held writer stores nothing"
drains_before=$(drains)
for signal in KILL SEGV; do
    before=$(engines)
    { echo "SELECT COUNT(*) FROM ROWS_STORED;"; sleep 20; } 2>/dev/null | through_door "$site" >/dev/null 2>&1 &
    client=$!
    pids+=($client)
    victim=""
    for _ in $(seq 1 100); do
        victim=$(comm -13 <(echo "$before") <(engines) | head -n 1)
        [ -n "$victim" ] && break
        sleep 0.05
    done
    [ -n "$victim" ] || fail "no engine of the client to end by $signal"
    sleep 0.3
    kill -"$signal" "$victim"
    rows=$(held_rows)
    for _ in $(seq 1 50); do [ "$(held_rows)" -ge $((rows + 10)) ] && break; sleep 0.1; done
    [ "$(held_rows)" -ge $((rows + 10)) ] ||
        fail "the held writer stopped after an engine ended by $signal: $(held_rows) rows"
    grep -q "arrêté par le signal $(kill -l "$signal") : sa connexion seule perdue" "$door_log" ||
        fail "the door said nothing of the engine ended by $signal"
    kill "$client" 2>/dev/null || true
done
[ "$(drains)" = "$drains_before" ] || fail "an engine's end drained the instance"
touch "$root/held.stop"
wait "$held" || true
[ "$(cat "$root/held.status" 2>/dev/null)" = 0 ] ||
    fail "the held writer lost its connection: $(tail -n 3 "$root/held.err")"
held_acks=$(acks held)

# 2. Writers that connect again when their connection is lost.
writer() {
    local name=$1 base=$2 n=0 script
    while [ ! -e "$root/writers.stop" ]; do
        script=$(for i in $(seq $((base + n + 1)) $((base + n + 100))); do
            printf "INSERT INTO ROWS_STORED VALUES (%d);\nCOMMIT;\nSELECT 'ACK %d' FROM RDB\$DATABASE;\n" "$i" "$i"
        done)
        n=$((n + 100))
        printf '%s\n' "$script" | bound=30 through_door "$site" 2>>"$root/writer-$name.err" |
            grep -o "ACK [0-9]*" >>"$root/writer-$name.acks" || true
        sleep 0.05
    done
}
touch "$root/writer-S.acks" "$root/writer-T.acks"
writer S 1000000 &
pids+=($!)
writer T 2000000 &
pids+=($!)
figures=""
for removal in 'rm -f "$lock"/fb_lock_*' 'find "$lock" -mindepth 1 -maxdepth 1 -type f -delete'; do
    # A connection held across the removal, so that an engine maps the table when it goes (the
    # writers' own may all be between two connections, and with no engine left nothing drains).
    # (No part of it holds the test's output, which CTest reads until every holder has closed it.)
    rm -f "$root/holder.out"
    { echo "SELECT 'HELD' FROM RDB\$DATABASE;"; sleep 15; } 2>/dev/null |
        through_door "$site" >"$root/holder.out" 2>&1 &
    holder=$!
    pids+=($holder)
    for _ in $(seq 1 100); do grep -qs HELD "$root/holder.out" && break; sleep 0.05; done
    grep -qs HELD "$root/holder.out" || fail "the holding connection was not served"
    [ -n "$(find "$lock" -maxdepth 1 -name 'fb_lock_*' -print -quit)" ] || fail "no lock table in $lock"
    drained=$(drains)
    removed_at=$(date +%s%N)
    eval "$removal"
    # Stored again: a new connection stores a row and sees it acknowledged (the writers, whose
    # rows are read once each of their connections ends, go on besides).
    again=""
    for attempt in $(seq 1 100); do
        probe=$((3000000 + ${#figures} * 1000 + attempt))
        if [ "$(drains)" -gt "$drained" ] &&
            printf "INSERT INTO ROWS_STORED VALUES (%d);\nCOMMIT;\nSELECT 'ACK %d' FROM RDB\$DATABASE;\n" "$probe" "$probe" |
            bound=5 through_door "$site" 2>/dev/null | grep -o "ACK [0-9]*" >>"$root/probe.acks"; then
            again=$((($(date +%s%N) - removed_at) / 1000000))
            break
        fi
        [ $((($(date +%s%N) - removed_at) / 1000000)) -lt 20000 ] || break
        sleep 0.05
    done
    [ "$(drains)" -gt "$drained" ] || fail "the door did not drain after: $removal"
    [ -n "$again" ] || fail "nothing stored within 20 s after: $removal"
    [ "$again" -le 10000 ] || fail "stored again only $again ms after: $removal"
    figures="$figures; stored again ${again} ms after $removal"
    kill "$holder" 2>/dev/null || true
    sleep 1
done
touch "$root/writers.stop"
for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
pids=()

# 3. Every row acknowledged stored; the database clean.
stored=$(printf "SET HEADING OFF;\nSELECT 'ACK ' || N FROM ROWS_STORED;\n" | through_door "$site" | grep -o 'ACK [0-9]*' | sort -u)
for name in held writer-S writer-T probe; do
    lost=$(sort -u "$root/$name.acks" | comm -23 - <(echo "$stored"))
    [ -z "$lost" ] || fail "rows of $name acknowledged and lost: $(head -n 5 <<<"$lost")"
done
verified=$(setpriv --reuid="$db_account" --regid="$db_account" --clear-groups -- \
    env FIREBIRD="$TESSALINE_INSTANCE_ROOT" FIREBIRD_LOCK="$lock" ISC_USER=SYSDBA gfix -v -full "$dbs/ends.fdb" 2>&1) ||
    fail "gfix -v -full: $verified"
[ -z "$verified" ] || fail "the database's check found faults: $verified"

echo "PASSED: the held writer went on through an engine killed and one faulted ($held_acks rows), $(($(acks writer-S) + $(acks writer-T))) rows of the writers that connect again$figures, none lost, gfix -v -full clean, $(drains) drains in all"
