#!/usr/bin/env bash
# Configures and builds into build/ (or $TESSALINE_BUILD_DIR) with all cores: the whole project,
# or only the targets named as arguments (and what they link), e.g. `scripts/build.sh Tessaline`.
# The compiler cache lives outside the checkout and names files relative to it, so a fresh
# clone on the same machine (CI's, another work tree) reuses what earlier builds compiled.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSALINE_BUILD_DIR:-$root/build}"
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/tessaline-ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# The precompiled headers are made anew in every build folder, so their time stamps are always
# recent; ccache hashes their contents instead, and the definitions they saw are the target's.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# Every compilation hashes its precompiled header (a few hundred megabytes); the inode cache
# keeps each file's hash by device, inode, size and times, so it is read once, not per file.
export CCACHE_INODECACHE="${CCACHE_INODECACHE:-true}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
mkdir -p "$CCACHE_DIR"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" -j "${TESSALINE_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
