#!/usr/bin/env bash
# The suite's own Firebird instance as the installer makes it, in a temporary prefix: every path
# of the instance (its configuration root, state and lock folders, units) and of the suite (data
# folder, registry, runtime folder) lies in it. The test plays systemd from the units the step
# wrote: it reads the socket unit's ListenStream lines (Accept=no) and the service unit's User,
# Group, UMask and ExecStart (the door), holds those addresses as root and hands them to the door
# as that account, starting the door again whenever it ends. Through it the suite's own client
# (make_site, with the machine settings the step wrote) creates a site database while another
# connection stays attached. Then the door itself: nobody refused before any engine, idle
# connections beside an attachment, a silent connection closed, the security database refused to
# a member, the door started again under the same socket while nobody tries to take the port,
# the lock folder lost under a held connection and under two writers of one site, also after the
# door was stopped by TERM and started again, and an engine of a writer ended by an abort (every
# row acknowledged stored, gfix -v -full clean); and without systemd, the door the step starts
# beside a connection still served, started again in place, also with the lock folder lost
# (made again by the instance's account before it or not). The machine's Firebird
# configuration and security database are compared byte for byte before and after. Run as root:
# the accounts it makes (the instance's, the service's, a group and a member) are removed at the
# end.
#
# Usage: firebird-instance-steps.sh <source root> <programs folder> <test helpers folder>
# Exit status 0 when every check passed, 77 when not run as root or when a needed tool is
# missing.
set -euo pipefail

