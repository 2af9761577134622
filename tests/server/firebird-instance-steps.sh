#!/usr/bin/env bash
# The suite's own Firebird instance as the installer makes it, in a temporary prefix: every path
# of the instance (its configuration root, state and lock folders, units) and of the suite (data
# folder, registry, runtime folder) lies in it. The test plays systemd from the units the step
# wrote: it reads the socket unit's ListenStream lines (Accept=no) and the service unit's User,
# Group, UMask and ExecStart (the door), holds those addresses as root and hands them to the door
# as that account, starting the door again whenever it ends. Every group of cases starts on an
# installation of its own (accounts, port and prefix of its own, so that the groups run side by
# side), the installer run once under that stand-in and a probe user (PROBE, as the service's
# would) made in the instance's security database; then the group's cases, each in its own file
# beside this one (instance-cases-<group>.sh):
#   install: what the installer made (the port, the settings, the folders' owners and modes, the
#     users), a site created beside a held connection, what a member may not change, a member's
#     folder exchanged with a link to the state folder, the service manager's writes refused, a
#     second run changing nothing, the states the instance's step refuses before any change;
#   carry: the carry-over from the earlier layout, interrupted;
#   carryrefusals: the carry-over refused before any change, and an embedded database handed
#     over (the carry-over's helpers in instance-carry-common.sh);
#   door: the door in front of the engines (nobody, idle and silent connections, the security
#     database refused, restarts under the same socket, the lock folder lost under a held
#     connection);
#   writers: two writers of a site across the lock folder's loss, the door's restart and an
#     engine's abort;
#   nosystemd: the door the step starts without systemd, started again in place, the lock folder
#     lost, the earlier layout's door replaced, the security database made again by the
#     installer when half made and when no database;
#   users: the instance's step run alone (as at boot, --restart) over a security database half
#     made or no database: refused, naming the installer step, the users kept for it to make.
# The machine's Firebird configuration and security database are compared byte for byte before
# and after. Run as root: the accounts it makes (the instance's, the service's, a group and a
# member) are removed at the end.
#
# Usage: firebird-instance-steps.sh <source root> <programs folder> <test helpers folder> <group>
#   <group>: install, carry, carryrefusals, door, writers, nosystemd or users.
# Exit status 0 when every check passed, 77 when not run as root or when a needed tool is
# missing.
# The names the groups of cases use are set here (SC2034).
# shellcheck disable=SC2034,SC2120
set -euo pipefail
# The last command whose failure ends the run (set -e), named by the exit trap: a check that
# fails without its own words says where.
set -E
trap 'failed_at="${BASH_SOURCE[0]##*/}:$LINENO: $BASH_COMMAND"' ERR

source_root=$1
bin=$2
helpers=$3
cases=${4:-}
case "$cases" in
install | carry | carrykilled | carryrefusals | door | writers | nosystemd | users) ;;
*) echo "Unknown group of cases: ${cases:-none} (install, carry, carrykilled, carryrefusals, door, writers, nosystemd or users)" >&2; exit 2 ;;
esac
. "$source_root/tests/support/root-only.sh"
. "$source_root/tests/support/door-instance.sh"
root_with_tools "the instance's step makes accounts and runs engines under them" \
    systemd-socket-activate setpriv isql-fb ss /usr/sbin/firebird

root=$(mktemp -d /tmp/tessaline-instance-XXXXXX)
chmod 755 "$root"
suffix=$$
db_account="tess-idb-$suffix"
account="tess-isv-$suffix"
group="tess-igr-$suffix"
member="tess-imb-$suffix"
made_accounts=()
made_group=""
activators=()
cleanup() {
    # A check that ends the run without its own words (set -e) is named by its command.
    local status=$? last=$BASH_COMMAND
    [ "$status" = 0 ] || [ "$status" = 77 ] || [ "$last" = "exit 1" ] ||
        echo "FAILED: ended with status $status at ${failed_at:-$last}" >&2
    touch "$root/door.stop" "$root/toggle.stop" "$root/writers.stop" 2>/dev/null || true
    for pid in "${activators[@]}" $(cat "$root"/activator-*.pid 2>/dev/null); do
        kill "$pid" 2>/dev/null || true
    done
    # The door and the engines run as the instance's account: ended by their ids, each account
    # removed (tried again while another test's change holds the account files).
    remove_accounts "${made_accounts[@]}"
    remove_groups "$db_account" ${made_group:+"$made_group"}
    rm -rf "$root"
}
trap cleanup EXIT
. "$source_root/tests/support/overdue.sh"
overdue_after "${TESSALINE_OVERDUE_SECONDS:-0}"

