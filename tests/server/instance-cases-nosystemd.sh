# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by firebird-instance-steps.sh (its names are this file's to use): the instance without
# systemd, on the installation made under the stand-in.
member_database_made
# 8. Without systemd, on the same instance: the socket unit's stand-in ended while a connection is
# served (its engine goes on), the step starts the door itself beside that engine's socket, then
# starts it again in place (--restart) while connections are served and nobody tries to take the
# port every 40 ms; a run without --restart leaves the door as it is.
no_systemd_step() {
    TESSALINE_SYSTEMD_RUNTIME="$root/none" TESSALINE_GROUP=$group TESSALINE_SERVICE_ACCOUNT=$account \
        "$source_root/install/install-firebird-instance.sh" "$@" >"$root/no-systemd.out" 2>&1
}
door_pid() { ss -Hltnp "sport = :$port" | grep -o 'pid=[0-9]*' | head -n 1 | cut -d= -f2; }
hold nosd "$port"
held_answers nosd ONE || fail "no-systemd: the held connection got no answer: $(cat "$root/nosd.out")"
touch "$root/door.stop"
kill "$(cat "$root/activator-tessaline-firebird.socket.pid")" "$(cat "$root/door.pid")" 2>/dev/null || true
for _ in $(seq 1 100); do [ -z "$(ss -Hltn "sport = :$port")" ] && break; sleep 0.1; done
[ -z "$(ss -Hltn "sport = :$port")" ] || fail "no-systemd: the stand-in's socket is still open"
no_systemd_step "$data" || fail "no-systemd: $(cat "$root/no-systemd.out")"
grep -q "No systemd on this machine: the units are written" "$root/no-systemd.out" || fail "no-systemd: nothing said"
held_by=$(ss -Hltne "sport = :$port" | awk '{ u = 0; for (i = 1; i <= NF; ++i) if ($i ~ /^uid:/) u = substr($i, 5); print $4, u }')
[ "$held_by" = "127.0.0.1:$port $(id -u "$db_account")" ] || fail "no-systemd: the port is held by $held_by"
held_answers nosd TWO || fail "no-systemd: the connection served before the door did not go on: $(cat "$root/nosd.out")"
for _ in 1 2 3 4 5; do probe_answers || fail "no-systemd: no attachment through the door: $(tail -n 5 "$root/state/instance.log")"; done
toggle_port "$port"
inode_before=$(socket_inode4)
pid_before=$(door_pid)
started=$(date +%s%N)
no_systemd_step --restart "$data" || fail "no-systemd restart: $(cat "$root/no-systemd.out")"
restart_ms=$(ms_since "$started")
grep -q "started again, port $port held throughout" "$root/no-systemd.out" || fail "no-systemd restart: $(cat "$root/no-systemd.out")"
[ "$(socket_inode4)" = "$inode_before" ] || fail "no-systemd restart: the port's socket changed"
[ "$(door_pid)" = "$pid_before" ] || fail "no-systemd restart: the door's process changed"
probe_answers || fail "no-systemd restart: no attachment after it"
held_answers nosd THREE || fail "no-systemd restart: the held connection ended: $(cat "$root/nosd.out")"
touch "$root/toggle.stop"
wait "$toggler" 2>/dev/null || true
! grep -q taken "$root/toggle.out" || fail "no-systemd: nobody took the port: $(cat "$root/toggle.out")"
no_systemd_step "$data" || fail "no-systemd second run: $(cat "$root/no-systemd.out")"
[ "$(door_pid)" = "$pid_before" ] && [ "$(socket_inode4)" = "$inode_before" ] || fail "no-systemd: a second run replaced the door"
eval "exec ${held_fd_nosd}>&-"
grep -q "port 127.0.0.1/$port tenu" "$root/state/instance.log" || fail "no-systemd: the instance's log says nothing"
[ "$(stat -c '%U:%G %a' "$root/state/instance.log")" = "root:root 600" ] ||
    fail "no-systemd: the instance's log is $(stat -c '%U:%G %a' "$root/state/instance.log"), not root's alone"
engines_refused "without systemd" as_root as_member_alone

# The lock folder lost under a held connection, then --restart, with and without the folder made
# again by the instance's account before it: the step leaves the folder to the door, which,
# started again in place, ends the engine of the lost folder before any engine starts on a new
# one.
held_fails() {
    local fd
    eval "fd=\$held_fd_$1"
    { echo "SELECT 'AFTER' FROM RDB\$DATABASE;" >&"$fd"; } 2>/dev/null || return 0
    for _ in $(seq 1 100); do
        grep -q "AFTER" "$root/$1.out" && return 1
        grep -qiE "error|lost|shutdown" "$root/$1.out" && return 0
        sleep 0.1
    done
    return 1
}
for made in no yes; do
    drains_before=$(drains_in "$root/state/instance.log")
    hold "lost_$made" "$port"
    held_answers "lost_$made" ONE || fail "no-systemd, lock folder lost ($made): no answer: $(cat "$root/lost_$made.out")"
    lock_removed
    # (-p: the door, which watches the folder, may have made it again already.)
    [ "$made" = no ] || as_instance mkdir -p -m 0700 "$lock"
    no_systemd_step --restart "$data" || fail "no-systemd restart, lock folder lost ($made): $(cat "$root/no-systemd.out")"
    ! grep -q "lock folder $lock made" "$root/no-systemd.out" || fail "the step made the lock folder beside a live engine"
    # The first attachment finds the folder lost: it waits for the drain, then is served.
    started=$(date +%s%N)
    probe_answers || fail "no-systemd restart, lock folder lost ($made): no attachment: $(tail -n 5 "$root/state/instance.log")"
    lost_probe_ms="${lost_probe_ms:+$lost_probe_ms, }$(ms_since "$started") ms"
    held_fails "lost_$made" || fail "the engine of the lost lock folder still serves beside the new one ($made)"
    [ "$(drains_in "$root/state/instance.log")" -eq $((drains_before + 1)) ] ||
        fail "no-systemd restart, lock folder lost ($made): no drain: $(tail -n 5 "$root/state/instance.log")"
    [ "$(stat -c '%U %a' "$lock")" = "$db_account 700" ] || fail "the lock folder is $(stat -c '%U %a' "$lock") after the restart ($made)"
    eval "fd=\$held_fd_lost_$made"
    exec {fd}>&-
