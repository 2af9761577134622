#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds and runs with, when any is missing.
#   scripts/install-deps.sh [fuzz]
# With "fuzz" (scripts/fuzz.sh): also clang and its libFuzzer and sanitizer runtimes.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libqt6sql6-ibase qt6-multimedia-dev libqt6svg6 qt6-translations-l10n
  firebird3.0-server-core firebird3.0-server firebird3.0-utils firebird-dev libfbclient2 acl
  libhidapi-dev libssl-dev libxlsxwriter-dev libxcb1-dev zlib1g-dev fonts-liberation2
  libgtest-dev libgmock-dev libbenchmark-dev
  # The tests hold ports as systemd does (systemd-socket-activate) and ask who holds them (ss);
  # the installer's test records every program's arguments (strace).
  systemd iproute2 strace
)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
