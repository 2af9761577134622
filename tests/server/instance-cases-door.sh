# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by firebird-instance-steps.sh (its names are this file's to use): the door in front of
# the engines, under the socket unit's stand-in.
member_database_made
site=$(site_made "Site des écrivains") || fail "make_site: $(cat "$root/make_site.err")"

# nobody: every connection closed at once, no engine started, one line naming it. Each
# connection waits for the door's close: one closed by nobody before the door looked would be
# judged with its far end gone (an unknown account), and a loaded machine looks late.
running_before=$(engines_running)
refusals_before=$(grep -c "nobody (65534)" "$journal" || true)
started=$(date +%s%N)
setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c \
    'for _ in $(seq 500); do exec {fd}<>"/dev/tcp/127.0.0.1/$0" && { read -r -t 2 -u "$fd" _; exec {fd}>&-; }; done 2>/dev/null' "$port" || true
nobody_ms=$(ms_since "$started")
sleep 0.5
[ "$(engines_running)" -le "$running_before" ] || fail "nobody's connections started engines: $(engines_running) running"
[ "$(grep -c "nobody (65534)" "$journal")" -eq $((refusals_before + 1)) ] ||
    fail "nobody's refusals: $(grep "nobody (65534)" "$journal")"
# A member's service attach, refused by the door, writes the port's line of the minute, and the
# refusals after it wait for the next minute's: the member's runs come after nobody's line.
engines_refused "under systemd" as_member_alone

# Idle connections of another account (300 of nobody's) and of a member (300, beyond its bound)
# leave the service's attachment (the probe's, root's here) served at once.
setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c \
    'for _ in $(seq 300); do exec {fd}<>"/dev/tcp/127.0.0.1/$0"; done 2>/dev/null; sleep 8' "$port" &
idle_nobody=$!
# (setpriv execs the shell: the job's pid is the shell holding the connections.)
setpriv --reuid="$member" --regid="$group" --clear-groups -- \
    bash -c 'for _ in $(seq 300); do exec {fd}<>"/dev/tcp/127.0.0.1/$0"; done 2>/dev/null; sleep 8' "$port" &
idle_member=$!
sleep 2
started=$(date +%s%N)
probe_answers || fail "the probe's attachment failed beside 600 idle connections: $(cat "$root/probe.out")"
attach_ms=$(ms_since "$started")
[ "$attach_ms" -lt 5000 ] || fail "the probe's attachment took $attach_ms ms beside 600 idle connections"
kill "$idle_nobody" "$idle_member" 2>/dev/null || true
wait "$idle_nobody" "$idle_member" 2>/dev/null || true

# A member's connection that says nothing is closed within its bound (5 s).
started=$(date +%s%N)
as_member_alone bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$0"; timeout 15 cat <&3' "$port" >/dev/null 2>&1 || true
silent_ms=$(ms_since "$started")
[ "$silent_ms" -ge 4000 ] && [ "$silent_ms" -lt 9000 ] || fail "a silent connection was closed after $silent_ms ms"

# The security database: no member attaches it, by its path or through a link in the data
# folder, with the workstations' user.
as_member_alone ln -s "$root/state/security3.fdb" "$data/security-link.fdb"
for path in "$root/state/security3.fdb" "$data/security-link.fdb"; do
    said=$(printf 'SELECT MON$READ_ONLY FROM MON$DATABASE;\n' |
        as_member_alone env ISC_USER="$held_user" ISC_PASSWORD="$held_password" \
            isql-fb -q -b "127.0.0.1/$port:$path" 2>&1) && fail "a member attached $path: $said"
    grep -qiE "remote access|not allowed by server configuration" <<<"$said" ||
        fail "a member's attachment of $path refused for another reason: $said"
done
rm -f "$data/security-link.fdb"

# The door started again under the socket unit (its port the same socket throughout), while a
# connection is served and nobody tries to take the port every 40 ms; then its engines ending
# under load. The held connection goes on, the next attachment is served.
inode_before=$(socket_inode)
hold across "$port"
held_answers across ONE || fail "the held connection got no answer: $(cat "$root/across.out")"
toggle_port "$port"
for _ in 1 2; do
    door=$(cat "$root/door.pid")
    kill -TERM "$door"
    probe_answers || fail "no attachment while the door started again"
    [ "$(cat "$root/door.pid")" != "$door" ] || fail "the door was not started again"
done
held_answers across TWO || fail "the held connection ended with the door: $(cat "$root/across.out")"
[ "$(socket_inode)" = "$inode_before" ] || fail "the port's socket changed: $inode_before, then $(socket_inode)"
# Engines ending under load: twenty attachments at once, then one more.
load=()
for _ in $(seq 20); do probe_answers & load+=($!); done
for job in "${load[@]}"; do wait "$job" || fail "an attachment of twenty at once failed"; done
probe_answers || fail "no attachment after engines ended under load"
touch "$root/toggle.stop"
wait "$toggler" 2>/dev/null || true
rm -f "$root/toggle.stop"
! grep -q taken "$root/toggle.out" || fail "nobody took the port: $(cat "$root/toggle.out")"

