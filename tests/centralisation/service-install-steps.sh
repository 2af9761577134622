#!/usr/bin/env bash
# The installation of the centralisation service on the local Firebird server, step by step as
# the README's "Centralisation service" section lists them, in a temporary root: the data folder
# (PUBLIC), the registry roots (TESSALINE_REGISTRY_DIR) and the systemd unit folder (the
# machine setting UnitFolder) all lie in it, and the server is one of the test's own
# (tests/helpers firebird_server, loopback, its own security database), so nothing of the
# machine is read or written and no service manager is involved: the service is started as the
# unit says, under the unit's account, by this script. Run as root: an account, a group and a
# member of the group of the test's own stand for tessaline and are removed at the end.
#
# Usage: service-install-steps.sh <source root> <programs folder> <test helpers folder>
#                                 [<work folder> [<cases>]]
# The temporary root is made in the work folder (default $TMPDIR or /tmp); the unit's private
# /tmp hides a root in /tmp, which --install refuses.
# <cases>: all (default), or one group of them, each on a machine of its own (its own root,
# accounts and server), so that the groups run side by side: users (the server's users and a
# fresh machine), layouts (refusals and the earlier layouts handed over), interrupted (the
# interrupted runs), racing (a member's folder and a member racing the hand-over, then an empty
# data folder), service (the service installed, started and stopped on what the step made).
# Exit status 0 when every step did what the README says, 77 when not run as root, when the
# service's account cannot read the built programs (a build below a folder of root's alone) or
# the build lies in a folder the unit's private /tmp hides.
set -euo pipefail

source_root=$1
bin=$2
helpers=$3
cases=${5:-all}
case "$cases" in
all | users | layouts | interrupted | racing | service) ;;
*) echo "Unknown group of cases: $cases (all, users, layouts, interrupted, racing or service)" >&2; exit 2 ;;
esac
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: the installer step sets up the Firebird server and accounts: run as root" >&2
    exit 77
fi

# The unit's private /tmp would hide a root in /tmp or /var/tmp: --install refuses it.
root=$(mktemp -d "${4:-${TMPDIR:-/tmp}}/tessaline-install-XXXXXX")
service_pid=""
server_pid=""
server_account=""
made_server_group=""
made_accounts=()
made_group=""
# Processes of the stand-in accounts that hold files open, ended before their accounts go.
holders=()
cleanup() {
    for holder in "${holders[@]}"; do kill -KILL "$holder" 2>/dev/null || true; done
    if [ -n "$service_pid" ] && kill -0 "$service_pid" 2>/dev/null; then
        kill -KILL "$service_pid" 2>/dev/null || true
        wait "$service_pid" 2>/dev/null || true
    fi
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        # The server ends with its helper; its account goes once it has. A server whose shutdown
        # hangs (it has been seen to, past 10 s) is ended, or its account would stay.
        for _ in $(seq 1 100); do
            pgrep -u "$server_account" >/dev/null || break
            sleep 0.1
        done
        for left in $(pgrep -u "$server_account"); do kill -KILL "$left" 2>/dev/null || true; done
        for _ in $(seq 1 20); do
            pgrep -u "$server_account" >/dev/null || break
            sleep 0.1
        done
    fi
    for made in "${made_accounts[@]}"; do userdel "$made" 2>/dev/null || true; done
    if [ -n "$made_group" ]; then groupdel "$made_group" 2>/dev/null || true; fi
    if [ -n "$made_server_group" ]; then groupdel "$made_server_group" 2>/dev/null || true; fi
    rm -rf "$root"
}
trap cleanup EXIT
. "$source_root/tests/support/overdue.sh"
overdue_after "${TESSALINE_OVERDUE_SECONDS:-0}"

fail() {
    echo "FAILED: $*" >&2
    if [ -f "$data/Tessaline.log" ]; then
        echo "--- Tessaline.log" >&2
        cat "$data/Tessaline.log" >&2
    fi
    exit 1
}

export PUBLIC="$root/public"
export TESSALINE_REGISTRY_DIR="$root/registry"
# Every program finds the lock folder in the data folder, as the unit names it.
unset FIREBIRD_LOCK
export FIREBIRD_TMP="$root/firebird-tmp"
export XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$TESSALINE_REGISTRY_DIR" "$FIREBIRD_TMP" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The service account's runtime folder and its line for the boots, which the installer makes.
export TESSALINE_RUN_DIR="$root/run-tessaline" TESSALINE_TMPFILES_DIR="$root/tmpfiles.d"
data="$PUBLIC/Documents/Korval/Tessaline"
# The embedded engine's lock folder of the earlier layouts.
lock="$data/firebird-lock"
units="$root/systemd"
firebird_root=${TESSALINE_FIREBIRD_ROOT:-$bin/firebird}
as_root=""
[ "$(id -u)" -ne 0 ] || as_root=yes

# The service's own account, which the installer makes, its group and a member of the group.
member=""
if [ -n "$as_root" ]; then
    account="tess-svc-$$"
    group="tess-grp-$$"
    member="tess-mbr-$$"
    made_group=$group
    groupadd --system "$group"
    made_accounts+=("$member" "$account")
    useradd --system --gid "$group" --no-create-home --shell /usr/sbin/nologin "$member"
    chmod 755 "$root"
    for needed in "$bin/ServiceTessaline" "$firebird_root/firebird.conf" \
        "$source_root/install/Tessaline.sql" "$helpers/make_site"; do
        if ! setpriv --reuid="$member" --regid="$group" --clear-groups test -r "$needed"; then
            echo "SKIPPED: the accounts of the group $group cannot read $needed" >&2
            exit 77
        fi
    done
else
    account=$(id -un)
    group=$(id -gn)
fi
# The test's Firebird server stands for the machine's: the installer step uses it (and its
# SYSDBA) instead of installing and setting up firebird3.0-server. It runs under an account of
# the test's own, which stands for firebird.
server_account="tess-fbs-$$"
made_accounts+=("$server_account")
useradd --system --user-group --no-create-home --shell /usr/sbin/nologin "$server_account"
made_server_group=$server_account
install -d -o "$server_account" -m 0700 "$root/server-tmp"
coproc server_process {
    exec setpriv --reuid="$server_account" --regid="$server_account" --clear-groups \
        env TMPDIR="$root/server-tmp" "$helpers/firebird_server"
}
server_pid=$server_process_PID
read -r server <&"${server_process[0]}" || fail "the test's Firebird server did not start"
read -r sysdba <&"${server_process[0]}"
export TESSALINE_FIREBIRD_SERVER=$server TESSALINE_FIREBIRD_SERVER_ACCOUNT=$server_account
export ISC_PASSWORD=$sysdba TESSALINE_BUILD_DIR=$bin/..
unset TESSALINE_DATABASE_SERVER ISC_USER
# The rows of a table of a database ($1: a path through the embedded engine, or through the
# server), read by SYSDBA.
count_rows() {
    mkdir -p "$root/count-lock"
    printf 'SET HEADING OFF;\nSELECT COUNT(*) FROM %s;\n' "$2" |
        FIREBIRD=$firebird_root FIREBIRD_LOCK=$root/count-lock ISC_USER=SYSDBA isql-fb -q -b "$1" |
        tr -d ' \n'
}

