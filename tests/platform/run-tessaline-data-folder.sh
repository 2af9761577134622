#!/usr/bin/env bash
# scripts/run-tessaline.sh refuses, before it installs or builds anything, a data folder that
# another account owns or may write, or whose path another account could change, and says which
# folder and why; a folder of the account's own goes on. Run as root (other accounts' folders
# are made with setpriv); skipped otherwise.
# Usage: run-tessaline-data-folder.sh <source root>
set -euo pipefail
source_root=$1
if [ "$(id -u)" -ne 0 ] || ! getent passwd nobody >/dev/null; then
    echo "SKIPPED: needs root and the account nobody" >&2
    exit 77
fi
root=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-run-script-XXXXXX")
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The script as it stands, with steps that only say they were reached.
mkdir -p "$root/tree/scripts"
cp "$source_root/scripts/run-tessaline.sh" "$root/tree/scripts/"
printf '#!/bin/sh\necho "install-deps reached"\nexit 3\n' >"$root/tree/scripts/install-deps.sh"
chmod +x "$root/tree/scripts/"*.sh

as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
shared="$root/tmp"
mkdir -m 1777 "$shared"
as_nobody mkdir -m 0777 "$shared/trial"
as_nobody ln -s "$root" "$shared/planted"
mkdir -m 0777 "$root/open"
mkdir -m 0700 "$root/own" "$root/own/Documents" "$root/own/Documents/Korval"
mkdir -m 0700 "$root/own/Documents/Korval/Tessaline"
chown nobody "$root/own/Documents/Korval/Tessaline"
mine=$(mktemp -d "$shared/mine.XXXXXX")

# PUBLIC, then what the output must say: a refusal's words, or that the run went on.
cases=(
    "$shared/trial|$shared/trial belongs to the account nobody in $shared, which every account may write"
    "$shared/planted|$shared/planted is a symbolic link that another account could have placed"
    "$root/open|$root/open may be written by every account"
    "$root/own|it belongs to the account nobody, neither root nor this account"
    "$mine|install-deps reached"
    "$shared/new-trial|install-deps reached"
)
for entry in "${cases[@]}"; do
    public=${entry%%|*}
    expected=${entry#*|}
    out=$(PUBLIC=$public bash "$root/tree/scripts/run-tessaline.sh" 2>&1 || true)
    grep -qF -- "$expected" <<<"$out" || fail "PUBLIC=$public: expected '$expected', got: $out"
    if [ "$expected" != "install-deps reached" ]; then
        grep -qF "data folder refused: $public/Documents/Korval/Tessaline" <<<"$out" ||
            fail "PUBLIC=$public: the refusal does not name the data folder: $out"
        ! grep -q "install-deps reached" <<<"$out" || fail "PUBLIC=$public: went on: $out"
    fi
done
# Nothing was made in the folders of other accounts.
[ -z "$(ls -A "$shared/trial")" ] || fail "made something in nobody's trial folder"
echo "run-tessaline.sh data folder checks passed"
