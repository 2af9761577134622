#!/bin/sh
# Makes the account the service (and the gateway) runs as, hands it the data folder, and sets up
# the suite's own Firebird instance through which every account of the suite reaches the
# databases (install-firebird-instance.sh, run by scripts/use-firebird-server.sh local), before
# `ServiceTessaline --install`. Run as root; running it again changes nothing that is
# already right.
#
# Usage: install-service-account.sh <data folder> [<account> [<group>]]
#   <account>  default tessaline: a system account (useradd --system) made when missing, its
#              primary group <group>, its home the data folder, no login shell. An account that
#              exists is taken only when it is such an account (its home may also be none).
#   <group>    default tessaline: the group of the accounts that drive the suite, made when
#              missing (groupadd --system).
# Afterwards the data folder belongs to <account> and <group>, mode data_mode below (2770): the
# account and the members of the group write its settings and logs, no other account. The
# databases are the Firebird server's (scripts/use-firebird-server.sh local), in the instance's
# own folder, which no other account can enter (those in the data folder are moved there): the
# server alone opens them, as the suite's own Firebird user whose password the machine settings keep
# enciphered; no program of the suite attaches them through the embedded engine, whose lock
# files a folder shared by several accounts would let one account aim at another's files.
#
# Layouts it carries over: a data folder of root's (a service that ran as root), a data folder of
# the account's with a lock folder "firebird-lock" in it (root:<group> or <account>:<group>
# 2770, which the members wrote), a fresh machine, and its own; a Firebird server's data folder
# (firebird's) is refused, the server keeps it. What root left in the data folder becomes the
# account's; the databases of the embedded engine are handed to the server (the counts of every
# table compared before and after), and the old lock folder is removed, once no program uses it.
# Nothing is handed over through a folder another account can change: the folders above the
# data folder must be root's alone, and every folder below it is first made writable by its
# owner alone, from the top down, each before what it holds is read; owners change as root only
# with `chown -h` in such a folder, modes as the account, which cannot reach a file of root's
# through a link. A layout it cannot take is refused before anything changes, with what to do.
# Environment: TESSALINE_BUILD_DIR (default build/ of this checkout) holds the programs;
# TESSALINE_FIREBIRD_SERVER and TESSALINE_FIREBIRD_SERVER_ACCOUNT name another running server
# and its account (tests), see scripts/use-firebird-server.sh.
# A run that fails or is interrupted (INT, TERM, HUP: it says so) gives the data folder's mode
# and ACL back and takes away what it made while nothing else came to rest on it (undo_made: the
# data folder while empty, the runtime folder, the tmpfiles line, the account and the group),
# naming what it took away and what it keeps for the next run.
# Exit status: 0 when the account, the data folder and the server are in place, 1 otherwise
# (129, 130, 143 when interrupted by HUP, INT, TERM).
set -eu
# -execdir refuses a PATH with relative folders; root runs nothing from the caller's PATH.
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
# Folders made above the data folder must let the account through.
umask 022

# The mode the installation leaves: setgid, so that what the members make gets the group.
data_mode=2770
here=$(cd "$(dirname "$0")" && pwd)

if [ $# -lt 1 ] || [ $# -gt 3 ] || [ -z "$1" ]; then
    echo "Usage: $0 <data folder> [<account> [<group>]]" >&2
    exit 1
fi
data=$1
while [ "${data%/}" != "$data" ] && [ "$data" != / ]; do data=${data%/}; done
account=${2:-tessaline}
group=${3:-tessaline}
lock="$data/firebird-lock"
me=$(id -u)

fail() {
    echo "$0: $*" >&2
    exit 1
}

case $data in
/?*) ;;
*) fail "the data folder must be an absolute path, not $data" ;;
esac
case "$data/" in
*/./* | */../* | *//*) fail "$data: name the data folder without . , .. or //" ;;
esac

# True when the group or every account may write the folder.
others_write() {
    [ -n "$(find "$1" -maxdepth 0 -perm /022 -print)" ]
}

# The folders above the data folder: root's (or, run as the account, the account's), no link,
# and writable by no other account, but a sticky one such as /tmp; else another account could
# put a folder of its own in place of the data folder while it is handed over.
check_parents() {
    path=""
    rest=${data#/}
    while :; do
        parent=${path:-/}
        [ -e "$parent" ] || return 0
        [ -L "$parent" ] && fail "$parent, above the data folder, is a symbolic link: name the data folder by its real path"
        [ -d "$parent" ] || fail "$parent, above the data folder, is not a folder"
        owner=$(stat -c %u "$parent")
        if [ "$owner" -ne 0 ] && [ "$owner" -ne "$me" ]; then
            fail "$parent, above the data folder, belongs to account $owner: only root may own the folders above it; choose a data folder elsewhere"
        fi
        if others_write "$parent" && [ ! -k "$parent" ]; then
            fail "$parent, above the data folder, may be written by its group or by every account, which could replace the data folder: take that away (chmod go-w $parent) or choose a data folder elsewhere"
        fi
        # Run as root for the account, every folder on the way lets it through (a trial's
        # folder made by mktemp -d is root's alone, 0700).
        if [ "$me" -eq 0 ] && [ -z "$(find "$parent" -maxdepth 0 -perm -001 -print)" ]; then
            fail "$parent, above the data folder, lets no other account through (mode $(stat -c %a "$parent")), so the account $account could not reach the data folder: choose a data folder elsewhere (such as /var/lib/tessaline) or let the accounts through (chmod o+x $parent); nothing changed"
        fi
        name=${rest%%/*}
        case $rest in
        */*) rest=${rest#*/} ;;
        *) return 0 ;;
        esac
        path="$path/$name"
    done
}

