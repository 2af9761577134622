#!/bin/sh
# Makes the account the service (and the gateway) runs as, and hands it the data folder and the
# Firebird lock folder, before `ServiceTessaline --install`. Run as root; running it again
# changes nothing that is already right.
#
# Usage: install-service-account.sh <data folder> [<account> [<group>]]
#   <account>  default tessaline: a system account (useradd --system) made when missing, its
#              primary group <group>, its home the data folder, no login shell.
#   <group>    default tessaline: the group of the accounts that drive the suite, made when
#              missing (groupadd --system).
# Afterwards the data folder and its lock folder "firebird-lock" belong to <account> and
# <group>, mode 2770: the account and the members of the group write them, no other account.
#
# An upgrade from a service that ran as root: what root (or, for the files the embedded engine
# made as root, the firebird account) owns in the data folder is handed to the account before
# the folder itself is, while no other account can change the folder. A data folder that belongs
# to another account is left alone and refused.
# Exit status: 0 when the account, the data folder and the lock folder are in place, 1 otherwise.
set -eu

if [ $# -lt 1 ] || [ $# -gt 3 ] || [ -z "$1" ]; then
    echo "Usage: $0 <data folder> [<account> [<group>]]" >&2
    exit 1
fi
data=${1%/}
account=${2:-tessaline}
group=${3:-tessaline}
lock="$data/firebird-lock"

fail() {
    echo "$0: $*" >&2
    exit 1
}

if ! getent group "$group" >/dev/null; then
    groupadd --system "$group" || fail "cannot create the group $group"
fi
if ! getent passwd "$account" >/dev/null; then
    useradd --system --gid "$group" --home-dir "$data" --no-create-home \
        --shell /usr/sbin/nologin --comment "Tessaline service" "$account" ||
        fail "cannot create the account $account"
fi
account_uid=$(id -u "$account")
[ "$account_uid" -ne 0 ] || fail "the service never runs as root"

# Runs a command as the account (as it stands when this script already runs as it).
as_account() {
    if [ "$(id -u)" -eq "$account_uid" ]; then
        "$@"
    else
        setpriv --reuid="$account_uid" --regid="$(getent group "$group" | cut -d: -f3)" \
            --init-groups -- "$@"
    fi
}

[ -L "$data" ] && fail "$data is a symbolic link"
mkdir -p "$data"
[ -d "$data" ] || fail "$data is not a folder"
owner=$(stat -c %u "$data")

if [ "$owner" -eq 0 ]; then
    # Still root's: nobody else can change what lies in it while it is handed over. Links are
    # handed as links (chown -h) and never followed.
    handed="-user root"
    if getent passwd firebird >/dev/null; then
        handed="$handed -o -user firebird"
    fi
    # shellcheck disable=SC2086
    find "$data" -xdev -mindepth 1 \( $handed \) -exec chown -h "$account:$group" {} +
    find "$data" -xdev -mindepth 1 -type f -user "$account" -exec chmod g+rw,o-rwx {} +
    if [ -L "$lock" ] || { [ -e "$lock" ] && [ ! -d "$lock" ]; }; then
        fail "$lock is not a folder"
    fi
    mkdir -p "$lock"
    chown "$account:$group" "$lock"
    chmod 2770 "$lock"
    chown "$account:$group" "$data"
    chmod 2770 "$data"
elif [ "$owner" -eq "$account_uid" ]; then
    # The account's already: what remains is done as the account, which owns everything here.
    as_account chgrp "$group" "$data"
    as_account chmod 2770 "$data"
    [ -L "$lock" ] && fail "$lock is a symbolic link"
    as_account mkdir -p "$lock"
    as_account chgrp "$group" "$lock"
    as_account chmod 2770 "$lock"
else
    fail "$data belongs to account $(getent passwd "$owner" | cut -d: -f1 | grep . || echo "$owner"), neither root nor $account"
fi
echo "Service account $account (group $group), data folder $data and lock folder $lock in place"
