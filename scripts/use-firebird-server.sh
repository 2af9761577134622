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
# The installed suite on one computer (run by install/install-service-account.sh, as root):
#   scripts/use-firebird-server.sh local <data folder>
#     installs the Firebird 3.0 server when missing, listening on 127.0.0.1 only (unless the
#     server mode above opened it to other addresses), limits it to the databases of the data
#     folder (DatabaseAccess) and lets its account (firebird) write that folder through an ACL
#     entry, nothing more; makes the suite's own Firebird user (TESSALINE_DATABASE_USER, default
#     TESSALINE, never SYSDBA) with a password drawn here, which only the machine settings keep,
#     enciphered, as the workstation mode writes them (the user is made in the server's security
#     database while the server is stopped: no SYSDBA password is needed); hands the databases of
#     the embedded engine in the data folder to the server (the counts of every table compared
#     before and after); installs Tessaline.fdb through the server when missing.
#     TESSALINE_FIREBIRD_SERVER=<host>/<port> names a running server to use instead of the
#     machine's (tests: its users managed through its security.db as SYSDBA, ISC_PASSWORD),
#     TESSALINE_FIREBIRD_SERVER_ACCOUNT its account (written as DatabaseServerAccount, the account
#     the programs believe at the far end of their connections to it besides root and firebird).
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
if [ "$mode" != local ] && [ -z "${TESSALINE_DATABASE_PASSWORD:-}" ]; then
  echo "TESSALINE_DATABASE_PASSWORD is not set" >&2
  exit 2
fi

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# The group of the suite's accounts (the installer names a stand-in in its tests).
suite_group=${TESSALINE_GROUP:-tessaline}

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

server_conf=/etc/firebird/3.0/firebird.conf

# Sets `key = value` in the server's firebird.conf, replacing any active line of that key.
set_conf() {
  $sudo sed -i -E "/^[[:space:]]*$1[[:space:]]*=/d" "$server_conf"
  printf '%s = %s\n' "$1" "$2" | $sudo tee -a "$server_conf" >/dev/null
}

# The active value of a key of the server's firebird.conf, empty when it has none.
conf_value() {
  sed -n -E "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*(.*[^[:space:]])?[[:space:]]*$/\1/p" \
    "$server_conf" | tail -n 1
}

# Installs the server and its tools when missing.
install_server() {
  if ! dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q "install ok installed" ||
     ! command -v isql-fb >/dev/null 2>&1 || ! command -v "$@" >/dev/null 2>&1; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq firebird3.0-server firebird3.0-utils acl
  fi
}

# Waits until something listens on host and port (10 s at most).
wait_listening() {
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# Runs a command as the server's own user, who owns the security database and the data folder.
as_firebird() {
  if [ -z "$sudo" ]; then runuser -u firebird -- "$@"; else sudo -u firebird "$@"; fi
}

sql_literal() {
  printf "'%s'" "$(printf '%s' "$1" | sed "s/'/''/g")"
}

arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
system_root=/usr/lib/$arch/firebird/3.0
security=/var/lib/firebird/3.0/system/security3.fdb

# Runs the SQL on its input in the server's security database, in embedded mode as the server's
# own user while the server is stopped: its users are managed there without a password.
security_sql() {
  local work status=0
  work=$(as_firebird mktemp -d /tmp/tessaline-firebird-XXXXXX)
  as_firebird env FIREBIRD="$system_root" FIREBIRD_LOCK="$work" FIREBIRD_TMP="$work" \
    ISC_USER=SYSDBA isql-fb -q -b "$security" || status=$?
  as_firebird rm -rf "$work"
  return $status
}

server() {
  install_server isql-fb
  local folder local_host

  set_conf RemoteBindAddress "$address"
  set_conf RemoteServicePort "$port"

  # The SYSDBA password is set in the security database itself; it travels on isql-fb's input,
  # never on a command line.
  firebird_service stop || true
  if ! printf 'CREATE OR ALTER USER SYSDBA PASSWORD %s USING PLUGIN Srp;\nCOMMIT;\n' \
      "$(sql_literal "$TESSALINE_DATABASE_PASSWORD")" | security_sql >/dev/null; then
    echo "The SYSDBA password could not be set" >&2
    firebird_service start || true
    exit 1
  fi
  firebird_service start

  folder=$(data_folder)
  $sudo mkdir -p "$folder"
  $sudo chown firebird:firebird "$folder"
  $sudo chmod 0770 "$folder"

  # The server must be up before the installer speaks to it.
  case "$address" in 0.0.0.0 | '*' | '') local_host=127.0.0.1 ;; *) local_host=$address ;; esac
  wait_listening "$local_host" "$port" || true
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
  getent group "$suite_group" >/dev/null || $sudo groupadd --system "$suite_group"
  $sudo mkdir -p "$(dirname "$file")"
  [ -e "$file" ] || $sudo install -m 0640 -o "$owner" -g "$suite_group" /dev/null "$file"
  secure_settings "$file" "$owner"
  if [ -n "$sudo" ] && [ -z "${TESSALINE_REGISTRY_DIR:-}" ]; then
    $sudo --preserve-env=TESSALINE_DATABASE_PASSWORD,TESSALINE_DATABASE_USER,TESSALINE_FIREBIRD_SERVER_ACCOUNT "$tool" "$address" "$port"
  else
    "$tool" "$address" "$port"
  fi
  # A writer outside the group keeps the file to itself; it goes back to the group.
  secure_settings "$file" "$owner"
  echo "Machine settings in $file (mode 0640, group $suite_group): add the operators' accounts to the group $suite_group."
}