# An existing account serves only when it is what this script would make: a system account
# without a login shell, its primary group the group, its home the data folder or none.
check_account() {
    entry=$(getent passwd "$account")
    uid=$(echo "$entry" | cut -d: -f3)
    gid=$(echo "$entry" | cut -d: -f4)
    home=$(echo "$entry" | cut -d: -f6)
    shell=$(echo "$entry" | cut -d: -f7)
    [ "$uid" -ne 0 ] || fail "the service never runs as root"
    system_max=$(awk '$1 == "SYS_UID_MAX" { print $2 }' /etc/login.defs 2>/dev/null || true)
    if [ -z "$system_max" ]; then
        uid_min=$(awk '$1 == "UID_MIN" { print $2 }' /etc/login.defs 2>/dev/null || true)
        system_max=$((${uid_min:-1000} - 1))
    fi
    differs=""
    [ "$uid" -le "$system_max" ] ||
        differs="$differs; its uid $uid is no system account's (at most $system_max)"
    case $shell in
    */nologin | */false) ;;
    *) differs="$differs; its shell ${shell:-/bin/sh} lets it log in" ;;
    esac
    case ${home%/} in
    "$data" | "" | /nonexistent) ;;
    *) differs="$differs; its home is $home, not the data folder" ;;
    esac
    group_id=$(getent group "$group" | cut -d: -f3)
    [ "$gid" = "$group_id" ] ||
        differs="$differs; its primary group is $(getent group "$gid" | cut -d: -f1) ($gid), not $group"
    if [ -n "$differs" ]; then
        fail "the account $account exists but is not a service account${differs}. Name an account of the service's own, which the script makes: $0 $data <account> [<group>]"
    fi
}

# --- Checks: nothing changes before they pass.
check_parents
if [ "$me" -ne 0 ]; then
    [ "$(id -un)" = "$account" ] || fail "run as root (or as the account $account)"
    getent group "$group" >/dev/null || fail "no group $group: run as root"
fi
# Run as the account itself (a trial), it gives nothing to another account: it is taken as it is.
if [ "$me" -eq 0 ] && getent passwd "$account" >/dev/null; then
    getent group "$group" >/dev/null ||
        fail "the account $account exists but the group $group does not: name the account's primary group"
    check_account
fi
# The programs of the build this step runs: a build made for a trial holds the workstation and
# the notification program alone.
build=${TESSALINE_BUILD_DIR:-$here/../build}
programs=TessalineDatabaseSettings
[ -n "${TESSALINE_FIREBIRD_SERVER:-}" ] || programs="$programs TessalineDatabaseDoor"
missing=""
for program in $programs; do
    [ -x "$build/bin/$program" ] || missing="$missing $program"
done
[ -z "$missing" ] ||
    fail "$build/bin lacks${missing}, which this step runs: build them (scripts/build.sh${missing}) and run again; nothing changed"

firebird=""
! getent passwd firebird >/dev/null || firebird=yes
# The account of the server that serves the databases: the suite's own instance
# (install-firebird-instance.sh), or the given server's.
if [ -n "${TESSALINE_FIREBIRD_SERVER:-}" ]; then
    server_account=${TESSALINE_FIREBIRD_SERVER_ACCOUNT:-firebird}