source_root=$1
bin=$2
helpers=$3
. "$source_root/tests/support/root-only.sh"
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
    touch "$root/door.stop" "$root/toggle.stop" "$root/writers.stop" 2>/dev/null || true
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
# What the instance's step wrote, to tell that a second run changes nothing.
# (The security database's header changes with every attachment, its lock folder with every
# engine: their owners and modes are compared.)
instance_state() {
    find "$root/etc" "$units" -printf '%p %u:%g %m %s %T@ %l\n' | sort
    find "$root/state" "$lock" -maxdepth 0 -printf '%p %u:%g %m\n'
    find "$root/state" -mindepth 1 -path "$lock" -prune -o -printf '%p %u:%g %m\n' | sort
    find "$root/etc" "$units" -type f -exec sha256sum {} + | sort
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
grep -qx "DatabaseFolder=$dbs/" <(machine_ini) || fail "DatabaseFolder does not name the instance's databases folder"
[ "$(stat -c %U "$dbs/Tessaline.fdb")" = "$db_account" ] || fail "Tessaline.fdb is not the instance's"
[ -z "$(find "$data" -iname '*.fdb' -print)" ] || fail "databases in the data folder: $(find "$data" -iname '*.fdb')"
[ "$(stat -c '%U %a' "$dbs")" = "$db_account 700" ] || fail "the databases folder is $(stat -c '%U %a' "$dbs"), not the instance's alone"
! getfacl -cp "$data" 2>/dev/null | grep -q "^user:$db_account:" || fail "the instance's account keeps an entry in the data folder's ACL"
conf="$root/etc/firebird/firebird.conf"
[ "$(stat -c '%U %a' "$root/etc/firebird") $(stat -c '%U %a' "$conf")" = "root 755 root 644" ] ||
    fail "the configuration root is not root's alone"
# The state folder and the security database are root's: the instance's account passes through
# the one and reads the other, and writes neither; its own folders are the engines' (the lock
# folder's) and the databases'.
[ "$(stat -c '%U:%G %a' "$root/state")" = "root:$db_account 710" ] ||
    fail "the state folder is $(stat -c '%U:%G %a' "$root/state"), not root's with $db_account passing through"
[ "$(stat -c '%U:%G %a' "$root/state/security3.fdb")" = "root:$db_account 640" ] ||
    fail "the security database is $(stat -c '%U:%G %a' "$root/state/security3.fdb"), not root's read by $db_account"
[ "$(stat -c '%U %a' "$root/state/engines")" = "$db_account 700" ] || fail "the engines' folder is not the instance's alone"
[ "$(stat -c '%U %a' "$lock")" = "$db_account 700" ] || fail "the lock folder is not the instance's alone"
[ "$(find "$root/state" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | paste -sd' ')" = "databases engines security3.fdb" ] ||
    fail "the state folder holds: $(find "$root/state" -mindepth 1 -maxdepth 1 -printf '%f ')"
grep -qx "DatabaseAccess = Restrict $dbs" "$conf" || fail "the engines may open databases outside $dbs: $(grep DatabaseAccess "$conf")"

# The security database holds the suite's users alone: the workstations' and the service's.
users=$(printf 'SET HEADING OFF;\nSELECT TRIM(SEC$USER_NAME) FROM SEC$USERS;\n' |
    as_instance env FIREBIRD="$root/etc/firebird" FIREBIRD_LOCK="$lock" ISC_USER=SYSDBA \
        isql-fb -q -b "$root/state/security3.fdb" | sed '/^[[:space:]]*$/d; s/[[:space:]]//g')
[ "$(echo "$users" | sort | paste -sd' ')" = "TESSALINE TESSALINE_SERVICE" ] || fail "users of the instance: $users"

# 2. Two connections at once: a client of the test's own stays attached while the suite's own
# client, as a member of the group, creates a site through the machine settings.
# The security database is read-only: not even the engine's administrator changes a user in it
# until it is opened, as the step opens it for its own changes.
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
mkfifo "$root/held.in"
ISC_USER=PROBE ISC_PASSWORD=probe-pw isql-fb -q "127.0.0.1/$port:$dbs/Tessaline.fdb" \
    <"$root/held.in" >"$root/held.out" 2>&1 &
held=$!
exec 3>"$root/held.in"
echo "SELECT 'FIRST' FROM RDB\$DATABASE;" >&3
for _ in $(seq 1 200); do grep -q FIRST "$root/held.out" && break; sleep 0.1; done
grep -q FIRST "$root/held.out" || fail "the first connection got no answer: $(cat "$root/held.out")"
engines=$({ pgrep -u "$db_account" -x firebird || true; } | wc -l)
[ "$engines" -ge 1 ] || fail "no engine serves the held connection"
site=$(as_member env XDG_RUNTIME_DIR="$root/member-runtime" "$helpers/make_site" "Site de l'instance" 2>"$root/make_site.err") ||
    fail "make_site: $(cat "$root/make_site.err")"
[ -f "$dbs/$site" ] || fail "no site database $site in $dbs"
[ "$(stat -c %U "$dbs/$site")" = "$db_account" ] || fail "the site is not the instance's"
echo "SELECT 'SECOND' FROM RDB\$DATABASE;" >&3
exec 3>&-
wait "$held" || true
grep -q SECOND "$root/held.out" || fail "the first connection did not outlive the second: $(cat "$root/held.out")"

# The databases are the engine's: a member of the group cannot read the application database.
if as_member head -c 1 "$dbs/Tessaline.fdb" >/dev/null 2>&1; then
    fail "a member of the group reads Tessaline.fdb ($(stat -c '%U:%G %a' "$dbs/Tessaline.fdb"))"
fi
# A site the member's workstation made: the engine gave it 0660, the unit takes the group's
# share back once the connection that made it has ended.
for _ in $(seq 1 100); do [ "$(stat -c %a "$dbs/$site")" = 600 ] && break; sleep 0.1; done
[ "$(stat -c %a "$dbs/$site")" = 600 ] ||
    fail "the site $site stays $(stat -c '%U:%G %a' "$dbs/$site") after the connection that made it"
if as_member head -c 1 "$dbs/$site" >/dev/null 2>&1; then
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
    as_member_alone env ISC_USER="$held_user" ISC_PASSWORD="$held_password" isql-fb -q -b "127.0.0.1/$port:$dbs/Tessaline.fdb"
}
as_probe() {
    ISC_USER=PROBE ISC_PASSWORD=probe-pw isql-fb -q -b "127.0.0.1/$port:$dbs/Tessaline.fdb"
}
said=$(printf "ALTER CURRENT USER SET PASSWORD 'taken-by-member';\nCOMMIT;\n" | as_workstations 2>&1) &&
    fail "the member changed the workstations' password: $said"
# The security database refuses the member's user (its guard), and is read-only besides.
grep -qE "TESSALINE_SECURITY_REFUSED|read-only database" <<<"$said" ||
    fail "the member's change was refused for another reason: $said"