fail() {
    echo "FAILED: $*" >&2
    for log in installer.out installer.err systemctl.log journal.log; do
        [ ! -s "$root/$log" ] || { echo "--- $log" >&2; tail -n 40 "$root/$log" >&2; }
    done
    exit 1
}

# The machine's own Firebird server: its configuration and security database, byte for byte.
machine_files=(/etc/firebird/3.0/firebird.conf /etc/firebird/3.0/databases.conf
    /var/lib/firebird/3.0/system/security3.fdb)
machine_hashes() {
    for file in "${machine_files[@]}"; do
        if [ -e "$file" ]; then sha256sum "$file"; else echo "missing $file"; fi
    done
}
machine_before=$(machine_hashes)

groupadd --system "$group"
made_group=$group
made_accounts+=("$member" "$account" "$db_account")
useradd --system --gid "$group" --no-create-home --shell /usr/sbin/nologin "$member"
for needed in "$helpers/make_site" "$helpers/exchange_folders" "$bin/firebird/firebird.conf" "$source_root/install/Tessaline.sql"; do
    setpriv --reuid="$member" --regid="$group" --clear-groups test -r "$needed" ||
        { echo "SKIPPED: the accounts of the group cannot read $needed" >&2; exit 77; }
done

# A port free on both loopback sides.
. "$source_root/tests/support/free-port.sh"
port=$(free_port) || fail "no free port"

. "$source_root/tests/support/instance-prefix.sh"
instance_prefix "$root" "$db_account" "$port" "$root/systemd-runtime" "$bin"
mkdir -p "$TESSALINE_SYSTEMD_RUNTIME"
data="$PUBLIC/Documents/Korval/Tessaline"
# The instance's databases: a folder of its account alone, which the machine settings name.
dbs="$root/state/databases"
units="$root/units"

# systemd's stand-in: systemctl records what it is asked and starts the socket unit's stand-in.
cat >"$root/bin/systemctl" <<EOF
#!/bin/sh
echo "\$*" >>"$root/systemctl.log"
case "\$1" in
is-active) [ -s "$root/activator-\${3:-\$2}.pid" ] && kill -0 "\$(cat "$root/activator-\${3:-\$2}.pid")" 2>/dev/null ;;
start) "\$0" is-active "\$2" || exec bash "$root/bin/activate" "\$2" ;;
restart) exec bash "$root/bin/activate" "\$2" ;;
try-restart) [ ! -s "$root/door.pid" ] || kill "\$(cat "$root/door.pid")" 2>/dev/null || true ;;
esac
EOF
chmod 755 "$root/bin/systemctl"
# The socket unit $1, Accept=no, as systemd runs it: its ListenStream addresses held as root for
# as long as the stand-in runs, handed to the service's ExecStart (the door) as that unit's
# account, LISTEN_FDS and LISTEN_PID naming them; a door that ends is started again with the
# same sockets (KillMode=process: the engines it started go on), so that the test can restart
# the door under a socket that never closes.
cat >"$root/bin/activate" <<'EOF'
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
units=$TESSALINE_UNIT_DIR
socket=$units/$1
service=$units/${1%.socket}.service
key() { sed -n "s/^$2=//p" "$1"; }
pidfile=$here/activator-$1.pid
[ ! -s "$pidfile" ] || kill "$(cat "$pidfile")" 2>/dev/null || true
[ "$(key "$socket" Accept)" = no ] || { echo "Accept=no expected" >&2; exit 1; }
[ "$(key "$service" KillMode)" = process ] || { echo "KillMode=process expected" >&2; exit 1; }
listen=()
for address in $(key "$socket" ListenStream); do listen+=(-l "$address"); done
user=$(key "$service" User)
group=$(key "$service" Group)
umask_value=$(key "$service" UMask)
exec_start=$(key "$service" ExecStart)
[ "$(key "$service" StandardError)" = journal ] || { echo "StandardError=journal expected" >&2; exit 1; }
{
    echo '#!/bin/bash'
    # The unit's command line is words, never patterns (systemd expands none).
    echo 'set -f'
    echo "umask ${umask_value:-0022}"
    echo "while [ ! -e $here/door.stop ]; do"
    # The door's own pid in LISTEN_PID: the shell that execs it.
    echo "    bash -c 'exec setpriv --reuid=$user --regid=$group --clear-groups env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LISTEN_FDS=\$LISTEN_FDS LISTEN_PID=\$\$ \"\$@\"' door $exec_start </dev/null >>$here/journal.log 2>&1 &"
    echo "    echo \$! >$here/door.pid"
    echo "    wait \$! || true"
    echo "    sleep 0.05"
    echo "done"
} >"$here/bin/door-loop"
chmod 755 "$here/bin/door-loop"
setsid systemd-socket-activate "${listen[@]}" "$here/bin/door-loop" \
    </dev/null >>"$here/activator.log" 2>&1 &