else
    server_account=${TESSALINE_INSTANCE_ACCOUNT:-tessaline-db}
fi
# Tests for find: what root owns, what another account owns (the server's databases are its).
# An account that does not exist yet owns nothing (find would fail on its name).
handed="-user 0"
owned="-user 0"
! getent passwd "$account" >/dev/null || owned="$owned -o -user $account"
! getent passwd "$server_account" >/dev/null || owned="$owned -o -user $server_account"
[ -z "$firebird" ] || owned="$owned -o -user firebird"

# Runs find with the arguments given and prints its first five lines; stops the script when find
# cannot run to the end, since a check that did not run must not pass.
checked_find() {
    found=$(find "$@") || fail "could not look through $data (find $*): nothing changed"
    printf '%s\n' "$found" | sed '/^$/d' | head -n 5
}

# users_of <folder>: the processes holding files of it.
# shellcheck source=scripts/folder-holders.sh
. "$here/../scripts/folder-holders.sh"

layout=fresh
if [ -e "$data" ] || [ -L "$data" ]; then
    [ -L "$data" ] && fail "$data is a symbolic link: name the data folder by its real path"
    [ -d "$data" ] || fail "$data is not a folder"
    owner=$(stat -c %U "$data")
    [ "$owner" != UNKNOWN ] || owner=$(stat -c %u "$data")
    data_group=$(stat -c %G "$data")
    if [ -n "$firebird" ] && [ "$owner" = firebird ]; then
        fail "$data belongs to firebird: it is a Firebird server's data folder (scripts/use-firebird-server.sh server), whose databases the server must keep; leave it to the server, ServiceTessaline --install runs the service as the folder's owner"
    elif [ "$owner" = root ]; then
        layout=root
        others_write "$data" &&
            fail "$data belongs to $owner and may be written by its group or by every account, which could have put anything in it: take that away (chmod go-w $data), look at what it holds, and run again"
    elif [ "$owner" = "$account" ]; then
        layout=account
        [ -z "$(find "$data" -maxdepth 0 -perm -002 -print)" ] ||
            fail "$data may be written by every account, which could have put anything in it: take that away (chmod o-w $data), look at what it holds, and run again"
        if [ "$data_group" != "$group" ] && [ -n "$(find "$data" -maxdepth 0 -perm -020 -print)" ]; then
            fail "$data may be written by the group $data_group: take that away (chmod g-w $data), look at what it holds, and run again"
        fi
    else
        fail "$data belongs to the account $owner, neither root nor $account: give it to root (chown root: $data) to have it handed to $account, or name $owner's folder's real service account"
    fi
    if [ -L "$lock" ] || { [ -e "$lock" ] && [ ! -d "$lock" ]; }; then
        fail "$lock is not a folder: remove it and run again"
    fi
    # shellcheck disable=SC2086
    foreign=$(checked_find "$data" -xdev -mindepth 1 -type d ! \( $owned \) -printf '%p (%u)\n')
    [ -z "$foreign" ] ||
        fail "folders of other accounts in the data folder, through which nothing can be handed over safely: $(echo "$foreign" | paste -sd, -); move what they hold that belongs to root back, remove them, and run again"
    # shellcheck disable=SC2086
    odd=$(checked_find "$data" -xdev -mindepth 1 \( $handed \) ! -type d ! -type l ! \( -type f -links 1 \) \
        -printf '%p\n')
    [ -z "$odd" ] ||
        fail "entries of root's in the data folder that are no plain file (or have other names): $(echo "$odd" | paste -sd, -); move them out and run again"
    # Databases of other accounts (a member's, in the group's folder) are neither read nor
    # handed over: root would act on what they could write.
    # shellcheck disable=SC2086
    databases=$(checked_find "$data" -xdev -mindepth 1 -iname '*.fdb' ! \( $owned \) -printf '%p (%u)\n')
    [ -z "$databases" ] ||
        fail "databases of other accounts in the data folder, which the installation neither reads nor hands over: $(echo "$databases" | paste -sd, -); move them out of $data and run again"
    if [ "$me" -ne 0 ]; then
        # shellcheck disable=SC2086
        roots=$(checked_find "$data" -xdev \( $handed \) -print)
        [ -z "$roots" ] ||
            fail "$data holds files of root's: run as root to hand them to $account"
    fi
    # The embedded engine's databases and lock folder are handed over only once no program
    # holds them: a program attached through the old lock folder would go on writing beside the
    # server. The databases the suite's instance made in the data folder (an earlier layout) are
    # carried into its own folder the same way: refused now, before the instance is rewritten
    # for that folder, while the service's engines hold them; refused later, the engines that
    # still serve them could not be started again where they are.
    busy=$(holder_pids "$data")
    not_server=""
    if [ -n "${TESSALINE_FIREBIRD_SERVER:-}" ] && getent passwd "$server_account" >/dev/null; then
        not_server="! -user $server_account"
    fi
    # shellcheck disable=SC2086
    embedded=$(checked_find "$data" -maxdepth 1 -iname '*.fdb' $not_server -print -o -name firebird-lock -print)
    [ -z "$busy" ] || [ -z "$embedded" ] ||
        fail "programs have files of $data open, nothing changed; end each of them and run again: $(printf '%s\n' "$busy" | holders_to_end)"