# The lock folder removed, closed (mode 0) and replaced by a folder of root's, under a held
# connection: each time attachments are served again with no command (a folder gone or
# replaced: once the door has ended the engines of the old one, the held connection's among
# them, and made it again; a folder closed: at once), and the held connection's engine's end
# is in the instance's log.
served_again() {
    for _ in $(seq 1 60); do probe_answers && return 0; sleep 0.5; done
    return 1
}
for damage in removed closed replaced; do
    case $damage in
    removed) rm -rf "$lock" ;;
    closed) chmod 0 "$lock" ;;
    replaced) mv "$lock" "$lock.aside" && mkdir -m 0755 "$lock" ;;
    esac
    held_answers across "AFTER_$damage" >/dev/null 2>&1 || true
    if [ "$damage" = closed ]; then
        probe_answers || fail "no attachment after the lock folder was $damage: $(tail -n 5 "$journal")"
    else
        served_again || fail "no attachment after the lock folder was $damage: $(tail -n 5 "$journal")"
    fi
    [ "$(stat -c '%U %a' "$lock")" = "$db_account 700" ] || fail "the lock folder stays $(stat -c '%U %a' "$lock") after it was $damage"
done
rm -rf "$lock.aside" "$lock".replaced-*
# The held connection's engine, ended with its lost folder, is in the instance's log.
if grep -qiE "error|lost" "$root/across.out"; then
    grep -qE "arrêté par le signal|perdu ou changé" "$journal" ||
        fail "the held connection's engine ended and the instance's log says nothing: $(tail -n 10 "$journal")"
fi
aborts=$(grep -c "arrêté par le signal" "$journal" || true)
eval "exec ${held_fd_across}>&-"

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
    drains_before=$(grep -cE "perdu ou changé|en plein travail" "$journal" || true)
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
    [ "$(grep -cE "perdu ou changé|en plein travail" "$journal")" -le $((drains_before + 1)) ] ||
        fail "$what: the door drained more than once: $(tail -n 10 "$journal")"
    [ "$(stat -c '%U %a' "$lock")" = "$db_account 700" ] || fail "$what: the lock folder was not made again after the writers"
    lock_drained=$(( $(grep -cE "perdu ou changé|en plein travail" "$journal" || true) - drains_before ))
    stored=$(printf "SET HEADING OFF;\nSELECT 'ROW ' || TRIM(WRITER) || ' ' || N FROM LOCK_PROBE;\n" | site_writer A | grep -o 'ROW [AB] [0-9]*' | sed 's/^ROW/ACK/' | sort -u)
    lost=$(sort -u "$root"/writer-*.acks | comm -23 - <(echo "$stored"))
    [ -z "$lost" ] || fail "$what: rows acknowledged and lost: $(head -n 5 <<<"$lost")"
    verified=$(security_tool gfix -v -full "$dbs/$site" 2>&1) || fail "gfix -v -full: $verified"
    [ -z "$verified" ] || fail "$what: the database is damaged: $verified"
    printf 'DELETE FROM LOCK_PROBE;\nCOMMIT;\n' | site_writer A >/dev/null 2>&1 || true
    lock_writers="${lock_writers:+$lock_writers; }$(acks A)+$(acks B) rows acknowledged by two writers across $what ($lock_drained drain), none lost, gfix -v -full clean"
}
writers_across 'rm -rf "$lock"'
# The door stopped by TERM and started again, then the lock folder removed: the engines of the
# door before are ended before the folder is made again.
writers_across 'door_restarted; rm -rf "$lock"'
# An engine of a writer ended by an abort while the other writer's holds the database: the door
# ends the other engines before the next starts.
engine_aborted() {
    local engine=""
    for _ in $(seq 1 100); do engine=$(door_engine) && break; sleep 0.05; done
    [ -n "$engine" ] || fail "no engine of the door to abort"
    kill -ABRT "$engine"
}
writers_across 'sleep 0.3; engine_aborted'
grep -q "en plein travail" "$journal" || fail "an engine's abort drained nothing: $(tail -n 10 "$journal")"
printf 'DROP TABLE LOCK_PROBE;\nCOMMIT;\n' | site_writer A >/dev/null 2>&1 || true

passed="nobody's 500 connections in $nobody_ms ms, no engine; an attachment beside 600 idle connections in $attach_ms ms; a silent connection closed after $silent_ms ms; $aborts engines ended by a signal (in the log); $lock_writers"