echo $! >"$pidfile"
EOF

installer() {
    "$source_root/install/install-service-account.sh" "$data" "$account" "$group" \
        >"$root/installer.out" 2>"$root/installer.err"
}
as_member() { setpriv --reuid="$member" --regid="$group" --clear-groups "$@"; }
as_instance() { setpriv --reuid="$db_account" --regid="$db_account" --clear-groups "$@"; }
machine_ini() { tr -d '\r' <"$TESSALINE_REGISTRY_DIR/machine.ini"; }
# The engines' lock folder, in their own folder of the state folder.
lock="$root/state/engines/lock"
# The lock folder removed under live engines. The door, which watches it, drains and makes it
# again, and the engines their files in it, while rm may still be at work there: what rm could
# not take was made after the loss.
lock_removed() { rm -rf "$lock" 2>/dev/null || true; }
# The door's drain lines in the log $1, counted: the lock folder lost or changed, an engine that
# ended mid-work, a file of the lock folder gone.
drains_in() { grep -cE "perdu ou changé|en plein travail|du dossier des verrous" "$1" || true; }
# What the instance's step wrote, to tell that a second run changes nothing.
# (The security database's header changes with every attachment, its lock folder with every
# engine: their owners and modes are compared.)
instance_state() {
    find "$root/etc" "$units" -printf '%p %u:%g %m %s %T@ %l\n' | sort
    find "$root/state" "$lock" -maxdepth 0 -printf '%p %u:%g %m\n'
    find "$root/state" -mindepth 1 -path "$lock" -prune -o -printf '%p %u:%g %m\n' | sort
    find "$root/etc" "$units" -type f -exec sha256sum {} + | sort
}

# Every group starts on the installation the installer made under the stand-in.
installer || fail "the installer failed: $(cat "$root/installer.err")"
# Whether the machine has ::1, where the socket unit holds the port's twin.
ipv6=""
! grep -qs '^0\{31\}1 ' /proc/net/if_inet6 || ipv6=yes

# The security database holds the suite's users alone: the workstations' and the service's.
users=$(printf 'SET HEADING OFF;\nSELECT TRIM(SEC$USER_NAME) FROM SEC$USERS;\n' |
    as_instance env FIREBIRD="$root/etc/firebird" FIREBIRD_LOCK="$lock" ISC_USER=SYSDBA \
        isql-fb -q -b "$root/state/security3.fdb" | sed '/^[[:space:]]*$/d; s/[[:space:]]//g')
[ "$(echo "$users" | sort | paste -sd' ')" = "TESSALINE TESSALINE_SERVICE" ] || fail "users of the instance: $users"

# The probe's user, made as the step makes users. The security database is read-only: not even
# the engine's administrator changes a user in it until it is opened, as the step opens it for its
# own changes.
security_tool() {
    as_instance env FIREBIRD="$root/etc/firebird" FIREBIRD_LOCK="$lock" ISC_USER=SYSDBA "$@"
}
if printf "CREATE USER PROBE PASSWORD 'probe-pw' USING PLUGIN Srp;\nCOMMIT;\n" |
    security_tool isql-fb -q -b "$root/state/security3.fdb" >/dev/null 2>&1; then
    fail "a user was made in the instance's security database while the step had left it read-only"
