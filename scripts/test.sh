#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; prints CTest's summary, then the build
# and test times and the ten slowest tests (scripts/ci-timing.sh).
set -euo pipefail
exec "$(cd "$(dirname "$0")" && pwd)/ci-timing.sh"
