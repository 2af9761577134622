#!/usr/bin/env bash
# The suite's own Firebird instance on a full disk, as the installer makes it
# (install/install-firebird-instance.sh, in a temporary prefix, without systemd: the door started
# by the step, the real engines behind it), its state folder (databases and the engines' lock
# folder) on a small file system of its own (a tmpfs):
#   1. a small writer through the door stores rows, each acknowledged after its commit (the
#      service storing events); a filler file beside the databases takes nearly all the space;
#   2. a second writer of large rows fills the rest while the first goes on: the engines find the
#      disk full (a refused write, or a bus error on a page of a mapped lock table or shared area);
#   3. the filler removed (the space given back), with no command: a new connection must store a
#      row and see it acknowledged within 10 s, the small writer going on besides;
#   4. every row acknowledged is stored and `gfix -v -full` finds no error in the database (the
#      orphan pages of the writes the full disk refused are warnings, said in the last line).
# What the instance did meanwhile (engines ended by a signal, drains, engines left waiting) is
# said in the last line.
# Run as root: the accounts it makes (the instance's, the service's and a group) are removed and
# the file system unmounted at the end.
#
# Usage: door-full-disk.sh <source root> <programs folder>
# Exit status 0 when every check passed, 77 when not run as root or when a needed tool is missing.
set -euo pipefail

source_root=$1
bin=$2
. "$source_root/tests/support/root-only.sh"
root_with_tools "the test makes accounts, mounts a file system and runs engines" \
    setpriv isql-fb gfix fallocate mount umount timeout ss /usr/sbin/firebird

. "$source_root/tests/support/door-instance.sh"
root=$(mktemp -d /tmp/tessaline-full-XXXXXX)
chmod 755 "$root"
suffix=$$
db_account="tess-fdb-$suffix"
service="tess-fsv-$suffix"
group="tess-fgr-$suffix"
made_accounts=()
made_group=""
mounted=""
pids=()
cleanup() {
    touch "$root/writers.stop" 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # The door and its engines run as the instance's account (an engine waiting for ever on a
    # held lock area is killed): gone before the account is removed.
    remove_accounts "${made_accounts[@]}"
    remove_groups "$db_account" "$service" $made_group
    if [ -n "$mounted" ]; then
        for _ in $(seq 1 50); do umount "$mounted" 2>/dev/null && break; sleep 0.1; done
        ! mountpoint -q "$mounted" || umount -l "$mounted" || true
    fi
    rm -rf "$root"
}
trap cleanup EXIT
. "$source_root/tests/support/overdue.sh"
overdue_after "${TESSALINE_OVERDUE_SECONDS:-0}"