fi
[ "$me" -eq 0 ] || [ -n "${TESSALINE_FIREBIRD_SERVER:-}" ] ||
    fail "run as root: the Firebird server is set up too"

# --- Changes.
# The data folder's mode and ACL as they were, given back when the step ends before its end
# (any exit, INT, TERM, HUP): a failure, whoever provoked it, never leaves the folder closed to
# the group. A folder the step makes is opened at once (it holds nothing yet).
folder_mode=""
folder_acl=""
# What this run made, taken away again when it ends before its end (undo_made).
group_made=""
account_made=""
tmpfiles_made=""
run_dir_made=""
data_made=""
instance_state=${TESSALINE_INSTANCE_STATE:-/var/lib/tessaline-firebird}
instance_before=""
[ ! -e "$instance_state" ] || instance_before=yes
service_folder="${TESSALINE_REGISTRY_DIR:-/etc/tessaline}/service"
give_back() {
    status=$?
    trap '' INT TERM HUP
    trap - EXIT
    case $status in
    129) echo "$0: interrupted (HUP)" >&2 ;;
    130) echo "$0: interrupted (INT)" >&2 ;;
    143) echo "$0: interrupted (TERM)" >&2 ;;
    esac
    if [ -n "$folder_mode" ] && [ "$status" -ne 0 ] && [ -d "$data" ] && [ ! -L "$data" ]; then
        chmod "$folder_mode" "$data"
        case $folder_mode in 2???) chmod g+s "$data" ;; *) chmod g-s "$data" ;; esac
        [ -z "$folder_acl" ] || printf '%s\n' "$folder_acl" | setfacl --set-file=- "$data" ||
            true
        echo "$0: the data folder $data is given back as it was (mode $folder_mode)" >&2
    fi
    [ "$status" -eq 0 ] || undo_made
    exit "$status"
}

# Takes away what this run made (a first run, as a rule) while nothing else came to rest on it:
# the data folder it made while it is still empty, the runtime folder and the tmpfiles line it
# made; the account it made while the suite's Firebird instance was not made by this run (its
# door names the account), no service login was written for it, no process of it runs and
# nothing of the data folder is its own; then
# the group it made while no account has it as primary group. What stays is named.
undo_made() {
    undone=""
    kept=""
    if [ -n "$data_made" ] && [ -d "$data" ] && [ ! -L "$data" ]; then
        if rmdir "$data" 2>/dev/null; then undone="$undone, the data folder $data"; else kept="$kept, the data folder $data (not empty)"; fi
    fi
    if [ -n "$run_dir_made" ] && [ -d "$run_dir" ] && [ ! -L "$run_dir" ]; then
        if rmdir "$run_dir" 2>/dev/null; then undone="$undone, $run_dir"; else kept="$kept, $run_dir (not empty)"; fi
    fi
    if [ -n "$tmpfiles_made" ] && rm -f "$tmpfiles/tessaline.conf"; then
        undone="$undone, $tmpfiles/tessaline.conf"
    fi
    if [ -n "$account_made" ]; then
        if [ -z "$instance_before" ] && [ -e "$instance_state" ]; then
            kept="$kept, the account $account (the suite's Firebird instance, made by this run, names it)"
        elif [ -e "$service_folder" ]; then
            kept="$kept, the account $account (its service login folder $service_folder was made)"
        elif pgrep -u "$account" >/dev/null 2>&1; then
            kept="$kept, the account $account (processes of it run)"
        elif [ -d "$data" ] && [ -n "$(find "$data" -xdev -user "$account" -print -quit 2>/dev/null)" ]; then
            # Deleted, it would leave what the run handed it to whoever next gets its uid.
            kept="$kept, the account $account (what of $data was handed to it is still its own)"
        elif [ -z "$group_made" ] && [ "$group" = "$account" ]; then
            # userdel takes the group of the account's name with it when nobody else is in it.
            kept="$kept, the account $account (userdel would take the group $group, not made by this run, with it)"
        elif userdel "$account" 2>/dev/null; then
            undone="$undone, the account $account"
        else
            kept="$kept, the account $account (userdel failed)"
        fi
    fi
    if [ -n "$group_made" ] && getent group "$group" >/dev/null; then
        gid_made=$(getent group "$group" | cut -d: -f3)
        if awk -F: -v gid="$gid_made" '$4 == gid { found = 1 } END { exit !found }' /etc/passwd; then
            kept="$kept, the group $group (the primary group of an account)"
        elif groupdel "$group" 2>/dev/null; then
            undone="$undone, the group $group"
        else
            kept="$kept, the group $group (groupdel failed)"
        fi
    fi
    [ -z "$undone" ] || echo "$0: made by this run and taken away: ${undone#, }" >&2
    [ -z "$kept" ] || echo "$0: made by this run and kept for the next run (install/remove-suite.sh removes it): ${kept#, }" >&2
}
trap give_back EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
if [ "$layout" != fresh ]; then
    folder_mode=$(stat -c %a "$data")
    folder_acl=$(getfacl -c "$data" 2>/dev/null || true)
