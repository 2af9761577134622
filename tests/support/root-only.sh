# shellcheck shell=bash
# Sourced by the shell tests that make accounts and run programs under them:
#   root_with_tools <what the test does> <tool>… ends the test as skipped (exit 77) with one line
#     saying why when it does not run as root or when one of the tools is missing.
root_with_tools() {
    local why=$1 tool
    shift
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIPPED: $why: run as root" >&2
        exit 77
    fi
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing" >&2; exit 77; }
    done
}
