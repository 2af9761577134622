#!/usr/bin/env bash
# The installation of the centralisation service on the embedded engine, step by step as the
# README's "Centralisation service" section lists them, in a temporary root: the data folder
# (PUBLIC), the registry roots (TESSALINE_REGISTRY_DIR) and the systemd unit folder (the
# machine setting UnitFolder) all lie in it, so nothing of the machine is read or written and no
# service manager is involved: the service is started as the unit says, by this script.
#
# Usage: service-install-steps.sh <source root> <programs folder> <test helpers folder>
# Exit status 0 when every step did what the README says.
set -euo pipefail

source_root=$1
bin=$2
helpers=$3

root=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-install-XXXXXX")
service_pid=""
cleanup() {
    if [ -n "$service_pid" ] && kill -0 "$service_pid" 2>/dev/null; then
        kill -KILL "$service_pid" 2>/dev/null || true
    fi
    rm -rf "$root"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    if [ -f "$data/Tessaline.log" ]; then
        echo "--- Tessaline.log" >&2
        cat "$data/Tessaline.log" >&2
    fi
    exit 1
}

export PUBLIC="$root/public"
export TESSALINE_REGISTRY_DIR="$root/registry"
# Every program finds the lock folder in the data folder, as the unit names it.
unset FIREBIRD_LOCK
export FIREBIRD_TMP="$root/firebird-tmp"
export XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$TESSALINE_REGISTRY_DIR" "$FIREBIRD_TMP" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
data="$PUBLIC/Documents/Korval/Tessaline"
units="$root/systemd"
firebird_root=${TESSALINE_FIREBIRD_ROOT:-$bin/firebird}

# The unit folder is a machine setting; the default is /etc/systemd/system.
cat >"$TESSALINE_REGISTRY_DIR/machine.ini" <<EOF
[Software\\KORVAL\\TESSALINE\\Service]
UnitFolder=$units
EOF

# 1. The data folder, owned by the user the service runs as.
mkdir -p "$data"

# The lock folder, writable by its group alone (root:tessaline on a machine; here the group of
# the account that runs the test).
lock="$data/firebird-lock"
install -d -m 2770 "$lock"

# 2. The application database.
"$source_root/install/install-application-database.sh" "$data" "$firebird_root" >/dev/null ||
    fail "install-application-database.sh"
[ -f "$data/Tessaline.fdb" ] || fail "no Tessaline.fdb in the data folder"

# 3. The machine's database settings for the embedded engine: DatabaseLocal empty.
TESSALINE_DATABASE_PASSWORD=masterkey "$bin/TessalineDatabaseSettings" "" >/dev/null ||
    fail "TessalineDatabaseSettings \"\""
# The registry files end their lines with CR LF.
machine_ini() { tr -d '\r' <"$TESSALINE_REGISTRY_DIR/machine.ini"; }
machine_ini | grep -q '^DatabaseLocal=$' ||
    fail "DatabaseLocal is not empty in machine.ini"
machine_ini | grep -q '^DatabasePass=..*' || fail "no DatabasePass"
grep -q 'masterkey' "$TESSALINE_REGISTRY_DIR/machine.ini" && fail "the password is stored in clear"

# 4. The service installed: the unit, enabled at boot, and the key the workstation looks for.
"$bin/ServiceTessaline" --install || fail "ServiceTessaline --install"
unit="$units/Service_Tessaline.service"
[ -f "$unit" ] || fail "no unit in $units"
[ -L "$units/multi-user.target.wants/Service_Tessaline.service" ] || fail "the unit is not enabled"
machine_ini | grep -q 'Services\\Service_Tessaline\]' ||
    fail "no service key in machine.ini"
grep -qx "User=$(id -un)" "$unit" || fail "the unit does not run as the data folder's owner"

# 5. The start, as the service manager does it: the unit's command in the unit's environment.
# The test moves the command port off the machine's 10023 and the language file into the root.
exec_start=$(sed -n 's/^ExecStart="\(.*\)"$/\1/p' "$unit")
[ "$exec_start" = "$bin/ServiceTessaline" ] || [ "$(readlink -f "$exec_start")" = "$(readlink -f "$bin/ServiceTessaline")" ] ||
    fail "ExecStart names $exec_start"
environment=()
while IFS= read -r line; do
    environment+=("$line")
done < <(sed -n 's/^Environment="\(.*\)"$/\1/p' "$unit")
printf '%s\n' "${environment[@]}" | grep -qx "PUBLIC=$PUBLIC" || fail "the unit does not carry PUBLIC"
printf '%s\n' "${environment[@]}" | grep -qx "FIREBIRD_LOCK=$lock" ||
    fail "the unit does not name the lock folder $lock"