fi
if [ "$me" -eq 0 ]; then
    if ! getent group "$group" >/dev/null; then
        groupadd --system "$group" || fail "cannot create the group $group"
        group_made=yes
    fi
    if ! getent passwd "$account" >/dev/null; then
        useradd --system --gid "$group" --home-dir "$data" --no-create-home \
            --shell /usr/sbin/nologin --comment "Tessaline service" "$account" ||
            fail "cannot create the account $account"
        account_made=yes
        echo "Service account $account made (system account, group $group, home $data, no login shell)"
    fi
fi
account_uid=$(id -u "$account")
group_gid=$(getent group "$group" | cut -d: -f3)

# Runs a command as the account (as it stands when this script already runs as it).
as_account() {
    if [ "$me" -eq "$account_uid" ]; then
        "$@"
    else
        setpriv --reuid="$account_uid" --regid="$group_gid" --clear-groups -- "$@"
    fi
}

# The account's home, the data folder: an account without one (none, /nonexistent) is given it,
# any other home was refused above. Its runtime folder /run/tessaline, its alone (0700), made now
# and at each boot (a tmpfiles.d line; the unit makes it too), never in the data folder the group
# shares. TESSALINE_RUN_DIR and TESSALINE_TMPFILES_DIR move them (tests). Root's work only.
home_and_runtime_folder() {
    [ "$me" -eq 0 ] || return 0
    run_dir=${TESSALINE_RUN_DIR:-/run/tessaline}
    tmpfiles=${TESSALINE_TMPFILES_DIR:-/etc/tmpfiles.d}
    home=$(getent passwd "$account" | cut -d: -f6)
    if [ "${home%/}" != "$data" ]; then
        usermod --home "$data" "$account" || fail "cannot set the home of $account to $data"
        echo "Service account $account: home set to $data (it was ${home:-none})"
    fi
    if [ -L "$run_dir" ] || { [ -e "$run_dir" ] && [ ! -d "$run_dir" ]; }; then
        fail "$run_dir is not a folder: remove it and run again"
    fi
    mkdir -p "$tmpfiles"
    [ -e "$tmpfiles/tessaline.conf" ] || tmpfiles_made=yes
    echo "d $run_dir 0700 $account $group -" >"$tmpfiles/tessaline.conf"
    [ -d "$run_dir" ] || { mkdir -m 0700 "$run_dir" && run_dir_made=yes; }
    chown -h "$account:$group" "$run_dir"
    chmod 0700 "$run_dir"
    echo "Runtime folder $run_dir: $account's alone, made again at each boot by $tmpfiles/tessaline.conf"
}
home_and_runtime_folder

handed_count=0
if [ "$layout" = fresh ]; then
    mkdir -p "$(dirname "$data")"
    check_parents
    mkdir -m 0700 "$data"
    data_made=yes
    [ "$me" -ne 0 ] || chown -h "$account:$group" "$data"
    as_account chmod "$data_mode" "$data"
