#!/usr/bin/env bash
# What a member of the suite's group reaches through the suite's own Firebird instance with a
# login of the instance (the workstations' user, which every member can decipher), on the
# instance as the installer makes it (install/install-firebird-instance.sh, in a temporary prefix,
# without systemd: the door started by the step, the real engines behind it):
#   1. the service manager's backup and nbackup, their output files naming the security
#      database, the door's log, the lock folder's trace area and new names in the state and
#      lock folders: refused by the door ("gestionnaire de services" in the log), no file
#      changed or made, and the member's login still attaches its database; root keeps the
#      service manager;
#   2. a service attach whose first packet names a database (a relay of the member's own
#      rewrites what fbsvcmgr sends): the door cannot tell it, and the engine serves it; the
#      output lands where the engines may write (the README says so); through it, backups
#      written over the lock folder's trace area and a database's lock table while the service's
#      account stores rows: the engines that meet the broken areas end, the door drains the
#      instance, the service stores again within seconds without a command, no row answered as
#      stored is lost and the database's check is clean;
#   3. a second door on the same instance with small bounds (6 in all, 2 an account): two
#      members at their cap, one of them running EXECUTE STATEMENT … ON EXTERNAL back into the
#      instance through that door (as the instance's account): the service's account still
#      attaches.
# Run as root: the accounts it makes (the instance's, the service's, a group and two members)
# are removed at the end.
#
# Usage: door-member-reach.sh <source root> <programs folder>
# Exit status 0 when every check passed, 77 when not run as root or when a needed tool is
# missing.
set -euo pipefail

source_root=$1
bin=$2
. "$source_root/tests/support/root-only.sh"
# The member's relay runs the system's Python (a Python of root's own may be out of its reach).
root_with_tools "the test makes accounts and runs engines under them" \
    setpriv isql-fb fbsvcmgr /usr/bin/python3 ss /usr/sbin/firebird

. "$source_root/tests/support/door-instance.sh"
root=$(mktemp -d /tmp/tessaline-reach-XXXXXX)
chmod 755 "$root"
suffix=$$
db_account="tess-rdb-$suffix"
service="tess-rsv-$suffix"
group="tess-rgr-$suffix"
member="tess-rm1-$suffix"
member2="tess-rm2-$suffix"
made_accounts=()
made_group=""
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # The doors, the engines, the members' sessions and relay run as the accounts the test made:
    # gone before their accounts are removed.
    remove_accounts "${made_accounts[@]}"
    remove_groups "$db_account" "$service" $made_group
    rm -rf "$root"
}
trap cleanup EXIT
. "$source_root/tests/support/overdue.sh"
overdue_after "${TESSALINE_OVERDUE_SECONDS:-0}"

fail() {
    echo "FAILED: $*" >&2
    for log in installer.out installer.err; do
        [ ! -s "$root/$log" ] || { echo "--- $log" >&2; tail -n 20 "$root/$log" >&2; }
    done
    [ -z "${door_log:-}" ] || { echo "--- $door_log" >&2; tail -n 20 "$door_log" >&2; }
    exit 1
}

groupadd --system "$group"
made_group=$group
made_accounts+=("$member" "$member2" "$service" "$db_account")
useradd --system --gid "$group" --no-create-home --shell /usr/sbin/nologin "$member"
useradd --system --gid "$group" --no-create-home --shell /usr/sbin/nologin "$member2"
useradd --system --user-group --no-create-home --shell /usr/sbin/nologin "$service"

. "$source_root/tests/support/free-port.sh"
port=$(free_port) || fail "no free port"
. "$source_root/tests/support/instance-prefix.sh"
instance_prefix "$root" "$db_account" "$port" "$root/no-systemd" "$bin"
install_instance "$root" "$group" "$service" || fail "$install_error"

