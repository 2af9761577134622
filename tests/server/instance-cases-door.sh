# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by firebird-instance-steps.sh (its names are this file's to use): the door in front of
# the engines, under the socket unit's stand-in (the writers across the lock folder's loss are
# instance-cases-writers.sh).
member_database_made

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
    removed) lock_removed ;;
    closed) chmod 0 "$lock" ;;
    # (The door, which watches the folder, may have made it again before the mkdir.)
    replaced) mv "$lock" "$lock.aside" && { mkdir -m 0755 "$lock" 2>/dev/null || true; } ;;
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
    grep -qE "arrêté par le signal|perdu ou changé|en plein travail|du dossier des verrous" "$journal" ||
        fail "the held connection's engine ended and the instance's log says nothing: $(tail -n 10 "$journal")"
fi
aborts=$(grep -c "arrêté par le signal" "$journal" || true)
eval "exec ${held_fd_across}>&-"

passed="nobody's 500 connections in $nobody_ms ms, no engine; an attachment beside 600 idle connections in $attach_ms ms; a silent connection closed after $silent_ms ms; $aborts engines ended by a signal (in the log)"