done


# 8b. From the layout of earlier versions, without systemd: the state folder, the security
# database and the log the instance's account's, the lock folder in the state folder, a door on
# it (its log opened by its path) serving a held connection. The step ends that door and the
# engines on the old lock folder before its door serves, removes the folder, and takes the rest
# as root's; the next attachment is served.
kill -TERM "$(door_pid)"
for _ in $(seq 1 100); do [ -z "$(ss -Hltn "sport = :$port")" ] && break; sleep 0.1; done
chown "$db_account:$db_account" "$root/state" "$root/state/security3.fdb" "$root/state/instance.log"
chmod 0700 "$root/state"
chmod 0600 "$root/state/security3.fdb" "$root/state/instance.log"
as_instance mkdir -m 0700 "$root/state/lock"
old_door=$(sed -n 's/^ExecStart=//p' "$units/tessaline-firebird.service" | sed "s| --lock [^ ]*| --lock $root/state/lock|")
# shellcheck disable=SC2086
(cd / && as_instance env -i PATH="$PATH" sh -c 'exec setsid "$0" "$@" </dev/null >/dev/null 2>&1 &' \
    $old_door --log "$root/state/instance.log")
for _ in $(seq 1 100); do [ -n "$(ss -Hltn "sport = :$port")" ] && break; sleep 0.1; done
hold old_layout "$port"
held_answers old_layout ONE || fail "earlier layout: the held connection got no answer: $(cat "$root/old_layout.out")"
[ -n "$(grep -lF "$root/state/lock/" /proc/[0-9]*/maps 2>/dev/null)" ] || fail "earlier layout: no engine on the old lock folder"
no_systemd_step "$data" || fail "earlier layout: $(cat "$root/no-systemd.out")"
grep -q "lock folder of earlier versions $root/state/lock removed (its engines ended first" "$root/no-systemd.out" ||
    fail "earlier layout: the old lock folder's engines were not ended: $(cat "$root/no-systemd.out")"
[ ! -e "$root/state/lock" ] || fail "earlier layout: the old lock folder is left"
[ -z "$(grep -lF "$root/state/lock/" /proc/[0-9]*/maps 2>/dev/null)" ] || fail "earlier layout: an engine still uses the old lock folder"
[ "$(stat -c '%U:%G %a' "$root/state") $(stat -c '%U:%G %a' "$root/state/security3.fdb") $(stat -c '%U:%G %a' "$root/state/instance.log")" = \
    "root:$db_account 710 root:$db_account 640 root:root 600" ] ||
    fail "earlier layout: the state folder, security database and log are $(stat -c '%U:%G %a' "$root/state" "$root/state/security3.fdb" "$root/state/instance.log" | paste -sd' ')"
tr '\0' ' ' <"/proc/$(door_pid)/cmdline" | grep -qF -- " --lock $lock " || fail "earlier layout: the door serving is not on $lock"
probe_answers || fail "earlier layout: no attachment after the step: $(cat "$root/probe.out")"
eval "exec ${held_fd_old_layout}>&-"

# 9. The security database cut after its creation (as a making of an earlier version left it when
# its time ran out: no users' table, the account's), then replaced by a file that is no database
# (a backup stream): each time the next run makes it again, says so, and the workstations' and
# the service's logins attach through the door.
backup_stream_made
for broken in half-made no-database; do
    security_broken "$broken"
    case $broken in
    half-made) said="was half made" ;;
    no-database) said="was no database" ;;
    esac
    no_systemd_installer || fail "$broken: the next run failed: $(cat "$root/installer.err")"
    grep -q "security database $root/state/security3.fdb $said.*: made again" "$root/installer.out" ||
        fail "$broken: the run did not say it made the security database again: $(cat "$root/installer.out")"
    [ "$(stat -c '%U:%G %a' "$root/state/security3.fdb")" = "root:$db_account 640" ] ||
        fail "$broken: the security database made again is $(stat -c '%U:%G %a' "$root/state/security3.fdb")"
    [ "$(find "$root/state" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | paste -sd' ')" = "databases engines instance.log security3.fdb" ] ||
        fail "$broken: the state folder holds: $(find "$root/state" -mindepth 1 -maxdepth 1 -printf '%f ')"
    logins_attach || fail "$broken: the logins do not attach after the security database was made again: $(cat "$root/logins")"
done

passed="the door restarted in place without systemd in $restart_ms ms, and with the lock folder lost (made again before it or not) without an engine beside the old one, the first attachment after it (through the drain) in $lost_probe_ms; the earlier layout's door replaced; the security database made again when half made and when no database"
