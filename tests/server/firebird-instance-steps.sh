#!/usr/bin/env bash
# The suite's own Firebird instance as the installer makes it, in a temporary prefix: every path
# of the instance (its configuration root, state and lock folders, units, tmpfiles line) and of
# the suite (data folder, registry, runtime folder) lies in it. The test plays systemd from the
# units the step wrote: it reads the socket unit's ListenStream lines and the service unit's
# User, Group, Environment, UMask, ExecStart and standard output/error, holds those addresses as
# root, and for each connection runs ExecStart as that account with the connection on its
# standard input (Accept=yes). Through it the suite's own client (make_site, with the machine
# settings the step wrote) creates a site database while another connection stays attached.
# The machine's Firebird configuration and security database are compared byte for byte
# before and after. Run as root: the accounts it makes (the instance's, the service's, a group
# and a member) are removed at the end.
#
# Usage: firebird-instance-steps.sh <source root> <programs folder> <test helpers folder>
# Exit status 0 when every check passed, 77 when not run as root or when a needed tool is
# missing.
set -euo pipefail

source_root=$1
bin=$2
helpers=$3
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: the instance's step makes accounts and runs engines under them: run as root" >&2
    exit 77
fi
for tool in systemd-socket-activate setpriv isql-fb ss /usr/sbin/firebird; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing" >&2; exit 77; }
done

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
    for pid in "${activators[@]}" $(cat "$root"/activator-*.pid 2>/dev/null); do
        kill "$pid" 2>/dev/null || true
    done
    # The engines the stand-in started run as the instance's account: ended by their ids.
    for _ in $(seq 1 50); do
        pids=$(pgrep -u "$db_account" 2>/dev/null || true)
        [ -n "$pids" ] || break
        # shellcheck disable=SC2086
        kill $pids 2>/dev/null || true
        sleep 0.1
    done
    for made in "${made_accounts[@]}"; do userdel "$made" 2>/dev/null || true; done
    groupdel "$db_account" 2>/dev/null || true
    [ -z "$made_group" ] || groupdel "$made_group" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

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
for needed in "$helpers/make_site" "$bin/firebird/firebird.conf" "$source_root/install/Tessaline.sql"; do
    setpriv --reuid="$member" --regid="$group" --clear-groups test -r "$needed" ||
        { echo "SKIPPED: the accounts of the group cannot read $needed" >&2; exit 77; }
done

# A port free on both loopback sides.
port=""
for _ in $(seq 1 50); do
    candidate=$((20000 + RANDOM % 30000))
    [ -n "$(ss -Hltn "sport = :$candidate")" ] || { port=$candidate; break; }
done
[ -n "$port" ] || fail "no free port"

export PUBLIC="$root/public"
export TESSALINE_REGISTRY_DIR="$root/registry"
export TESSALINE_RUN_DIR="$root/run-tessaline" TESSALINE_TMPFILES_DIR="$root/tmpfiles.d"
export TESSALINE_INSTANCE_ACCOUNT=$db_account TESSALINE_INSTANCE_PORT=$port
export TESSALINE_INSTANCE_ROOT="$root/etc/firebird" TESSALINE_INSTANCE_STATE="$root/state"
export TESSALINE_INSTANCE_RUN="$root/run-firebird" TESSALINE_UNIT_DIR="$root/units"
export TESSALINE_SYSTEMD_RUNTIME="$root/systemd-runtime" TESSALINE_SYSTEMCTL="$root/bin/systemctl"
export TESSALINE_BUILD_DIR="$bin/.." FIREBIRD_TMP="$root/firebird-tmp"
unset TESSALINE_FIREBIRD_SERVER TESSALINE_FIREBIRD_SERVER_ACCOUNT ISC_USER ISC_PASSWORD FIREBIRD_LOCK
mkdir -p "$TESSALINE_REGISTRY_DIR" "$TESSALINE_SYSTEMD_RUNTIME" "$root/bin" "$FIREBIRD_TMP"
chmod 1777 "$FIREBIRD_TMP"
data="$PUBLIC/Documents/Korval/Tessaline"
units="$root/units"