fi
# Its file is closed to the account besides: opened (root:<group> 0660) as the step opens it.
if security_tool gfix -mode read_write "$root/state/security3.fdb" 2>/dev/null; then
    fail "the instance's account wrote the security database's header while the step had left it closed"
fi
chmod 0660 "$root/state/security3.fdb"
security_tool gfix -mode read_write "$root/state/security3.fdb" || fail "the security database could not be opened"
printf "CREATE USER PROBE PASSWORD 'probe-pw' USING PLUGIN Srp;\nCOMMIT;\n" |
    security_tool isql-fb -q -b "$root/state/security3.fdb" || fail "the probe user was not made"
security_tool gfix -mode read_only "$root/state/security3.fdb" || fail "the security database could not be closed again"
chmod 0640 "$root/state/security3.fdb"

# What a member holds: the workstations' user, whose password it deciphers from the machine
# settings (the pass phrase is in every program).
as_member_alone() { setpriv --reuid="$member" --regid="$group" --clear-groups -- "$@"; }
held=$(as_member_alone "$helpers/machine_password") || fail "the member did not read the machine settings"
held_user=$(sed -n 1p <<<"$held")
held_password=$(sed -n 2p <<<"$held")
as_workstations() {
    as_member_alone env ISC_USER="$held_user" ISC_PASSWORD="$held_password" isql-fb -q -b "127.0.0.1/$port:$dbs/Tessaline.fdb"
}
as_probe() {
    ISC_USER=PROBE ISC_PASSWORD=probe-pw isql-fb -q -b "127.0.0.1/$port:$dbs/Tessaline.fdb"
}
member_sql() {
    as_member_alone env ISC_USER="$held_user" ISC_PASSWORD="$held_password" isql-fb -q -b "$@"
}
# A site made by the suite's own client as a member of the group, through the machine settings:
# its file name.
site_made() {
    as_member env XDG_RUNTIME_DIR="$root/member-runtime" "$helpers/make_site" "$1" 2>"$root/make_site.err"
}

