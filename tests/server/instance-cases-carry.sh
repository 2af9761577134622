# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by firebird-instance-steps.sh (its names are this file's to use): the carry-over of the
# instance's databases from the earlier layout.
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
site=$(site_made "Site de l'ancienne disposition") || fail "make_site: $(cat "$root/make_site.err")"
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
carry_files() { sha256sum "$conf_file" "$units"/*; getfacl -cp "$data"; machine_ini; }
instance_before=$(carry_files)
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
[ "$(carry_files)" = "$instance_before" ] ||
    fail "the refused run changed the instance or the settings: $(diff <(echo "$instance_before") <(carry_files) | head -n 5)"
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

passed="carried over from the earlier layout after interruptions at ${moments[*]}, refused under an attachment and over a copy the step did not make, an embedded database handed over"
