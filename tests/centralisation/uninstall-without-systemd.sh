#!/usr/bin/env bash
# `ServiceTessaline --uninstall` and `QuorvaneTessaline --uninstall` on a machine without systemd
# (its systemctl, first on the PATH, cannot reach a manager) with nothing of theirs in the
# machine's unit folder: each says there is nothing to remove and ends with 0, and neither asks
# the manager anything.
#
# Usage: uninstall-without-systemd.sh <programs folder>
# Exit status 0 when both do, 1 otherwise, 77 when the machine has units of theirs installed.
set -euo pipefail
bin=$1
for unit in Service_Tessaline Quorvane_Tessaline; do
    for kind in service socket; do
        if [ -e "/etc/systemd/system/$unit.$kind" ]; then
            echo "SKIPPED: /etc/systemd/system/$unit.$kind is installed on this machine" >&2
            exit 77
        fi
    done
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/registry" "$work/public" "$work/runtime"
chmod 700 "$work/runtime"
cat >"$work/bin/systemctl" <<EOF2
#!/bin/sh
echo "\$*" >>"$work/calls"
echo "System has not been booted with systemd as init system (PID 1). Can't operate." >&2
echo "Failed to connect to bus: Host is down" >&2
exit 1
EOF2
chmod 755 "$work/bin/systemctl"
for program in ServiceTessaline QuorvaneTessaline; do
    status=0
    env PATH="$work/bin:$PATH" TESSALINE_REGISTRY_DIR="$work/registry" PUBLIC="$work/public" \
        XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
        "$bin/$program" --uninstall >"$work/out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { echo "FAILED: $program --uninstall with nothing installed exits $status: $(cat "$work/out")" >&2; exit 1; }
    grep -q "Nothing to remove" "$work/out" ||
        { echo "FAILED: $program --uninstall does not say there is nothing to remove: $(cat "$work/out")" >&2; exit 1; }
    [ ! -e "$work/calls" ] || { echo "FAILED: $program --uninstall asked systemctl: $(cat "$work/calls")" >&2; exit 1; }
    echo "$program --uninstall: $(head -n 1 "$work/out")"
done