fail() {
    echo "FAILED: $*" >&2
    for log in installer.out installer.err writer-S.err writer-F.err; do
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
state=$TESSALINE_INSTANCE_STATE
# The state folder on a file system of its own, small enough to be filled in a few seconds.
mkdir -m 0755 "$state"
mount -t tmpfs -o size=48m,mode=0755 tessaline-full "$state" || { echo "SKIPPED: no tmpfs could be mounted" >&2; exit 77; }
mounted=$state
install_instance "$root" "$group" "$service" || fail "$install_error"

# The writers' user, made as the installer's own step makes users.
instance_users "$root" "$security" "CREATE USER WRITERU PASSWORD 'writer-pw' USING PLUGIN Srp;
GRANT CREATE DATABASE TO USER WRITERU;
COMMIT;" || fail "the user was not made"

site="127.0.0.1/$port:$dbs/full.fdb"
# isql-fb outlives a TERM while its engine waits: killed two seconds later, so that a stuck
# instance fails the test in its bounds.
through_door() { ISC_USER=WRITERU ISC_PASSWORD=writer-pw timeout -k 2 "${bound:-20}" isql-fb -q -b "$@"; }
printf "CREATE DATABASE '%s' PAGE_SIZE 8192;\nCREATE TABLE SMALL_ROWS (N INTEGER);\nCREATE TABLE LARGE_ROWS (N INTEGER, PAD VARCHAR(8000));\nCOMMIT;\n" "$site" |
    through_door >/dev/null || fail "the database could not be made through the door"

# writer S: rows of its own numbering, each acknowledged after its commit, 200 a connection;
# writer F: rows of 8000 bytes that no compression shortens. A connection that fails (the disk
# full) ends at its first error; the writer connects again.
writer() {
    local name=$1 n=0 script
    while [ ! -e "$root/writers.stop" ] && [ ! -e "$root/writer-$name.stop" ]; do
        if [ "$name" = S ]; then
            script=$(for i in $(seq $((n + 1)) $((n + 200))); do
                printf "INSERT INTO SMALL_ROWS VALUES (%d);\nCOMMIT;\nSELECT 'ACK %d' FROM RDB\$DATABASE;\n" "$i" "$i"
            done)
            n=$((n + 200))
        else
            script=$(for _ in $(seq 1 50); do
                printf "INSERT INTO LARGE_ROWS SELECT 1, LPAD('', 8000, UUID_TO_CHAR(GEN_UUID())) FROM RDB\$DATABASE;\nCOMMIT;\n"
            done)
        fi
        printf '%s\n' "$script" | bound=30 through_door "$site" 2>>"$root/writer-$name.err" |
            grep -o "ACK [0-9]*" >>"$root/writer-$name.acks" || true
        sleep 0.05
    done
}
acks() { { wc -l <"$root/writer-$1.acks"; } 2>/dev/null || echo 0; }
free_kb() { df -k --output=avail "$state" | tail -n 1 | tr -d ' '; }

touch "$root/writer-S.acks"
writer S &
pids+=($!)
for _ in $(seq 1 100); do [ "$(acks S)" -ge 50 ] && break; sleep 0.1; done
[ "$(acks S)" -ge 50 ] || fail "the small writer stores nothing: $(tail -n 3 "$root/writer-S.err")"

# 1-2. The filler leaves 2 MiB; the large writer takes them.
filler="$state/filler"
fallocate -l $(( ($(free_kb) - 2048) * 1024 )) "$filler" || fail "no filler could be made"
writer F &
pids+=($!)
# Full: what is left is less than a megabyte and an engine met it (a write refused for want of
# space, or an engine ended by a bus error).
met_full() {
    [ "$(free_kb)" -lt 1024 ] && { grep -qs "No space left on device" "$root"/writer-*.err ||
        grep -q "arrêté par le signal 7" "$door_log"; }
}
for _ in $(seq 1 300); do met_full && break; sleep 0.1; done
met_full || fail "the disk was not filled: $(free_kb) KiB free"
full_acks=$(acks S)
# A while full, both writers going on (each connection failing, or waiting).
sleep 3
touch "$root/writer-F.stop"
drains_full=$(grep -cE "perdu ou changé|en plein travail" "$door_log" || true)
signals_full=$(grep -oE "arrêté par le signal [0-9]+" "$door_log" | sort | uniq -c | sed 's/^ *//' | paste -sd, || true)
# None may be alive at that moment (a drain has just ended them): pgrep then says so by its status.
engines_full=$({ pgrep -u "$db_account" -x firebird || true; } | wc -l)

# 3. The space given back: a new connection stores a row and sees it acknowledged within 10 s.
rm -f "$filler"
given_back=$(date +%s%N)
stored_again=""
for attempt in $(seq 1 120); do
    if printf "INSERT INTO SMALL_ROWS VALUES (-%d);\nCOMMIT;\nSELECT 'STORED' FROM RDB\$DATABASE;\n" "$attempt" |
        bound=5 through_door "$site" 2>/dev/null | grep -q STORED; then
        stored_again=$(( ($(date +%s%N) - given_back) / 1000000 ))
        break
    fi
    [ $(( ($(date +%s%N) - given_back) / 1000000 )) -lt 30000 ] || break
    sleep 0.2
done
back_acks=$(acks S)
for _ in $(seq 1 100); do [ "$(acks S)" -gt $((back_acks + 50)) ] && break; sleep 0.1; done
touch "$root/writers.stop"
drains=$(grep -cE "perdu ou changé|en plein travail" "$door_log" || true)
signals=$(grep -oE "arrêté par le signal [0-9]+" "$door_log" | sort | uniq -c | sed 's/^ *//' | paste -sd, || true)
waiting=""
for pid in $(pgrep -u "$db_account" -x firebird); do
    waiting="$waiting $pid:$(cat "/proc/$pid/wchan" 2>/dev/null || echo gone)"
done
figures="stored again ${stored_again:-(never)} ms after the space was given back; full for 3 s with ${engines_full} engines alive, ${drains_full} drain(s) and signals [${signals_full:-none}] by then; after the space came back: ${drains} drain(s) in all, signals [${signals:-none}], engines left:${waiting:- none}"
[ -n "$stored_again" ] || fail "nothing stored within 30 s of the space given back ($figures)"
[ "$stored_again" -le 10000 ] || fail "stored again only ${stored_again} ms after the space was given back ($figures)"
[ "$(acks S)" -gt $((back_acks + 50)) ] || fail "the small writer did not go on: $(acks S) rows ($figures)"
for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
pids=()

# 4. Every row acknowledged stored; the database clean.
stored=$(printf "SET HEADING OFF;\nSELECT 'ACK ' || N FROM SMALL_ROWS WHERE N > 0;\n" | through_door "$site" | grep -o 'ACK [0-9]*' | sort -u)
lost=$(sort -u "$root/writer-S.acks" | comm -23 - <(echo "$stored"))
[ -z "$lost" ] || fail "rows acknowledged and lost: $(head -n 5 <<<"$lost")"
verified=$(setpriv --reuid="$db_account" --regid="$db_account" --clear-groups -- \
    env FIREBIRD="$TESSALINE_INSTANCE_ROOT" FIREBIRD_LOCK="$lock" ISC_USER=SYSDBA gfix -v -full "$dbs/full.fdb" 2>&1) ||
    fail "gfix -v -full: $verified"
# Pages the engine allocated for writes the full disk refused stay allocated to nothing (orphans)
# and their pointer pages' flags out of date: the warnings of any engine that meets a full disk,
# with or without a drain, which a sweep or `gfix -mend` takes back. Any error is damage.
! grep -qiE "errors[[:space:]]*:" <<<"$verified" || fail "the database is damaged ($figures): $verified"
warnings=$(grep -oiE "number of [a-z ]*warnings[[:space:]]*: *[0-9]+" <<<"$verified" | sed 's/^Number of //; s/[[:space:]]*:[[:space:]]*/ /' | paste -sd, || true)

echo "PASSED: $(acks S) rows acknowledged by the small writer (${full_acks} before the disk was full), none lost, gfix -v -full without errors (warnings: ${warnings:-none}); no command given; $figures"
