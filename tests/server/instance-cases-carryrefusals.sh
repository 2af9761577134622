# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by firebird-instance-steps.sh (its names are this file's to use): the carry-over of the
# instance's databases from the earlier layout, refused before any change.
# 4b. The refusals that must come before any change: a program holding a database where it is
# (the instance still serves it there afterwards), a database of the same name and counts in the
# instance's folder that the step did not make; and a member's names of a left copy and of a
# marker, which neither lose a database nor stop a run. Then a database of the embedded engine
# handed to the instance.
# shellcheck source=/dev/null
. "$source_root/tests/server/instance-carry-common.sh"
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
grep -qF "$earlier_engine (firebird, $db_account): an engine of the Firebird server serving the attachment of $earlier_holder (isql-fb, root)" "$root/installer.err" ||
    fail "the refusal does not name the engine $earlier_engine, the program it serves and how to end it: $(cat "$root/installer.err")"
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


passed="carried over from the earlier layout once an attachment ended, refused under it and over a copy the step did not make, an embedded database handed over"
