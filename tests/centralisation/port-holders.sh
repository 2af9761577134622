#!/usr/bin/env bash
# Who the installer's scripts believe at the far end of a loopback port
# (scripts/firebird-helpers.sh): a listener of another account counts for a client of an address
# only when it takes what is sent there, whatever listens on the same port number elsewhere
# (another program's [::1] beside a server on 127.0.0.1 is no concern of that server's clients,
# and the step must not refuse them for it). Each row: a listener of nobody's, bound to an
# address on a port free on both loopback sides, then the accounts port_holders names for a
# client of 127.0.0.1, of ::1, of localhost (both) and for the port whole. Run as root (exit 77
# otherwise, or without python3).
#
# Usage: port-holders.sh <source root>
set -euo pipefail
source_root=$1
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: the listeners run as nobody: run as root" >&2
    exit 77
fi
command -v python3 >/dev/null || { echo "SKIPPED: python3 is missing" >&2; exit 77; }
# shellcheck source=scripts/firebird-helpers.sh
. "$source_root/scripts/firebird-helpers.sh"
nobody=$(id -u nobody)

listener=""
work=$(mktemp -d)
cleanup() {
    [ -z "$listener" ] || kill "$listener" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

ipv6=""
! grep -qs '^0\{31\}1 ' /proc/net/if_inet6 || ipv6=yes
# address | IPV6_V6ONLY | holders for 127.0.0.1 | for ::1 | for localhost | for the whole port
rows=(
    "127.0.0.1|-|n|-|n|n"
    "127.0.0.2|-|-|-|-|n"
    "0.0.0.0|-|n|-|n|n"
)
[ -z "$ipv6" ] || rows+=(
    "::1|1|-|n|n|n"
    "::|1|-|n|n|n"
    "::|0|n|n|n|n"
    "::ffff:127.0.0.1|0|n|-|n|n"
)
for row in "${rows[@]}"; do
    IFS='|' read -r address v6only for_v4 for_v6 for_localhost for_port <<<"$row"
    # The kernel's free port on the address; another listener of that number elsewhere (a rare
    # draw) would change the whole port's answer: drawn again.
    port=""
    for _ in $(seq 1 10); do
        rm -f "$work/port"
        setpriv --reuid=nobody --regid=nogroup --clear-groups python3 -c '
import socket, sys, time
address, v6only = sys.argv[1], sys.argv[2]
s = socket.socket(socket.AF_INET6 if ":" in address else socket.AF_INET)
if v6only != "-":
    s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, int(v6only))
s.bind((address, 0))
s.listen()
sys.stdout.write("%d\n" % s.getsockname()[1])
sys.stdout.flush()
time.sleep(60)' "$address" "$v6only" </dev/null >"$work/port" &
        listener=$!
        for _ in $(seq 1 100); do
            [ ! -s "$work/port" ] || break
            sleep 0.05
        done
        port=$(cat "$work/port")
        [ -n "$port" ] || fail "the listener on $address did not start"
        [ "$(ss -Hltn "sport = :$port" | wc -l)" -ne 1 ] || break
        kill "$listener"
        wait "$listener" 2>/dev/null || true
        listener=""
        port=""
    done
    [ -n "$port" ] || fail "no port of its own for the listener on $address"
    for asked in "127.0.0.1:$for_v4" "::1:$for_v6" "localhost:$for_localhost" ":$for_port"; do
        expected=""
        [ "${asked##*:}" = - ] || expected=$nobody
        client=${asked%:*}
        got=$(port_holders "$port" "$client")
        [ "$got" = "$expected" ] ||
            fail "a listener of nobody on $address (v6only ${v6only}): port_holders for ${client:-the whole port} names '$got', not '$expected'"
        if [ -n "$client" ]; then
            # The refusal: another account that takes a client's connections is named at once.
            status=0
            port_held_only_by "$port" root "$client" >/dev/null || status=$?
            [ "$status" -eq "$([ -n "$expected" ] && echo 1 || echo 0)" ] ||
                fail "a listener of nobody on $address: port_held_only_by for $client ended with $status"
        fi
    done
    if [ "$for_v4" = n ]; then
        status=0
        wait_listening 127.0.0.1 "$port" root 2>/dev/null || status=$?
        [ "$status" -eq 2 ] || fail "wait_listening took nobody's listener on $address for a server (status $status)"
    fi
    kill "$listener"
    wait "$listener" 2>/dev/null || true
    listener=""
done
echo "port holders: ${#rows[@]} listeners judged by the addresses they take"
