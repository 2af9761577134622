# shellcheck shell=sh
# Sourced by install/install-service-account.sh (sh) and install/remove-suite.sh (bash): which
# processes hold files of a folder.

# users_of <folder> [<names>]: the processes that have a file below the folder open or mapped
# (with <names>, a pattern of find's -lname such as '*.[Ff][Dd][Bb]': a file of such a name
# open), as "pid (name, account)", the first five, comma-separated; nothing when none does. One
# find over every process's descriptors and one grep over their maps: a program per process
# costs seconds on a busy machine. The folder's wildcards are taken as they are.
users_of() {
    # shellcheck disable=SC3043 # dash, the system's sh, has local as bash does
    local pattern
    pattern=$(printf '%s' "$1" | sed 's/[][*?\\]/\\&/g')
    {
        find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 -lname "$pattern/${2:-*}" -printf '%h\n' 2>/dev/null
        [ -n "${2:-}" ] || grep -lsF -- " $1/" /proc/[0-9]*/maps
    } | cut -d/ -f3 | sort -nu | head -n 5 |
        while read -r pid; do
            echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null), $(stat -c %U "/proc/$pid" 2>/dev/null))"
        done | paste -sd, -
}
