#!/usr/bin/env bash
# The suite's shell steps hand a password to a program through its environment (exported in a
# subshell, which setpriv, runuser and sudo --preserve-env keep) or its standard input, never as
# one of its arguments, which every account of the machine reads in /proc/<pid>/cmdline while
# the program runs. This check reads the scripts (lines joined where they continue) and fails
# on a password variable given as an argument: `env NAME=<value>`, `sudo NAME=<value>`,
# `setpriv … NAME=<value>`, a suite wrapper (as_account_of, as_instance …) followed by one, or a
# Firebird tool's password switch followed by a value. The tools take a switch by any unique
# prefix, in any case: -pa … -password (gfix, gbak, gsec, isql), -pw (gsec's users), and, on a line
# naming a tool (isql, isql-fb, gfix, gbak, gstat, fbstat, gsec, nbackup, fbsvcmgr, fbtracemgr), -p
# alone (isql, fbstat) and fbsvcmgr's `password` and `sec_password`. A prefix assignment before a
# command (`NAME=$x cmd`) is the command's environment and passes.
#
# Usage: no-secret-arguments.sh <source root> [<script>…]   (default: scripts/*.sh install/*.sh)
# Exit status 0 when no script passes a password as an argument, 1 otherwise (naming each line).
set -euo pipefail
source_root=$1
shift
if [ $# -eq 0 ]; then
    set -- "$source_root"/scripts/*.sh "$source_root"/install/*.sh
fi
# A password variable given to a program that runs another: env, sudo, setpriv…
environment='(^|[^A-Za-z0-9_])(env|sudo|setpriv|runuser|su|exec|nohup|xargs|as_[a-z_]+)[[:space:]]([^;|&]*[[:space:]])?[A-Z_]*(PASSWORD|PASS|SECRET)[A-Z_]*=[^[:space:];|&)]'
# -pa, -pas, … -password in any case, and -pw, followed by a value.
value='[[:space:]]+[^[:space:]]'
switch="[[:space:]]-([Pp][Aa]([Ss]([Ss]([Ww]([Oo]([Rr]([Dd])?)?)?)?)?)?|[Pp][Ww])$value"
# On a line naming a Firebird tool: -p alone, fbsvcmgr's (sec_)password.
tools='(^|[^A-Za-z0-9_.-])(isql|isql-fb|gfix|gbak|gstat|fbstat|gsec|nbackup|fbsvcmgr|fbtracemgr)([^A-Za-z0-9_.-]|$)'
tool_line="$tools.*([[:space:]]-[Pp]|[[:space:]]([Ss][Ee][Cc]_)?[Pp][Aa][Ss][Ss][Ww][Oo][Rr][Dd])$value"
. "$source_root/tests/support/script-lines.sh"
found=0
for script in "$@"; do
    # Lines joined where they end in a backslash, each numbered by its first line.
    hits=$(script_lines "$script" |
        grep -E "$environment|$switch|$tool_line" || true)
    if [ -n "$hits" ]; then
        found=1
        printf '%s\n' "$hits" | sed "s|^|${script#"$source_root"/}:|" >&2
    fi
done
[ "$found" -eq 0 ] || { echo "FAILED: a password is given as an argument (lines above): hand it through the program's environment or input" >&2; exit 1; }
echo "No password is given as an argument in $# scripts"
