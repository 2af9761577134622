#!/usr/bin/env bash
# Configures and builds the whole project into build/ (or $TESSALINE_BUILD_DIR) with all cores.
# The compiler cache lives inside the build folder, so it is created by this script only.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSALINE_BUILD_DIR:-$root/build}"
export CCACHE_DIR="$build/.ccache"
mkdir -p "$CCACHE_DIR"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