port=""
for attempt in 1 2 3 4 5; do
    candidate=$((20000 + RANDOM % 30000))
    env -i HOME="$HOME" PATH="$PATH" "${environment[@]}" FIREBIRD_TMP="$FIREBIRD_TMP" \
        XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
        "$exec_start" --command-port "$candidate" --language-file "$data/Tessaline.ini" \
        >"$root/service.out" 2>&1 &
    service_pid=$!
    sleep 1
    if kill -0 "$service_pid" 2>/dev/null; then
        port=$candidate
        break
    fi
    wait "$service_pid" || true
    service_pid=""
done
[ -n "$port" ] || fail "the service did not start: $(cat "$root/service.out")"

# One command on the local command port; prints the answer's bytes in hexadecimal.
command() {
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf '%s' "$1" >&3
    timeout 5 head -c "$2" <&3 | od -An -tx1 | tr -d ' \n'
    exec 3>&-
}

# 6. The site: the workstation creates its database in the data folder, names it in
# Tessaline.ini and tells the running service to reload it ("R"); make_site runs the
# workstation's own creation without its screens.
site=$("$helpers/make_site" "Site d'essai") || fail "make_site"
[ -f "$data/$site" ] || fail "no site database $site"
[ "$(command R 1)" = "52" ] || fail "the service did not echo R"

# The service opens both databases (the embedded engine holds their files in its process)
# and its log, from the reload on, names no failure.
holds() {
    ls -l "/proc/$service_pid/fd" 2>/dev/null | grep -qF -- "-> $1"
}
opened=""
for attempt in $(seq 1 60); do
    if holds "$data/$site" && holds "$data/Tessaline.fdb"; then
        opened=yes
        break
    fi
    sleep 0.5
done
[ -n "$opened" ] || fail "the service did not open the site and application databases"
status=$(command C 11)
[ ${#status} -eq 22 ] || fail "no 11-byte status block (got $status)"
errors=$(sed -n '/Commande relance centralisation/,$p' "$data/Tessaline.log" | grep 'Erreur' || true)
[ -z "$errors" ] || fail "the log reports: $errors"

# The stop, as the service manager's: SIGTERM ends the service with exit code 0.
kill -TERM "$service_pid"
code=0
wait "$service_pid" || code=$?
service_pid=""
[ "$code" -eq 0 ] || fail "the service ended with $code after SIGTERM"

# The engine's lock files are in the lock folder of the data folder.
locks=$(ls "$lock")
[ -n "$locks" ] || fail "no lock file in $lock"

# A lock folder another account could have made: a link to a folder, and a folder everyone may
# write holding links named after the lock files, to files the engine must not touch. The
# program refuses both, says so, and writes nothing through them: the site is not made.
mkdir "$root/victims" "$root/aimed" "$root/open"
chmod 1777 "$root/open"
for name in $locks; do
    printf 'victim\n' >"$root/victims/$name"
    ln -s "$root/victims/$name" "$root/open/$name"
done
ln -s "$root/aimed" "$root/linked"
for refused in "$root/linked:lien symbolique" "$root/open:modifiable par tous les comptes"; do
    folder=${refused%%:*}
    reason=${refused#*:}
    if FIREBIRD_LOCK="$folder" "$helpers/make_site" "Site refusé" >"$root/refused.out" 2>&1; then
        fail "make_site used the lock folder $folder"
    fi
    grep -qF "Dossier des verrous Firebird refusé : $folder : $reason" "$root/refused.out" ||
        fail "no refusal on standard error: $(cat "$root/refused.out")"
    grep -qF "Dossier des verrous Firebird refusé : $folder : $reason" "$data/Tessaline.log" ||
        fail "no refusal in Tessaline.log"
done
[ -z "$(ls -A "$root/aimed")" ] || fail "the engine wrote through the linked lock folder"
for name in $locks; do
    [ "$(cat "$root/victims/$name")" = victim ] || fail "the engine wrote through $root/open/$name"
    [ -L "$root/open/$name" ] || fail "$root/open/$name was replaced"
done

# --uninstall removes the unit, its link and the key.
"$bin/ServiceTessaline" --uninstall || fail "ServiceTessaline --uninstall"
[ ! -e "$unit" ] && [ ! -L "$units/multi-user.target.wants/Service_Tessaline.service" ] ||
    fail "the unit is still there"
echo "service installation steps: passed"