# systemd's stand-in: systemctl records what it is asked and starts the socket unit's stand-in.
cat >"$root/bin/systemctl" <<EOF
#!/bin/sh
echo "\$*" >>"$root/systemctl.log"
case "\$1" in
is-active) [ -s "$root/activator-\${3:-\$2}.pid" ] && kill -0 "\$(cat "$root/activator-\${3:-\$2}.pid")" 2>/dev/null ;;
start) "\$0" is-active "\$2" || exec bash "$root/bin/activate" "\$2" ;;
restart) exec bash "$root/bin/activate" "\$2" ;;
esac
EOF
chmod 755 "$root/bin/systemctl"
# The socket unit $1, Accept=yes, as systemd runs it: its ListenStream addresses held as root,
# each connection handed to an instance of the template service on its standard input.
cat >"$root/bin/activate" <<'EOF'
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
units=$TESSALINE_UNIT_DIR
socket=$units/$1
service=$units/${1%.socket}@.service
key() { sed -n "s/^$2=//p" "$1"; }
pidfile=$here/activator-$1.pid
[ ! -s "$pidfile" ] || kill "$(cat "$pidfile")" 2>/dev/null || true
[ "$(key "$socket" Accept)" = yes ] || { echo "Accept=yes expected" >&2; exit 1; }
listen=()
for address in $(key "$socket" ListenStream); do listen+=(-l "$address"); done
user=$(key "$service" User)
group=$(key "$service" Group)
umask_value=$(key "$service" UMask)
exec_start=$(key "$service" ExecStart)
output=$(key "$service" StandardOutput)
error=$(key "$service" StandardError)
[ "$(key "$service" StandardInput)" = socket ] || { echo "StandardInput=socket expected" >&2; exit 1; }
redirect() {
    case "$2" in
    journal) echo "$1>>$here/journal.log" ;;
    null) echo "$1>/dev/null" ;;
    socket | inherit | "") ;;
    *) echo "unknown $2" >&2; exit 1 ;;
    esac
}
as_unit="setpriv --reuid=$user --regid=$group --clear-groups env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin"
{
    echo '#!/bin/sh'
    # The unit's command lines are words, never patterns (systemd expands none).
    echo 'set -f'
    echo "umask ${umask_value:-0022}"
    # ExecStartPost beside the engine, ExecStopPost once it has ended, as the unit's account.
    key "$service" ExecStartPost | while IFS= read -r post; do
        echo "$as_unit $post </dev/null $(redirect 1 "$output") $(redirect 2 "$error") &"
    done
    echo "$as_unit $(key "$service" Environment) $exec_start $(redirect 1 "$output") $(redirect 2 "$error")"
    key "$service" ExecStopPost | while IFS= read -r post; do
        echo "$as_unit $post </dev/null $(redirect 1 "$output") $(redirect 2 "$error")"
    done
} >"$here/bin/spawn"
chmod 755 "$here/bin/spawn"
setsid systemd-socket-activate "${listen[@]}" --accept --inetd "$here/bin/spawn" \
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
# What the instance's step wrote, to tell that a second run changes nothing.
# (The security database's header changes with every attachment, its lock folder with every
# engine: their owners and modes are compared.)
instance_state() {
    find "$root/etc" "$units" "$root/tmpfiles.d/tessaline-firebird.conf" -printf '%p %u:%g %m %s %T@ %l\n' | sort
    find "$root/state" "$root/run-firebird" -maxdepth 0 -printf '%p %u:%g %m\n'
    find "$root/state" -mindepth 1 -printf '%p %u:%g %m\n' | sort
    find "$root/etc" "$units" "$root/tmpfiles.d/tessaline-firebird.conf" -type f -exec sha256sum {} + | sort
}

# 1. The installer: the instance made, its socket started and waited for.
installer || fail "the installer failed"
grep -q "listening on 127.0.0.1/$port" "$root/installer.out" || fail "no listening line"
for asked in daemon-reload "enable tessaline-firebird.socket" "start tessaline-firebird.socket"; do
    grep -qx "$asked" "$root/systemctl.log" || fail "systemctl $asked was not run"
