#!/usr/bin/env bash
# Several workstations on one site: the databases live on one Firebird server that every
# workstation, the centralisation service and the gateway reach over TCP.
#
# On the server host:
#   TESSALINE_DATABASE_PASSWORD=... scripts/use-firebird-server.sh server <listen address> [<port>]
#     installs the Firebird 3.0 server, makes it listen on <listen address> (0.0.0.0 for every
#     interface) and <port> (default 3050), sets the SYSDBA password, and installs Tessaline.fdb
#     through the server into the data folder, which the server owns.
#
# On each workstation (and on the server host when programs run there too):
#   TESSALINE_DATABASE_PASSWORD=... scripts/use-firebird-server.sh workstation <server host> [<port>]
#     writes the machine settings DatabaseLocal ("host/port:"), DatabaseUser (TESSALINE_DATABASE_USER,
#     default SYSDBA) and DatabasePass (enciphered) that every program reads. The settings file
#     is kept at mode 0640, owned by root and the group tessaline (created when missing): add the
#     operators' accounts to that group (usermod -aG tessaline <account>).
#
# The password is read from the environment only and handed on through the environment or a
# pipe: never give it on a command line, where every user of the machine can read it. The
# databases are named by the workstations' data folder
# ($PUBLIC/Documents/Korval/Tessaline/, else $ALLUSERSPROFILE/..., else /var/lib/tessaline/),
# so the server keeps them under that same path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSALINE_BUILD_DIR:-$root/build}"

usage() {
  sed -n '2,/^set /{/^#/p}' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

[ $# -ge 2 ] && [ $# -le 3 ] || usage
mode=$1
address=$2
port=${3:-3050}
case "$port" in '' | *[!0-9]*) usage ;; esac
[ "$port" -ge 1 ] && [ "$port" -le 65535 ] || usage
if [ -z "${TESSALINE_DATABASE_PASSWORD:-}" ]; then
  echo "TESSALINE_DATABASE_PASSWORD is not set" >&2
  exit 2
fi

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

data_folder() {
  if [ -n "${PUBLIC:-}" ]; then echo "$PUBLIC/Documents/Korval/Tessaline"
  elif [ -n "${ALLUSERSPROFILE:-}" ]; then echo "$ALLUSERSPROFILE/Documents/Korval/Tessaline"
  else echo "/var/lib/tessaline"; fi
}

# Starts, stops or restarts the system's Firebird 3.0 server, with or without systemd.
firebird_service() {
  if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
    [ "$1" = start ] && $sudo systemctl enable firebird3.0 >/dev/null 2>&1 || true
    $sudo systemctl "$1" firebird3.0
  else
    $sudo service firebird3.0 "$1"
  fi
}

# Sets `key = value` in the server's firebird.conf, replacing any active line of that key.
set_conf() {
  local conf=/etc/firebird/3.0/firebird.conf
  $sudo sed -i -E "/^[[:space:]]*$1[[:space:]]*=/d" "$conf"
  printf '%s = %s\n' "$1" "$2" | $sudo tee -a "$conf" >/dev/null
}

# Runs a command as the server's own user, who owns the security database and the data folder.
as_firebird() {
  if [ -z "$sudo" ]; then runuser -u firebird -- "$@"; else sudo -u firebird "$@"; fi
}

sql_literal() {
  printf "'%s'" "$(printf '%s' "$1" | sed "s/'/''/g")"
}

server() {
  if ! dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q "install ok installed" ||
     ! command -v isql-fb >/dev/null 2>&1; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq firebird3.0-server firebird3.0-utils
  fi
  local arch system_root security work folder local_host
  arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
  system_root=/usr/lib/$arch/firebird/3.0
  security=/var/lib/firebird/3.0/system/security3.fdb

  set_conf RemoteBindAddress "$address"
  set_conf RemoteServicePort "$port"

  # The SYSDBA password is set in the security database itself, in embedded mode while the
  # server is stopped; it travels on isql-fb's input, never on a command line.
  firebird_service stop || true
  work=$(as_firebird mktemp -d /tmp/tessaline-firebird-XXXXXX)
  if ! printf 'CREATE OR ALTER USER SYSDBA PASSWORD %s USING PLUGIN Srp;\nCOMMIT;\n' \
      "$(sql_literal "$TESSALINE_DATABASE_PASSWORD")" |
      as_firebird env FIREBIRD="$system_root" FIREBIRD_LOCK="$work" FIREBIRD_TMP="$work" \
        ISC_USER=SYSDBA isql-fb -q -b "$security" >/dev/null; then
    as_firebird rm -rf "$work"
    echo "The SYSDBA password could not be set" >&2
    firebird_service start || true
    exit 1
  fi
  as_firebird rm -rf "$work"
  firebird_service start

  folder=$(data_folder)
  $sudo mkdir -p "$folder"
  $sudo chown firebird:firebird "$folder"
  $sudo chmod 0770 "$folder"

  # The server must be up before the installer speaks to it.
  case "$address" in 0.0.0.0 | '*' | '') local_host=127.0.0.1 ;; *) local_host=$address ;; esac
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/$local_host/$port") 2>/dev/null && break
    sleep 0.2
  done
  # The installer takes the password from its environment: exported here, kept by sudo.
  export TESSALINE_DATABASE_SERVER="$local_host/$port:" ISC_USER=SYSDBA
  export ISC_PASSWORD="$TESSALINE_DATABASE_PASSWORD"
  $sudo ${sudo:+--preserve-env=TESSALINE_DATABASE_SERVER,ISC_USER,ISC_PASSWORD} \
    "$root/install/install-application-database.sh" "$folder" "$system_root"
  if [ -f /etc/firebird/3.0/SYSDBA.password ]; then
    echo "Note: /etc/firebird/3.0/SYSDBA.password no longer holds the SYSDBA password."
  fi
  echo "Firebird server listening on $address/$port, databases in $folder."
}

