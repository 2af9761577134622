#!/usr/bin/env bash
# Runs the tests of a test program that only another account than root can run (root may write
# any folder, so a folder the account cannot use needs a plain account): as root, a copy of the
# program runs as `nobody` in a temporary folder of that account's own, with its home, runtime
# and temporary folders there. Skipped (77) when not root or without setpriv.
# Arguments: the test program, then the GoogleTest filter.
set -euo pipefail
program=$1
filter=$2
[ "$(id -u)" -eq 0 ] || { echo "not root: the tests run as this account in the program itself"; exit 77; }
command -v setpriv >/dev/null || { echo "setpriv missing"; exit 77; }
id nobody >/dev/null 2>&1 || { echo "no account nobody"; exit 77; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$program" "$folder/"
chown -R nobody "$folder"
cd "$folder"
setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    env -i PATH="$PATH" HOME="$folder" TMPDIR="$folder" XDG_RUNTIME_DIR="$folder" \
    QT_QPA_PLATFORM=offscreen TESSALINE_FIREBIRD_ROOT="${TESSALINE_FIREBIRD_ROOT:-}" \
    "$folder/$(basename "$program")" --gtest_filter="$filter" 2>&1 |
    tee "$folder/out.txt"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || exit "$status"
# A filter that matches nothing, or a test that skipped itself here too, ran nowhere.
if ! grep -q '^\[       OK \]' "$folder/out.txt" || grep -q '^\[  SKIPPED \]' "$folder/out.txt"; then
    echo "no test ran under nobody"
    exit 1
fi