# Runs a command as the service's account, in its group.
as_account() {
    if [ -z "$as_root" ]; then
        "$@"
    else
        setpriv --reuid="$account" --regid="$group" --init-groups -- "$@"
    fi
}

# The same, in place of this (sub)shell: a command started in the background keeps its pid.
exec_as_account() {
    if [ -z "$as_root" ]; then
        exec "$@"
    else
        exec setpriv --reuid="$account" --regid="$group" --init-groups -- "$@"
    fi
}

# The unit folder is a machine setting; the default is /etc/systemd/system.
cat >"$TESSALINE_REGISTRY_DIR/machine.ini" <<EOF
[Software\\KORVAL\\TESSALINE\\Service]
UnitFolder=$units
EOF

# 1. The account, the data folder and the Firebird server with its databases, on every layout the
# installation steps have made: a fresh machine (and the script run again), the layout of a
# service that ran as root, and a data folder of the account's with a lock folder 2770 that the
# members wrote (root's, then the account's), their databases handed to the server with the
# counts of their tables kept. Refusals change nothing; a member of the group races the
# hand-over.
installer() {
    "$source_root/install/install-service-account.sh" "${1:-$data}" "${2:-$account}" "$group" \
        >"$root/installer.out" 2>"$root/installer.err"
}
owner_mode() { stat -c '%U:%G %a' "$1"; }
expect() {
    [ "$(owner_mode "$1")" = "$2" ] || fail "$1 is $(owner_mode "$1"), not $2"
}
# Owners, modes and contents of a tree, to tell that nothing changed.
tree_state() { find "$1" -printf '%p %u:%g %m %s %y\n' | sort; }
# What is left to the account, the group shared and other accounts shut out; the databases
# the server's, the old lock folder gone.
expect_installed() {
    expect "$data" "$account:$group 2770"
    [ ! -e "$lock" ] || fail "the old lock folder is still there"
    expect "$data/Tessaline.fdb" "$server_account:$group $(stat -c %a "$data/Tessaline.fdb")"
    left=$(find "$data" ! -user "$account" ${member:+! -user "$member"} \
        ! \( -iname '*.fdb' -user "$server_account" \) -print)
    [ -z "$left" ] || fail "not handed to $account: $left"
    machine_ini | grep -qx "DatabaseLocal=$server:" || fail "DatabaseLocal does not name $server:"
    machine_ini | grep -qx "DatabaseUser=TESSALINE" || fail "DatabaseUser is not TESSALINE"
    machine_ini | grep -q '^DatabasePass=..*' || fail "no DatabasePass"
    expect "$TESSALINE_REGISTRY_DIR/machine.ini" "root:$group 640"
    # The service's own user: named to the workstations (which give it its rights on new
    # sites), its login in a file of the service's account alone.
    machine_ini | grep -qx "DatabaseServiceUser=TESSALINE_SERVICE" || fail "DatabaseServiceUser is not TESSALINE_SERVICE"
    tr -d '\r' <"$service_login" | grep -qx "DatabaseUser=TESSALINE_SERVICE" ||
        fail "the service's login does not name TESSALINE_SERVICE"
    tr -d '\r' <"$service_login" | grep -q '^DatabasePass=..*' || fail "no DatabasePass in the service's login"
    if [ -n "$as_root" ]; then
        expect "$(dirname "$service_login")" "$account:$group 700"
        expect "$service_login" "$account:$group 600"
    fi
    service_pass=$(tr -d '\r' <"$service_login" | sed -n 's/^DatabasePass=//p')
    ! machine_ini | grep -qxF "DatabasePass=$service_pass" || fail "the machine settings hold the service's password"
    open=$(find "$data" -type f -user "$account" \( ! -perm -0660 -o -perm /0007 \) -print)
    [ -z "$open" ] || fail "not shared with the group alone: $open"
}
wipe() { rm -rf "$data"; }
# The registry files end their lines with CR LF.
machine_ini() { tr -d '\r' <"$TESSALINE_REGISTRY_DIR/machine.ini"; }
# The service account's own login, its folder the account's alone.
service_login="$TESSALINE_REGISTRY_DIR/service/login.ini"
# The server's users as SYSDBA sees them: names, states and tags.
security_sql() { ISC_USER=SYSDBA isql-fb -q -b "$server:security.db"; }
server_users() {
    printf '%s\n' 'SET HEADING OFF;' \
        'SELECT SEC$USER_NAME, SEC$ACTIVE, SEC$ADMIN FROM SEC$USERS ORDER BY 1;' \
        'SELECT SEC$USER_NAME, SEC$KEY, SEC$VALUE FROM SEC$USER_ATTRIBUTES ORDER BY 1, 2;' |
        security_sql | tr -s ' '
}
# The application database as the embedded engine made it, in the earlier layouts.
embedded_database() {
    "$@" "$source_root/install/install-application-database.sh" "$data" "$firebird_root" \
        >/dev/null || fail "install-application-database.sh (embedded)"
    operators=$(count_rows "$data/Tessaline.fdb" T_OPERATEURS_OPR)
    [ -n "$operators" ] && [ "$operators" -gt 0 ] || fail "no operator in the embedded database"
}
# The database handed to the server, its rows kept.
expect_handed() {
    grep -qE "^Database Tessaline.fdb handed to the server: [0-9]+ tables, [0-9]+ rows, the same counts before and after$" \
        "$root/installer.out" || fail "no word of the database handed over: $(cat "$root/installer.out")"
    grep -qx "Old lock folder $lock removed" "$root/installer.out" ||
        fail "no word of the old lock folder removed: $(cat "$root/installer.out")"
    [ "$(count_rows "$server:$data/Tessaline.fdb" T_OPERATEURS_OPR)" = "$operators" ] ||
        fail "the operators of Tessaline.fdb were not all handed over"
}

# The groups of cases; a group run alone starts on a machine the step has installed.
runs() { [ "$cases" = all ] || [ "$cases" = "$1" ]; }
start_group() {
    [ "$cases" = all ] || installer || fail "install-service-account.sh on a fresh machine: $(cat "$root/installer.err")"
}

