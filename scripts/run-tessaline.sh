#!/usr/bin/env bash
# Installs what is missing, builds the programs it runs, installs the application database into the data folder
# when none is there, and starts the workstation on the embedded Firebird default.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: scripts/run-tessaline.sh [--help]

Installs the missing Debian packages (apt-get, through sudo when not root), builds into build/
(or $TESSALINE_BUILD_DIR) the workstation, the notification program it starts and the controller
player build/tests/helpers/bin/send_events (the tests and benchmarks are left to
scripts/test.sh), installs the application database Tessaline.fdb into the data folder when none
is there, then starts the workstation Tessaline on the embedded Firebird default.

Data folder: $PUBLIC/Documents/Korval/Tessaline, else $ALLUSERSPROFILE/Documents/Korval/Tessaline,
else /var/lib/tessaline. Registry: /etc/tessaline/registry.ini (machine) and
~/.config/tessaline/registry.ini (user); with $TESSALINE_REGISTRY_DIR set, machine.ini and
user.ini in that folder. Firebird's lock folder: firebird-lock in the data folder (made for this
account alone when missing; run as root once the service's installer has shared it with the
group tessaline, the workstation refuses it: run it under an account of that group).
The data folder is refused, before anything is installed or built, when another account owns
it or may write it, or could replace a folder of its path (a folder of the path that another
account owns or may write, but a sticky one such as /tmp above a folder of this account's own or
root's; a symbolic link such an account could have placed): the message names the folder and why.
A trial run that keeps out of the machine's folders, in a new folder of this account's own:
  trial=$(mktemp -d)
  PUBLIC=$trial TESSALINE_REGISTRY_DIR=$trial/registry scripts/run-tessaline.sh
(the data folder is then $trial/Documents/Korval/Tessaline; the script prints it).
It needs a display (DISPLAY or WAYLAND_DISPLAY); the first build takes several minutes.
A member of group tessaline runs it without sudo in a clone of its own (its build/ and its
compiler cache ~/.cache/tessaline-ccache); in a checkout whose build/ is another account's it
stops and names the program built there.

  -h, --help   print this text and do nothing else
USAGE
}

case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  "") ;;
  *) usage >&2; exit 2 ;;
esac

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSALINE_BUILD_DIR:-$root/build}"