workstation() {
  local tool="$build/bin/TessalineDatabaseSettings"
  if [ ! -x "$tool" ]; then
    "$root/scripts/install-deps.sh"
    "$root/scripts/build.sh"
  fi
  # The machine settings live in /etc/tessaline (or TESSALINE_REGISTRY_DIR). They hold the
  # enciphered password, whose pass phrase every program carries: the file is readable by its
  # owner and the group tessaline only, from before the password is written into it (the
  # programs' rewrites keep its mode and group).
  local file owner=root
  if [ -n "${TESSALINE_REGISTRY_DIR:-}" ]; then
    file="$TESSALINE_REGISTRY_DIR/machine.ini"
    owner=$(id -un)
  else
    file=/etc/tessaline/registry.ini
  fi
  getent group tessaline >/dev/null || $sudo groupadd --system tessaline
  $sudo mkdir -p "$(dirname "$file")"
  [ -e "$file" ] || $sudo install -m 0640 -o "$owner" -g tessaline /dev/null "$file"
  secure_settings "$file" "$owner"
  if [ -n "$sudo" ] && [ -z "${TESSALINE_REGISTRY_DIR:-}" ]; then
    $sudo --preserve-env=TESSALINE_DATABASE_PASSWORD,TESSALINE_DATABASE_USER "$tool" "$address" "$port"
  else
    "$tool" "$address" "$port"
  fi
  # A writer outside the group keeps the file to itself; it goes back to the group.
  secure_settings "$file" "$owner"
  echo "Machine settings in $file (mode 0640, group tessaline): add the operators' accounts to the group tessaline."
}

# Gives a settings file its owner, the group tessaline and mode 0640.
secure_settings() {
  $sudo chown "$2:tessaline" "$1"
  $sudo chmod 0640 "$1"
}

case "$mode" in
  server) server ;;
  workstation) workstation ;;
  *) usage ;;
esac
