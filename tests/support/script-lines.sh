# shellcheck shell=bash
# Sourced by the source checks of the shell steps: script_lines <script> prints the script's
# lines joined where they end in a backslash, each as "<first line's number>: <joined text>",
# comment lines left out, so that a check's pattern sees a command whole.
script_lines() {
    awk '
        { if (held == "") first = NR; held = held $0 }
        /\\$/ { sub(/\\$/, "", held); next }
        { print first ": " held; held = "" }' "$1" |
        grep -v '^[0-9]*: *#' || true
}