printf 'SET TERM ^;\nCREATE TRIGGER TAKE_PASSWORD ON CONNECT AS BEGIN IF (CURRENT_USER = %s) THEN EXECUTE STATEMENT %s; END^\nSET TERM ;^\nCOMMIT;\n' \
    "'PROBE'" "'ALTER CURRENT USER SET PASSWORD ''taken-by-trigger'''" | as_workstations ||
    fail "the member's trigger was not made"
printf 'SELECT 1 FROM RDB$DATABASE;\n' | as_probe >/dev/null 2>&1 || true
printf 'DROP TRIGGER TAKE_PASSWORD;\nCOMMIT;\n' | as_workstations || fail "the member's trigger was not dropped"
[ "$(printf 'SET HEADING OFF;\nSELECT CURRENT_USER FROM RDB$DATABASE;\n' | as_probe | tr -d ' \n')" = PROBE ] ||
    fail "the trigger changed the password of the user that connected"
[ "$(printf 'SET HEADING OFF;\nSELECT CURRENT_USER FROM RDB$DATABASE;\n' | as_workstations | tr -d ' \n')" = "$held_user" ] ||
    fail "the workstations' password changed"

# 2b. A member exchanging a folder of its own in the data folder with a link to the instance's
# state folder in a tight loop (renameat2 RENAME_EXCHANGE) while it attaches the security
# database, creates databases and restores a backup of its own over Tessaline.fdb through that
# folder: the engines open databases in the instance's own folder alone, where no member has a
# folder, so every attempt is refused and nothing outside that folder is opened, created or
# replaced.
swap_home="$root/member-home"
mkdir -m 0700 "$swap_home"
chown "$member:$group" "$swap_home"
as_member_alone mkdir -p "$data/swap/databases"
as_member_alone ln -s "$root/state" "$data/swap-link"
member_sql() {
    as_member_alone env ISC_USER="$held_user" ISC_PASSWORD="$held_password" isql-fb -q -b "$@"
}
# The member's own database and its backup (its file, written by its client).
printf "CREATE DATABASE '127.0.0.1/%s:%s/member.fdb';\nCREATE TABLE MEMBER_MARK (N INTEGER);\nINSERT INTO MEMBER_MARK VALUES (1);\nCOMMIT;\n" "$port" "$dbs" |
    member_sql >/dev/null || fail "the member could not make a database of its own through the instance"
as_member_alone env ISC_USER="$held_user" ISC_PASSWORD="$held_password" \
    gbak -b "127.0.0.1/$port:$dbs/member.fdb" "$swap_home/member.fbk" ||
    fail "the member could not back its database up"
marker="$root/swap.start"
touch "$marker"
relations() {
    printf 'SET HEADING OFF;\nSELECT COUNT(*) FROM RDB$RELATIONS%s;\n' "$1" | as_probe | tr -d ' \n'
}
tables_before=$(relations "")
as_member_alone "$helpers/exchange_folders" "$data/swap" "$data/swap-link" "$root/swap.stop" \
    >"$root/exchanges.out" &
exchanger=$!
sleep 0.5
kill -0 "$exchanger" 2>/dev/null || fail "the member's exchanges did not run: $(cat "$root/exchanges.out")"
attached=0
security_attached=0
for _ in $(seq 120); do
    said=$(printf 'SELECT MON$DATABASE_NAME FROM MON$DATABASE;\n' |
        member_sql "127.0.0.1/$port:$data/swap/security3.fdb" 2>&1) && attached=$((attached + 1))
    ! grep -q "security3.fdb" <<<"$said" || ! grep -q "MON\$DATABASE_NAME" <<<"$said" ||
        security_attached=$((security_attached + 1))
done
created=0
for i in $(seq 40); do
    printf "CREATE DATABASE '127.0.0.1/%s:%s/swap/made-%s.fdb';\n" "$port" "$data" "$i" |
        member_sql >/dev/null 2>&1 && created=$((created + 1))
done
restored=0
for _ in $(seq 10); do
    as_member_alone env ISC_USER="$held_user" ISC_PASSWORD="$held_password" \
        gbak -rep "$swap_home/member.fbk" "127.0.0.1/$port:$data/swap/databases/Tessaline.fdb" \
        >/dev/null 2>&1 && restored=$((restored + 1))
