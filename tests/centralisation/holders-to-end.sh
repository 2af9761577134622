#!/usr/bin/env bash
# How the installer's and the removal's refusals name the programs that hold the data
# (scripts/folder-holders.sh holders_to_end): each holder by its pid, name and account, with how
# to end it on a machine with systemd and without; the notification program, which outlives a
# workstation that quit, among them. Each row: a stand-in of the program (a copy of sleep under
# its name: the kernel knows a program by its file's name), then what the line about it holds.
# Then an engine connected to a program of this computer, named with the program it serves.
#
# Usage: holders-to-end.sh <source root>
set -euo pipefail
source_root=$1
# shellcheck source=scripts/folder-holders.sh
. "$source_root/scripts/folder-holders.sh"

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

rows=(
    "NotificationTessaline|the notification program (NotificationTessaline), which outlives a workstation that quit: kill %p"
    "ServiceTessaline|the centralisation service: systemctl stop Service_Tessaline, or without systemd kill %p"
    "QuorvaneTessaline|the supervision gateway: systemctl stop Quorvane_Tessaline, or without systemd kill %p"
    "Tessaline|a workstation: quit it (as $(id -un)), or kill %p"
    "firebird|an engine of the Firebird server serving a program's attachment: it ends with that attachment"
    "gedit|end it (kill %p)"
)
for row in "${rows[@]}"; do
    cp "$(command -v sleep)" "$work/${row%%|*}"
    "$work/${row%%|*}" 300 &
    pids+=($!)
done
said=$(printf '%s\n' "${pids[@]}" | holders_to_end)
for i in "${!rows[@]}"; do
    pid=${pids[$i]}
    name=${rows[$i]%%|*}
    expected="$pid (${name:0:15}, $(id -un)): $(printf '%s' "${rows[$i]#*|}" | sed "s/%p/$pid/g")"
    grep -qF -- "$expected" <<<"$said" || { echo "FAILED: no \"$expected\" in: $said" >&2; exit 1; }
done
[ "$(grep -o '; ' <<<"$said" | wc -l)" -eq $((${#rows[@]} - 1)) ] ||
    { echo "FAILED: the holders are not told one after the other: $said" >&2; exit 1; }
# An engine connected to a program of this computer: named with that program. (A copy of
# the system's python3 under each name: the engine takes one connection and keeps it alone.)
mkdir "$work/engine" "$work/client"
cp /usr/bin/python3 "$work/engine/firebird"
cp /usr/bin/python3 "$work/client/Tessaline"
"$work/engine/firebird" -c '
import socket, sys, time
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
open(sys.argv[1], "w").write(str(server.getsockname()[1]))
connection, _ = server.accept()
server.close()
time.sleep(300)
' "$work/port" &
engine=$!
pids+=($engine)
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
"$work/client/Tessaline" -c '
import socket, sys, time
connection = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
time.sleep(300)
' "$(cat "$work/port")" &
client=$!
pids+=($client)
served=""
for _ in $(seq 1 100); do
    served=$(echo "$engine" | holders_to_end)
    grep -qF "serving the attachment of $client (Tessaline, $(id -un))" <<<"$served" && break
    sleep 0.05
done
grep -qF "$engine (firebird, $(id -un)): an engine of the Firebird server serving the attachment of $client (Tessaline, $(id -un)): it ends with that attachment" <<<"$served" ||
    { echo "FAILED: the engine is not named with the program it serves: $served" >&2; exit 1; }
# A process that ended before it was looked at is left out.
[ -z "$(echo 999999999 | holders_to_end)" ] || { echo "FAILED: a process that is no more was named" >&2; exit 1; }
echo "${#rows[@]} holders named with how to end them: $said; an engine with the program it serves: $served"