done
holders=$(ss -Hltne "sport = :$port" | awk '{ u = 0; for (i = 1; i <= NF; ++i) if ($i ~ /^uid:/) u = substr($i, 5); print $4, u }' | sort)
ipv6=""
! grep -qs '^0\{31\}1 ' /proc/net/if_inet6 || ipv6=yes
expected="127.0.0.1:$port 0${ipv6:+
[::1]:$port 0}"
[ "$holders" = "$expected" ] || fail "the port is held by: $holders"
grep -qx "DatabaseLocal=127.0.0.1/$port:" <(machine_ini) || fail "DatabaseLocal does not name the instance"
grep -qx "DatabaseServerAccount=$db_account" <(machine_ini) || fail "DatabaseServerAccount is not $db_account"
[ "$(stat -c %U "$data/Tessaline.fdb")" = "$db_account" ] || fail "Tessaline.fdb is not the instance's"
conf="$root/etc/firebird/firebird.conf"
[ "$(stat -c '%U %a' "$root/etc/firebird") $(stat -c '%U %a' "$conf")" = "root 755 root 644" ] ||
    fail "the configuration root is not root's alone"
[ "$(stat -c '%U %a' "$root/state")" = "$db_account 700" ] || fail "the state folder is not the instance's alone"
[ "$(stat -c '%U %a' "$root/run-firebird")" = "$db_account 700" ] || fail "the lock folder is not the instance's alone"

# The security database holds the suite's users alone: the workstations' and the service's.
users=$(printf 'SET HEADING OFF;\nSELECT TRIM(SEC$USER_NAME) FROM SEC$USERS;\n' |
    as_instance env FIREBIRD="$root/etc/firebird" FIREBIRD_LOCK="$root/run-firebird" ISC_USER=SYSDBA \
        isql-fb -q -b "$root/state/security3.fdb" | sed '/^[[:space:]]*$/d; s/[[:space:]]//g')
[ "$(echo "$users" | sort | paste -sd' ')" = "TESSALINE TESSALINE_SERVICE" ] || fail "users of the instance: $users"

# 2. Two connections at once: a client of the test's own stays attached while the suite's own
# client, as a member of the group, creates a site through the machine settings.
# The security database is read-only: not even the engine's administrator changes a user in it
# until it is opened, as the step opens it for its own changes.
security_tool() {
    as_instance env FIREBIRD="$root/etc/firebird" FIREBIRD_LOCK="$root/run-firebird" ISC_USER=SYSDBA "$@"
}
if printf "CREATE USER PROBE PASSWORD 'probe-pw' USING PLUGIN Srp;\nCOMMIT;\n" |
    security_tool isql-fb -q -b "$root/state/security3.fdb" >/dev/null 2>&1; then
    fail "a user was made in the instance's security database while the step had left it read-only"
fi
security_tool gfix -mode read_write "$root/state/security3.fdb" || fail "the security database could not be opened"
printf "CREATE USER PROBE PASSWORD 'probe-pw' USING PLUGIN Srp;\nCOMMIT;\n" |
    security_tool isql-fb -q -b "$root/state/security3.fdb" || fail "the probe user was not made"
security_tool gfix -mode read_only "$root/state/security3.fdb" || fail "the security database could not be closed again"
mkfifo "$root/held.in"
ISC_USER=PROBE ISC_PASSWORD=probe-pw isql-fb -q "127.0.0.1/$port:$data/Tessaline.fdb" \
    <"$root/held.in" >"$root/held.out" 2>&1 &
held=$!
exec 3>"$root/held.in"
echo "SELECT 'FIRST' FROM RDB\$DATABASE;" >&3
for _ in $(seq 1 200); do grep -q FIRST "$root/held.out" && break; sleep 0.1; done
grep -q FIRST "$root/held.out" || fail "the first connection got no answer: $(cat "$root/held.out")"
site=$(as_member env XDG_RUNTIME_DIR="$root/member-runtime" "$helpers/make_site" "Site de l'instance" 2>"$root/make_site.err") ||
    fail "make_site: $(cat "$root/make_site.err")"
[ -f "$data/$site" ] || fail "no site database $site"
[ "$(stat -c %U "$data/$site")" = "$db_account" ] || fail "the site is not the instance's"
echo "SELECT 'SECOND' FROM RDB\$DATABASE;" >&3
exec 3>&-
wait "$held" || true
grep -q SECOND "$root/held.out" || fail "the first connection did not outlive the second: $(cat "$root/held.out")"
engines=$(grep -c "^Spawned" "$root/activator.log" || true)
[ "$engines" -ge 2 ] || fail "$engines engines spawned"

