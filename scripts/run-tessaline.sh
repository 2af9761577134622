#!/usr/bin/env bash
# Installs what is missing, builds the programs it runs, installs the application database into the data folder
# when none is there, and starts the workstation on the embedded Firebird default.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: scripts/run-tessaline.sh [--help]

Installs the missing Debian packages (apt-get, through sudo when not root), builds into build/
(or $TESSALINE_BUILD_DIR) the workstation and the notification program it starts (the tests and
benchmarks are left to scripts/test.sh), installs the application database Tessaline.fdb into
the data folder when none is there, then starts the workstation Tessaline on the embedded
Firebird default.

Data folder: $PUBLIC/Documents/Korval/Tessaline, else $ALLUSERSPROFILE/Documents/Korval/Tessaline,
else /var/lib/tessaline. Registry: /etc/tessaline/registry.ini (machine) and
~/.config/tessaline/registry.ini (user); with $TESSALINE_REGISTRY_DIR set, machine.ini and
user.ini in that folder. Firebird's lock folder: firebird-lock in the data folder (made for this
account alone when missing; run as root once the service's installer has shared it with the
group tessaline, the workstation refuses it: run it under an account of that group).
A trial run that keeps out of the machine's folders:
  PUBLIC=/tmp/tessaline-trial TESSALINE_REGISTRY_DIR=/tmp/tessaline-trial/registry \
      scripts/run-tessaline.sh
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
# Another account's build folder (the checkout root built from): this account builds in a
# clone of its own, or runs the programs already built there, writing nothing into it.
if [ -e "$build" ] && [ ! -w "$build" ]; then
  echo "$build belongs to another account ($(stat -c %U "$build")): run the program built there," >&2
  echo "  $build/bin/Tessaline" >&2
  echo "or build in a clone of your own: git clone $root ~/tessaline && ~/tessaline/scripts/run-tessaline.sh" >&2
  exit 1
fi
"$root/scripts/install-deps.sh"
# Only what this script runs: the workstation and the notification program it starts when a
# site opens. The database installer needs the Firebird root that configuring makes, and the
# system's isql-fb. scripts/test.sh builds everything else.
"$root/scripts/build.sh" Tessaline NotificationTessaline

# The data folder, computed as the programs compute it.
if [ -n "${PUBLIC:-}" ]; then data="$PUBLIC/Documents/Korval/Tessaline"
elif [ -n "${ALLUSERSPROFILE:-}" ]; then data="$ALLUSERSPROFILE/Documents/Korval/Tessaline"
else data="/var/lib/tessaline"; fi
# Folders made here are writable by this account alone: root takes no lock folder below a folder
# that another account may write.
if ! (umask 022 && mkdir -p "$data") 2>/dev/null || [ ! -w "$data" ]; then
  sudo mkdir -p "$data" && sudo chown "$(id -u):$(id -g)" "$data"
fi

installer="$root/install/install-application-database.sh"
if [ ! -f "$data/Tessaline.fdb" ]; then
  if [ ! -x "$installer" ]; then
    echo "The application database installer is not available yet; cannot create $data/Tessaline.fdb." >&2
    exit 1
  fi
  # The installer builds the new file under a lock folder of its own.
  FIREBIRD="$build/bin/firebird" "$installer" "$data"
fi
# The Firebird lock folder that every program of the suite computes: firebird-lock in the data
# folder. The programs refuse one that another account could write or replace (root, one that
# any other account could); the installer makes it the service account's, group tessaline, 2770
# (README, "Centralisation service"); made here, it is this account's alone.
lock="$data/firebird-lock"
if [ ! -e "$lock" ] && [ ! -L "$lock" ]; then
  mkdir -m 0700 "$lock"
fi
exec "$build/bin/Tessaline"
