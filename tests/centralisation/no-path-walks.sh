#!/usr/bin/env bash
# The suite's root-run shell steps (the installer, the removal, the instance's step) never
# change owners, modes or ACLs of a tree by path names: another account that may write a folder
# of the tree puts a link where a folder was while the walk runs, and root's command, handed
# whole path names, follows it out of the tree. A tree changes hands by descriptors
# (TessalineFolderHandover), `find -execdir`, or `chown -R -P`. This check reads the scripts
# (lines joined where they continue, comments left out) and fails on:
#   find … -exec (or -ok) chown/chgrp/chmod/setfacl/rm/mv;
#   chown -R / chgrp -R / setfacl -R without -P; chmod -R;
#   xargs chown/chgrp/chmod/setfacl/rm;
# but where the line runs the command as another account than root (as_account, as_instance,
# as_account_of, setpriv, runuser, sudo -u), which cannot reach another account's files through a
# link. `rm -r` passes: GNU rm removes a tree through descriptors and follows no link in it (nor
# does `find -delete`). It checks itself first on forms it must refuse and forms it must let pass.
#
# Usage: no-path-walks.sh <source root> [<script>…]   (default: scripts/*.sh install/*.sh)
# Exit status 0 when no script walks a tree by path as root, 1 otherwise (naming each line).
set -euo pipefail
source_root=$1
shift
if [ $# -eq 0 ]; then
    set -- "$source_root"/scripts/*.sh "$source_root"/install/*.sh
fi

. "$source_root/tests/support/script-lines.sh"

tools='(chown|chgrp|chmod|setfacl|rm|mv)'
walks="(^|[^A-Za-z0-9_-])find[[:space:]][^;|&]*-(exec|ok)[[:space:]]+([^[:space:]]*/)?$tools([[:space:]]|$)"
walks="$walks|(^|[^A-Za-z0-9_-])(chown|chgrp|setfacl)[[:space:]]+([^;|&[:space:]]+[[:space:]]+)*(-[A-Za-z]*R[A-Za-z]*|--recursive)([[:space:]]|$)"
walks="$walks|(^|[^A-Za-z0-9_-])chmod[[:space:]]+([^;|&[:space:]]+[[:space:]]+)*(-[A-Za-z]*R[A-Za-z]*|--recursive)([[:space:]]|$)"
walks="$walks|(^|[^A-Za-z0-9_-])xargs[[:space:]][^;|&]*$tools([[:space:]]|$)"
# -P (no link followed, the tools' own descriptor walk) makes chown, chgrp and setfacl -R pass.
physical='(^|[^A-Za-z0-9_-])(chown|chgrp|setfacl)[[:space:]]+([^;|&[:space:]]+[[:space:]]+)*(-[A-Za-z]*P[A-Za-z]*)([[:space:]]|$)'
as_other='(^|[^A-Za-z0-9_-])(as_[a-z_]+|setpriv|runuser|sudo[[:space:]]+-u)[[:space:]][^;|&]*(find|chown|chgrp|chmod|setfacl|xargs)'

# The walks by path of a script ($1), as "<line>: <code>" lines; chown, chgrp and setfacl -R with
# -P pass when the line holds no other walk.
walks_of() {
    local line
    script_lines "$1" | grep -E "$walks" | grep -vE "$as_other" |
        while IFS= read -r line; do
            if printf '%s\n' "$line" | grep -qE "$physical" &&
               ! printf '%s\n' "$line" | grep -qE 'chmod|find|xargs'; then
                continue
            fi
            printf '%s\n' "$line"
        done || true
}

# The check itself: each refused form found, each allowed one not.
sample=$(mktemp)
trap 'rm -f "$sample"' EXIT
refused=(
    'find "$data" -xdev -exec chown -h root:root {} +'
    'find "$data" -type f -exec /bin/chmod go-w {} \;'
    'find "$data" -ok rm {} \;'
    'chown -R tessaline:tessaline "$data"'
    'chown -hR root "$data"'
    'chgrp --recursive tessaline "$data"'
    'chmod -R go-w "$data"'
    'chmod -R -P 0700 "$data"'
    'setfacl -R -b "$data"'
    'find "$data" -print0 | xargs -0 chown root'
    '$sudo chown -R firebird "$folder"'
)
allowed=(
    'find "$data" -xdev -execdir chown -h root:root {} +'
    'chown -R -P tessaline "$data"'
    'chown -h tessaline:tessaline "$run_dir"'
    'chmod 0700 "$data"'
    'as_account find "$data" -type f -exec chmod g+rw {} +'
    'as_account_of "$instance_account" find "$1" -iname "*.fdb" -exec chmod go= {} +'
    'setpriv --reuid=1 -- chmod -R go-w "$data"'
    'rm -rf --one-file-system -- "$data"'
    '# find "$data" -exec chown root {} +'
)
for form in "${refused[@]}"; do
    printf '%s\n' "$form" >"$sample"
    [ -n "$(walks_of "$sample")" ] || { echo "FAILED: the check lets pass: $form" >&2; exit 1; }
done
for form in "${allowed[@]}"; do
    printf '%s\n' "$form" >"$sample"
    [ -z "$(walks_of "$sample")" ] || { echo "FAILED: the check refuses: $form" >&2; exit 1; }
done

found=0
for script in "$@"; do
    hits=$(walks_of "$script")
    if [ -n "$hits" ]; then
        found=1
        printf '%s\n' "$hits" | sed "s|^|${script#"$source_root"/}:|" >&2
    fi
done
[ "$found" -eq 0 ] || { echo "FAILED: a root-run step walks a tree by path names (lines above): hand it over by descriptors (TessalineFolderHandover), find -execdir or chown -R -P, or run it as the account" >&2; exit 1; }
echo "No root-run step walks a tree by path names in $# scripts (${#refused[@]} refused and ${#allowed[@]} allowed forms checked)"