done
touch "$root/swap.stop"
wait "$exchanger" || true
exchanges=$(cat "$root/exchanges.out")
[ "${exchanges:-0}" -ge 1000000 ] || fail "the member's exchanges were too few to mean anything: ${exchanges:-none}"
[ "$security_attached" = 0 ] && [ "$attached" = 0 ] ||
    fail "the member attached through its folder $attached times, the security database $security_attached times"
[ "$created" = 0 ] || fail "the member created $created databases through its folder"
[ "$restored" = 0 ] || fail "the member restored $restored times through its folder"
outside=$(find "$root" -newer "$marker" -iname '*.fdb' ! -path "$dbs/*" ! -path "$root/state/security3.fdb" -print)
[ -z "$outside" ] || fail "databases made or replaced outside $dbs: $outside"
made=$(find "$root" -iname 'made-*.fdb' -print)
[ -z "$made" ] || fail "databases made through the member's folder: $made"
[ "$(relations "")" = "$tables_before" ] || fail "Tessaline.fdb changed under the member's restores"
[ "$(relations " WHERE RDB\$RELATION_NAME = 'MEMBER_MARK'")" = 0 ] || fail "Tessaline.fdb holds the member's table"
# An archive travels over the connection: the member's own file, in a folder the instance's
# account cannot enter, restored through the instance into its folder and written back out.
as_member_alone env ISC_USER="$held_user" ISC_PASSWORD="$held_password" \
    gbak -c "$swap_home/member.fbk" "127.0.0.1/$port:$dbs/member-restored.fdb" ||
    fail "the member's own archive was not restored through the instance"
as_member_alone env ISC_USER="$held_user" ISC_PASSWORD="$held_password" \
    gbak -b "127.0.0.1/$port:$dbs/member-restored.fdb" "$swap_home/member-again.fbk" ||
    fail "the restored database was not archived again into the member's own folder"
[ "$(stat -c %U "$swap_home/member-again.fbk")" = "$member" ] || fail "the archive is not the member's file"
for made_by_member in member.fdb member-restored.fdb; do
    printf 'DROP DATABASE;\n' | member_sql "127.0.0.1/$port:$dbs/$made_by_member" >/dev/null 2>&1 || true
done
rm -rf "$data/swap" "$data/swap-link" "$swap_home"

# 2c. No engine writes a file of the instance outside the databases' and the lock folder, whatever
# a client asks of it: the service manager's backup and nbackup of a database a member made,
# their output files naming the security database, the instance's log, its configuration and
# new names in the state folder, asked by root (whose tools the door lets in) and by a member,
# both with the workstations' login; then the instance's account itself writing there. The
# security database and the configuration unchanged (an engine opens the security database
# read-only and never writes it), no name added to the state folder, the login still attaches.
printf "CREATE DATABASE '127.0.0.1/%s:%s/member-svc.fdb';\nCREATE TABLE MEMBER_MARK (N INTEGER);\nCOMMIT;\n" "$port" "$dbs" |
    member_sql >/dev/null || fail "the member could not make a database of its own through the instance"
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
    for runner in "$@"; do
        for output in "$root/state/security3.fdb" "$root/state/instance.log" "$root/state/made-by-backup.fbk" \
            "$root/etc/firebird/firebird.conf" "$root/etc/firebird/made-by-backup.fbk"; do
            said=$(service_writes "$runner" "$output") || true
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
engines_refused "under systemd" as_root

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

