# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by firebird-instance-steps.sh (its names are this file's to use): the installation the
# installer made, a site created beside a held connection, what a member may not change or reach,
# the service manager's writes refused, a second run, and the states the instance's step refuses
# before any change.
# 1. The installer: the instance made, its socket started and waited for.
grep -q "listening on 127.0.0.1/$port" "$root/installer.out" || fail "no listening line"
for asked in daemon-reload "enable tessaline-firebird.socket" "start tessaline-firebird.socket"; do
    grep -qx "$asked" "$root/systemctl.log" || fail "systemctl $asked was not run"
done
holders=$(ss -Hltne "sport = :$port" | awk '{ u = 0; for (i = 1; i <= NF; ++i) if ($i ~ /^uid:/) u = substr($i, 5); print $4, u }' | sort)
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

# 2. Two connections at once: a client of the test's own stays attached while the suite's own
# client, as a member of the group, creates a site through the machine settings.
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
site=$(site_made "Site de l'instance") ||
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

# A member cannot change the workstations' password, which would lock every workstation out, nor
# have a trigger change the password of a user that connects (the service's, here PROBE): the
# instance's users change only through the step.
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
# The member's tries, eight at a time (a refused attachment takes its engine about a second):
# each try appends what it reached to $root/reached.
swap_attach() {
    local said
    said=$(printf 'SELECT MON$DATABASE_NAME FROM MON$DATABASE;\n' |
        member_sql "127.0.0.1/$port:$data/swap/security3.fdb" 2>&1) || return 0
    echo attached >>"$root/reached"
    ! grep -q "security3.fdb" <<<"$said" || ! grep -q "MON\$DATABASE_NAME" <<<"$said" ||
        echo security >>"$root/reached"
}
swap_create() {
    printf "CREATE DATABASE '127.0.0.1/%s:%s/swap/made-%s.fdb';\n" "$port" "$data" "$1" |
        member_sql >/dev/null 2>&1 || return 0
    echo created >>"$root/reached"
}
eight_at_a_time() {
    local i tries=()
    for i in $(seq "$2"); do
        "$1" "$i" &
        tries+=($!)
        if [ "${#tries[@]}" -ge 8 ]; then
            wait "${tries[@]}" || true
            tries=()
        fi
    done
    [ "${#tries[@]}" = 0 ] || wait "${tries[@]}" || true
}
: >"$root/reached"
eight_at_a_time swap_attach 120
eight_at_a_time swap_create 40
attached=$(grep -c '^attached' "$root/reached" || true)
security_attached=$(grep -c '^security' "$root/reached" || true)
created=$(grep -c '^created' "$root/reached" || true)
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
# (The engines' lock and temporary files come and go during the walk: find's complaints about
# those are no database.)
outside=$(find "$root" -newer "$marker" -iname '*.fdb' ! -path "$dbs/*" ! -path "$root/state/security3.fdb" -print 2>/dev/null || true)
[ -z "$outside" ] || fail "databases made or replaced outside $dbs: $outside"
made=$(find "$root" -iname 'made-*.fdb' -print 2>/dev/null || true)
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
member_database_made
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

# 4c. A member's sort too large for the engines' memory writes its files in the instance's
# temporary folder (TempDirectories), the account's alone, never in the lock folder, whose files
# the door watches: the sort files the engines hold open while the statement runs are looked at.
[ "$(stat -c '%U %a' "$root/state/engines/temp")" = "$db_account 700" ] ||
    fail "the engines' temporary folder is $(stat -c '%U %a' "$root/state/engines/temp" 2>&1), not the instance's alone"
# The files are seen while the statement runs: on a busy machine a look may come too late, so
# the sort is run again, up to three times, until its files were seen.
sort_files=""
for _ in 1 2 3; do
    printf "SET HEADING OFF;\nSELECT FIRST 1 'SORTED ' || CHAR_LENGTH(A.RDB\$TYPE_NAME || B.RDB\$TYPE_NAME || LPAD('', 300, 'x')) FROM RDB\$TYPES A CROSS JOIN RDB\$TYPES B ORDER BY A.RDB\$TYPE_NAME || B.RDB\$TYPE_NAME || LPAD('', 300, 'x');\n" |
        as_workstations >"$root/sort.out" 2>&1 &
    sorter=$!
    while kill -0 "$sorter" 2>/dev/null; do
        for pid in $(pgrep -u "$db_account" -x firebird); do
            # (An engine that ended since pgrep has no fd folder left: nothing of it to look at.)
            sort_files="$sort_files"$'\n'"$(find "/proc/$pid/fd" -mindepth 1 -lname '*fb_sort_*' -printf '%l\n' 2>/dev/null || true)"
        done
        sleep 0.05
    done
    wait "$sorter" || fail "the member's sort failed: $(cat "$root/sort.out")"
    grep -q SORTED "$root/sort.out" || fail "the member's sort said: $(cat "$root/sort.out")"
    [ -z "$(sed '/^$/d' <<<"$sort_files")" ] || break
done
sort_files=$(sed '/^$/d; s/ (deleted)$//' <<<"$sort_files" | sort -u)
[ -n "$sort_files" ] || fail "the member's sort wrote no file the test could see"
! grep -v "^$root/state/engines/temp/fb_sort_" <<<"$sort_files" ||
    fail "the member's sort wrote its files outside the engines' temporary folder: $sort_files"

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

passed="$(wc -l <<<"$sort_files") sort files of a member's statement in the engines' temporary folder, none in the lock folder; $exchanges exchanges of a member's folder: 120 attachments, 40 creations and 10 restores through it all refused, nothing outside $dbs; no file of the instance written by its engines; a second run changing nothing"
