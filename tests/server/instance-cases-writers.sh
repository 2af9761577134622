# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by firebird-instance-steps.sh (its names are this file's to use): two writers of a site
# through the door, under the socket unit's stand-in, across the lock folder's loss, the door's
# restart and an engine's abort.
site=$(site_made "Site des écrivains") || fail "make_site: $(cat "$root/make_site.err")"
# Two writers of the site through the door with the workstations' user, one of root's (as the
# service's) and a member's that comes while it writes, and the lock folder removed under them: the door ends their engines
# before it makes the folder again, so that no engine writes under a second lock table; each
# writer attaches again and goes on, no row whose commit was acknowledged is lost, and the
# database verifies clean. Each writer acknowledges a row with a select after its commit.
site_writer() {
    if [ "$1" = A ]; then set --; else set -- setpriv --reuid="$member" --regid="$group" --clear-groups --; fi
    "$@" env ISC_USER="$held_user" ISC_PASSWORD="$held_password" isql-fb -q -b "127.0.0.1/$port:$dbs/$site"
}
said=$(printf 'CREATE TABLE LOCK_PROBE (WRITER CHAR(1), N INTEGER);\nCOMMIT;\n' | site_writer A 2>&1) ||
    fail "the lock probe's table was not made: $said"
writer() {
    local name=$1 n=0 script
    while [ ! -e "$root/writers.stop" ]; do
        script=$(for i in $(seq $((n + 1)) $((n + 1000))); do
            printf "INSERT INTO LOCK_PROBE VALUES ('%s', %d);\nCOMMIT;\nSELECT 'ACK %s %d' FROM RDB\$DATABASE;\n" "$name" "$i" "$name" "$i"
        done)
        printf '%s\n' "$script" | site_writer "$name" 2>>"$root/writer-$name.err" | grep -o "ACK $name [0-9]*" >>"$root/writer-$name.acks" || true
        n=$((n + 1000))
        sleep 0.1
    done
}
acks() { { wc -l <"$root/writer-$1.acks"; } 2>/dev/null || echo 0; }
# The engine of the instance (a child of the door) that a writer's connection runs on.
door_engine() {
    local door pid
    door=$(cat "$root/door.pid")
    for pid in $(pgrep -u "$db_account" -x firebird); do
        [ "$(ps -o ppid= -p "$pid" | tr -d ' ')" != "$door" ] || { echo "$pid"; return 0; }
    done
    return 1
}
# The door stopped by TERM and started again by the socket unit's stand-in (what
# `systemctl restart` does, KillMode=process): the writers' engines go on, no children of the
# new door's.
door_restarted() {
    local door
    door=$(cat "$root/door.pid")
    kill -TERM "$door"
    for _ in $(seq 1 100); do [ "$(cat "$root/door.pid")" != "$door" ] && grep -q "." "$root/door.pid" && break; sleep 0.05; done
    [ "$(cat "$root/door.pid")" != "$door" ] || fail "the door was not started again"
    for _ in $(seq 1 100); do [ "$(grep -c "tenu, moteur" "$journal")" -gt "$starts_before" ] && break; sleep 0.05; done
}
# Two writers going, then `$1` done under them: each writer attaches again and goes on (1 000 rows
# more each, the service storing again with no command), no row whose commit was acknowledged is
# lost, the database verifies clean.
writers_across() {
    local what=$1 acked_a acked_b stored lost verified
    rm -f "$root/writers.stop" "$root"/writer-*.acks
    writer A & writer_a=$!
    for _ in $(seq 1 100); do [ "$(acks A)" -ge 20 ] && break; sleep 0.1; done
    writer B & writer_b=$!
    for _ in $(seq 1 100); do [ "$(acks B)" -ge 20 ] && break; sleep 0.1; done
    [ "$(acks A)" -ge 20 ] && [ "$(acks B)" -ge 20 ] || fail "the writers write nothing: $(tail -n 3 "$root"/writer-*.err)"
    drains_before=$(drains_in "$journal")
    starts_before=$(grep -c "tenu, moteur" "$journal" || true)
    eval "$what"
    acked_a=$(acks A) acked_b=$(acks B)
    for _ in $(seq 1 600); do
        [ "$(acks A)" -gt $((acked_a + 1000)) ] && [ "$(acks B)" -gt $((acked_b + 1000)) ] && break
        sleep 0.1
    done
    touch "$root/writers.stop"
    wait "$writer_a" "$writer_b" 2>/dev/null || true
    [ "$(acks A)" -gt $((acked_a + 1000)) ] && [ "$(acks B)" -gt $((acked_b + 1000)) ] ||
        fail "$what: the writers did not go on: $(acks A) and $(acks B) rows, $(tail -n 5 "$journal")"
    # (Drained, or made again at once when no engine happened to run as a writer came back.)
    [ "$(drains_in "$journal")" -le $((drains_before + 1)) ] ||
        fail "$what: the door drained more than once: $(tail -n 10 "$journal")"
    [ "$(stat -c '%U %a' "$lock")" = "$db_account 700" ] || fail "$what: the lock folder was not made again after the writers"
    lock_drained=$(( $(drains_in "$journal") - drains_before ))
    stored=$(printf "SET HEADING OFF;\nSELECT 'ROW ' || TRIM(WRITER) || ' ' || N FROM LOCK_PROBE;\n" | site_writer A | grep -o 'ROW [AB] [0-9]*' | sed 's/^ROW/ACK/' | sort -u)
    lost=$(sort -u "$root"/writer-*.acks | comm -23 - <(echo "$stored"))
    [ -z "$lost" ] || fail "$what: rows acknowledged and lost: $(head -n 5 <<<"$lost")"
    verified=$(security_tool gfix -v -full "$dbs/$site" 2>&1) || fail "gfix -v -full: $verified"
    [ -z "$verified" ] || fail "$what: the database is damaged: $verified"
    printf 'DELETE FROM LOCK_PROBE;\nCOMMIT;\n' | site_writer A >/dev/null 2>&1 || true
    lock_writers="${lock_writers:+$lock_writers; }$(acks A)+$(acks B) rows acknowledged by two writers across $what ($lock_drained drain), none lost, gfix -v -full clean"
}
writers_across 'lock_removed'
# The door stopped by TERM and started again, then the lock folder removed: the engines of the
# door before are ended before the folder is made again.
writers_across 'door_restarted; lock_removed'
# An engine of a writer ended by an abort while the other writer's holds the database: that
# writer's connection alone is lost, the other engine goes on and nothing is drained.
# (The writers connect again for each batch: an engine found may end before the signal reaches
# it, and the next one is taken.)
engine_aborted() {
    local engine=""
    for _ in $(seq 1 100); do
        engine=$(door_engine) && kill -ABRT "$engine" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "no engine of the door to abort"
}
drains_before_abort=$(drains_in "$journal")
writers_across 'sleep 0.3; engine_aborted'
grep -q "connexion seule perdue" "$journal" || fail "an engine's abort was not told as its connection's alone: $(tail -n 10 "$journal")"
[ "$(drains_in "$journal")" -eq "$drains_before_abort" ] ||
    fail "an engine's abort drained the instance: $(tail -n 10 "$journal")"
printf 'DROP TABLE LOCK_PROBE;\nCOMMIT;\n' | site_writer A >/dev/null 2>&1 || true

passed="$lock_writers"