# The databases are the engine's: a member of the group cannot read the application database.
if as_member head -c 1 "$data/Tessaline.fdb" >/dev/null 2>&1; then
    fail "a member of the group reads Tessaline.fdb ($(stat -c '%U:%G %a' "$data/Tessaline.fdb"))"
fi
# A site the member's workstation made: the engine gave it 0660, the unit takes the group's
# share back once the connection that made it has ended.
for _ in $(seq 1 100); do [ "$(stat -c %a "$data/$site")" = 600 ] && break; sleep 0.1; done
[ "$(stat -c %a "$data/$site")" = 600 ] ||
    fail "the site $site stays $(stat -c '%U:%G %a' "$data/$site") after the connection that made it"
if as_member head -c 1 "$data/$site" >/dev/null 2>&1; then
    fail "a member of the group reads the site $site"
fi

# What a member holds: the workstations' user, whose password it deciphers from the machine
# settings (the pass phrase is in every program). It cannot change that password, which would
# lock every workstation out, nor have a trigger change the password of a user that connects
# (the service's, here PROBE): the instance's users change only through the step.
as_member_alone() { setpriv --reuid="$member" --regid="$group" --clear-groups -- "$@"; }
held=$(as_member_alone "$helpers/machine_password") || fail "the member did not read the machine settings"
held_user=$(sed -n 1p <<<"$held")
held_password=$(sed -n 2p <<<"$held")
as_workstations() {
    as_member_alone env ISC_USER="$held_user" ISC_PASSWORD="$held_password" isql-fb -q -b "127.0.0.1/$port:$data/Tessaline.fdb"
}
as_probe() {
    ISC_USER=PROBE ISC_PASSWORD=probe-pw isql-fb -q -b "127.0.0.1/$port:$data/Tessaline.fdb"
}
said=$(printf "ALTER CURRENT USER SET PASSWORD 'taken-by-member';\nCOMMIT;\n" | as_workstations 2>&1) &&
    fail "the member changed the workstations' password: $said"
grep -q "read-only database" <<<"$said" || fail "the member's change was refused for another reason: $said"
printf 'SET TERM ^;\nCREATE TRIGGER TAKE_PASSWORD ON CONNECT AS BEGIN IF (CURRENT_USER = %s) THEN EXECUTE STATEMENT %s; END^\nSET TERM ;^\nCOMMIT;\n' \
    "'PROBE'" "'ALTER CURRENT USER SET PASSWORD ''taken-by-trigger'''" | as_workstations ||
    fail "the member's trigger was not made"
printf 'SELECT 1 FROM RDB$DATABASE;\n' | as_probe >/dev/null 2>&1 || true
printf 'DROP TRIGGER TAKE_PASSWORD;\nCOMMIT;\n' | as_workstations || fail "the member's trigger was not dropped"
[ "$(printf 'SET HEADING OFF;\nSELECT CURRENT_USER FROM RDB$DATABASE;\n' | as_probe | tr -d ' \n')" = PROBE ] ||
    fail "the trigger changed the password of the user that connected"
[ "$(printf 'SET HEADING OFF;\nSELECT CURRENT_USER FROM RDB$DATABASE;\n' | as_workstations | tr -d ' \n')" = "$held_user" ] ||
    fail "the workstations' password changed"

# 3. Another account cannot take either loopback side of the port from the stand-in, nor read a
# database.
for address in 127.0.0.1 ${ipv6:+[::1]}; do
    if setpriv --reuid=nobody --regid=nogroup --clear-groups timeout 3 \
        systemd-socket-activate -l "$address:$port" true >/dev/null 2>&1; then
        fail "nobody bound $address:$port"
    fi
done

# 4. Run again: nothing of the instance changes, nothing restarted.
before=$(instance_state)
: >"$root/systemctl.log"
installer || fail "the second run failed"
[ "$(instance_state)" = "$before" ] || fail "the second run changed: $(diff <(echo "$before") <(instance_state) | head -n 10)"
! grep -Eq "daemon-reload|restart" "$root/systemctl.log" || fail "the second run reloaded or restarted: $(cat "$root/systemctl.log")"
grep -q "Firebird users TESSALINE and TESSALINE_SERVICE: in place" "$root/installer.out" || fail "the user was made again"