# Gives a settings file its owner, the group tessaline and mode 0640.
secure_settings() {
  $sudo chown "$2:$suite_group" "$1"
  $sudo chmod 0640 "$1"
}

# The machine settings' value $1 of the database key, empty when it has none.
machine_setting() {
  local file=${TESSALINE_REGISTRY_DIR:+$TESSALINE_REGISTRY_DIR/machine.ini}
  file=${file:-/etc/tessaline/registry.ini}
  [ -r "$file" ] || return 0
  tr -d '\r' <"$file" | sed -n '/^\[Software\\KORVAL\\TESSALINE\\Database\]$/,/^\[/p' |
    sed -n "s/^$1=//p" | tail -n 1
}

# Prints "<table> <rows>" for every table of the database $1 (a path, or a server's "host/port:"
# path), in the order of their names; the user and password come from the environment.
table_counts() {
  local tables
  tables=$(printf 'SET HEADING OFF;\nSELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1;\n' |
    isql-fb -q -b "$1" | sed 's/[[:space:]]*$//; /^$/d') || return 1
  [ -n "$tables" ] || return 0
  printf '%s\n' "$tables" | sed 's/.*/SELECT '"'"'&'"'"', COUNT(*) FROM "&";/' |
    (echo 'SET HEADING OFF;'; cat) | isql-fb -q -b "$1" | sed 's/[[:space:]]*$//; /^$/d' | tr -s ' '
}

# Hands every database of the embedded engine in the data folder (one the server's account does
# not own) to the server: a backup read through the embedded engine with a lock folder of its
# own (nothing else has the file open: the installer checked), restored through the server as
# the suite's user, who owns it then; the counts of every table compared before and after. The
# old file is kept aside until they match, and put back when they do not.
carry_over() {
  local data=$1 prefix=$2 user=$3 password=$4 account=$5
  local file name work aside before after
  for file in "$data"/*.fdb; do
    [ -f "$file" ] && [ ! -L "$file" ] || continue
    [ "$(stat -c %U "$file")" != "$account" ] || continue
    name=${file##*/}
    work=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-carry-XXXXXX")
    mkdir "$work/lock"
    embedded() {
      FIREBIRD="$build/bin/firebird" FIREBIRD_LOCK="$work/lock" FIREBIRD_TMP="$work" \
        ISC_USER=SYSDBA ISC_PASSWORD= "$@"
    }
    if ! before=$(embedded table_counts "$file") ||
       ! embedded gbak -b -g "$file" "$work/$name.fbk" >"$work/gbak.log" 2>&1; then
      echo "$name could not be read through the embedded engine; nothing changed: $(cat "$work/gbak.log" 2>/dev/null)" >&2
      rm -rf "$work"
      exit 1
    fi
    aside="$data/.carried-over.$$"
    mkdir -m 0700 "$aside"
    mv "$file" "$aside/$name"
    if ISC_USER=$user ISC_PASSWORD=$password gbak -c "$work/$name.fbk" "$prefix$file" \
         >"$work/restore.log" 2>&1 &&
       after=$(ISC_USER=$user ISC_PASSWORD=$password table_counts "$prefix$file") &&
       [ "$after" = "$before" ]; then
      rm -rf "$aside" "$work"
      echo "Database $name handed to the server: $(printf '%s\n' "$before" | grep -c .) tables, $(printf '%s\n' "$before" | awk '{ n += $2 } END { print n + 0 }') rows, the same counts before and after"
    else
      rm -f "$file"
      mv "$aside/$name" "$file"
      rmdir "$aside"
      echo "$name could not be handed to the server, the embedded file is back in place: $(cat "$work/restore.log")" >&2
      [ -z "${after:-}" ] || echo "counts before: $before; after: $after" >&2
      rm -rf "$work"
      exit 1
    fi
  done
}