# 4b. The carry-over from the earlier layout (the instance's databases in the data folder, its
# account writing that folder through an ACL entry, no DatabaseFolder in the machine settings):
# the installer interrupted while a database is copied, between two databases, and once after
# a copy took its name in the instance's folder before the old file went; each time run again
# to its end. Every database ends in the instance's folder alone, with the same counts, nothing
# left half-made. Then the refusals that must come before any change: a program holding a
# database where it is (the instance still serves it there afterwards), a database of the same
# name and counts in the instance's folder that the step did not make; and a member's names of a
# left copy and of a marker, which neither lose a database nor stop a run.
# "<table> <rows>" of every table of a database through the instance, as the machine settings'
# user (read again: a run draws new passwords).
database_counts() {
    local login
    login=$(as_member_alone "$helpers/machine_password") || return 1
    as_member_alone env ISC_USER="$(sed -n 1p <<<"$login")" ISC_PASSWORD="$(sed -n 2p <<<"$login")" \
        isql-fb -q -b "127.0.0.1/$port:$1" <<'SQL' | tr -s ' \n' ' '
SET HEADING OFF;
SET TERM ^;
EXECUTE BLOCK RETURNS (T VARCHAR(63), N BIGINT) AS
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1 INTO :T DO
  BEGIN
    EXECUTE STATEMENT 'SELECT COUNT(*) FROM "' || T || '"' INTO :N;
    SUSPEND;
  END
END^
SQL
}
carried=(Tessaline.fdb "$site")
# A member's statements through the instance as the workstations' user, on the database $1 (none:
# the statements name it), the login read again (a run draws new passwords).
as_workstations_on() {
    local login
    login=$(as_member_alone "$helpers/machine_password") || return 1
    as_member_alone env ISC_USER="$(sed -n 1p <<<"$login")" ISC_PASSWORD="$(sed -n 2p <<<"$login")" \
        isql-fb -q -b ${1:+"127.0.0.1/$port:$1"} >/dev/null
}
counts_before=()
for name in "${carried[@]}"; do
    counts=$(database_counts "$dbs/$name") && [ -n "$counts" ] || fail "$name could not be counted"
    counts_before+=("$counts")