# The instance's users, made as the installer's own step makes them.
instance_users "$root" "$security" "CREATE USER MEMBERU PASSWORD 'member-pw' USING PLUGIN Srp;
GRANT CREATE DATABASE TO USER MEMBERU;
CREATE USER SERVICEU PASSWORD 'service-pw' USING PLUGIN Srp;
COMMIT;" || fail "the users were not made"

as_member() { setpriv --reuid="$member" --regid="$group" --clear-groups -- env ISC_USER=MEMBERU ISC_PASSWORD=member-pw "$@"; }
as_member2() { setpriv --reuid="$member2" --regid="$group" --clear-groups -- env ISC_USER=MEMBERU ISC_PASSWORD=member-pw "$@"; }
as_service() { setpriv --reuid="$service" --regid="$service" --clear-groups -- env ISC_USER=SERVICEU ISC_PASSWORD=service-pw "$@"; }
attaches() {
    [ "$(printf "SET HEADING OFF;\nSELECT 'ATTACHED' FROM RDB\$DATABASE;\n" | "$@" 2>&1 | tr -d ' \n')" = ATTACHED ]
}

# The member's own database, made through the instance: the service manager's backup of it needs
# no one else's.
printf "CREATE DATABASE '127.0.0.1/%s:%s/member.fdb';\nCREATE TABLE MEMBER_MARK (N INTEGER);\nCOMMIT;\n" "$port" "$dbs" |
    as_member isql-fb -q -b >/dev/null || fail "the member could not make a database of its own"
member_db="127.0.0.1/$port:$dbs/member.fdb"
attaches as_member isql-fb -q -b "$member_db" || fail "the member's login does not attach"

# Sessions held open on fifos: hold <name> <database> <account's function>.
hold() {
    local name=$1 database=$2
    shift 2
    mkfifo "$root/$name.in"
    "$@" isql-fb -q "$database" <"$root/$name.in" >"$root/$name.out" 2>&1 &
    pids+=($!)
    eval "exec {held_$name}>\"$root/$name.in\""
}
said_in() {
    local name=$1 what=$2
    local fd_var="held_$name"
    printf "%s\n" "$what" >&"${!fd_var}"
}
answered() {
    for _ in $(seq 1 100); do grep -q "$2" "$root/$1.out" && return 0; sleep 0.1; done
    return 1
}

