#!/usr/bin/env bash
# Installs what is missing, builds, installs the application database into the data folder
# when none is there, and starts the workstation on the embedded Firebird default.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSALINE_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

# The data folder, computed as the programs compute it.
if [ -n "${PUBLIC:-}" ]; then data="$PUBLIC/Documents/Korval/Tessaline"
elif [ -n "${ALLUSERSPROFILE:-}" ]; then data="$ALLUSERSPROFILE/Documents/Korval/Tessaline"
else data="/var/lib/tessaline"; fi
if ! mkdir -p "$data" 2>/dev/null || [ ! -w "$data" ]; then
  sudo mkdir -p "$data" && sudo chown "$(id -u):$(id -g)" "$data"
fi

installer="$root/install/install-application-database.sh"
if [ ! -f "$data/Tessaline.fdb" ]; then
  if [ ! -x "$installer" ]; then
    echo "The application database installer is not available yet; cannot create $data/Tessaline.fdb." >&2
    exit 1
  fi
  mkdir -p /tmp/tessaline-firebird
  FIREBIRD="$build/bin/firebird" FIREBIRD_LOCK=/tmp/tessaline-firebird "$installer" "$data"
fi
exec "$build/bin/Tessaline"
