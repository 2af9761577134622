# shellcheck shell=bash
# Sourced by the shell step tests: free_port [<count>] prints the first of <count> (default 1)
# consecutive TCP ports that no socket of the machine uses, in any state, on any address.
# They are drawn below the kernel's range of ports for outgoing connections: a port drawn in that
# range may be taken at any moment by another test's client (thousands of them in the flood
# tests), or still be waiting out such a client's close, and the step then fails to bind it.
free_port() {
    local count=${1:-1} low high candidate port used
    read -r low _ </proc/sys/net/ipv4/ip_local_port_range
    [ "$low" -gt 11000 ] || low=32768
    high=$((low - count))
    for _ in $(seq 1 100); do
        candidate=$((10000 + RANDOM % (high - 10000)))
        used=""
        for port in $(seq "$candidate" $((candidate + count - 1))); do
            [ -z "$(ss -Htan "sport = :$port")" ] || { used=yes; break; }
        done
        [ -n "$used" ] || { echo "$candidate"; return 0; }
    done
    return 1
}