# 1. The service manager's backups over the instance's own files (the lock folder's shared
# areas in use by an engine the member holds) and under new names.
hold lock_user "$member_db" as_member
said_in lock_user "SELECT 'READY_lock_user' FROM RDB\$DATABASE;"
answered lock_user READY_lock_user || fail "the member's session did not attach: $(cat "$root/lock_user.out")"
fingerprint() {
    for file in "$security" "$door_log" "$lock"/*; do
        [ -e "$file" ] || continue
        if [ "$file" = "$door_log" ]; then
            echo "$file $(stat -c '%i %U %a' "$file") $(head -n 1 "$file")"
        elif [ "$file" = "$security" ]; then
            echo "$file $(stat -c '%i %U %a %s' "$file") $(sha256sum <"$file")"
        else
            echo "$file $(stat -c '%i %U %a %s' "$file")"
        fi
    done
}
# The engines of the member's earlier connections gone first (the tables of the databases they
# attached, the security database's among them, go with their last user), so that the fingerprint
# holds the held session's files alone.
for _ in $(seq 1 100); do [ "$(pgrep -u "$db_account" -x firebird | wc -l)" -le 1 ] && break; sleep 0.1; done
before=$(fingerprint)
targets=("$security" "$door_log" "$state/member-made.fbk" "$lock/member-made.fbk" "$dbs/member-made.fbk")
lock_files=0
for shared in "$lock"/*; do
    [ ! -f "$shared" ] || { targets+=("$shared"); lock_files=$((lock_files + 1)); }
done
[ "$lock_files" -ge 2 ] || fail "the lock folder holds $lock_files files beside a held session"
lock_names=$(cd "$lock" && find . -maxdepth 1 -type f -printf '%f\n' | sort | paste -sd' ')
asked=0
written=0
for target in "${targets[@]}"; do
    for action in "action_backup bkp_file" "action_nbak nbk_level 0 nbk_file"; do
        asked=$((asked + 1))
        # shellcheck disable=SC2086
        if as_member fbsvcmgr "127.0.0.1/$port:service_mgr" ${action% *} dbname "$dbs/member.fdb" \
            ${action##* } "$target" >"$root/svc.out" 2>&1; then
            written=$((written + 1))
            echo "served: ${action%% *} to $target" >&2
        fi
    done
done
[ "$written" = 0 ] || fail "the service manager wrote $written of $asked files of the member's naming"
# (A file gone since is an engine's own: the security database's tables go with its last user,
# which keeps it attached a few seconds after each login.)
changed=$(comm -13 <(sort <<<"$before") <(fingerprint | sort))
[ -z "$changed" ] || fail "the instance's files changed: $changed"
for target in "$state/member-made.fbk" "$lock/member-made.fbk" "$dbs/member-made.fbk"; do
    [ ! -e "$target" ] || fail "$target was made"
done
for _ in $(seq 1 50); do grep -q "gestionnaire de services" "$door_log" && break; sleep 0.1; done
grep -q "gestionnaire de services" "$door_log" || fail "the door's log says nothing of the refusals"
attaches as_member isql-fb -q -b "$member_db" || fail "the member's login no longer attaches"
# Root keeps the service manager (the engine writes where the instance's account may).
ISC_USER=MEMBERU ISC_PASSWORD=member-pw fbsvcmgr "127.0.0.1/$port:service_mgr" action_backup \
    dbname "$dbs/member.fdb" bkp_file "$dbs/by-root.fbk" >"$root/svc.out" 2>&1 ||
    fail "root's backup through the service manager failed: $(cat "$root/svc.out")"
[ "$(stat -c %U "$dbs/by-root.fbk")" = "$db_account" ] || fail "root's backup was not written by the engine"

# 2. A service attach whose first packet names a database: a relay of the member's rewrites the
# name fbsvcmgr sends (none) into the member's database, then passes everything on.
relay_port=$(free_port) || fail "no free port"
install -m 0644 "$source_root/tests/support/disguised-relay.py" "$root/disguised-relay.py"
setpriv --reuid="$member" --regid="$group" --clear-groups -- /usr/bin/python3 "$root/disguised-relay.py" "$relay_port" "$port" "$dbs/member.fdb" &
pids+=($!)
for _ in $(seq 1 50); do [ -n "$(ss -Hltn "sport = :$relay_port")" ] && break; sleep 0.1; done
disguised=refused
if as_member fbsvcmgr "127.0.0.1/$relay_port:service_mgr" action_backup dbname "$dbs/member.fdb" \
    bkp_file "$dbs/disguised.fbk" >"$root/svc.out" 2>&1 && [ -e "$dbs/disguised.fbk" ]; then
    disguised="served (the backup written in the databases' folder by the engine)"
fi
# What the README says: the door cannot tell such a client, the engine serves it.
[ "$disguised" != refused ] || fail "a disguised service attach was refused, the README says otherwise: $(cat "$root/svc.out")"

# 2b. Through the same relay, the member's backups written over the lock folder's shared areas
# (the trace area and the member's database's lock table) while the service's account stores
# rows through the door, one attachment a row beside a session it holds: each row counted once
# its commit is answered. An engine that meets the broken area ends on an abort; the door
# drains the instance (the held session's engine too, which keeps the old area mapped), the next
# engine makes the area anew, and the rows go on without a command.
# (An engine of the member's that ended on a signal meanwhile, as the disguised attach's engine
# may on a busy machine, holds the member back a while: the table is asked for again.)
made=""
for _ in $(seq 1 30); do
    printf "CREATE TABLE WRITTEN (N BIGINT NOT NULL);\nGRANT ALL ON WRITTEN TO USER SERVICEU;\nCOMMIT;\n" |
        as_member isql-fb -q -b "$member_db" >"$root/table.out" 2>&1 && { made=yes; break; }
    grep -q "connection rejected" "$root/table.out" || break
    sleep 1
done
[ -n "$made" ] || fail "the member's table for the service's rows was not made: $(cat "$root/table.out")"
hold service_held "$member_db" as_service
said_in service_held "SELECT 'READY_service_held' FROM RDB\$DATABASE;"
answered service_held READY_service_held || fail "the service's session did not attach: $(cat "$root/service_held.out")"
: >"$root/stored"
: >"$root/refused"
(
    set +e
    while [ ! -e "$root/writer.stop" ]; do
        n=$(date +%s%N)
        if printf "INSERT INTO WRITTEN VALUES (%s);\nCOMMIT;\n" "$n" |
            as_service isql-fb -q -b "$member_db" >>"$root/writer.out" 2>&1; then
            echo "$n" >>"$root/stored"
        else
            echo "$n" >>"$root/refused"
            sleep 0.05
        fi
    done
) &
writer=$!
pids+=($writer)
for _ in $(seq 1 100); do [ "$(wc -l <"$root/stored")" -ge 3 ] && break; sleep 0.1; done
[ "$(wc -l <"$root/stored")" -ge 3 ] || fail "the service's rows were not stored: $(tail -n 3 "$root/writer.out")"
drains_before=$(grep -cE "arrêtés? en plein travail" "$door_log" || true)
ended_mid_work() { grep -cE "arrêté par le signal (6|7|11)( |$)" "$door_log" || true; }
aborts_before=$(ended_mid_work)
areas=()
[ -f "$lock/fb12_trace" ] && areas+=("$lock/fb12_trace")
for table in "$lock"/fb_lock_*; do [ -f "$table" ] && areas+=("$table"); done
[ "${#areas[@]}" -ge 2 ] || fail "no trace area and lock table in $lock: $lock_names"
written_over=0
for area in "${areas[@]}"; do
    # (A database's lock table goes with the last engine on it. A backup over a lock table was
    # seen to go unanswered until the client's own 180 s: it is given up after 30.)
    [ -f "$area" ] || continue
    written_over=$((written_over + 1))
    as_member timeout -k 2 30 fbsvcmgr "127.0.0.1/$relay_port:service_mgr" action_backup dbname "$dbs/member.fdb" \
        bkp_file "$area" >"$root/svc.out" 2>&1 || true
done
damaged_at=$(date +%s%N)
# Stored again: a row answered after the damage, within seconds (an engine left on the broken
# area meets it only at its lock manager's next round, about ten seconds later, and every
# engine started meanwhile ends on an abort).
again=""
for _ in $(seq 1 50); do
    last=$(tail -n 1 "$root/stored")
    [ "${last:-0}" -gt "$damaged_at" ] && { again=$(((last - damaged_at) / 1000000)); break; }
    sleep 0.1
done
drains=$(($(grep -cE "arrêtés? en plein travail" "$door_log" || true) - drains_before))
aborts=$(($(ended_mid_work) - aborts_before))
refused_rows=$(grep -c . "$root/refused" || true)
touch "$root/writer.stop"
wait "$writer" || true
[ -n "$again" ] ||
    fail "the service stored nothing within 5 s of the damaged lock areas ($written_over written over, $aborts engines ended by an abort or a fault, $drains drains): $(tail -n 3 "$root/writer.out")"
# Each engine that met the broken area drained the others: a few ends per area, not one per
# attachment asked for meanwhile.
[ "$aborts" -le $((5 * written_over)) ] ||
    fail "$aborts engines ended by an abort or a fault for $written_over areas written over ($drains drains)"
checked=$(ISC_USER=MEMBERU ISC_PASSWORD=member-pw gfix -v -full "$member_db" 2>&1) ||
    fail "the database's check failed: $checked"
[ -z "$checked" ] || fail "the database's check found faults: $checked"
printf "SET HEADING OFF;\nSELECT N FROM WRITTEN;\n" | ISC_USER=MEMBERU ISC_PASSWORD=member-pw isql-fb -q -b "$member_db" |
    tr -d ' ' | grep . | sort >"$root/kept" || fail "the service's rows could not be read"
lost=$(sort "$root/stored" | comm -23 - "$root/kept" | wc -l)
[ "$lost" = 0 ] || fail "$lost of $(wc -l <"$root/stored") rows answered as stored are lost"
damage="$written_over shared areas written over, $aborts engines ended by an abort or a fault, $drains drains, rows stored again ${again} ms after, $refused_rows rows refused meanwhile and none of $(wc -l <"$root/stored") answered lost, the check clean"

# 3. A door with small bounds on the same instance: 6 in all, 2 an account, 4 for the members
# and the instance's account together.
small_port=$(free_port) || fail "no free port"
# Its log opened by root and handed as its output, as the step hands the instance's (the state
# folder is root's: the door's account cannot make a file there).
small_log="$root/small-door.log"
: >"$small_log"
chmod 600 "$small_log"
command=$(sed -n 's/^ExecStart=//p' "$TESSALINE_UNIT_DIR/tessaline-firebird.service")
[ -n "$command" ] || fail "no ExecStart in the door's unit"
# shellcheck disable=SC2086
(cd / && setpriv --reuid="$db_account" --regid="$db_account" --clear-groups -- env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    ${command/--port $port/--port $small_port} --total 6 --per-account 2 --log "$small_log" </dev/null >/dev/null 2>>"$small_log") &
pids+=($!)
for _ in $(seq 1 100); do [ -n "$(ss -Hltn "sport = :$small_port")" ] && break; sleep 0.1; done
[ -n "$(ss -Hltn "sport = :$small_port")" ] || fail "the small door did not listen: $(cat "$small_log" 2>&1)"
small_db="127.0.0.1/$small_port:$dbs/member.fdb"
hold a "$small_db" as_member
hold b "$small_db" as_member
hold c "$small_db" as_member2
hold loops "$small_db" as_member2
for session in a b c loops; do
    said_in "$session" "SELECT 'READY_$session' FROM RDB\$DATABASE;"
    answered "$session" "READY_$session" || fail "the session $session did not attach: $(cat "$root/$session.out")"
done
attaches as_member isql-fb -q -b "$small_db" && fail "a member beyond its cap attached"
# The member's attachment opens connections back into the instance through the small door, as
# the instance's account (each role a connection of its own); kept until the attachment ends.
said_in loops "SET TERM ^;
EXECUTE BLOCK RETURNS (N INTEGER) AS
DECLARE I INTEGER = 0;
BEGIN
  N = 0;
  WHILE (I < 2) DO
  BEGIN
    I = I + 1;
    EXECUTE STATEMENT 'SELECT 1 FROM RDB\$DATABASE' ON EXTERNAL '$small_db'
      AS USER 'MEMBERU' PASSWORD 'member-pw' ROLE 'LOOP_' || I INTO :N;
  END
  SUSPEND;
END^
SET TERM ;^
SELECT 'LOOPS_DONE' FROM RDB\$DATABASE;"
answered loops LOOPS_DONE || fail "the loops' session did not go on: $(cat "$root/loops.out")"
service_attached=no
attaches as_service isql-fb -q -b "$small_db" && service_attached=yes
loops=$(grep -c "trop de connexions" "$small_log" || true)
[ "$service_attached" = yes ] ||
    fail "the service's account was refused beside members at their cap and their loops: $(tail -n 5 "$small_log")"

echo "PASSED: $asked backups and nbackups of a member to the instance's files (the lock folder's: $lock_names) and new names refused, nothing written, its login still attaching; root's backup served; a service attach disguised as a database's: $disguised; through it $damage; the service's account attached beside members at their cap and their loops back into the instance (refusals logged: $loops)"