# The service manager's writes (a member's database of its own, its backup and nbackup asked
# to write files of the instance) and the instance's account itself writing there: nothing of the
# instance changes (engines_refused <label> <runner>…).
member_database_made() {
    printf "CREATE DATABASE '127.0.0.1/%s:%s/member-svc.fdb';\nCREATE TABLE MEMBER_MARK (N INTEGER);\nCOMMIT;\n" "$port" "$dbs" |
        member_sql >/dev/null || fail "the member could not make a database of its own through the instance"
}
instance_files() {
    find "$root/state" -mindepth 1 -maxdepth 1 -printf '%f %u:%g %m\n' | sort
    sha256sum "$root/state/security3.fdb" "$root/etc/firebird"/*.conf
    [ ! -e "$root/state/instance.log" ] || head -c "$1" "$root/state/instance.log" | sha256sum
}
log_size() { stat -c %s "$root/state/instance.log" 2>/dev/null || echo 0; }
# The service manager's two writers, as the account the prefix $1 names, to the output file $2.
# (An engine whose nbackup cannot open its output file never answers: the client gives up after
# 10 s, and the engines left waiting are ended after the calls.)
service_writes() {
    local runner=$1 output=$2
    $runner env ISC_USER="$held_user" ISC_PASSWORD="$held_password" timeout -k 2 10 fbsvcmgr "127.0.0.1/$port:service_mgr" \
        action_backup dbname "$dbs/member-svc.fdb" bkp_file "$output" 2>&1 && echo "BACKUP WRITTEN"
    $runner env ISC_USER="$held_user" ISC_PASSWORD="$held_password" timeout -k 2 10 fbsvcmgr "127.0.0.1/$port:service_mgr" \
        action_nbak dbname "$dbs/member-svc.fdb" nbk_file "$output" nbk_level 0 2>&1 && echo "NBACKUP WRITTEN"
}
# The engines that started after the list $1 of engines and still run, ended (TERM, then KILL).
end_engines_since() {
    local pid left
    for _ in $(seq 50); do
        left=""
        for pid in $({ pgrep -u "$db_account" -x firebird || true; } | sort -n); do
            grep -qx "$pid" <<<"$1" || left="$left $pid"
        done
        [ -n "$left" ] || return 0
        # shellcheck disable=SC2086
        kill -TERM $left 2>/dev/null || true
        sleep 0.1
    done
    # shellcheck disable=SC2086
    kill -KILL $left 2>/dev/null || true
}
as_root() { "$@"; }
engines_refused() {
    local size before said output runner label=$1
    shift
    size=$(log_size)
    before=$(instance_files "$size")
    engines_before=$({ pgrep -u "$db_account" -x firebird || true; } | sort -n)
    local outputs=("$root/state/security3.fdb" "$root/state/instance.log" "$root/state/made-by-backup.fbk"
        "$root/etc/firebird/firebird.conf" "$root/etc/firebird/made-by-backup.fbk")
    for runner in "$@"; do
        # The outputs side by side: each nbackup that cannot open its file waits out its 10 s.
        local n=0 writers=()
        for output in "${outputs[@]}"; do
            { service_writes "$runner" "$output" >"$root/said-$n" || true; } &
            writers+=($!)
            n=$((n + 1))
        done
        wait "${writers[@]}" || true
        n=0
        for output in "${outputs[@]}"; do
            said=$(cat "$root/said-$n")
            rm -f "$root/said-$n"
            n=$((n + 1))
            ! grep -q WRITTEN <<<"$said" || fail "$label: the service manager wrote $output for $runner: $said"
            # Root's backup reached the engine, which could not open the file.
            [ "$runner" = as_member_alone ] || grep -q "cannot open backup file" <<<"$said" ||
                fail "$label: root's backup to $output was refused for another reason: $said"
        done
    done
    end_engines_since "$engines_before"
    [ "$(instance_files "$size")" = "$before" ] ||
        fail "$label: files of the instance changed: $(diff <(echo "$before") <(instance_files "$size") | head -n 10)"
    # The instance's account itself, as any engine runs.
    for output in "$root/state/security3.fdb" "$root/state/instance.log" "$root/state/made-by-engine" \
        "$root/etc/firebird/firebird.conf"; do
        ! as_instance sh -c ': >>"$0"' "$output" 2>/dev/null || fail "$label: the instance's account may write $output"
    done
    ! as_instance ln -sfT "$dbs" "$root/state/security3.fdb" 2>/dev/null || fail "$label: the instance's account replaced the security database"
    ! as_instance rm -f "$root/state/security3.fdb" 2>/dev/null || fail "$label: the instance's account removed the security database"
    [ "$(printf 'SET HEADING OFF;\nSELECT CURRENT_USER FROM RDB$DATABASE;\n' | as_workstations | tr -d ' \n')" = "$held_user" ] ||
        fail "$label: the workstations' login no longer attaches"
    [ "$(instance_files "$size")" = "$before" ] || fail "$label: files of the instance changed"
}

# Connections through the door.
journal="$root/journal.log"
engines_running() { { pgrep -u "$db_account" -x firebird || true; } | wc -l; }
# A connection of the probe's user held open, isql reading statements from a fifo: hold <name>
# <port>; asked with held_answers <name> <word>, true once the word came back.
hold() {
    local fd
    mkfifo "$root/$1.in"
    ISC_USER=PROBE ISC_PASSWORD=probe-pw isql-fb -q "127.0.0.1/$2:$dbs/Tessaline.fdb" \
        <"$root/$1.in" >"$root/$1.out" 2>&1 &
    exec {fd}>"$root/$1.in"
    eval "held_fd_$1=$fd"
}
held_answers() {
    local fd
    eval "fd=\$held_fd_$1"
    echo "SELECT '$2' FROM RDB\$DATABASE;" >&"$fd" || return 1
    for _ in $(seq 1 100); do grep -q "$2" "$root/$1.out" && return 0; sleep 0.1; done
    return 1
}
# The probe's user attaches and reads who it is; what it was told is kept when it fails.
probe_answers() {
    local said
    said=$(printf 'SET HEADING OFF;\nSELECT CURRENT_USER FROM RDB$DATABASE;\n' | as_probe 2>&1) || true
    [ "$(tr -d ' \n' <<<"$said")" = PROBE ] || { printf '%s\n' "$said" >"$root/probe.out"; return 1; }
}
ms_since() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
# nobody tries to take either side of the port every 40 ms (toggle_port <port>); the sockets of the
# port.
toggle_port() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c '
        while [ ! -e "$1" ]; do
            timeout 1 systemd-socket-activate -l "127.0.0.1:$0" true >/dev/null 2>&1 && echo taken
            timeout 1 systemd-socket-activate -l "[::1]:$0" true >/dev/null 2>&1 && echo taken6
            sleep 0.04
        done' "$1" "$root/toggle.stop" >>"$root/toggle.out" 2>&1 &
    toggler=$!
}
socket_inode() { ss -Hltne "sport = :$port" | grep -o 'ino:[0-9]*' | sort | paste -sd' '; }
# The IPv4 side's alone: the door started again in place listens on its [::1] twin too (to hand it
# on), which it held bound before.
socket_inode4() { ss -Hltne "sport = :$port" | awk -v at="127.0.0.1:$port" '$4 == at' | grep -o 'ino:[0-9]*'; }

# A backup stream of the member's database (member_database_made), made while the workstations'
# login the test read still holds.
backup_stream_made() {
    ISC_USER="$held_user" ISC_PASSWORD="$held_password" gbak -b "127.0.0.1/$port:$dbs/member-svc.fdb" "$root/stream.fbk" ||
        fail "no backup stream of the member's database"
}
# The instance's security database broken as $1 says: half-made (cut after its creation, as a
# making of an earlier version left it when its time ran out: no users' table, the account's),
# no-database (the backup stream, backup_stream_made, in its place) or missing.
security_broken() {
    case $1 in
    half-made)
        printf "CREATE DATABASE '%s';\n" "$dbs/half-made.fdb" | security_tool isql-fb -q -b ||
            fail "no database cut after its creation"
        mv -T "$dbs/half-made.fdb" "$root/state/security3.fdb"
        chmod 0600 "$root/state/security3.fdb" ;;
    no-database)
        cp "$root/stream.fbk" "$root/state/security3.fdb" ;;
    missing) rm -f "$root/state/security3.fdb" ;;
    esac
}

# The installer without systemd, and the logins it keeps.
no_systemd_installer() {
    TESSALINE_SYSTEMD_RUNTIME="$root/none" "$source_root/install/install-service-account.sh" "$data" "$account" "$group" \
        >"$root/installer.out" 2>"$root/installer.err"
}
# Each login the step keeps ("<user> <password>", the workstations' as a member reads it, the
# service's as root reads its login file) attaches Tessaline.fdb through the door.
logins_attach() {
    local user password
    mkdir -p -m 0700 "$root/login-read"
    tr -d '\r' <"$TESSALINE_REGISTRY_DIR/service/login.ini" >"$root/login-read/machine.ini"
    { as_member_alone "$helpers/machine_password" | paste -sd' '
      TESSALINE_REGISTRY_DIR="$root/login-read" "$helpers/machine_password" | paste -sd' '; } >"$root/logins"
    [ "$(wc -l <"$root/logins")" = 2 ] || return 1
    while read -r user password; do
        [ "$(printf 'SET HEADING OFF;\nSELECT CURRENT_USER FROM RDB$DATABASE;\n' |
            ISC_USER=$user ISC_PASSWORD=$password isql-fb -q -b "127.0.0.1/$port:$dbs/Tessaline.fdb" 2>&1 | tr -d ' \n')" = "$user" ] ||
            return 1
    done <"$root/logins"
}


# The group's cases; each sets passed to what it saw. (They use the names set above.)
passed=""
# shellcheck source=/dev/null
. "$source_root/tests/server/instance-cases-$cases.sh"

# The machine's own server untouched.
[ "$(machine_hashes)" = "$machine_before" ] || fail "the machine's Firebird files changed: $(diff <(echo "$machine_before") <(machine_hashes))"
echo "PASSED ($cases): instance on 127.0.0.1/$port${ipv6:+ (its twin [::1]/$port held)}; $passed; the machine's Firebird files unchanged"
