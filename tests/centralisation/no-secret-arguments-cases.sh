#!/usr/bin/env bash
# The source check for passwords given as arguments (no-secret-arguments.sh) on a table of lines:
# each line written alone into a script of its own, the check run on it, its verdict compared.
# The Firebird tools take a switch by any unique prefix and in any case, so every form they
# accept must be found; ordinary switches that share a letter (mkdir -p, isql's -pag) must pass.
#
# Usage: no-secret-arguments-cases.sh <source root>
set -euo pipefail
source_root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "hit" or "pass", a tab, the line.
cases=$(cat <<'CASES'
hit	gfix -password "$pw" -shut full "$db"
hit	gfix -pa "$pw" "$db"
hit	gbak -pas "$pw" -b "$db" out.fbk
hit	gbak -b -pass "$pw" "$db" out.fbk
hit	isql-fb -passw "$pw" "$db"
hit	gsec -passwo "$pw" -user SYSDBA
hit	gfix -passwor "$pw" "$db"
hit	gfix -PASSWORD "$pw" "$db"
hit	gbak -Pas "$pw" "$db" out.fbk
hit	gsec -modify TESSALINE -pw "$pw"
hit	gsec -modify TESSALINE -PW "$pw"
hit	isql-fb -user TESSALINE -p "$pw" "$db"
hit	fbstat -h -P "$pw" "$db"
hit	fbsvcmgr service_mgr user SYSDBA password "$pw" info_server_version
hit	fbsvcmgr service_mgr user SYSDBA PASSWORD "$pw" action_add_user sec_username U sec_password "$pw"
hit	env ISC_PASSWORD="$pw" isql-fb -q "$db"
hit	setpriv --reuid=1 -- env TESSALINE_DATABASE_PASSWORD=$pw tool
hit	as_account_of tessaline env ISC_PASSWORD=$pw gbak -c a b
hit	gfix \
	  -passw "$pw" "$db"
pass	ISC_PASSWORD=$pw isql-fb -q -b "$db"
pass	isql-fb -user TESSALINE -q "$db"
pass	isql-fb -pag 40 -q "$db"
pass	mkdir -p "$folder"
pass	gfix -shut full -force 0 "$db"
pass	gfix -fetch_password "$file" "$db"
pass	# gfix -password "$pw" in a comment
pass	echo "the password is handed through the environment"
CASES
)
failed=0
count=0
while IFS= read -r entry; do
    # A line ending in a backslash continues on the next, as in a script.
    if [ -n "${held:-}" ]; then
        line="$held"$'\n'"${entry#$'\t'}"
        held=""
    else
        expected=${entry%%$'\t'*}
        line=${entry#*$'\t'}
    fi
    case "$line" in *\\) held=$line; continue ;; esac
    count=$((count + 1))
    printf '#!/bin/sh\n%s\n' "$line" >"$work/case.sh"
    verdict=pass
    bash "$source_root/tests/centralisation/no-secret-arguments.sh" "$source_root" "$work/case.sh" \
        >/dev/null 2>&1 || verdict=hit
    if [ "$verdict" != "$expected" ]; then
        echo "FAILED: expected $expected, got $verdict: $line" >&2
        failed=1
    fi
done <<<"$cases"
[ "$failed" -eq 0 ] || exit 1
echo "The check judged $count lines as expected"