local_server() {
  local data=${address%/}
  local account=${TESSALINE_FIREBIRD_SERVER_ACCOUNT:-firebird}
  local user=${TESSALINE_DATABASE_USER:-TESSALINE}
  local host=127.0.0.1 bind access given=${TESSALINE_FIREBIRD_SERVER:-}
  case "$data" in /?*) ;; *) usage ;; esac
  case "$user" in "" | *[!A-Za-z0-9_]*) echo "TESSALINE_DATABASE_USER: letters, digits and _ only" >&2; exit 2 ;; esac
  [ -d "$data" ] || { echo "No data folder $data" >&2; exit 1; }
  # The users of a given server are managed through it, as SYSDBA (ISC_PASSWORD).
  users_sql() {
    if [ -n "$given" ]; then
      ISC_USER=SYSDBA isql-fb -q -b "$given:security.db"
    else
      security_sql
    fi
  }
  if [ -n "$given" ]; then
    host=${given%/*}
    port=${given##*/}
    echo "Firebird server: $given (given)"
  else
    install_server setfacl
    # Loopback only, unless the server mode opened it to other computers.
    bind=$(conf_value RemoteBindAddress)
    case "$bind" in
      '' | localhost | 127.0.0.1)
        [ "$bind" = 127.0.0.1 ] || set_conf RemoteBindAddress 127.0.0.1
        echo "Firebird server: listening on 127.0.0.1 only" ;;
      *) echo "Firebird server: listening on $bind, as scripts/use-firebird-server.sh server set it" ;;
    esac
    port=$(conf_value RemoteServicePort)
    port=${port:-3050}
    # The databases of the data folder, no file elsewhere (the server resolves links first).
    access=$(conf_value DatabaseAccess)
    case "$access" in
      [Rr]estrict*"$data" | [Rr]estrict*"$data;"*) ;;
      [Rr]estrict*) set_conf DatabaseAccess "$access; $data" ;;
      *) set_conf DatabaseAccess "Restrict $data" ;;
    esac
    echo "Firebird server: databases in $data only (DatabaseAccess = $(conf_value DatabaseAccess))"
    firebird_service stop >/dev/null 2>&1 || true
  fi

  # The suite's user, kept while the machine settings name it on this server; else (again)
  # given a password of its own, drawn here and kept only in the machine settings.
  local known prefix="$host/$port:" password=""
  known=$(printf 'SET HEADING OFF;\nSELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = %s;\n' \
    "$(sql_literal "$user")" | users_sql | tr -d ' \n') ||
    { echo "The users of the Firebird server could not be read" >&2; exit 1; }
  # Databases of the embedded engine to hand over: the user's password is needed for them.
  local embedded_files
  embedded_files=$(find "$data" -maxdepth 1 -name '*.fdb' -type f ! -user "$account" -print)
  if [ "$known" = 1 ] && [ "$(machine_setting DatabaseUser)" = "$user" ] &&
     [ "$(machine_setting DatabaseLocal)" = "$prefix" ] && [ -e "$data/Tessaline.fdb" ] &&
     [ -z "$embedded_files" ]; then
    echo "Firebird user $user: in place"
  else
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    # It creates the site databases (and restores archives), whose owner it then is.
    printf 'CREATE OR ALTER USER %s PASSWORD %s USING PLUGIN Srp;\nGRANT CREATE DATABASE TO USER %s;\nCOMMIT;\n' \
      "$user" "$(sql_literal "$password")" "$user" | users_sql >/dev/null ||
      { echo "The Firebird user $user could not be made" >&2; exit 1; }
    echo "Firebird user $user: password drawn"
  fi
  if [ -z "$given" ]; then
    firebird_service start
    wait_listening "$host" "$port" ||
      { echo "The Firebird server does not listen on $host/$port" >&2; exit 1; }
  fi
  if [ -n "$password" ]; then
    address=$host
    # The server's account too, when it is not firebird: the programs believe no other at the
    # far end of their connections to it (but root).
    if [ "$account" != firebird ]; then
      TESSALINE_FIREBIRD_SERVER_ACCOUNT=$account TESSALINE_DATABASE_USER=$user \
        TESSALINE_DATABASE_PASSWORD=$password workstation
    else
      TESSALINE_DATABASE_USER=$user TESSALINE_DATABASE_PASSWORD=$password workstation
    fi
  fi

  # Its account creates, opens and removes the databases in the data folder, nothing more.
  if [ "$account" != root ] && [ "$account" != "$(stat -c %U "$data")" ] &&
     ! getfacl -cp "$data" 2>/dev/null | grep -qx "user:$account:rwx"; then
    setfacl -m "u:$account:rwx" "$data"
    echo "Data folder $data: written by the server's account $account (ACL entry)"
  fi
  carry_over "$data" "$prefix" "$user" "$password" "$account"
  if [ ! -e "$data/Tessaline.fdb" ]; then
    TESSALINE_DATABASE_SERVER=$prefix ISC_USER=$user ISC_PASSWORD=$password \
      "$root/install/install-application-database.sh" "$data" "$build/bin/firebird"
  fi
  echo "Databases of $data through the Firebird server $prefix as $user"
}

case "$mode" in
  server) server ;;
  workstation) workstation ;;
  local) local_server ;;
  *) usage ;;
esac