elif [ "$me" -eq 0 ]; then
    # The data folder first: writable by its owner alone (by the account when it is already
    # its own), then the account's; its name cannot change, the folders above are root's.
    if [ "$layout" = account ]; then
        as_account chmod go-w "$data"
    else
        chmod go-w "$data"
        chown -h "$account:$group" "$data"
    fi
    # Then every folder below, from the top down: root's and firebird's given to the account
    # with chown -h, then made writable by the account alone, as the account, before find reads
    # what it holds; files and links of root's given with chown -h in a folder no other account
    # can change any more. A folder of another account met now (made since the checks) is not
    # entered.
    report=$(mktemp)
    status=0
    # shellcheck disable=SC2086
    find "$data" -xdev -mindepth 1 \
        \( -type d ! \( $owned \) -printf 'folder of another account: %p\n' -prune \) -o \
        \( -type d \( $handed \) ! -execdir chown -h "$account:$group" {} \; \
        -printf 'not handed over: %p\n' -prune \) -o \
        \( -type d ! -execdir setpriv --reuid="$account_uid" --regid="$group_gid" --clear-groups \
        -- chmod go-w {} \; -printf 'not made the account'"'"'s alone: %p\n' -prune \) -o \
        -type d -o \
        \( \( $handed \) \( -type l -o -type f -links 1 \) -printf 'handed %p\n' \
        -execdir chown -h "$account:$group" {} + \) -o \
        \( \( $handed \) -printf 'not handed over: %p\n' \) >"$report" || status=$?
    handed_count=$(grep -c '^handed ' "$report" || true)
    problems=$(grep -v '^handed ' "$report" | head -n 5 | paste -sd, -)
    rm -f "$report"
    [ -z "$problems" ] ||
        fail "stopped, the data folder left writable by $account alone: $problems; remove what another account put there and run again"
    [ "$status" -eq 0 ] || fail "stopped: a file could not be handed to $account"
fi

# What is the account's now (its databases aside, which go to the server): its files shared with
# the group alone. As the account: a link leads it to nothing of root's. The data folder takes
# the group (setgid, so that what is made in it gets the group) and is open to it again: the
# server's step closes it for the hand-over of the databases alone, once its checks have passed.
as_account find "$data" -xdev -mindepth 1 -type f -user "$account_uid" ! -iname '*.fdb' \
    \( ! -perm -0660 -o -perm /0007 \) -execdir chmod g+rw,o-rwx {} +
as_account chgrp "$group" "$data"
open_folder() {
    as_account chmod "$data_mode" "$data"
    if getfacl -cp "$data" 2>/dev/null | grep -q '^user:[^:]'; then
        as_account setfacl -m g::rwx,m::rwx "$data"
    fi
}
open_folder

# The Firebird server, its user of the suite's own and the databases handed to it: read and
# restored as the account, never as root.
# Status 75: the server did not answer in time (a busy computer), after the attempts of the
# step's tools: nothing to mend.
server_status=0
TESSALINE_GROUP=$group TESSALINE_SERVICE_ACCOUNT=$account \
    "$here/../scripts/use-firebird-server.sh" local "$data" || server_status=$?
[ "$server_status" -ne 75 ] || fail "the Firebird server did not answer in time; run again"
[ "$server_status" -eq 0 ] || fail "the Firebird server could not be set up; run again once mended"
# The old lock folder: nothing uses it any more (checked above); root removes it, links and all,
# following none.
old_lock=""
if [ -d "$lock" ]; then
    old_lock=yes
    rm -rf "$lock"
    echo "Old lock folder $lock removed"
fi
# The data folder open to the group (a given server's account keeps its ACL entry; the suite's
# instance needs none, its databases are in its own folder).
open_folder
folder_mode=""

case $layout in
fresh) done_text="made" ;;
root)
    # Root's with the embedded engine's lock folder: a service or a trial of the workstation ran
    # as root on it. Without one, the folder a removal of the suite kept (it leaves it root's
    # alone) or one never used.
    if [ -n "$old_lock" ]; then
        done_text="root's until now, the embedded engine's lock folder in it (a service or a trial run as root), handed to $account"
    else
        done_text="root's until now (as a removal of the suite keeps it), handed to $account"
    fi
    ;;
account) done_text="the account's already" ;;
esac
[ "$handed_count" -eq 0 ] || done_text="$done_text; $handed_count files of root's in it handed to $account"
echo "Data folder $data: $done_text"
echo "Service account $account (group $group), data folder $data (mode $data_mode) and its databases through the Firebird server in place"