done
engines_gone() {
    for _ in $(seq 1 100); do
        [ -z "$(find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 -lname "$1/*" 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    return 1
}
earlier_layout() {
    engines_gone "$dbs" || fail "engines still hold the databases"
    setfacl -m "u:$db_account:rwx,m::rwx" "$data"
    for name in "${carried[@]}"; do
        as_instance mv -T "$dbs/$name" "$data/$name"
    done
    sed -i '/^DatabaseFolder=/d' "$TESSALINE_REGISTRY_DIR/machine.ini"
}
carried_over() {
    local i
    [ -z "$(find "$data" -iname '*.fdb' -print)" ] || fail "$1: databases left in the data folder: $(find "$data" -iname '*.fdb')"
    [ -z "$(find "$root/state" -maxdepth 2 \( -name 'carry-*' -o -name '.*carrying*' \) -print)" ] ||
        fail "$1: left half-made: $(find "$root/state" -maxdepth 2 \( -name 'carry-*' -o -name '.*carrying*' \))"
    grep -qx "DatabaseFolder=$dbs/" <(machine_ini) || fail "$1: DatabaseFolder is not written"
    ! getfacl -cp "$data" 2>/dev/null | grep -q "^user:$db_account:" || fail "$1: the instance's account still writes the data folder"
    for i in "${!carried[@]}"; do
        [ "$(stat -c '%U %a' "$dbs/${carried[$i]}")" = "$db_account 600" ] || fail "$1: ${carried[$i]} is not the instance's alone"
        [ "$(database_counts "$dbs/${carried[$i]}")" = "${counts_before[$i]}" ] ||
            fail "$1: ${carried[$i]} counts $(database_counts "$dbs/${carried[$i]}"), not ${counts_before[$i]}"
    done
}
# Interrupted once the watch ($2) sees its moment, by the signal $1, the whole process group.
interrupted_run() {
    local run
    setsid "$source_root/install/install-service-account.sh" "$data" "$account" "$group" \
        >"$root/installer.out" 2>"$root/installer.err" &
    run=$!
    for _ in $(seq 1 3000); do
        if eval "$2"; then kill -"$1" -- "-$run" 2>/dev/null || true; break; fi
        kill -0 "$run" 2>/dev/null || break
        sleep 0.01
    done
    wait "$run" 2>/dev/null || true
}
moments=()
for moment in "TERM:copying" "KILL:between" "KILL:switched"; do
    earlier_layout
    case ${moment#*:} in
    copying) interrupted_run TERM '[ -n "$(find "$root/state" -maxdepth 1 -name "carry-*" -print -quit)" ]' ;;
    between) interrupted_run KILL '{ [ -e "$dbs/${carried[0]}" ] && [ -e "$data/${carried[1]}" ]; } || { [ -e "$dbs/${carried[1]}" ] && [ -e "$data/${carried[0]}" ]; }' ;;
    # A database's copy under its name in the instance's folder, the old file still in the data
    # folder.
    switched) interrupted_run KILL '[ -e "$dbs/${carried[0]}" ] && [ -e "$data/${carried[0]}" ] || { [ -e "$dbs/${carried[1]}" ] && [ -e "$data/${carried[1]}" ]; }' ;;
    esac
    if [ -n "$(find "$data" -iname '*.fdb' -print)" ]; then
        moments+=("${moment}")
        # A run ended by a signal once the instance serves its own folder alone says so.
        [ "${moment%%:*}" = KILL ] || grep -q "now opens databases in $dbs alone: those still in $data are served again once this step has run to its end" "$root/installer.err" ||
            fail "the run ended by ${moment%%:*} does not say the databases left in the data folder wait: $(cat "$root/installer.err")"
    fi
    installer || fail "the installer after an interruption ($moment): $(cat "$root/installer.err")"
    carried_over "$moment"
done
[ "${#moments[@]}" -ge 2 ] || fail "the interruptions came too late to leave anything to carry over: ${moments[*]}"
# Over the earlier layout while a program holds a database through the instance (as the
# service would): refused before any change, the instance still serving the databases where
# they are (firebird.conf, as that layout had it, untouched), an attachment there taken after
# the refusal; carried over once the program has ended.
earlier_layout
conf_file="$root/etc/firebird/firebird.conf"
sed -i "s|^DatabaseAccess = .*|DatabaseAccess = Restrict $data|" "$conf_file"
instance_files() { sha256sum "$conf_file" "$units"/*; getfacl -cp "$data"; machine_ini; }
instance_before=$(instance_files)
mkfifo "$root/earlier.in"
ISC_USER=PROBE ISC_PASSWORD=probe-pw isql-fb -q "127.0.0.1/$port:$data/Tessaline.fdb" \
    <"$root/earlier.in" >"$root/earlier.out" 2>&1 &
earlier_holder=$!
exec {earlier_fd}>"$root/earlier.in"
echo "SELECT 'HELD' FROM RDB\$DATABASE;" >&"$earlier_fd"
for _ in $(seq 1 200); do grep -q HELD "$root/earlier.out" && break; sleep 0.1; done
grep -q HELD "$root/earlier.out" || fail "no attachment to the earlier layout's database: $(cat "$root/earlier.out")"
earlier_engine=$(find /proc/[0-9]*/fd -lname "$data/Tessaline.fdb" 2>/dev/null | cut -d/ -f3 | head -n 1 || true)
[ -n "$earlier_engine" ] || fail "no engine holds the earlier layout's database"
status=0
installer || status=$?
[ "$status" -eq 1 ] || fail "the installer over the earlier layout under an attachment exits $status"
grep -qE "$earlier_engine \(firebird, $db_account\): an engine of the Firebird server serving a program's attachment" "$root/installer.err" ||
    fail "the refusal does not name the engine $earlier_engine and how to end it: $(cat "$root/installer.err")"
[ "$(instance_files)" = "$instance_before" ] ||
    fail "the refused run changed the instance or the settings: $(diff <(echo "$instance_before") <(instance_files) | head -n 5)"
[ -e "$data/Tessaline.fdb" ] && [ ! -e "$dbs/Tessaline.fdb" ] || fail "the refused run moved Tessaline.fdb"
said=$(printf 'SET HEADING OFF;\nSELECT CURRENT_USER FROM RDB$DATABASE;\n' |
    ISC_USER=PROBE ISC_PASSWORD=probe-pw isql-fb -q -b "127.0.0.1/$port:$data/Tessaline.fdb" 2>&1) &&
    [ "$(tr -d ' \n' <<<"$said")" = PROBE ] ||
    fail "after the refusal the instance no longer serves the database where it is: $said"
exec {earlier_fd}>&-
wait "$earlier_holder" 2>/dev/null || true
engines_gone "$data" || fail "the engine of the earlier layout's attachment did not end"
installer || fail "the installer once the attachment ended: $(cat "$root/installer.err")"
carried_over "the run after the refusal under an attachment"
grep -qx "DatabaseAccess = Restrict $dbs" "$conf_file" || fail "firebird.conf was not written for $dbs after the carry-over"
# A database of that name in the instance's folder that the step did not make (a member's copy
# with a view of its own: the same counts, other contents): refused, whatever its counts; the
# original kept. Then a member's database named as a left copy in the instance's folder and a
# marker's name in the data folder: no database deleted, and a run goes through.
earlier_layout
as_instance cp "$data/Tessaline.fdb" "$dbs/Tessaline.fdb"
printf 'CREATE VIEW MEMBER_VIEW AS SELECT 1 AS N FROM RDB$DATABASE;\nCOMMIT;\n' |
    as_workstations_on "$dbs/Tessaline.fdb" || fail "the member's view was not made"
[ "$(database_counts "$dbs/Tessaline.fdb")" = "${counts_before[0]}" ] ||
    fail "the member's copy does not count as the original: $(database_counts "$dbs/Tessaline.fdb")"
engines_gone "$dbs" || fail "engines still hold the member's copy"
originals=$(sha256sum "$data/Tessaline.fdb" "$dbs/Tessaline.fdb")
status=0
installer || status=$?
[ "$status" -eq 1 ] || fail "the carry-over took a copy it did not make (exit $status): $(cat "$root/installer.out")"
grep -q "Tessaline.fdb lies both in $data and in $dbs, and the one in $dbs is not the copy this step made of it" "$root/installer.err" ||
    fail "the refusal of a copy the step did not make says: $(cat "$root/installer.err")"
[ "$(sha256sum "$data/Tessaline.fdb" "$dbs/Tessaline.fdb")" = "$originals" ] ||
    fail "the refused carry-over changed the original or the member's copy"
as_instance rm -f "$dbs/Tessaline.fdb"
printf "CREATE DATABASE '127.0.0.1/%s:%s/.%s.carrying.7.fdb';\n" "$port" "$dbs" "$site" |
    as_workstations_on "" || fail "the member's database named as a left copy was not made"
as_member_alone touch "$data/.carried-over.1"
installer || fail "the installer beside a member's left-copy and marker names: $(cat "$root/installer.err")"
[ -e "$dbs/.$site.carrying.7.fdb" ] || fail "the member's database named as a left copy was deleted"
as_instance rm -f "$dbs/.$site.carrying.7.fdb"
rm -f "$data/.carried-over.1"
carried_over "the run beside a member's left-copy and marker names"
# A database of the embedded engine (the service account's, in the data folder, as a service
# that ran before the instance left it): restored through the instance into its folder, the old
# file gone, its rows all there.
embedded_work="$root/embedded-work"
install -d -o "$account" -g "$group" -m 0700 "$embedded_work" "$embedded_work/lock"
printf "CREATE DATABASE '%s';\nCREATE TABLE KEPT (N INTEGER);\nINSERT INTO KEPT VALUES (1);\nINSERT INTO KEPT VALUES (2);\nCOMMIT;\n" "$data/S7.FDB" |
    setpriv --reuid="$account" --regid="$group" --clear-groups env FIREBIRD="$bin/firebird" \
        FIREBIRD_LOCK="$embedded_work/lock" FIREBIRD_TMP="$embedded_work" ISC_USER=SYSDBA \
        isql-fb -q -b >/dev/null || fail "no embedded database of the service's account"
rm -rf "$embedded_work"
installer || fail "the installer with an embedded database: $(cat "$root/installer.err")"
grep -q "^Database S7.FDB handed to the server: 1 tables, 2 rows, the same counts before and after" "$root/installer.out" ||
    fail "the embedded database was not handed over: $(cat "$root/installer.out")"
[ ! -e "$data/S7.FDB" ] && [ "$(stat -c %U "$dbs/S7.FDB")" = "$db_account" ] ||
    fail "the embedded database is not in the instance's folder alone"
grep -q "KEPT 2" <<<"$(database_counts "$dbs/S7.FDB")" ||
    fail "the embedded database's rows: $(database_counts "$dbs/S7.FDB")"
held=$(as_member_alone "$helpers/machine_password") || fail "the member did not read the machine settings"
held_user=$(sed -n 1p <<<"$held")
held_password=$(sed -n 2p <<<"$held")

# 5. The machine's own server untouched.
[ "$(machine_hashes)" = "$machine_before" ] || fail "the machine's Firebird files changed: $(diff <(echo "$machine_before") <(machine_hashes))"

# 6. The door in front of the engines, under the socket unit's stand-in.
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

# 7. Bad states the step refuses before any change, each in a prefix of its own.
instance_step() {
    TESSALINE_INSTANCE_ROOT="$1/etc" TESSALINE_INSTANCE_STATE="$1/state" TESSALINE_INSTANCE_RUN="$1/state/engines/lock" \
        TESSALINE_UNIT_DIR="$1/units" TESSALINE_TMPFILES_DIR="$1/tmpfiles" TESSALINE_INSTANCE_PORT=${2:-$port} \
        "$source_root/install/install-firebird-instance.sh" "$data" >"$1.out" 2>&1
}
refused() {
    local case_root=$1 expected=$2 port_given=${3:-}
    if instance_step "$case_root" "$port_given"; then fail "$case_root: accepted"; fi
    grep -q -- "$expected" "$case_root.out" || fail "$case_root: $(cat "$case_root.out")"
    [ ! -e "$case_root/etc/firebird.conf" ] || fail "$case_root: firebird.conf written"
}
free=$(free_port) || fail "no free port"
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
case_root="$root/cases/lock-link"
mkdir -p "$case_root/state/engines"
chown "$db_account" "$case_root/state" "$case_root/state/engines"
ln -s "$root/cases/elsewhere" "$case_root/state/engines/lock"
refused "$case_root" "$case_root/state/engines/lock is a symbolic link"
case_root="$root/cases/security-link"
mkdir -p "$case_root/state"
ln -s "$root/cases/elsewhere" "$case_root/state/security3.fdb"
refused "$case_root" "$case_root/state/security3.fdb is no plain file"

kill "${activators[@]}" 2>/dev/null || true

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
    drains_before=$(grep -c "perdu ou changé" "$root/state/instance.log" || true)
    hold "lost_$made" "$port"
    held_answers "lost_$made" ONE || fail "no-systemd, lock folder lost ($made): no answer: $(cat "$root/lost_$made.out")"
    rm -rf "$lock"
    [ "$made" = no ] || as_instance mkdir -m 0700 "$lock"
    no_systemd_step --restart "$data" || fail "no-systemd restart, lock folder lost ($made): $(cat "$root/no-systemd.out")"
    ! grep -q "lock folder $lock made" "$root/no-systemd.out" || fail "the step made the lock folder beside a live engine"
    # The first attachment finds the folder lost: it waits for the drain, then is served.
    started=$(date +%s%N)
    probe_answers || fail "no-systemd restart, lock folder lost ($made): no attachment: $(tail -n 5 "$root/state/instance.log")"
    lost_probe_ms="${lost_probe_ms:+$lost_probe_ms, }$(ms_since "$started") ms"
    held_fails "lost_$made" || fail "the engine of the lost lock folder still serves beside the new one ($made)"
    [ "$(grep -c "perdu ou changé" "$root/state/instance.log")" -eq $((drains_before + 1)) ] ||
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
ISC_USER="$held_user" ISC_PASSWORD="$held_password" gbak -b "127.0.0.1/$port:$dbs/member-svc.fdb" "$root/stream.fbk" ||
    fail "no backup stream of the member's database"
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
for broken in half-made no-database; do
    case $broken in
    half-made)
        printf "CREATE DATABASE '%s';\n" "$dbs/half-made.fdb" | security_tool isql-fb -q -b ||
            fail "no database cut after its creation"
        mv -T "$dbs/half-made.fdb" "$root/state/security3.fdb"
        chmod 0600 "$root/state/security3.fdb"
        said="was half made" ;;
    no-database)
        cp "$root/stream.fbk" "$root/state/security3.fdb"
        said="was no database" ;;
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

echo "PASSED: carried over from the earlier layout after interruptions at ${moments[*]}; instance on 127.0.0.1/$port${ipv6:+ (its twin [::1]/$port held)}, the machine's Firebird files unchanged; $exchanges exchanges of a member's folder: 120 attachments, 40 creations and 10 restores through it all refused, nothing outside $dbs; nobody's 500 connections in $nobody_ms ms, no engine; an attachment beside 600 idle connections in $attach_ms ms; a silent connection closed after $silent_ms ms; $aborts engines ended by a signal (in the log); the door restarted in place without systemd in $restart_ms ms, and with the lock folder lost (made again before it or not) without an engine beside the old one, the first attachment after it (through the drain) in $lost_probe_ms; $lock_writers; no file of the instance written by its engines; the security database made again when half made and when no database"