if runs users; then
    "$source_root/install/install-service-account.sh" 2>/dev/null && fail "no usage without arguments"
    # Users of the suite's names already on the server that the step did not make (another
    # installation's, an administrator's): refused, naming them, and nothing of the server's users
    # changed; the planted user keeps its password. Each case: the users planted as SYSDBA, then
    # the one the refusal names.
    foreign_account="tess-fu-$$"
    made_accounts+=("$foreign_account")
    foreign_cases=(
        "CREATE USER TESSALINE PASSWORD 'planted' USING PLUGIN Srp;|TESSALINE"
        "CREATE USER TESSALINE_SERVICE PASSWORD 'planted' USING PLUGIN Srp;|TESSALINE_SERVICE"
        "CREATE USER TESSALINE_SERVICE PASSWORD 'planted' USING PLUGIN Srp TAGS (TESSALINE_INSTALLER = 'other');|TESSALINE_SERVICE"
        "CREATE USER TESSALINE PASSWORD 'planted' USING PLUGIN Srp; CREATE USER TESSALINE_SERVICE PASSWORD 'planted' USING PLUGIN Srp TAGS (TESSALINE_INSTALLER = 'service', TESSALINE_WORKSTATIONS = 'OTHER');|TESSALINE"
    )
    registry_before=$(find "$TESSALINE_REGISTRY_DIR" -printf '%p %s\n' | sort; cat "$TESSALINE_REGISTRY_DIR/machine.ini")
    for case_line in "${foreign_cases[@]}"; do
        planted=${case_line%|*}
        named=${case_line##*|}
        printf '%s\nCOMMIT;\n' "$planted" | security_sql >/dev/null || fail "could not plant: $planted"
        users_before=$(server_users)
        installer "$root/foreign-data" "$foreign_account" &&
            fail "install-service-account.sh took a user it did not make: $planted"
        grep -qF "already has a user $named that this step did not make: nothing changed" "$root/installer.err" ||
            fail "no refusal naming $named ($planted): $(cat "$root/installer.err")"
        [ "$(server_users)" = "$users_before" ] || fail "the server's users changed ($planted): $(server_users)"
        [ "$(printf 'SET HEADING OFF;\nSELECT CURRENT_USER FROM RDB$DATABASE;\n' |
            ISC_USER=$named ISC_PASSWORD=planted isql-fb -q -b "$server:security.db" | tr -d ' \n')" = "$named" ] ||
            fail "the planted $named lost its password"
        [ "$(find "$TESSALINE_REGISTRY_DIR" -printf '%p %s\n' | sort; cat "$TESSALINE_REGISTRY_DIR/machine.ini")" = "$registry_before" ] ||
            fail "the refused run wrote settings: $(find "$TESSALINE_REGISTRY_DIR")"
        # A first run refused takes away what it made: its data folder and its account.
        [ ! -e "$root/foreign-data" ] ||
            fail "the refused first run left its data folder: $(find "$root/foreign-data" | head -n 5)"
        grep -q "made by this run and taken away: the data folder $root/foreign-data" "$root/installer.err" ||
            fail "the refused first run does not say what it took away: $(cat "$root/installer.err")"
        if [ -n "$as_root" ]; then
            ! getent passwd "$foreign_account" >/dev/null ||
                fail "the refused first run left the account $foreign_account it made"
        fi
        for planted_user in TESSALINE TESSALINE_SERVICE; do
            printf 'DROP USER %s;\nCOMMIT;\n' "$planted_user" | security_sql >/dev/null 2>&1 || true
        done
    done
    installer || fail "install-service-account.sh on a fresh machine: $(cat "$root/installer.err")"
    grep -q "^Data folder $data: made$" "$root/installer.out" || fail "no word of the data folder made"
    if [ -n "$as_root" ]; then
        grep -q "^Service account $account made (system account, group $group, home $data, no login shell)$" \
            "$root/installer.out" || fail "no word of the account made: $(cat "$root/installer.out")"
        # Said before any line that names the account.
        grep -m 1 -F "$account" "$root/installer.out" | grep -q "^Service account $account made " ||
            fail "the account is named before it is said made: $(cat "$root/installer.out")"
    fi
    expect_installed
    # Run again on what is in place, it changes nothing.
    before=$(tree_state "$data")
    installer || fail "install-service-account.sh, run again: $(cat "$root/installer.err")"
    [ "$(tree_state "$data")" = "$before" ] || fail "the second run changed the data folder"
    grep -q "in place$" "$root/installer.out" || fail "the second run does not say it is in place"

    # The account's runtime folder, its alone, with its line for the boots; an account whose home is
    # none is given the data folder, and the step says so.
    if [ -n "$as_root" ]; then
        expect "$TESSALINE_RUN_DIR" "$account:$group 700"
        grep -qxF "d $TESSALINE_RUN_DIR 0700 $account $group -" "$TESSALINE_TMPFILES_DIR/tessaline.conf" ||
            fail "no boot line for the runtime folder: $(cat "$TESSALINE_TMPFILES_DIR/tessaline.conf")"
        homeless="tess-nh-$$"
        made_accounts+=("$homeless")
        useradd --system --gid "$group" --home-dir /nonexistent --no-create-home \
            --shell /usr/sbin/nologin "$homeless"
        installer "$root/homeless-data" "$homeless" ||
            fail "install-service-account.sh refused an account without a home: $(cat "$root/installer.err")"
        grep -qxF "Service account $homeless: home set to $root/homeless-data (it was /nonexistent)" \
            "$root/installer.out" || fail "no word of the home set: $(cat "$root/installer.out")"
        [ "$(getent passwd "$homeless" | cut -d: -f6)" = "$root/homeless-data" ] ||
            fail "the home of $homeless is not its data folder"
        userdel "$homeless"
        rm -rf "$root/homeless-data"
        installer || fail "install-service-account.sh, run again for $account: $(cat "$root/installer.err")"
    fi
fi

as_member() { setpriv --reuid="$member" --regid="$group" --init-groups -- "$@"; }
# Root's own files outside the data folder, which no step may touch.
install -d -m 0755 "$root/root-files"
for name in fb_lock_victim Tessaline.log; do
    printf 'root only\n' >"$root/root-files/$name"
    chmod 600 "$root/root-files/$name"
done
victims() { (cd "$root/root-files" && sha256sum -- * && stat -c '%n %U:%G %a' -- *); }
victims_before=$(victims)

if runs layouts; then
    start_group
    # Refused before anything changes: an account that exists but is no service account, and a
    # data folder below a folder that other accounts may write.
    other="tess-usr-$$"
    made_accounts+=("$other")
    useradd --no-create-home --home-dir "/home/$other" --shell /bin/bash --gid "$group" "$other"
    installer "$root/other-data" "$other" && fail "install-service-account.sh took the account $other"
    for difference in "is no system account's" "its shell /bin/bash lets it log in" \
        "its home is /home/$other, not the data folder" "Name an account of the service's own"; do
        grep -qF "$difference" "$root/installer.err" ||
            fail "the refusal of $other does not say \"$difference\": $(cat "$root/installer.err" "$root/installer.out")"
    done
    [ ! -e "$root/other-data" ] || fail "the data folder of the refused account was made"
    userdel "$other" || fail "userdel $other"
    install -d -m 0777 "$root/all-write"
    installer "$root/all-write/data" && fail "install-service-account.sh took a data folder in $root/all-write"
    grep -qF "$root/all-write, above the data folder, may be written by its group or by every account" \
        "$root/installer.err" || fail "no refusal of $root/all-write: $(cat "$root/installer.err")"
    [ ! -e "$root/all-write/data" ] || fail "the refused data folder was made"
    # A folder on the way that lets no other account through (a trial's mktemp -d): refused,
    # nothing made, rather than failing half-way where the account cannot reach.
    install -d -m 0700 "$root/shut"
    installer "$root/shut/data" && fail "install-service-account.sh took a data folder the account cannot reach"
    grep -qF "$root/shut, above the data folder, lets no other account through (mode 700), so the account $account could not reach the data folder" \
        "$root/installer.err" || fail "no refusal of $root/shut: $(cat "$root/installer.err")"
    [ ! -e "$root/shut/data" ] || fail "the data folder the account cannot reach was made"
    # A first run that fails once the data folder is handed over (the server refuses SYSDBA): the
    # account it made keeps what it was handed, no file is left to a free uid.
    wipe
    install -d -m 0755 "$data"
    embedded_database
    install -d -m 0700 "$lock"
    made_accounts+=("tess-cut-$$")
    ISC_PASSWORD=not-the-password installer "$data" "tess-cut-$$" &&
        fail "install-service-account.sh succeeded without a server"
    [ -z "$(find "$data" -nouser -print -quit)" ] ||
        fail "a failed first run left files to a deleted account: $(find "$data" -nouser -printf '%p %u\n' | head -n 3)"
    grep -qF "kept for the next run (install/remove-suite.sh removes it): the account tess-cut-$$ (" \
        "$root/installer.err" || fail "the account kept is not named: $(cat "$root/installer.err")"
    userdel "tess-cut-$$" || fail "userdel tess-cut-$$"
    wipe
    # A build made for a trial (the workstation and the notification program alone): refused
    # before anything is made, naming what to build.
    made_accounts+=("tess-new-$$")
    install -d "$root/trial-build/bin"
    ln -sf "$bin/Tessaline" "$root/trial-build/bin/Tessaline"
    TESSALINE_BUILD_DIR="$root/trial-build" installer "$root/trial-data" "tess-new-$$" &&
        fail "install-service-account.sh ran without the programs it runs"
    grep -qF "$root/trial-build/bin lacks TessalineDatabaseSettings, which this step runs: build them (scripts/build.sh TessalineDatabaseSettings) and run again; nothing changed" \
        "$root/installer.err" || fail "no refusal of the trial's build: $(cat "$root/installer.err")"
    [ ! -e "$root/trial-data" ] || fail "the data folder was made for a build without the programs"
    ! getent passwd "tess-new-$$" >/dev/null || fail "the account tess-new-$$ was made for a build without the programs"

    # A Firebird server's data folder stays the server's.
    if getent passwd firebird >/dev/null; then
        wipe
        install -d -o firebird -g firebird -m 0770 "$data"
        before=$(tree_state "$data")
        installer && fail "install-service-account.sh took the Firebird server's data folder"
        grep -qF "$data belongs to firebird: it is a Firebird server's data folder" \
            "$root/installer.err" || fail "no refusal of firebird's folder: $(cat "$root/installer.err")"
        [ "$(tree_state "$data")" = "$before" ] || fail "the refusal changed firebird's folder"
    fi

    # An earlier layout: the data folder the account's (chown <account>:), the lock folder
    # root:<group> 2770 with lock files of root's and a member's, files of root's left by
    # programs run as root, and the application database of the embedded engine.
    wipe
    install -d -o "$account" -g "$group" -m 0755 "$data"
    embedded_database as_account
    install -d -o root -g "$group" -m 2770 "$lock"
    printf 'gateway line\r\n' >"$data/QuorvaneTessaline.log"
    printf '[Langue]\r\nStrLangue=FR\r\n' >"$data/Tessaline.ini"
    chmod 644 "$data/QuorvaneTessaline.log" "$data/Tessaline.ini"
    : >"$lock/fb_init"
    : >"$lock/fb_snap"
    as_member sh -c "umask 002 && : >'$lock/fb_lock_member'"
    # Programs still attached through the old lock folder, a member's holding its lock file and
    # one of the account's holding the database: refused before anything changes, naming them;
    # taken once they have gone.
    for held in "$member:$lock/fb_lock_member" "$account:$data/Tessaline.fdb"; do
        # shellcheck disable=SC2016
        (exec setpriv --reuid="${held%%:*}" --regid="$group" --init-groups -- \
            sh -c 'exec 3<"$1" && exec sleep 900' sh "${held#*:}") &
        holders+=($!)
    done
    for holder in "${holders[@]}"; do
        for _ in $(seq 1 100); do
            [ "$(cat "/proc/$holder/comm" 2>/dev/null)" != sleep ] || break
            sleep 0.05
        done
    done
    settings_state() { sha256sum "$TESSALINE_REGISTRY_DIR/machine.ini"; getfacl -cp "$data"; }
    before=$(tree_state "$data" && settings_state)
    code=0
    installer || code=$?
    [ "$code" -eq 1 ] || fail "install-service-account.sh ended with $code on a data folder that programs still use"
    grep -qF "programs have files of $data open, nothing changed; end each of them and run again: " "$root/installer.err" ||
        fail "no refusal of the files held open: $(cat "$root/installer.err")"
    # Each named with how to end it.
    for holder in "${holders[@]}"; do
        grep -qE "$holder \(sleep, [^)]*\): end it \(kill $holder\)" "$root/installer.err" ||
            fail "the refusal does not name the program $holder and how to end it: $(cat "$root/installer.err")"
    done
    [ "$(tree_state "$data" && settings_state)" = "$before" ] ||
        fail "the refusal of the files held open changed the data folder"
    kill "${holders[@]}"
    wait "${holders[@]}" 2>/dev/null || true
    holders=()
    installer || fail "install-service-account.sh on the previous layout: $(cat "$root/installer.err")"
    grep -q "^Data folder $data: the account's already; 4 files of root's in it handed to $account$" \
        "$root/installer.out" || fail "no word of the files handed: $(cat "$root/installer.out")"
    expect_installed
    expect_handed
    expect "$data/QuorvaneTessaline.log" "$account:$group 660"
    # Run again, it changes nothing.
    before=$(tree_state "$data")
    installer || fail "install-service-account.sh, run again: $(cat "$root/installer.err")"
    [ "$(tree_state "$data")" = "$before" ] || fail "the second run changed the data folder"

    # The installer's own earlier layout: the lock folder the account's, group-writable 2770, in
    # which a member planted links named after the engine's lock files to root's files. The
    # links reach nothing: the folder goes, its links unfollowed.
    wipe
    install -d -o "$account" -g "$group" -m 2770 "$data"
    embedded_database as_account
    install -d -o "$account" -g "$group" -m 2770 "$lock"
    for name in fb12_trace fb_init fb_lock_victim; do
        as_member ln -s "$root/root-files/fb_lock_victim" "$lock/$name"
    done
    installer || fail "install-service-account.sh on the installer's earlier layout: $(cat "$root/installer.err")"
    expect_installed
    expect_handed
    [ "$(victims)" = "$victims_before" ] || fail "a file of root's outside the data folder changed"

    # What a member of the group may have written into the account's embedded databases (their
    # files were the group's, 0660) or beside them, run again by root as an installer would be:
    # a table whose name holds isql commands, a trigger on connection writing into a database of
    # root's alone, a site named as the workstation names it (S<n>.FDB), and a database of the
    # member's own. Nothing of it runs, root's database keeps its rows, the member's database
    # stops the step before any change, and the site is opened through the server afterwards.
    install -d -m 0700 "$root/root-only"
    printf "CREATE DATABASE '%s';\nCREATE TABLE T (N INTEGER);\nCOMMIT;\n" "$root/root-only/victim.fdb" |
        FIREBIRD=$firebird_root FIREBIRD_LOCK=$root/count-lock ISC_USER=SYSDBA isql-fb -q -b >/dev/null ||
        fail "the database of root's alone could not be made"
    chmod 600 "$root/root-only/victim.fdb"
    # A table's name holds at most 31 characters: the command writes a short name in /tmp.
    shell_ran=/tmp/tp$$
    rm -f "$shell_ran"
    planted_sql() {
        cat <<EOF
CREATE TABLE "A" (N INTEGER);
CREATE TABLE "A"";SHELL id>$shell_ran;--" (N INTEGER);
INSERT INTO "A"";SHELL id>$shell_ran;--" VALUES (1);
SET TERM ^;
CREATE TRIGGER MEMBER_CONNECT ON CONNECT AS
BEGIN
  EXECUTE STATEMENT 'INSERT INTO T VALUES (1)' ON EXTERNAL '$root/root-only/victim.fdb'
    AS USER 'SYSDBA' PASSWORD '';
  WHEN ANY DO
  BEGIN
  END
END^
SET TERM ;^
COMMIT;
EOF
    }
    wipe
    install -d -o "$account" -g "$group" -m 2770 "$data"
    embedded_database as_account
    install -d -o "$account" -g "$group" -m 2770 "$lock"
    as_account chmod 0660 "$data/Tessaline.fdb"
    install -d -o "$member" -g "$group" -m 0700 "$root/member-lock"
    install -d -o "$account" -g "$group" -m 0700 "$root/account-lock"
    planted_sql | as_member env FIREBIRD="$firebird_root" FIREBIRD_LOCK="$root/member-lock" \
        ISC_USER=SYSDBA isql-fb -q -b "$data/Tessaline.fdb" >"$root/member.out" 2>&1 ||
        fail "the member could not write into the account's database: $(cat "$root/member.out")"
    printf "CREATE DATABASE '%s';\nCREATE TABLE SITE_ROWS (N INTEGER);\nINSERT INTO SITE_ROWS VALUES (7);\nINSERT INTO SITE_ROWS VALUES (8);\nCOMMIT;\n" \
        "$data/S1.FDB" | as_account env FIREBIRD="$firebird_root" FIREBIRD_LOCK="$root/account-lock" \
        ISC_USER=SYSDBA isql-fb -q -b >/dev/null ||
        fail "the site S1.FDB could not be made"
    # The member's own database: refused, nothing changed.
    as_member sh -c "umask 007 && cp '$data/S1.FDB' '$data/Member.fdb'" ||
        fail "the member's database could not be made"
    before=$(tree_state "$data")
    installer && fail "install-service-account.sh took a database of the member's"
    grep -qF "databases of other accounts in the data folder, which the installation neither reads nor hands over: $data/Member.fdb ($member)" \
        "$root/installer.err" || fail "no refusal of the member's database: $(cat "$root/installer.err")"
    [ "$(tree_state "$data")" = "$before" ] || fail "the refusal of the member's database changed the data folder"
    rm -f "$data/Member.fdb"
    installer || fail "install-service-account.sh on the planted databases: $(cat "$root/installer.err")"
    [ ! -e "$shell_ran" ] || { rm -f "$shell_ran"; fail "a table's name ran a command"; }
    [ "$(count_rows "$root/root-only/victim.fdb" T)" = 0 ] || fail "a trigger of the member's wrote into root's database"
    grep -qE "^Database S1.FDB handed to the server: 1 tables, 2 rows, the same counts before and after$" \
        "$root/installer.out" || fail "the site S1.FDB was not handed over: $(cat "$root/installer.out")"
    expect "$data/S1.FDB" "$server_account:$group $(stat -c %a "$data/S1.FDB")"
    [ "$(count_rows "$server:$data/S1.FDB" SITE_ROWS)" = 2 ] || fail "the site is not opened through the server"
    expect_installed
    expect_handed
fi
if runs interrupted; then
    start_group
    # Interrupted: the installer's whole process group ended by each signal at several moments
    # of the hand-over, then run again to the end: the operators are in place, never a fresh
    # database said to be in place beside a hidden old one.
    for stop in HUP:0.3 TERM:1.4 KILL:3; do
        wipe
        install -d -o "$account" -g "$group" -m 0755 "$data"
        embedded_database as_account
        install -d -o "$account" -g "$group" -m 2770 "$lock"
        setsid "$source_root/install/install-service-account.sh" "$data" "$account" "$group" \
            >"$root/installer.out" 2>"$root/installer.err" &
        interrupted=$!
        sleep "${stop#*:}"
        kill -"${stop%%:*}" -- "-$interrupted" 2>/dev/null || true
        wait "$interrupted" 2>/dev/null || true
        installer || fail "install-service-account.sh after a $stop interruption: $(cat "$root/installer.err")"
        [ -z "$(find "$data" -maxdepth 1 -name '.*' -print)" ] ||
            fail "left after a $stop interruption: $(find "$data" -maxdepth 1 -name '.*' -print)"
        [ "$(count_rows "$server:$data/Tessaline.fdb" T_OPERATEURS_OPR)" = "$operators" ] ||
            fail "the operators are not in place after a $stop interruption"
        expect_installed
    done
    [ "$(victims)" = "$victims_before" ] || fail "a file of root's outside the data folder changed"
fi
if runs racing; then
    start_group
    # The layout of a service that ran as root, the lock folder root:<group> 2770. A member moved
    # a lock file of root's into a folder of its own: refused, nothing changed.
    wipe
    install -d -m 0755 "$data"
    embedded_database
    printf 'older line\r\n' >"$data/Tessaline.log"
    install -d -o root -g "$group" -m 2770 "$lock"
    : >"$lock/fb_lock_victim"
    as_member mkdir "$lock/mine"
    as_member mv "$lock/fb_lock_victim" "$lock/mine/"
    before=$(tree_state "$data")
    installer && fail "install-service-account.sh handed over through a member's folder"
    grep -qF "folders of other accounts in the data folder, through which nothing can be handed over safely: $lock/mine ($member)" \
        "$root/installer.err" || fail "no refusal of the member's folder: $(cat "$root/installer.err")"
    [ "$(tree_state "$data")" = "$before" ] || fail "the refusal changed the data folder"

    # The same while the hand-over runs: once the data folder's mode changes, the member makes
    # its folder, moves the lock file of root's into it and swaps the folder for a link to root's
    # files, again and again, among many files of its own that make the walk long.
    mv "$lock/mine/fb_lock_victim" "$lock/"
    rmdir "$lock/mine"
    as_member sh -c "cd '$lock' && seq 1 3000 | xargs touch"
    setpriv --reuid="$member" --regid="$group" --init-groups -- sh -c "
        for i in \$(seq 1 20000); do [ \"\$(stat -c %U '$data')\" = root ] || break; done
        for i in \$(seq 1 500); do
            mkdir '$lock/mine' 2>/dev/null && mv '$lock/fb_lock_victim' '$lock/mine/' 2>/dev/null
            mv '$lock/mine' '$lock/held' 2>/dev/null && ln -s '$root/root-files' '$lock/mine' 2>/dev/null
            rm -f '$lock/mine' 2>/dev/null && mv '$lock/held' '$lock/mine' 2>/dev/null
        done" &
    racer=$!
    code=0
    installer || code=$?
    kill "$racer" 2>/dev/null || true
    wait "$racer" 2>/dev/null || true
    [ "$(victims)" = "$victims_before" ] || fail "a file of root's outside the data folder changed"
    if [ "$code" -eq 0 ]; then
        grep -q "^Data folder $data: root's until now, the embedded engine's lock folder in it (a service or a trial run as root), handed to $account" "$root/installer.out" ||
            fail "no word of the program that ran as root: $(cat "$root/installer.out")"
    else
        # Stopped on the member's folder, the data folder left to the account alone.
        grep -qE "folders of other accounts|stopped" "$root/installer.err" ||
            fail "the hand-over failed without saying why: $(cat "$root/installer.err")"
        rm -rf "$lock/mine" "$lock/held"
        installer || fail "install-service-account.sh once the member's folder is gone: $(cat "$root/installer.err")"
    fi
    [ "$(victims)" = "$victims_before" ] || fail "a file of root's outside the data folder changed"
    expect_installed
    expect_handed
    # The data folder a trial of the workstation run as root leaves (root's, 0755, the embedded
    # engine's lock folder root's alone with the engine's files in it), said as such.
    wipe
    install -d -m 0755 "$data"
    embedded_database
    install -d -m 0700 "$lock"
    : >"$lock/fb_init"
    installer || fail "install-service-account.sh on a root trial's data folder: $(cat "$root/installer.err")"
    grep -q "^Data folder $data: root's until now, the embedded engine's lock folder in it (a service or a trial run as root), handed to $account" \
        "$root/installer.out" || fail "no word of the root trial's data folder: $(cat "$root/installer.out")"
    expect_installed
    expect_handed
    # A data folder of root's alone without the embedded engine's lock folder, as a removal of
    # the suite keeps it: said as such, not as a service's that ran as root.
    wipe
    install -d -m 0700 "$data"
    installer || fail "install-service-account.sh on a data folder of root's alone: $(cat "$root/installer.err")"
    grep -q "^Data folder $data: root's until now (as a removal of the suite keeps it), handed to $account" \
        "$root/installer.out" || fail "no word of the data folder of root's alone: $(cat "$root/installer.out")"
    wipe
    installer || fail "install-service-account.sh on an empty data folder: $(cat "$root/installer.err")"
fi
runs service || { echo "service installation steps ($cases): passed"; exit 0; }
start_group
# What a member holds: the workstations' user, whose password it deciphers from the machine
# settings it reads (the pass phrase is in every program), and nothing of the service's: it
# cannot read the service's login, and the workstations' user can neither change, disable nor
# drop the service's user (the service attaches with its login below).
if [ -n "$member" ]; then
    as_member_alone() { setpriv --reuid="$member" --regid="$group" --clear-groups -- "$@"; }
    as_member_alone cat "$service_login" >/dev/null 2>&1 && fail "a member reads the service's login"
    as_member_alone ls "$(dirname "$service_login")" >/dev/null 2>&1 && fail "a member lists the service's folder"
    held=$(as_member_alone "$helpers/machine_password") || fail "the member did not read the machine settings"
    [ "$(sed -n 1p <<<"$held")" = TESSALINE ] || fail "the machine settings name $(sed -n 1p <<<"$held")"
    held_password=$(sed -n 2p <<<"$held")
    [ "$(printf 'SET HEADING OFF;\nSELECT CURRENT_USER FROM RDB$DATABASE;\n' |
        ISC_USER=TESSALINE ISC_PASSWORD=$held_password isql-fb -q -b "$server:$data/Tessaline.fdb" | tr -d ' \n')" = TESSALINE ] ||
        fail "the deciphered password is not the workstations' user's"
    users_before=$(server_users)
    for statement in "ALTER USER TESSALINE_SERVICE PASSWORD 'taken'" "ALTER USER TESSALINE_SERVICE INACTIVE" \
        "ALTER USER TESSALINE_SERVICE TAGS (DROP TESSALINE_INSTALLER)" "DROP USER TESSALINE_SERVICE" \
        "ALTER USER TESSALINE_SERVICE GRANT ADMIN ROLE"; do
        printf '%s;\nCOMMIT;\n' "$statement" |
            ISC_USER=TESSALINE ISC_PASSWORD=$held_password isql-fb -q -b "$server:security.db" >/dev/null 2>&1 &&
            fail "the workstations' user ran: $statement"
    done
    [ "$(server_users)" = "$users_before" ] || fail "the workstations' user changed the server's users: $(server_users)"
fi
if [ -n "$member" ]; then
    # The programs below take the group's 2770 folders only for the group tessaline or a group
    # of the account's own; the test's group stands in for tessaline, so its member (and the
    # refused account above), done with the hand-over, leave it to the account.
    stranger=$(id -u "$member")
    userdel "$member" || fail "userdel $member"
    member=""
fi
if [ -n "$as_root" ]; then
    # The registry folder stands for /etc/tessaline, whose machine settings the suite's accounts
    # read through the group tessaline: here the test's group.
    chgrp "$group" "$TESSALINE_REGISTRY_DIR" "$TESSALINE_REGISTRY_DIR/machine.ini"
    chmod 2770 "$TESSALINE_REGISTRY_DIR"
    chmod 0640 "$TESSALINE_REGISTRY_DIR/machine.ini"
fi
install -d -m 0700 "$root/service-runtime" "$root/service-tmp"
install -d -m 0755 "$root/embedded-registry"
[ -z "$as_root" ] || chown "$account:$group" "$root/service-runtime" "$root/service-tmp"

# 2. The application database and the machine's database settings, made by the installer step:
# Tessaline.fdb the server's, created through it by the suite's own user, whose password the
# machine settings alone keep, enciphered.
expect_installed
[ "$(count_rows "$server:$data/Tessaline.fdb" T_OPERATEURS_OPR)" -gt 0 ] ||
    fail "no operator in the server's Tessaline.fdb"

# 4. The service installed: the unit, enabled at boot, and the key the workstation looks for.
unit="$units/Service_Tessaline.service"
case "$(readlink -f "$bin") $(readlink -f "$root")" in
/tmp/* | /var/tmp/* | *" /tmp/"* | *" /var/tmp/"*)
    # A build or a data folder the unit's private /tmp would hide is refused, with what to do.
    "$bin/ServiceTessaline" --install 2>"$root/install.err" && fail "--install took a hidden folder"
    grep -q "lies in .*tmp, which the unit's private temporary folders (PrivateTmp=yes) hide" \
        "$root/install.err" || fail "no refusal of the hidden folder: $(cat "$root/install.err")"
    [ ! -e "$unit" ] || fail "the refused --install wrote the unit"
    echo "SKIPPED: the build or the test's root lies in a folder the unit's private /tmp hides" >&2
    exit 77
    ;;
esac
"$bin/ServiceTessaline" --install >"$root/install.out" || fail "ServiceTessaline --install"
grep -qF "Wrote the unit $unit (runs " "$root/install.out" ||
    fail "--install does not say what it wrote: $(cat "$root/install.out")"
[ -f "$unit" ] || fail "no unit in $units"
[ -L "$units/multi-user.target.wants/Service_Tessaline.service" ] || fail "the unit is not enabled"
machine_ini | grep -q 'Services\\Service_Tessaline\]' ||
    fail "no service key in machine.ini"
grep -qx "User=$account" "$unit" || fail "the unit does not run as the data folder's owner"
grep -qx "Group=$group" "$unit" || fail "the unit does not run in the account's group"
grep -q '^User=root$' "$unit" && fail "the unit runs as root"
for line in NoNewPrivileges=yes ProtectSystem=strict "ReadWritePaths=\"$data\"" PrivateTmp=yes; do
    grep -qxF "$line" "$unit" || fail "the unit lacks $line"
done

# 5. The start, as the service manager does it: the unit's command in the unit's environment,
# under the unit's account and group. The test moves the command port off the machine's 10023
# and the language file into the root.
exec_start=$(sed -n 's/^ExecStart="\(.*\)"$/\1/p' "$unit")
[ "$exec_start" = "$bin/ServiceTessaline" ] || [ "$(readlink -f "$exec_start")" = "$(readlink -f "$bin/ServiceTessaline")" ] ||
    fail "ExecStart names $exec_start"
environment=()
while IFS= read -r line; do
    environment+=("$line")
done < <(sed -n 's/^Environment="\(.*\)"$/\1/p' "$unit")
printf '%s\n' "${environment[@]}" | grep -qx "PUBLIC=$PUBLIC" || fail "the unit does not carry PUBLIC"
# The databases are the server's: the unit names no lock folder, and waits for the server.
printf '%s\n' "${environment[@]}" | grep -q "^FIREBIRD_LOCK=" && fail "the unit names a lock folder"
grep -qx "After=network.target firebird3.0.service tessaline-firebird.socket" "$unit" ||
    fail "the unit does not wait for the server"
grep -qx "Wants=tessaline-firebird.socket" "$unit" || fail "the unit does not pull the suite's instance in"

# A member's links, planted in the data folder and in a lock folder made there again, named after
# the embedded engine's lock files (a database's by its device and inode, as the engine and as
# stat write them), aimed at private files of root's and of the service's account outside it:
# the programs below reach the databases through the server and write through none of them. The
# member has left (above); a process of its account in the group stands for any member's.
install -d -o "$account" -g "$group" -m 0700 "$root/account-files"
as_account sh -c "umask 077 && printf 'account only\n' >'$root/account-files/private'"
aimed=("$root/root-files/fb_lock_victim" "$root/account-files/private" "$root/root-files/Tessaline.log")
aimed_state() { sha256sum -- "${aimed[@]}" && stat -c '%n %U:%G %a %s' -- "${aimed[@]}"; }
aimed_before=$(aimed_state)
as_stranger() { setpriv --reuid="$stranger" --regid="$group" --clear-groups -- "$@"; }
planted=()
plant() {
    for name in "$@"; do
        for folder in "$data" "$lock"; do
            target=${aimed[${#planted[@]} % ${#aimed[@]}]}
            as_stranger ln -s "$target" "$folder/$name"
            planted+=("$folder/$name $target")
        done
    done
}
# The names of the lock files of the database $1.
database_locks() {
    id=$(printf '%016x%016x' "$(stat -c %d "$1")" "$(stat -c %i "$1")" |
        sed -E 's/(..)(..)(..)(..)(..)(..)(..)(..)/\8\7\6\5\4\3\2\1/g')
    echo "fb_lock_$id fb12_monitor_$id fb_lock_$(stat -c %d%i "$1")"
}
as_stranger mkdir -m 2770 "$lock"
# shellcheck disable=SC2046
plant fb_init fb_snap fb12_trace fb12_monitor_1 fb_user_mapping $(database_locks "$data/Tessaline.fdb")

. "$source_root/tests/support/free-port.sh"
port=""
for attempt in 1 2 3 4 5; do
    candidate=$(free_port 2) || fail "no two free ports"
    exec_as_account env -i HOME="$data" PATH="$PATH" "${environment[@]}" \
        FIREBIRD_TMP="$root/service-tmp" XDG_RUNTIME_DIR="$root/service-runtime" \
        "$exec_start" --command-port "$candidate" --event-port "$((candidate + 1))" \
        --language-file "$data/Tessaline.ini" \
        >"$root/service.out" 2>&1 &
    service_pid=$!
    sleep 1
    if kill -0 "$service_pid" 2>/dev/null; then
        port=$candidate
        break
    fi
    wait "$service_pid" || true
    service_pid=""
done
[ -n "$port" ] || fail "the service did not start: $(cat "$root/service.out")"
[ "$(ps -o uid= -p "$service_pid" | tr -d " ")" = "$(id -u "$account")" ] || fail "the service does not run as $account"

# One command on the local command port; prints the answer's bytes in hexadecimal.
command() {
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf '%s' "$1" >&3
    timeout 5 head -c "$2" <&3 | od -An -tx1 | tr -d ' \n'
    exec 3>&-
}

# 6. The site: the workstation creates its database in the data folder, names it in
# Tessaline.ini and tells the running service to reload it ("R"); make_site runs the
# workstation's own creation without its screens, here as an operator of the service's group.
site=$(as_account env XDG_RUNTIME_DIR="$root/service-runtime" FIREBIRD_TMP="$root/service-tmp" \
    "$helpers/make_site" "Site d'essai") || fail "make_site"
[ -f "$data/$site" ] || fail "no site database $site"
# shellcheck disable=SC2046
plant $(database_locks "$data/$site")
[ "$(command R 1)" = "52" ] || fail "the service did not echo R"

# The service attaches both databases through the server as its own user, whose login its
# account alone reads (its process holds no database file), never as the workstations' user;
# the site the workstation made gave it its rights. Its log, from the reload on, names no
# failure.
attached() {
    printf 'SET HEADING OFF;\nSELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$USER %s AND MON$REMOTE_PID = %s;\n' \
        "${2:-= 'TESSALINE_SERVICE'}" "$service_pid" | ISC_USER=SYSDBA isql-fb -q -b "$server:$1" 2>/dev/null | tr -d ' \n'
}
opened=""
for attempt in $(seq 1 60); do
    if [ "$(attached "$data/$site")" -ge 1 ] 2>/dev/null &&
        [ "$(attached "$data/Tessaline.fdb")" -ge 1 ] 2>/dev/null; then
        opened=yes
        break
    fi
    sleep 0.5
done
[ -n "$opened" ] || fail "the service did not attach the site and application databases through the server as TESSALINE_SERVICE"
[ "$(attached "$data/$site" "<> 'TESSALINE_SERVICE'")" = 0 ] && [ "$(attached "$data/Tessaline.fdb" "<> 'TESSALINE_SERVICE'")" = 0 ] ||
    fail "the service attached as another user than its own"
ls -l "/proc/$service_pid/fd" | grep -qF -- ".fdb" && fail "the service holds a database file itself"
status=$(command C 11)
[ ${#status} -eq 22 ] || fail "no 11-byte status block (got $status)"
errors=$(sed -n '/Commande relance centralisation/,$p' "$data/Tessaline.log" | grep 'Erreur' || true)
[ -z "$errors" ] || fail "the log reports: $errors"

# The stop, as the service manager's: SIGTERM ends the service with exit code 0.
kill -TERM "$service_pid"
code=0
wait "$service_pid" || code=$?
service_pid=""
[ "$code" -eq 0 ] || fail "the service ended with $code after SIGTERM"

# Nothing went through the member's links: the files aimed at are as they were, the links stand,
# and no program made a lock file in the data folder or the lock folder. What the service stored
# is its account's, the databases the server's.
[ "$(aimed_state)" = "$aimed_before" ] || fail "a program wrote through a member's link: $(aimed_state)"
found=$(find "$data" -maxdepth 1 -name 'fb*' -printf '%p %l\n' && find "$lock" -mindepth 1 -printf '%p %l\n')
[ "$(sort <<<"$found")" = "$(printf '%s\n' "${planted[@]}" | sort)" ] ||
    fail "the member's links or the lock folder changed: $found"
rm -rf "$lock" && find "$data" -maxdepth 1 -type l -name 'fb*' -delete
left=$(find "$data" ! -user "$account" ! \( -iname '*.fdb' -user "$server_account" \) -print)
[ -z "$left" ] || fail "not stored under $account: $left"
locks="fb_init fb_snap fb12_trace fb_lock_1 fb12_monitor_1"

# Lock folders another account could have made or changed, holding links named after the lock
# files to files the engine must not touch, on a machine whose settings name no server (the
# embedded engine). The program refuses each, says so, and writes nothing through it: the site
# is not made.
mkdir "$root/victims" "$root/aimed" "$root/open"
chmod 1777 "$root/open"
for name in $locks; do
    printf 'victim\n' >"$root/victims/$name"
    chmod 600 "$root/victims/$name"
    ln -s "$root/victims/$name" "$root/open/$name"
done
ln -s "$root/aimed" "$root/linked"
refusals=("$root/linked:lien symbolique" "$root/open:modifiable par tous les comptes")
if [ -n "$as_root" ]; then
    # As root: the installer's earlier lock folder, in the account's data folder, where a member
    # of the group planted links; a folder the group may write; a folder below one that another
    # account may write.
    install -d -o "$account" -g "$group" -m 2770 "$lock"
    for name in $locks; do
        as_account ln -s "$root/victims/$name" "$lock/$name"
    done
    install -d -m 2770 -g "$group" "$root/shared"
    install -d -m 0777 "$root/writable"
    install -d -m 0700 "$root/writable/lock"
    for name in $locks; do
        ln -s "$root/victims/$name" "$root/shared/$name"
        ln -s "$root/victims/$name" "$root/writable/lock/$name"
    done
    refusals+=("$lock:dossier parent $data : appartient au compte $account,"
        "$root/shared:modifiable par les comptes de son groupe"
        "$root/writable/lock:dossier parent $root/writable : modifiable par d'autres comptes que root")
fi
sums=$(cd "$root/victims" && sha256sum -- * && stat -c '%n %U %a' -- *)
for refused in "${refusals[@]}"; do
    folder=${refused%%:*}
    reason=${refused#*:}
    if FIREBIRD_LOCK="$folder" TESSALINE_REGISTRY_DIR="$root/embedded-registry" \
        "$helpers/make_site" "Site refusé" >"$root/refused.out" 2>&1; then
        fail "make_site used the lock folder $folder"
    fi
    grep -qF "Dossier des verrous Firebird refusé : $folder : $reason" "$root/refused.out" ||
        fail "no refusal on standard error: $(cat "$root/refused.out")"
    grep -qF "Dossier des verrous Firebird refusé : $folder : $reason" "$data/Tessaline.log" ||
        fail "no refusal in Tessaline.log"
    grep -qF "pour partager les bases entre plusieurs comptes, passez par le serveur Firebird" \
        "$root/refused.out" || fail "the refusal does not name the server: $(cat "$root/refused.out")"
done
# The service's account, its own data folder above, refuses the shared lock folder too.
if as_account env FIREBIRD_LOCK="$lock" TESSALINE_REGISTRY_DIR="$root/embedded-registry" \
    XDG_RUNTIME_DIR="$root/service-runtime" FIREBIRD_TMP="$root/service-tmp" \
    "$helpers/make_site" "Site refusé" >"$root/refused.out" 2>&1; then
    fail "make_site used the shared lock folder as the service's account"
fi
grep -qF "Dossier des verrous Firebird refusé : $lock : modifiable par les comptes de son groupe" \
    "$root/refused.out" || fail "no refusal of the shared folder: $(cat "$root/refused.out")"
[ -z "$(ls -A "$root/aimed")" ] || fail "the engine wrote through the linked lock folder"
[ "$(cd "$root/victims" && sha256sum -- * && stat -c '%n %U %a' -- *)" = "$sums" ] ||
    fail "the engine wrote through a link to a victim"
for name in $locks; do
    [ -L "$root/open/$name" ] || fail "$root/open/$name was replaced"
done

# --uninstall removes the unit, its link and the key.
"$bin/ServiceTessaline" --uninstall >"$root/uninstall.out" || fail "ServiceTessaline --uninstall"
grep -qF "Removed the boot link" "$root/uninstall.out" ||
    fail "--uninstall does not say what it removed: $(cat "$root/uninstall.out")"
[ ! -e "$unit" ] && [ ! -L "$units/multi-user.target.wants/Service_Tessaline.service" ] ||
    fail "the unit is still there"
echo "service installation steps: passed"