# The data folder, computed as the programs compute it.
if [ -n "${PUBLIC:-}" ]; then data="$PUBLIC/Documents/Korval/Tessaline"
elif [ -n "${ALLUSERSPROFILE:-}" ]; then data="$ALLUSERSPROFILE/Documents/Korval/Tessaline"
else data="/var/lib/tessaline"; fi
case "$data" in /*) ;; *) data="$PWD/$data" ;; esac

me=$(id -u)
suite_gid=$(getent group tessaline | cut -d: -f3 || true)
member=""
if [ -n "$suite_gid" ] && [ "$me" -ne 0 ]; then
  for gid in $(id -G); do [ "$gid" = "$suite_gid" ] && member=yes; done
fi

refuse() {
  echo "$0: data folder refused: $data: $1" >&2
  echo "$0: nothing was installed or built; choose a folder of this account's own (see --help)." >&2
  exit 1
}
account_name() { getent passwd "$1" | cut -d: -f1 | grep . || echo "$1"; }
trusted_owner() { [ "$1" -eq 0 ] || [ "$1" -eq "$me" ]; }
trusted_group() { [ -n "$member" ] && [ "$1" = "$suite_gid" ]; }

# Whether `child`, in `parent`, could be replaced by an account that this one does not trust
# (the programs check the same through descriptors before their first connection).
check_step() {
  local parent=$1 child=$2 puid pgid pmode cuid
  read -r puid pgid pmode < <(stat -c '%u %g %a' -- "$parent")
  pmode=$((8#$pmode))
  if ! trusted_owner "$puid" && ! trusted_group "$pgid"; then
    refuse "$parent belongs to the account $(account_name "$puid"), neither root nor this account"
  fi
  local group_writes="" all_write=""
  if (( pmode & 8#020 )) && ! trusted_group "$pgid"; then group_writes=yes; fi
  if (( pmode & 8#002 )); then all_write=yes; fi
  [ -z "$group_writes$all_write" ] && return 0
  if (( pmode & 8#1000 )); then
    # A folder still to be made is this account's own.
    cuid=$(stat -c %u -- "$child" 2>/dev/null || echo "$me")
    trusted_owner "$cuid" ||
      refuse "$child belongs to the account $(account_name "$cuid") in $parent, which every account may write"
    return 0
  fi
  if [ -n "$all_write" ]; then refuse "$parent may be written by every account"; fi
  refuse "$parent may be written by the accounts of its group $(getent group "$pgid" | cut -d: -f1 | grep . || echo "$pgid")"
}

# Every folder of the path from / down, a link followed only where no other account could have
# placed it, then the data folder itself when it exists.
check_data_folder() {
  local rest=${data#/} walked="" part parent target
  local links=0
  while [ -n "$rest" ]; do
    part=${rest%%/*}
    if [ "$part" = "$rest" ]; then rest=""; else rest=${rest#*/}; fi
    case "$part" in ""|.) continue ;; ..) walked=$(dirname "${walked:-/}"); [ "$walked" = / ] && walked=""; continue ;; esac
    parent=${walked:-/}
    if [ -L "$walked/$part" ]; then
      local puid pmode luid
      read -r puid pmode < <(stat -c '%u %a' -- "$parent")
      pmode=$((8#$pmode))
      luid=$(stat -c %u -- "$walked/$part")
      if ! trusted_owner "$puid" || { (( pmode & 8#022 )) && ! { (( pmode & 8#1000 )) && trusted_owner "$luid"; }; }; then
        refuse "$walked/$part is a symbolic link that another account could have placed"
      fi
      links=$((links + 1))
      [ "$links" -le 40 ] || refuse "$walked/$part: too many symbolic links"
      target=$(readlink -- "$walked/$part")
      case "$target" in /*) walked="" ;; esac
      rest="${target#/}${rest:+/$rest}"
      continue
    fi
    check_step "$parent" "$walked/$part"
    # What is missing is made below a folder that passed, by this account.
    [ -e "$walked/$part" ] || return 0
    [ -d "$walked/$part" ] || refuse "$walked/$part is not a folder"
    walked="$walked/$part"
  done
  local uid gid mode
  read -r uid gid mode < <(stat -c '%u %g %a' -- "$walked")
  mode=$((8#$mode))
  if ! trusted_owner "$uid" && ! trusted_group "$gid"; then
    refuse "it belongs to the account $(account_name "$uid"), neither root nor this account"
  fi
  if (( mode & 8#002 )); then refuse "every account may write it"; fi
  if (( mode & 8#020 )) && ! trusted_group "$gid"; then
    refuse "the accounts of its group $(getent group "$gid" | cut -d: -f1 | grep . || echo "$gid") may write it"
  fi
}
check_data_folder
echo "Data folder: $data"

# Another account's build folder (the checkout root built from): this account builds in a
# clone of its own, or runs the programs already built there, writing nothing into it.
if [ -e "$build" ] && [ ! -w "$build" ]; then
  echo "$build belongs to another account ($(stat -c %U "$build")): run the program built there," >&2
  echo "  $build/bin/Tessaline" >&2
  echo "or build in a clone of your own (git reads another account's repository once you name it):" >&2
  echo "  git config --global --add safe.directory $root/.git" >&2
  echo "  git clone $root ~/tessaline && ~/tessaline/scripts/run-tessaline.sh" >&2
  exit 1
fi
"$root/scripts/install-deps.sh"
# Only what this script runs: the workstation and the notification program it starts when a
# site opens, and the controller player with which a trial sends events to the service or to
# the workstation's own server (README, "Centralisation service"). The database installer needs
# the Firebird root that configuring makes, and the system's isql-fb. scripts/test.sh builds
# everything else.
"$root/scripts/build.sh" Tessaline NotificationTessaline send_events

# Folders made here are writable by this account alone: root takes no lock folder below a folder
# that another account may write.
if ! (umask 022 && mkdir -p "$data") 2>/dev/null || [ ! -w "$data" ]; then
  sudo mkdir -p "$data" && sudo chown "$(id -u):$(id -g)" "$data"
fi

installer="$root/install/install-application-database.sh"
# shellcheck source=scripts/firebird-helpers.sh
. "$root/scripts/firebird-helpers.sh"
# Once the suite is installed its databases are the Firebird instance's, in a folder of its own
# that the machine settings name: nothing is made in the data folder then.
if [ -z "$(machine_setting DatabaseFolder)" ] && [ ! -f "$data/Tessaline.fdb" ]; then
  if [ ! -x "$installer" ]; then
    echo "The application database installer is not available yet; cannot create $data/Tessaline.fdb." >&2
    exit 1
  fi
  # The installer builds the new file under a lock folder of its own.
  FIREBIRD="$build/bin/firebird" "$installer" "$data"
fi
# The Firebird lock folder that every program of the suite computes: firebird-lock in the data
# folder. The programs take only one of the account's own, which no other account could write or
# replace; made here, it is this account's alone. (The installed suite shares its databases
# through the local Firebird server instead: README, "Centralisation service".)
lock="$data/firebird-lock"
if [ ! -e "$lock" ] && [ ! -L "$lock" ]; then
  mkdir -m 0700 "$lock"
fi
exec "$build/bin/Tessaline"
