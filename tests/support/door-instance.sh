# shellcheck shell=bash
# Sourced by the shell tests that install the suite's own Firebird instance under accounts of
# their own (tests/databasedoor; <source root> in source_root):
#   remove_accounts <account>… ends every process of each account (the door, its engines, the
#     sessions a test ran as it; TERM, then KILL after a second for an engine deaf to TERM), by
#     their ids, then removes the account;
#   remove_groups <group>… removes each group still there;
#   install_instance <root> <group> <service account>: runs the instance's step
#     (install/install-firebird-instance.sh, under the environment instance_prefix exported) on
#     the suite's data folder in <root>, its output in <root>/installer.out and .err, and sets
#     data, state, lock, dbs, security and door_log (the security database and the log the step
#     names); 1, with install_error saying why, when the step failed or left any of them missing;
#   instance_users <root> <security database> <SQL>: runs <SQL> in the instance's security
#     database as the installer's own step makes users: embedded, the database opened for the
#     change alone (no engine of the instance may run yet) with a lock folder of the change's in
#     <root>, then closed again.
# The account files may be locked a moment by another test making its own accounts: each removal
# is tried again for five seconds.
remove_accounts() {
    local made i running
    for made in "$@"; do
        for i in $(seq 1 50); do
            running=$(pgrep -u "$made" 2>/dev/null || true)
            [ -n "$running" ] || break
            # shellcheck disable=SC2086
            kill -s "$([ "$i" -le 10 ] && echo TERM || echo KILL)" $running 2>/dev/null || true
            sleep 0.1
        done
        for _ in $(seq 1 50); do
            id "$made" >/dev/null 2>&1 || break
            userdel "$made" 2>/dev/null || sleep 0.1
        done
    done
}
remove_groups() {
    local made
    for made in "$@"; do
        for _ in $(seq 1 50); do
            getent group "$made" >/dev/null || break
            groupdel "$made" 2>/dev/null || sleep 0.1
        done
    done
}
# (source_root is the sourcing test's; the names it sets are the test's to read.)
# shellcheck disable=SC2154,SC2034
install_instance() {
    local root=$1 said
    data="$PUBLIC/Documents/Korval/Tessaline"
    mkdir -p "$data"
    state=$TESSALINE_INSTANCE_STATE
    lock="$state/engines/lock"
    dbs="$state/databases"
    if ! TESSALINE_GROUP=$2 TESSALINE_SERVICE_ACCOUNT=$3 "$source_root/install/install-firebird-instance.sh" \
        "$data" >"$root/installer.out" 2>"$root/installer.err"; then
        install_error="the instance's step failed"
        return 1
    fi
    said=$(grep "listening on" "$root/installer.out" | tail -n 1)
    security=$(sed -n 's/.*security database \([^ ,]*\).*/\1/p' <<<"$said")
    door_log=$(sed -n 's/.*, log \([^ ,]*\).*/\1/p' <<<"$said")
    if [ ! -f "$security" ] || [ ! -f "$door_log" ]; then
        install_error="the step named no security database or log: $said"
        return 1
    fi
    if [ ! -d "$dbs" ] || [ ! -d "$lock" ]; then
        install_error="no databases or lock folder in $state"
        return 1
    fi
}
instance_users() {
    local lock="$1/users-lock" security=$2 sql=$3 status=0
    mkdir -m 0700 "$lock" || return 1
    local tool=(env FIREBIRD="$TESSALINE_INSTANCE_ROOT" FIREBIRD_LOCK="$lock" FIREBIRD_TMP="$lock" ISC_USER=SYSDBA)
    if "${tool[@]}" gfix -mode read_write "$security"; then
        printf '%s\n' "$sql" | "${tool[@]}" isql-fb -q -b "$security" || status=1
        "${tool[@]}" gfix -mode read_only "$security" || status=1
    else
        status=1
    fi
    rm -rf "$lock"
    return "$status"
}