# 5. The machine's own server untouched.
[ "$(machine_hashes)" = "$machine_before" ] || fail "the machine's Firebird files changed: $(diff <(echo "$machine_before") <(machine_hashes))"

# 6. Bad states the step refuses before any change, each in a prefix of its own.
instance_step() {
    TESSALINE_INSTANCE_ROOT="$1/etc" TESSALINE_INSTANCE_STATE="$1/state" TESSALINE_INSTANCE_RUN="$1/run" \
        TESSALINE_UNIT_DIR="$1/units" TESSALINE_TMPFILES_DIR="$1/tmpfiles" TESSALINE_INSTANCE_PORT=${2:-$port} \
        "$source_root/install/install-firebird-instance.sh" "$data" >"$1.out" 2>&1
}
refused() {
    local case_root=$1 expected=$2 port_given=${3:-}
    if instance_step "$case_root" "$port_given"; then fail "$case_root: accepted"; fi
    grep -q -- "$expected" "$case_root.out" || fail "$case_root: $(cat "$case_root.out")"
    [ ! -e "$case_root/etc/firebird.conf" ] || fail "$case_root: firebird.conf written"
}
free=""
for _ in $(seq 1 50); do
    candidate=$((20000 + RANDOM % 30000))
    [ -n "$(ss -Hltn "sport = :$candidate")" ] || { free=$candidate; break; }
done
setpriv --reuid=nobody --regid=nogroup --clear-groups \
    systemd-socket-activate -l "127.0.0.1:$free" sleep 600 </dev/null >/dev/null 2>&1 &
activators+=($!)
for _ in $(seq 1 100); do [ -n "$(ss -Hltn "sport = :$free")" ] && break; sleep 0.1; done
case_root="$root/cases/held"
mkdir -p "$case_root"
refused "$case_root" "port $free is held by the account nobody (65534)" "$free"
case_root="$root/cases/root-of-another"
mkdir -p "$case_root/etc"
chown "$member" "$case_root/etc"
refused "$case_root" "$case_root/etc belongs to the account $member"
case_root="$root/cases/root-group-writable"
mkdir -p "$case_root/etc"
chmod 775 "$case_root/etc"
refused "$case_root" "may be written by its group"
case_root="$root/cases/state-of-another"
mkdir -p "$case_root/state"
chown "$member" "$case_root/state"
refused "$case_root" "$case_root/state belongs to the account $member"
case_root="$root/cases/state-link"
mkdir -p "$case_root" "$root/cases/elsewhere"
ln -s "$root/cases/elsewhere" "$case_root/state"
refused "$case_root" "$case_root/state is a symbolic link"
case_root="$root/cases/run-link"
mkdir -p "$case_root"
ln -s "$root/cases/elsewhere" "$case_root/run"
refused "$case_root" "$case_root/run is a symbolic link"

kill "${activators[@]}" 2>/dev/null || true
for _ in $(seq 1 100); do [ -z "$(ss -Hltn "sport = :$free")" ] && break; sleep 0.1; done
# 7. Without systemd: the units written, the engine's own listener started as the instance's
# account (127.0.0.1 only), and what that leaves open said.
case_root="$root/cases/no-systemd"
mkdir -p "$case_root"
TESSALINE_SYSTEMD_RUNTIME="$case_root/none" instance_step "$case_root" "$free" ||
    fail "no-systemd: $(cat "$case_root.out")"
grep -q "No systemd on this machine: the units are written" "$case_root.out" || fail "no-systemd: nothing said"
[ -f "$case_root/units/tessaline-firebird.socket" ] || fail "no-systemd: no socket unit"
held_by=$(ss -Hltne "sport = :$free" | awk '{ u = 0; for (i = 1; i <= NF; ++i) if ($i ~ /^uid:/) u = substr($i, 5); print $4, u }')
[ "$held_by" = "127.0.0.1:$free $(id -u "$db_account")" ] || fail "no-systemd: the port is held by $held_by"

echo "PASSED: instance on 127.0.0.1/$port${ipv6:+ and [::1]/$port}, $engines engines spawned, the machine's Firebird files unchanged"
