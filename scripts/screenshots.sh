#!/usr/bin/env bash
# Takes the README's pictures of the workstation under a virtual display: a fresh data folder
# and registry, the application database installed into it, a site with one controller and a
# few users, the home window with that site open and the user list.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: scripts/screenshots.sh [--language FR|ESP] [--output FOLDER] [--display N]
                              [--size WxH] [--tour] [--commands]

Builds the workstation and its screenshot driver into build/ (or $TESSALINE_BUILD_DIR), starts
Xvfb on display :N (default 97) at 1044 x 786 (the home window's size; see --size), runs the workstation there on a temporary data
folder and registry (PUBLIC, TESSALINE_REGISTRY_DIR), opens a site with rows and saves
  FOLDER/home.png    the home window with the site open
  FOLDER/users.png   the user list
FOLDER defaults to docs/screenshots (the pictures the README shows). Needs Xvfb (package xvfb).

  --language   the interface language of the run (default FR)
  --size       the virtual screen's size (default 1044x786, 1600x1000 with --commands)
  --tour       also saves each board (board-<tab>.png) and the user, identifier, schedule and
               controller editors (editor-<name>.png), under a window manager (openbox) when
               one is installed
  --commands   no pictures of its own: a screen of 1600 x 1000 with a window manager (openbox,
               when installed), a site with a row in every list and a few events, and the driver
               reads commands from the standard input to look at any window (the commands are
               listed at the top of tests/helpers/screenshot_driver.cpp); FOLDER receives the
               pictures that `shot NAME` takes
  -h, --help   print this text and do nothing else
USAGE
}

root="$(cd "$(dirname "$0")/.." && pwd)"
language=FR
output="$root/docs/screenshots"
display=97
commands=""
size=""
tour=""
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --language) language="$2"; shift 2 ;;
    --output) output="$2"; shift 2 ;;
    --display) display="$2"; shift 2 ;;
    --commands) commands=--commands; shift ;;
    --size) size="$2"; shift 2 ;;
    --tour) tour=tour; shift ;;
    *) usage >&2; exit 2 ;;
  esac
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)." >&2; exit 1; }

build="${TESSALINE_BUILD_DIR:-$root/build}"
if [ ! -x "$build/tests/helpers/bin/screenshot_driver" ] || [ -z "${TESSALINE_NO_BUILD:-}" ]; then
  "$root/scripts/build.sh" >/dev/null
  cmake --build "$build" --target screenshot_driver NotificationTessaline >/dev/null
fi

work="$(mktemp -d /tmp/tessaline-screenshots-XXXXXX)"
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export PUBLIC="$work/public"
export TESSALINE_REGISTRY_DIR="$work/registry"
export FIREBIRD_LOCK="$work/firebird-lock"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$PUBLIC" "$TESSALINE_REGISTRY_DIR" "$XDG_RUNTIME_DIR"
mkdir -p -m 0700 "$FIREBIRD_LOCK"
chmod 700 "$XDG_RUNTIME_DIR"
data="$PUBLIC/Documents/Korval/Tessaline"
mkdir -p "$data"
FIREBIRD="$build/bin/firebird" "$root/install/install-application-database.sh" "$data" >/dev/null

if [ -z "$size" ]; then
  size=1044x786
  [ -n "$commands" ] && size=1600x1000
fi
Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
if [ -n "$tour$commands" ] && command -v openbox >/dev/null; then
  DISPLAY=":$display" openbox >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  sleep 1
fi

if [ -n "$commands" ]; then
  mkdir -p "$output"
  DISPLAY=":$display" QT_QPA_PLATFORM=xcb \
    "$build/tests/helpers/bin/screenshot_driver" "$output" "$language" --commands
  exit
fi

mkdir -p "$work/shots"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb \
  "$build/tests/helpers/bin/screenshot_driver" "$work/shots" "$language" $tour
mkdir -p "$output"
cp "$work/shots/"*.png "$output/"
echo "Wrote $(cd "$work/shots" && ls *.png | tr '\n' ' ')into $output"
