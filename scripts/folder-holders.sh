# shellcheck shell=sh
# Sourced by install/install-service-account.sh (sh), install/remove-suite.sh and
# scripts/use-firebird-server.sh (bash): which processes hold files of a folder, and how to end
# each of them.

# holder_pids <folder> [<names>]: the processes that have a file below the folder open or mapped
# (with <names>, a pattern of find's -lname such as '*.[Ff][Dd][Bb]': a file of such a name
# open), one pid a line, the first five. One find over every process's descriptors and one grep
# over their maps: a program per process costs seconds on a busy machine. The folder's wildcards
# are taken as they are.
holder_pids() {
    # shellcheck disable=SC3043 # dash, the system's sh, has local as bash does
    local pattern
    pattern=$(printf '%s' "$1" | sed 's/[][*?\\]/\\&/g')
    {
        find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 -lname "$pattern/${2:-*}" -printf '%h\n' 2>/dev/null
        [ -n "${2:-}" ] || grep -lsF -- " $1/" /proc/[0-9]*/maps
    } | cut -d/ -f3 | sort -nu | head -n 5
}

# The processes whose pids come on the input, as "pid (name, account)", comma-separated.
holders_named() {
    while read -r pid; do
        echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null), $(stat -c %U "/proc/$pid" 2>/dev/null))"
    done | paste -sd, -
}

# users_of <folder> [<names>]: the processes holding files of the folder (holder_pids), as
# holders_named says them; nothing when none does.
users_of() {
    holder_pids "$@" | holders_named
}

# engine_client <pid>: the program at the far end of an engine's connection (the engine is the
# instance's, serving one attachment), as "pid (name, account)" when that end is a process of
# this computer, else "a program of another computer"; nothing when the engine holds no
# connection. Read from the kernel's socket tables: the engine's socket gives its far end's
# address and port, the socket whose own end that is gives the process.
engine_client() {
    # shellcheck disable=SC3043
    local socket far end client
    socket=$(find "/proc/$1/fd" -mindepth 1 -maxdepth 1 -lname 'socket:\[*\]' -printf '%l\n' 2>/dev/null |
        sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p' | head -n 1)
    [ -n "$socket" ] || return 0
    far=$(awk -v inode="$socket" '$10 == inode { print $3; exit }' /proc/net/tcp /proc/net/tcp6 2>/dev/null)
    [ -n "$far" ] || return 0
    end=$(awk -v far="$far" '$2 == far && $10 != 0 { print $10; exit }' /proc/net/tcp /proc/net/tcp6 2>/dev/null)
    client=""
    [ -z "$end" ] || client=$(find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 -lname "socket:\[$end\]" -printf '%h\n' 2>/dev/null |
        cut -d/ -f3 | head -n 1)
    if [ -n "$client" ]; then
        echo "$client ($(cat "/proc/$client/comm" 2>/dev/null), $(stat -c %U "/proc/$client" 2>/dev/null))"
    else
        echo "a program of another computer"
    fi
}

# The processes whose pids come on the input, each named with how to end it on a machine with
# systemd and without ("pid (name, account): how"), "; " between them: the suite's programs by
# their names (the kernel keeps 15 characters of them), the engines of the suite's instance as
# what they serve (with the program at the other end of the engine's connection), any other by
# its pid.
holders_to_end() {
    # shellcheck disable=SC3043
    local pid name who how serving
    while read -r pid; do
        name=$(cat "/proc/$pid/comm" 2>/dev/null) || continue
        who=$(stat -c %U "/proc/$pid" 2>/dev/null || echo "?")
        case "$name" in
        ServiceTessalin*)
            how="the centralisation service: systemctl stop Service_Tessaline, or without systemd kill $pid" ;;
        QuorvaneTessali*)
            how="the supervision gateway: systemctl stop Quorvane_Tessaline, or without systemd kill $pid" ;;
        NotificationTes*)
            how="the notification program (NotificationTessaline), which outlives a workstation that quit: kill $pid, with or without systemd" ;;
        Tessaline)
            how="a workstation: quit it (as $who), or kill $pid" ;;
        firebird)
            serving=$(engine_client "$pid")
            if [ -n "$serving" ]; then serving="the attachment of $serving"; else serving="a program's attachment"; fi
            how="an engine of the Firebird server serving $serving: it ends with that attachment (end the programs named here, the workstations, the service and the gateway), or kill $pid" ;;
        *)
            how="end it (kill $pid)" ;;
        esac
        echo "$pid ($name, $who): $how"
    done | sed -e ':a' -e 'N' -e '$!ba' -e 's/\n/; /g'
}
