# shellcheck shell=bash
# Sourced by the shell step tests of the suite's own Firebird instance: instance_prefix <root>
# <account> <port> <systemd runtime> <programs folder> exports the environment that moves every path of the
# instance and of the suite into the temporary folder <root> (the instance run as <account> on
# <port>; systemd taken as running when the folder <systemd runtime> exists, its systemctl the
# test's own in <root>/bin), forgets any server or login of the caller's, and makes the folders
# the steps expect.
instance_prefix() {
    export PUBLIC="$1/public"
    export TESSALINE_REGISTRY_DIR="$1/registry"
    export TESSALINE_RUN_DIR="$1/run-tessaline" TESSALINE_TMPFILES_DIR="$1/tmpfiles.d"
    export TESSALINE_INSTANCE_ACCOUNT=$2 TESSALINE_INSTANCE_PORT=$3
    export TESSALINE_INSTANCE_ROOT="$1/etc/firebird" TESSALINE_INSTANCE_STATE="$1/state"
    export TESSALINE_UNIT_DIR="$1/units"
    export TESSALINE_SYSTEMD_RUNTIME=$4 TESSALINE_SYSTEMCTL="$1/bin/systemctl"
    export TESSALINE_BUILD_DIR="$5/.." FIREBIRD_TMP="$1/firebird-tmp"
    unset TESSALINE_FIREBIRD_SERVER TESSALINE_FIREBIRD_SERVER_ACCOUNT ISC_USER ISC_PASSWORD FIREBIRD_LOCK
    mkdir -p "$TESSALINE_REGISTRY_DIR" "$1/bin" "$FIREBIRD_TMP"
    chmod 1777 "$FIREBIRD_TMP"
}
