# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by the carry-over's groups of cases (instance-cases-carry.sh and
# instance-cases-carryrefusals.sh; the names of firebird-instance-steps.sh are this file's to
# use): a site made through the instance, the counts of its databases, and the earlier layout
# made again and checked as carried over.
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
