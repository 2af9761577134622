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
#     installs the Firebird 3.0 packages when missing and sets up the suite's own Firebird
#     instance (install/install-firebird-instance.sh: its account tessaline-db, its configuration
#     root, its security database, a socket unit holding 127.0.0.1/3051 and [::1]/3051); the machine's
#     own server, its firebird.conf, its users and its databases are left as they are. The
#     databases live in the instance's own folder (<state>/databases, its account's alone), which
#     the machine settings name (DatabaseFolder); those an earlier installation's instance made in
#     the data folder are moved there (copied, counted, then switched). Makes, in the
#     instance's security database (embedded, as the instance's account: no SYSDBA password), the
#     workstations' Firebird user (TESSALINE_DATABASE_USER, default TESSALINE, never SYSDBA) with
#     a password drawn here, which only the machine settings keep, enciphered, as the workstation
#     mode writes them (DatabaseLocal "127.0.0.1/<port>:", DatabaseServerAccount the instance's
#     account), and the service's own user (TESSALINE_SERVICE_DATABASE_USER, default
#     TESSALINE_SERVICE) with a password that only the service account's login file keeps
#     (<settings folder>/service/login.ini, 0700/0600); a user of either name the step did not
#     make is refused (the instance's security database is then read-only until the step runs
#     again: no password changes, not even a user's own; a run first brings it online and
#     read-only when an earlier one left it shut down or writable, each of its switches runs to
#     its end whatever signal comes, and its connect trigger TESSALINE_SECURITY_GUARD lets SYSDBA
#     alone in: the step's embedded tools and the engines' reading of logins, no member's
#     EXECUTE STATEMENT … ON EXTERNAL); hands the databases of the embedded engine in the data folder to the
#     instance (the counts of every table compared before and after); installs Tessaline.fdb
#     through it when missing; gives the service's user its rights on every database of the
#     databases' folder; leaves the databases the instance owns readable by it alone.
#     TESSALINE_FIREBIRD_SERVER=<host>/<port> names a running server to use instead of the
#     instance (several workstations, tests: its users managed through its security.db as SYSDBA, ISC_PASSWORD),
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
# shellcheck source=scripts/firebird-helpers.sh
. "$root/scripts/firebird-helpers.sh"
# shellcheck source=scripts/folder-holders.sh
. "$root/scripts/folder-holders.sh"

# What the step changed and gives back when it ends before its end, on any exit and on INT, TERM
# and HUP alike (set by the step as it goes, cleared once the change is final): the instance's
# security database made read-only again, the password stores as they were (while the users'
# change is not made), the data folder's mode and ACL as they were, a work folder removed.
security_writable=""
stores_saved=""
folder_saved=""
carry_work=""
# Set while databases the instance made in the data folder wait to be carried into its own
# folder, once the instance opens databases there alone: a step that ends meanwhile says so.
left_in_data=""
give_back() {
  local status=$?
  trap '' INT TERM HUP
  trap - EXIT
  case $status in
  129) echo "Interrupted (HUP): what the step changed is given back" >&2 ;;
  130) echo "Interrupted (INT): what the step changed is given back" >&2 ;;
  143) echo "Interrupted (TERM): what the step changed is given back" >&2 ;;
  esac
  if [ -n "$security_writable" ]; then
    instance_security_mode read_only ||
      echo "The instance's security database $instance_security stays writable: run the step again" >&2
  fi
  [ -z "$stores_saved" ] || restore_stores
  [ -z "$folder_saved" ] || restore_folder
  [ -z "$carry_work" ] || as_account_of "${carry_work%%:*}" rm -rf -- "${carry_work#*:}" || true
  [ -z "$left_in_data" ] || [ "$status" -eq 0 ] ||
    echo "The suite's Firebird instance now opens databases in $instance_databases alone: those still in $left_in_data are served again once this step has run to its end (run it again)" >&2
  exit "$status"
}
# A signal ends the step (give_back runs on its exit).
end_on_signals() {
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}
trap give_back EXIT
end_on_signals

# Runs the command given to its end whatever signal comes meanwhile (it and its programs ignore
# INT, TERM and HUP), then acts on a signal that came: the step ends as that signal would have
# ended it (give_back runs). The status is the command's otherwise. For the switches of the
# instance's security database: one cut short would leave it shut down, refusing every login.
to_its_end() {
  local signalled="" status=0
  trap 'signalled=129' HUP
  trap 'signalled=130' INT
  trap 'signalled=143' TERM
  (trap '' INT TERM HUP && "$@") || status=$?
  end_on_signals
  [ -z "$signalled" ] || exit "$signalled"
  return "$status"
}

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

# Sets `key = value` in the server's firebird.conf, replacing every active line of that key,
# whatever its case (the server reads keys in any case).
set_conf() {
  $sudo sed -i -E "/^[[:space:]]*$1[[:space:]]*=/Id" "$server_conf"
  printf '%s = %s\n' "$1" "$2" | $sudo tee -a "$server_conf" >/dev/null
}

# Installs the server and its tools when missing.
install_server() {
  if ! dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q "install ok installed" ||
     ! command -v isql-fb >/dev/null 2>&1 || ! command -v "$@" >/dev/null 2>&1; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq firebird3.0-server firebird3.0-utils acl
  fi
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

# Runs the SQL on its input in the security database of the suite's own instance, in embedded
# mode as the instance's account, in the instance's lock folder (its engines may run beside).
# With "write" ($1), the database is made read-write for the statements alone and read-only again
# right after them, whatever their end; an interruption in between is given back (give_back).
# The status is isql's, whether the statements were made, except 3: made, and the database could
# not be made read-only again (it stays marked writable for give_back).
instance_sql() {
  local status=0
  if [ "${1:-}" = write ]; then
    security_writable=yes
    if ! instance_security_mode read_write; then
      echo "The instance's security database $instance_security could not be opened for a change (it stays read-only): run again in a minute" >&2
      return 1
    fi
  fi
  # Two minutes at most: engines that never let go fail the step (which gives back what it
  # changed), never hang it. The statements are read whole first: a try that a drain of the
  # instance ended is made again with them (instance_tool_tries); every change is made in one
  # transaction, and made again the same.
  local statements
  statements=$(cat; printf x)
  instance_tool_tries 120 "${statements%x}" instance_sql_try || status=$?
  if [ "${1:-}" = write ]; then
    if ! instance_security_mode read_only; then
      echo "The instance's security database $instance_security could not be made read-only again: run again in a minute" >&2
      [ "$status" -ne 0 ] || status=3
      return $status
    fi
    security_writable=""
  fi
  return $status
}

instance_sql_try() {
  (cd / && as_account_of "$instance_account" timeout -k 5 120 env -i PATH="$PATH" \
    FIREBIRD="$instance_root" FIREBIRD_LOCK="$instance_run" FIREBIRD_TMP="$instance_temp" \
    ISC_USER=SYSDBA isql-fb -q -b "$instance_security")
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
  wait_listening "$local_host" "$port" "${TESSALINE_FIREBIRD_SERVER_ACCOUNT:-firebird}" ||
    { echo "The Firebird server does not listen on $local_host/$port" >&2; exit 1; }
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
    $sudo --preserve-env=TESSALINE_DATABASE_PASSWORD,TESSALINE_DATABASE_USER,TESSALINE_FIREBIRD_SERVER_ACCOUNT,TESSALINE_SERVICE_DATABASE_USER "$tool" "$address" "$port"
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

# Prints "<table> <rows>" for every table of the database $1 (a path, or a server's "host/port:"
# path), in the order of their names; the user and password come from the environment. The
# script is fixed text: the tables are counted inside the database, each name quoted there as
# an identifier, so no name read out of the file becomes a command; database triggers stay off.
table_counts() {
  isql-fb -q -b -nodbtriggers "$1" <<'SQL' | sed 's/[[:space:]]*$//; /^$/d' | tr -s ' '
SET HEADING OFF;
SET TERM ^;
EXECUTE BLOCK RETURNS (TABLE_NAME VARCHAR(63), ROWS_IN_TABLE BIGINT) AS
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL
        AND RDB$EXTERNAL_FILE IS NULL
      ORDER BY 1 INTO :TABLE_NAME DO
  BEGIN
    EXECUTE STATEMENT 'SELECT COUNT(*) FROM "' || REPLACE(TABLE_NAME, '"', '""') || '"'
      INTO :ROWS_IN_TABLE;
    SUSPEND;
  END
END^
SET TERM ;^
SQL
  [ "${PIPESTATUS[0]}" -eq 0 ]
}

# True when the name $1 ends in .fdb, in any case (the sites are S<n>.FDB).
database_name() {
  case "$1" in *.[Ff][Dd][Bb]) return 0 ;; *) return 1 ;; esac
}

# Runs a command as the account $1 in its primary group (itself when it is this one).
as_account_of() {
  local who=$1 uid gid
  shift
  uid=$(account_uid "$who")
  [ -n "$uid" ] || { echo "No account $who" >&2; return 1; }
  if [ "$uid" = "$(id -u)" ]; then
    "$@"
  else
    gid=$(awk -F: -v name="$who" '$1 == name { print $4; exit }' /etc/passwd)
    setpriv --reuid="$uid" --regid="$gid" --clear-groups -- "$@"
  fi
}

# What the carry-over of the databases made, recorded as it goes, so that a run takes as its own
# only what a run of this step made: one record a database, named as the database in the data
# folder, in the folder "carried" of the service's login folder (the service account's alone,
# written and read as that account only). A record holds one line: "copying <name>" while a copy
# is being made under that name in the databases' folder (a left copy of that name is removed
# by the next run, no other), then "copied <inode> <size> <inode of the old file>" once the copy
# is whole and about to take the database's name there (the next run takes the database of that
# name as its copy only while it is that very file, of that size, and the old file is the one it
# was made from). The record goes once the old file is gone. Set by local_server.
record_account=""
record_folder=""
record_read() {
  as_account_of "$record_account" cat -- "$record_folder/$1" 2>/dev/null || true
}
record_write() {
  as_account_of "$record_account" mkdir -p -m 0700 -- "$record_folder" &&
    printf '%s\n' "$2" | as_account_of "$record_account" sh -c \
      'umask 077 && cat >"$1.new" && mv -f -T -- "$1.new" "$1"' sh "$record_folder/$1"
}
record_drop() {
  as_account_of "$record_account" rm -f -- "$record_folder/$1"
}
# "<inode> <size>" of a file, read as the account $1 (the databases' folder is its alone).
identity_of() {
  as_account_of "$1" stat -c '%i %s' -- "$2" 2>/dev/null
}
# True when the database $2 in the databases' folder is the copy this step recorded of the old
# file $3 (record of the name $1), read as the server's account $4 (the old file as the owner
# $5 of it).
recorded_copy() {
  local line source
  line=$(record_read "$1")
  [[ "$line" =~ ^copied\ ([0-9]+)\ ([0-9]+)\ ([0-9]+)$ ]] || return 1
  [ "$(identity_of "$4" "$2")" = "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}" ] || return 1
  source=$(identity_of "$5" "$3") || return 1
  [ "${source%% *}" = "${BASH_REMATCH[3]}" ]
}
# Left copies of interrupted runs that the records name: each removed from the databases'
# folder $1 by the server's account $2 when it is a plain file there, its record dropped; a
# record whose old file is gone from the data folder $3 is dropped too (its database was
# carried over whole).
records_tidied() {
  local record name line left
  as_account_of "$record_account" test -d "$record_folder" || return 0
  while IFS= read -r -d '' record; do
    name=${record##*/}
    line=$(record_read "$name")
    case "$line" in
    "copying "*)
      left=${line#copying }
      # Only a name of the copies' own shape (".<database>.carrying.<pid>.fdb"): a record never
      # names a database of the folder for removal.
      case "$left" in */* | "" | . | ..) ;; .*.carrying.[0-9]*.fdb)
        if as_account_of "$2" test -f "$1/$left" && ! as_account_of "$2" test -L "$1/$left"; then
          as_account_of "$2" rm -f -- "$1/$left" && echo "Copy left by an interrupted hand-over removed: $1/$left"
        fi ;;
      esac
      record_drop "$name" ;;
    *) [ -e "$3/$name" ] || [ -L "$3/$name" ] || record_drop "$name" ;;
    esac
  done < <(as_account_of "$record_account" find "$record_folder" -mindepth 1 -maxdepth 1 -type f ! -name '*.new' -print0)
}

# Why the database $1 of the data folder cannot be carried into the databases' folder $2 now, on
# one line; nothing when it can: a link, no plain file or a file of several names; a program
# that holds it (or the database of its name in $2); a database of that name in $2 that is not
# the copy this step recorded of it (whatever its counts). $3: the server's account, $4: the
# file's owner.
carry_refusal() {
  local file=$1 target=$2 account=$3 owner=$4 name busy
  name=${file##*/}
  if [ -L "$file" ] || [ ! -f "$file" ] || [ "$(stat -c %h "$file")" != 1 ]; then
    echo "$file is no plain file of its own: move it out of ${file%/*} and run again"
    return
  fi
  busy=$(held_by "$file" "$target/$name")
  if [ -n "$busy" ]; then
    echo "Programs have $name open, nothing moved; end each of them and run again: $busy"
    return
  fi
  if [ "$target" != "${file%/*}" ] && { [ -e "$target/$name" ] || [ -L "$target/$name" ]; } &&
     ! recorded_copy "$name" "$target/$name" "$file" "$account" "$owner"; then
    echo "$name lies both in ${file%/*} and in $target, and the one in $target is not the copy this step made of it: nothing changed; keep the one in use, move the other out, and run again"
  fi
}

# The databases of the data folder $1 that the carry-over takes (those of the server's account
# $2 when they go to another folder $3, those of the service's account $4), one a line; a
# database of any other account (but the server's, which a given server keeps there) is
# refused, naming them all.
carried_databases() {
  local data=$1 account=$2 target=$3 service=$4 file name owner refused=""
  for file in "$data"/* "$data"/.[!.]*; do
    name=${file##*/}
    database_name "$name" || continue
    [ -e "$file" ] || [ -L "$file" ] || continue
    owner=$(stat -c %U "$file")
    if [ "$owner" = "$service" ] || { [ "$owner" = "$account" ] && [ "$target" != "$data" ]; }; then
      printf '%s\n' "$file"
    elif [ "$owner" != "$account" ]; then
      refused="$refused $file ($owner)"
    fi
  done
  if [ -n "$refused" ]; then
    echo "Databases in $data that are neither the service account's ($service) nor the server's ($account), nothing changed:$refused; move them out and run again" >&2
    return 1
  fi
}

# Everything that can refuse the carry-over, looked at before the step changes anything (the
# instance is rewritten for the databases' folder $3 next: a refusal after it would leave the
# engines that serve the databases where they are unable to start again there). Stops the step.
carry_checks() {
  local data=$1 account=$2 target=$3 service=$4 file why files
  files=$(carried_databases "$data" "$account" "$target" "$service") || exit 1
  while IFS= read -r file; do
    [ -n "$file" ] || continue
    why=$(carry_refusal "$file" "$target" "$account" "$(stat -c %U "$file")")
    [ -z "$why" ] || { echo "$why" >&2; exit 1; }
  done <<<"$files"
}

# Hands every database of the embedded engine in the data folder to the server: those of the
# service's account ($6), whatever the case of their name; a database of any other account but
# the server's stops the step before anything changes. Every read runs as the service's account
# (never root), database triggers off: a backup through the embedded engine with a lock folder
# of its own (no program may hold the file: looked at again right before it is read and before
# it is removed), restored through the server as the suite's user under a name of its own in
# the databases' folder $7 (the data folder, or the instance's own), its table counts compared,
# and only then renamed to its name there by the server's account (the old file removed after,
# when it lies elsewhere). An interruption at any point leaves the old file under its name; a
# copy half-made by an earlier run, as its record names it, is removed and made again; a run
# that finds the copy it recorded already under its name counts both again and removes the old
# file once they agree; anything else under that name is refused.
carry_over() {
  local data=$1 prefix=$2 user=$3 password=$4 account=$5 service=$6 target=$7
  local file name work partial before after said why copied files=()
  local listed
  listed=$(carried_databases "$data" "$account" "$target" "$service") || exit 1
  while IFS= read -r file; do
    if [ -n "$file" ] && [ "$(stat -c %U "$file")" = "$service" ]; then files+=("$file"); fi
  done <<<"$listed"
  embedded() {
    as_account_of "$service" env FIREBIRD="$build/bin/firebird" FIREBIRD_LOCK="$work/lock" \
      FIREBIRD_TMP="$work" ISC_USER=SYSDBA ISC_PASSWORD= "$@"
  }
  # The password reaches the tool through its environment, exported in a subshell that setpriv
  # keeps it in: never as an argument.
  through_server() {
    (export ISC_USER="$user" ISC_PASSWORD="$password" && as_account_of "$service" "$@")
  }
  counts() {
    "$1" bash -c "$(declare -f table_counts); table_counts \"\$1\"" sh "$2"
  }
  for file in "${files[@]}"; do
    name=${file##*/}
    why=$(carry_refusal "$file" "$target" "$account" "$service")
    [ -z "$why" ] || { echo "$why" >&2; exit 1; }
    work=$(as_account_of "$service" mktemp -d "${TMPDIR:-/tmp}/tessaline-carry-XXXXXX") ||
      { echo "No work folder for $service" >&2; exit 1; }
    carry_work="$service:$work"
    as_account_of "$service" mkdir "$work/lock"
    # The tools' words are kept by the step itself, never in a file of the work folder, which
    # is the service account's: root opens nothing there by its path.
    said=""
    if ! before=$(counts embedded "$file") ||
       ! said=$(embedded gbak -b -g -nodbtriggers "$file" "$work/$name.fbk" 2>&1); then
      echo "$name could not be read through the embedded engine; nothing changed: $said" >&2
      exit 1
    fi
    partial=".$name.carrying.$$.fdb"
    after=""
    server_listening
    if [ "$target" != "$data" ] && [ -e "$target/$name" ]; then
      # Handed over by a run that ended before it removed the old file: its recorded copy
      # (carry_refusal), counted again.
      if ! after=$(counts through_server "$prefix$target/$name") || [ "$after" != "$before" ]; then
        echo "$name lies both in $data and in $target with other contents: nothing changed; keep the one in use, move the other out, and run again" >&2
        exit 1
      fi
      old_file_removed "$file" "$target" "$service"
      echo "Database $name already handed to the server in $target, the same counts: the old file removed"
    else
      record_write "$name" "copying $partial" || { echo "The carry-over's record could not be written in $record_folder" >&2; exit 1; }
      copied=""
      if said=$(through_server gbak -c "$work/$name.fbk" "$prefix$target/$partial" 2>&1) &&
         after=$(counts through_server "$prefix$target/$partial") &&
         [ "$after" = "$before" ]; then
        copied=$(identity_of "$account" "$target/$partial") &&
          record_write "$name" "copied $copied $(identity_of "$service" "$file" | cut -d' ' -f1)" || copied=""
      fi
      if [ -z "$copied" ]; then
        [ ! -e "$target/$partial" ] || as_account_of "$account" rm -f -- "$target/$partial"
        record_drop "$name"
        echo "$name could not be handed to the server, the embedded file stays in place: $said" >&2
        [ -z "$after" ] || echo "counts before: $before; after: $after" >&2
        exit 1
      fi
      if [ "$target" = "$data" ]; then
        # The restored copy takes the old file's place under its name.
        as_account_of "$account" mv -f -T -- "$target/$partial" "$target/$name"
        record_drop "$name"
      else
        copy_named "$target/$partial" "$target" "$account" "$file" "$service"
      fi
      echo "Database $name handed to the server: $(printf '%s\n' "$before" | grep -c .) tables, $(printf '%s\n' "$before" | awk '{ n += $NF } END { print n + 0 }') rows, the same counts before and after"
    fi
    as_account_of "$service" rm -rf "$work"
    carry_work=""
  done
}

# The copy $1, whole and recorded, given the database's name in $2 by the server's account $3,
# never over a database another run or a member made meanwhile under that name (the next run
# refuses that one); then the old file $4 removed by its owner $5 (old_file_removed).
copy_named() {
  local name=${4##*/}
  as_account_of "$3" mv -n -T -- "$1" "$2/$name"
  if ! recorded_copy "$name" "$2/$name" "$4" "$3" "$5"; then
    echo "$2/$name was made by another meanwhile: the old file stays in place; keep the one in use, move the other out, and run again" >&2
    exit 1
  fi
  old_file_removed "$4" "$2" "$5"
}

# The old file $1 of a database carried into $2 removed by its owner $3, once no program holds
# it (looked at right before: one that still wrote there would write into a file gone), and its
# record with it; a holder stops the step, the old file and its copy kept for the next run.
old_file_removed() {
  local name=${1##*/} busy
  busy=$(held_by "$1")
  if [ -n "$busy" ]; then
    echo "Programs have $name open, its copy in $2 made and the old file kept; end each of them and run again: $busy" >&2
    exit 1
  fi
  as_account_of "$3" rm -f -- "$1"
  record_drop "$name"
}

# The processes that have one of the files given open, each named with how to end it
# (holders_to_end); nothing when none has (find fails on the processes that end while it
# looks: what it found is taken all the same).
held_by() {
  local file
  for file in "$@"; do
    find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 -lname "$file" -printf '%h\n' 2>/dev/null || true
  done | cut -d/ -f3 | sort -nu | head -n 5 | holders_to_end
}

# The databases the instance's engines made in the data folder $1 (its earlier layout, files of
# the instance's account $3) moved into its own folder $2, which no other account can change:
# each copied by the instance's account into a work folder of its engines' folder (beside their
# lock folder), which no engine opens as a database, compared byte for byte and the tables of the copy and of the old file counted through
# the embedded engine (a lock folder of its own, database triggers off, no program holding
# either file: looked at again right before the copy and before the old file is removed), and
# only then renamed to its name in $2 and the old file removed. An interruption leaves the old
# file under its name until its copy has its name in $2; a run that finds the copy it recorded
# there compares both again and removes the old file once they are the same; anything else
# under that name is refused.
move_instance_databases() {
  local data=$1 target=$2 account=$3
  local file name work before after copied why
  [ "$target" != "$data" ] || return 0
  # Work folders of a run that was killed: its copies never had a name in $target.
  for work in "$instance_engines"/carry-*; do
    [ -d "$work" ] && [ ! -L "$work" ] && [ "$(stat -c %U "$work")" = "$account" ] || continue
    as_account_of "$account" rm -rf -- "$work" && echo "Work folder left by an interrupted carry-over removed: $work"
  done
  for file in "$data"/* "$data"/.[!.]*; do
    name=${file##*/}
    database_name "$name" || continue
    [ -e "$file" ] || [ -L "$file" ] || continue
    [ "$(stat -c %U "$file")" = "$account" ] || continue
    why=$(carry_refusal "$file" "$target" "$account" "$account")
    [ -z "$why" ] || { echo "$why" >&2; exit 1; }
    work=$(as_account_of "$account" mktemp -d "$instance_engines/carry-XXXXXX") ||
      { echo "No work folder for $account in $instance_engines" >&2; exit 1; }
    carry_work="$account:$work"
    as_account_of "$account" mkdir "$work/lock"
    in_work() {
      as_account_of "$account" env FIREBIRD="$build/bin/firebird" FIREBIRD_LOCK="$work/lock" \
        FIREBIRD_TMP="$work" ISC_USER=SYSDBA ISC_PASSWORD= \
        bash -c "$(declare -f table_counts); table_counts \"\$1\"" sh "$1"
    }
    after=""
    before=$(in_work "$file") || { echo "$name could not be read in $data; nothing moved" >&2; exit 1; }
    if [ -e "$target/$name" ]; then
      # Moved by a run that ended before it removed the old file: its recorded copy
      # (carry_refusal), the same bytes.
      if ! as_account_of "$account" cmp -s -- "$file" "$target/$name"; then
        echo "$name lies both in $data and in $target with other contents: nothing changed; keep the one in use, move the other out, and run again" >&2
        exit 1
      fi
      old_file_removed "$file" "$target" "$account"
      echo "Database $name already in $target, the same bytes: the old file removed"
    else
      copied=""
      if as_account_of "$account" cp -- "$file" "$work/$name" &&
         as_account_of "$account" cmp -s -- "$file" "$work/$name" &&
         after=$(in_work "$work/$name") && [ "$after" = "$before" ]; then
        copied=$(identity_of "$account" "$work/$name") &&
          record_write "$name" "copied $copied $(identity_of "$account" "$file" | cut -d' ' -f1)" || copied=""
      fi
      [ -n "$copied" ] ||
        { echo "$name could not be copied whole into $target; the old file stays in place${after:+ (counts before: $before; after: $after)}" >&2; exit 1; }
      copy_named "$work/$name" "$target" "$account" "$file" "$account"
      echo "Database $name moved to $target: $(printf '%s\n' "$before" | grep -c .) tables, $(printf '%s\n' "$before" | awk '{ n += $NF } END { print n + 0 }') rows, the same counts before and after"
    fi
    as_account_of "$account" rm -rf -- "$work"
    carry_work=""
  done
}

# The Firebird users the step makes: the workstations' ($1) and the service's own ($2). The
# service's carries the tag TESSALINE_INSTALLER = 'service' and names the workstations' user
# (TESSALINE_WORKSTATIONS); no member can change it (a user alters no other user, and the
# members hold the workstations' user alone). Prints "<state of $1> <state of $2> <guard>", each
# state "none", "made" (by this step: the service's user tagged, the workstations' one named by
# it) or "foreign" (a user of that name the step did not make); the guard "guarded" when the
# database's connect trigger TESSALINE_SECURITY_GUARD (security_guard_sql) is there and active,
# else "open". Through users_sql.
made_users() {
  local w s
  w=$(sql_literal "$1")
  s=$(sql_literal "$2")
  users_sql <<SQL | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
SET HEADING OFF;
SELECT
  CASE WHEN NOT EXISTS (SELECT 1 FROM SEC\$USERS WHERE SEC\$USER_NAME = $w) THEN 'none'
       WHEN EXISTS (SELECT 1 FROM SEC\$USER_ATTRIBUTES A JOIN SEC\$USER_ATTRIBUTES B
                    ON B.SEC\$USER_NAME = A.SEC\$USER_NAME AND B.SEC\$PLUGIN = A.SEC\$PLUGIN
                    WHERE A.SEC\$USER_NAME = $s AND A.SEC\$KEY = 'TESSALINE_INSTALLER'
                      AND A.SEC\$VALUE = 'service' AND B.SEC\$KEY = 'TESSALINE_WORKSTATIONS'
                      AND B.SEC\$VALUE = $w) THEN 'made'
       ELSE 'foreign' END,
  CASE WHEN NOT EXISTS (SELECT 1 FROM SEC\$USERS WHERE SEC\$USER_NAME = $s) THEN 'none'
       WHEN EXISTS (SELECT 1 FROM SEC\$USER_ATTRIBUTES WHERE SEC\$USER_NAME = $s
                      AND SEC\$KEY = 'TESSALINE_INSTALLER' AND SEC\$VALUE = 'service') THEN 'made'
       ELSE 'foreign' END,
  CASE WHEN EXISTS (SELECT 1 FROM RDB\$TRIGGERS WHERE RDB\$TRIGGER_NAME = 'TESSALINE_SECURITY_GUARD'
                      AND RDB\$TRIGGER_TYPE = 8192 AND COALESCE(RDB\$TRIGGER_INACTIVE, 0) = 0)
       THEN 'guarded' ELSE 'open' END
FROM RDB\$DATABASE;
SQL
  [ "${PIPESTATUS[0]}" -eq 0 ]
}

# The instance's security database refuses every attachment but those of SYSDBA: the step's own
# tools (embedded, as the instance's account, which alone may open the file) and the engines'
# own reading of a login's verifier. No user SYSDBA is ever made in it, so no login (through the
# port, or from a member's attachment by EXECUTE STATEMENT … ON EXTERNAL, whatever path or alias
# names it) is SYSDBA there: a mapping in a database a member owns makes its user SYSDBA in that
# database alone. RemoteAccess = false (databases.conf) guards the port alone.
security_guard_sql() {
  cat <<'SQL'
CREATE OR ALTER EXCEPTION TESSALINE_SECURITY_REFUSED 'The security database of the instance is refused to every attachment but the installer''s';
SET TERM ^;
CREATE OR ALTER TRIGGER TESSALINE_SECURITY_GUARD ACTIVE ON CONNECT POSITION 0 AS
BEGIN
  IF (CURRENT_USER IS DISTINCT FROM 'SYSDBA') THEN EXCEPTION TESSALINE_SECURITY_REFUSED;
END^
SET TERM ;^
SQL
}

# Makes (or gives new passwords to) the service's user $3 (password $4) and the workstations'
# user $1 (password $2), the service's first and tagged, in one transaction: a run interrupted
# after it finds both made by the step; on the suite's own instance, its guard first. The status
# is users_sql's (instance_sql's 3 included).
make_users() {
  {
    [ -n "$given" ] || security_guard_sql
    printf '%s\n' \
      "CREATE OR ALTER USER $3 PASSWORD $(sql_literal "$4") USING PLUGIN Srp TAGS (TESSALINE_INSTALLER = 'service', TESSALINE_WORKSTATIONS = $(sql_literal "$1"));" \
      "CREATE OR ALTER USER $1 PASSWORD $(sql_literal "$2") USING PLUGIN Srp;" \
      "GRANT CREATE DATABASE TO USER $1;" \
      "COMMIT;"
  } | users_sql write >/dev/null
}

# The folder of the service account's own settings (its Firebird login): beside the machine
# settings, the account's alone (0700), never the data folder, which the group writes.
service_folder() {
  echo "${TESSALINE_REGISTRY_DIR:-/etc/tessaline}/service"
}

# Makes that folder the account's ($1, group $2) alone; a link or another entry there is refused.
make_service_folder() {
  local folder
  folder=$(service_folder)
  if [ -L "$folder" ] || { [ -e "$folder" ] && [ ! -d "$folder" ]; }; then
    echo "$folder is not a folder: remove it and run again" >&2
    return 1
  fi
  $sudo mkdir -p "$folder"
  $sudo chown -h "$1:$2" "$folder"
  # As the account: a link put in its place leads it to nothing of root's.
  as_account_of "$1" chmod 0700 "$folder"
}

# The user the service's login file names, as its account ($1) reads it; empty when none.
service_login_user() {
  as_account_of "$1" cat "$(service_folder)/login.ini" 2>/dev/null | tr -d '\r' |
    sed -n '/^\[Software\\KORVAL\\TESSALINE\\Database\]$/,/^\[/p' | sed -n 's/^DatabaseUser=//p' |
    tail -n 1 || true
}

# Gives the service's user $2 what it needs on every database of the server's account ($3) in
# the data folder $1, as the workstations' user (their owner; credentials in ISC_USER and
# ISC_PASSWORD), run as the service's account $4: the database is named to the tool as an
# argument, never read into a statement.
grant_service_user() {
  local file name
  for file in "$1"/* "$1"/.[!.]*; do
    name=${file##*/}
    database_name "$name" || continue
    [ -f "$file" ] && [ ! -L "$file" ] && [ "$(stat -c %U "$file")" = "$3" ] || continue
    case "$name" in .*.carrying.*) continue ;; esac
    server_listening
    (export TESSALINE_DATABASE_USER="$ISC_USER" TESSALINE_DATABASE_PASSWORD="$ISC_PASSWORD" \
      TESSALINE_SERVICE_DATABASE_USER="$2" &&
      as_account_of "$4" "$build/bin/TessalineDatabaseSettings" --grant-service "$prefix$file") \
      >/dev/null || return
    echo "Firebird user $2: its rights on $name"
  done
}

# The databases the instance's account owns in the data folder, readable by it alone: the engine
# gives every database it creates mode 0660, which the data folder's group (setgid) would share.
databases_private() {
  as_account_of "$instance_account" find "$1" -maxdepth 1 -type f -user "$instance_account" \
    -iname '*.fdb' -perm /077 -exec chmod go= {} +
}

local_server() {
  local data=${address%/}
  local account=${TESSALINE_FIREBIRD_SERVER_ACCOUNT:-firebird}
  local user=${TESSALINE_DATABASE_USER:-TESSALINE}
  local host=127.0.0.1 given=${TESSALINE_FIREBIRD_SERVER:-}
  case "$data" in /?*) ;; *) usage ;; esac
  local service_user=${TESSALINE_SERVICE_DATABASE_USER:-TESSALINE_SERVICE}
  case "$user" in "" | *[!A-Za-z0-9_]*) echo "TESSALINE_DATABASE_USER: letters, digits and _ only" >&2; exit 2 ;; esac
  case "$service_user" in "" | *[!A-Za-z0-9_]*) echo "TESSALINE_SERVICE_DATABASE_USER: letters, digits and _ only" >&2; exit 2 ;; esac
  user=${user^^}
  service_user=${service_user^^}
  # SYSDBA is the step's own in the instance's security database (its guard lets SYSDBA alone in).
  [ "$user" != SYSDBA ] || { echo "TESSALINE_DATABASE_USER: a user of the workstations' own, not SYSDBA" >&2; exit 2; }
  case "$service_user" in "$user" | SYSDBA) echo "TESSALINE_SERVICE_DATABASE_USER: a user of the service's own, neither $user nor SYSDBA" >&2; exit 2 ;; esac
  [ -d "$data" ] || { echo "No data folder $data" >&2; exit 1; }
  # The users of a given server are managed through it, as SYSDBA (ISC_PASSWORD).
  # "write" ($1): the statements change users (the instance's security database is read-only
  # otherwise).
  users_sql() {
    if [ -n "$given" ]; then
      ISC_USER=SYSDBA isql-fb -q -b "$given:security.db"
    else
      instance_sql "$@"
    fi
  }
  # The service's account: the data folder's owner unless the installer names it. The
  # carry-over's records are its own.
  local service=${TESSALINE_SERVICE_ACCOUNT:-$(stat -c %U "$data")}
  record_account=$service
  record_folder="$(service_folder)/carried"
  # Why the users could not be read: a given server's security database did not answer; the
  # instance's is told held (naming the programs that hold it) from broken.
  users_unread() {
    local state word detail=""
    if [ -n "$given" ]; then
      echo "The users of the Firebird server could not be read (its security database did not answer within two minutes: connections of other accounts may be holding it): nothing changed, run again in a minute"
      return
    fi
    state=$(instance_security_state)
    word=${state%%$'\n'*}
    [ "$word" = "$state" ] || detail=" (${state#*$'\n'})"
    case "$word" in
    held | whole | shut)
      echo "The users of the instance could not be read: its security database $instance_security did not answer (open in $(instance_security_holders)): nothing changed; end those programs, or run again in a minute" ;;
    *)
      echo "The users of the instance could not be read: its security database $instance_security is $word$detail: nothing changed; run the step again, which makes a half-made one, or one that is no database, again" ;;
    esac
  }
  if [ -n "$given" ]; then
    host=${given%/*}
    port=${given##*/}
    echo "Firebird server: $given (given)"
    carry_checks "$data" "$account" "$data" "$service"
  else
    # What can refuse the carry-over of the databases into the instance's folder is looked at
    # first: the instance is rewritten for that folder next.
    carry_checks "$data" "$instance_account" "$instance_databases" "$service"
    # The suite's own instance; the machine's server and its configuration stay as they are.
    install_server setfacl
    "$root/install/install-firebird-instance.sh" --installer "$data" ||
      { echo "The suite's Firebird instance could not be set up" >&2; exit 1; }
    [ -z "$(carried_databases "$data" "$instance_account" "$instance_databases" "$service" 2>/dev/null)" ] ||
      left_in_data=$data
    account=$instance_account
    port=$(firebird_conf_value "$instance_root/firebird.conf" RemoteServicePort)
    # A run that ended in the middle of a switch of the security database (a signal to an older
    # version of this step, a machine stopped) may have left it shut down, refusing every login,
    # or writable: it is made online and read-only before anything is read from it.
    if ! instance_security_in_mode read_only; then
      to_its_end instance_security_mode read_only ||
        { echo "The instance's security database $instance_security could not be brought online and read-only (open in $(instance_security_holders)): nothing changed, run again in a minute" >&2; exit 1; }
      echo "The instance's security database $instance_security, left shut down or writable by an earlier run: online and read-only again"
    fi
  fi
  # Where the databases live: a given server keeps them in the data folder (the path every
  # workstation names); the suite's own instance in its own folder, which the machine settings
  # name (DatabaseFolder) for every program.
  local databases=$data
  [ -n "$given" ] || databases=$instance_databases

  # The workstations' user and the service's own, kept while the machine settings and the
  # service's login name them on this server and the last run came to its end; else (again)
  # given passwords of their own, drawn here: the workstations' kept only in the machine
  # settings, the service's only in the login file of the service's account. A user of either
  # name the step did not make is refused, naming it, before anything is changed on the server.
  local states prefix="$host/$port:" password="" service_password=""
  # Databases of the embedded engine to hand over: the user's password is needed for them.
  # The server must answer before anything is sent to it or changed: nothing listening is a
  # refusal.
  server_listening
  states=$(made_users "$user" "$service_user") &&
    [[ "$states" =~ ^(none|made|foreign)\ (none|made|foreign)\ (guarded|open)$ ]] ||
    { users_unread >&2; exit 1; }
  local foreign=""
  local guard=${states##* }
  states=${states% *}
  # A given server's security database is its administrator's: no guard is set there.
  [ -z "$given" ] || guard=guarded
  [ "${states% *}" != foreign ] || foreign=$user
  [ "${states#* }" != foreign ] || foreign="${foreign:+$foreign and }$service_user"
  if [ -n "$foreign" ]; then
    echo "The Firebird server $prefix already has a user $foreign that this step did not make: nothing changed. Its password is someone else's to keep; drop it there (DROP USER) if it is no longer used (one made by an earlier version of this step is such a user: the databases it owns keep its name as their owner), or name other users (TESSALINE_DATABASE_USER, TESSALINE_SERVICE_DATABASE_USER), and run again" >&2
    exit 1
  fi
  local embedded_files
  embedded_files=$(find "$data" -maxdepth 1 -iname '*.fdb' ! -user "$account" -print) ||
    { echo "The databases of $data could not be listed" >&2; exit 1; }
  make_service_folder "$service" "$(id -gn "$service")" || exit 1
  local unfinished
  unfinished="$(service_folder)/unfinished"
  if [ "$states" = "made made" ] && [ "$guard" = guarded ] &&
     [ "$(machine_setting DatabaseUser)" = "$user" ] &&
     [ "$(machine_setting DatabaseLocal)" = "$prefix" ] &&
     [ "$(machine_setting DatabaseServiceUser)" = "$service_user" ] &&
     [ "$(service_login_user "$service")" = "$service_user" ] && [ -e "$databases/Tessaline.fdb" ] &&
     [ -z "$embedded_files" ] && ! as_account_of "$service" test -e "$unfinished"; then
    echo "Firebird users $user and $service_user: in place"
  else
    # Marked unfinished until the step's end: a run that stops after the users' change finds
    # the mark and does all this again.
    as_account_of "$service" touch "$unfinished"
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    service_password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    # The new passwords go to their stores first (the machine settings, the service's login,
    # each written whole over the old), then to the server in one transaction; until that
    # transaction is made, an end of the step puts the old stores back, so that the stores and
    # the server always hold the same pair.
    save_stores "$service"
    address=$host
    # The server's account too, when it is not firebird: the programs believe no other at the
    # far end of their connections to it (but root).
    if [ "$account" != firebird ]; then
      TESSALINE_FIREBIRD_SERVER_ACCOUNT=$account TESSALINE_DATABASE_USER=$user \
        TESSALINE_DATABASE_PASSWORD=$password TESSALINE_SERVICE_DATABASE_USER=$service_user \
        workstation
    else
      TESSALINE_DATABASE_USER=$user TESSALINE_DATABASE_PASSWORD=$password \
        TESSALINE_SERVICE_DATABASE_USER=$service_user workstation
    fi
    (export TESSALINE_DATABASE_USER="$service_user" TESSALINE_DATABASE_PASSWORD="$service_password" &&
      as_account_of "$service" "$build/bin/TessalineDatabaseSettings" --service-login) >/dev/null ||
      { echo "The service's login could not be written in $(service_folder)" >&2; exit 1; }
    echo "Service login of $service in $(service_folder)/login.ini (its account's alone): Firebird user $service_user"
    # The workstations' user creates the site databases (and restores archives), whose owner
    # it then is; the service's user gets rights on them, no more.
    # The change runs to its end whatever signal comes meanwhile (its programs ignore them); the
    # step acts on the signal once it knows whether the change was made, so that the old stores
    # are put back only while the server still holds the old pair. A signal that ended a
    # program of the change half-way would leave that unknown.
    local made=0 signalled=""
    trap 'signalled=129' HUP
    trap 'signalled=130' INT
    trap 'signalled=143' TERM
    [ -n "$given" ] || security_writable=yes
    (trap '' INT TERM HUP && make_users "$user" "$password" "$service_user" "$service_password") ||
      made=$?
    case $made in 0 | 3) stores_saved="" ;; esac
    [ "$made" -ne 0 ] || security_writable=""
    end_on_signals
    [ -z "$signalled" ] || exit "$signalled"
    case $made in
    0) ;;
    3) exit 1 ;;
    *) echo "The Firebird users $user and $service_user could not be made" >&2; exit 1 ;;
    esac
    echo "Firebird users $user and $service_user: passwords drawn"
  fi
  # The instance's users are the step's alone from here: no password can change, not even a
  # user's own, until the step runs again (also after a run that stopped in between).
  if [ -z "$given" ] && ! to_its_end instance_security_mode read_only; then
    echo "The instance's security database $instance_security could not be made read-only: run again in a minute" >&2
    exit 1
  fi
  server_listening

  # Its account creates, opens and removes the databases in the data folder, nothing more. For
  # the hand-over and the databases' rights the group may look into the folder but write
  # nothing in it, so that no member can change what is read or named; it is opened again right
  # after, and given back as it was if the step ends in between.
  local entry=""
  if [ "$account" != root ] && [ "$account" != "$(stat -c %U "$data")" ]; then
    entry="u:$account:rwx"
    [ -z "$given" ] || getfacl -cp "$data" 2>/dev/null | grep -q "^user:$account:rwx" ||
      echo "Data folder $data: written by the server's account $account (ACL entry)"
  fi
  save_folder "$data"
  if [ -n "$entry" ]; then
    setfacl -m "$entry,g::r-x,m::rwx" "$data"
  else
    chmod g-w "$data"
  fi
  records_tidied "$databases" "$account" "$data"
  move_instance_databases "$data" "$databases" "$account"
  carry_over "$data" "$prefix" "$user" "$password" "$account" "$service" "$databases"
  left_in_data=""
  if [ ! -e "$databases/Tessaline.fdb" ]; then
    server_listening
    (export TESSALINE_DATABASE_SERVER=$prefix ISC_USER=$user ISC_PASSWORD=$password &&
      "$root/install/install-application-database.sh" "$databases" "$build/bin/firebird")
  fi
  if [ -n "$service_password" ]; then
    ISC_USER=$user ISC_PASSWORD=$password grant_service_user "$databases" "$service_user" "$account" "$service" ||
      { status=$?
        # 75: the server did not answer in time, after the tool's own attempts; nothing to mend.
        if [ "$status" -eq 75 ]; then
          echo "The Firebird user $service_user could not be given its rights on the databases of $databases: the server did not answer in time; run again" >&2
          exit 75
        fi
        echo "The Firebird user $service_user could not be given its rights on the databases of $databases" >&2; exit 1; }
  fi
  [ -n "$given" ] || databases_private "$databases"
  # Every program names the databases where they are now (written once they all are there).
  local named=""
  [ "$databases" = "$data" ] || named="$databases/"
  if [ "$(machine_setting DatabaseFolder)" != "$named" ]; then
    "$build/bin/TessalineDatabaseSettings" --database-folder "$named" >/dev/null ||
      { echo "The machine settings could not name the databases' folder $named" >&2; exit 1; }
    echo "Machine settings: the databases named in ${named:-the data folder}"
  fi
  # Open again as it was; a given server's account keeps its entry, the instance's needs none
  # any more (its engines open nothing in the data folder).
  restore_folder
  if [ -n "$entry" ] && [ -n "$given" ]; then
    setfacl -m "$entry,m::rwx" "$data"
  elif [ -n "$entry" ] && getfacl -cp "$data" 2>/dev/null | grep -q "^user:$account:"; then
    setfacl -x "u:$account" "$data"
    echo "Data folder $data: the instance's account $account no longer writes it (ACL entry removed)"
  fi
  folder_saved=""
  as_account_of "$service" rm -f -- "$unfinished"
  echo "Databases of $databases through the Firebird server $prefix as $user (workstations) and $service_user (the service)"
}

# Fails the step, naming what to do, unless an account the programs believe (root or the
# server's) listens on the server's port now: nothing listening is a refusal, not a pass. A
# server of another computer (a given one) is not looked at.
server_listening() {
  local status=0
  case "$host" in 127.* | ::1 | localhost) ;; *) return 0 ;; esac
  wait_listening "$host" "$port" "$account" || status=$?
  [ "$status" -ne 2 ] || exit 1
  [ "$status" -eq 0 ] ||
    { echo "Nothing listens on $host/$port, where the Firebird server should: nothing was sent. Start it (systemctl start tessaline-firebird.socket, or run this step again) and run again" >&2; exit 1; }
}

# Keeps the password stores as they are (the machine settings, the service account's ($1)
# login), to be put back by give_back until the users' change is made.
save_stores() {
  settings_file=${TESSALINE_REGISTRY_DIR:+$TESSALINE_REGISTRY_DIR/machine.ini}
  settings_file=${settings_file:-/etc/tessaline/registry.ini}
  login_account=$1
  login_file="$(service_folder)/login.ini"
  settings_before=""
  login_before=""
  if [ -f "$settings_file" ]; then
    settings_before=$(cat "$settings_file" && printf x) ||
      { echo "The machine settings $settings_file could not be read: nothing changed" >&2; exit 1; }
  fi
  # A login another account left in the folder (the folder went to this account) is not this
  # service's: it goes, as the step always removed it.
  if [ -e "$login_file" ] && [ "$(stat -c %U "$login_file")" != "$1" ]; then
    as_account_of "$1" rm -f -- "$login_file"
  fi
  if as_account_of "$1" test -f "$login_file"; then
    login_before=$(as_account_of "$1" cat "$login_file" && printf x) ||
      { echo "The service's login $login_file could not be read: nothing changed" >&2; exit 1; }
  fi
  stores_saved=yes
}

# Puts the stores back as save_stores found them, each written whole through a new file.
restore_stores() {
  if [ -n "$settings_before" ]; then
    # A new file of root's alone (mktemp: 0600, whatever the umask) holds the old settings until
    # it has their owner, group and mode; no other account opens it in between.
    local restored
    restored=$(umask 077 && mktemp "$settings_file.restored.XXXXXX")
    (umask 077 && printf '%s' "${settings_before%x}" >"$restored")
    chown --reference="$settings_file" "$restored" 2>/dev/null || true
    chmod 0640 "$restored"
    mv -f -T "$restored" "$settings_file"
  else
    rm -f -- "$settings_file"
  fi
  if [ -n "$login_before" ]; then
    printf '%s' "${login_before%x}" | as_account_of "$login_account" sh -c \
      'umask 077 && cat >"$1.restored" && mv -f -T "$1.restored" "$1"' sh "$login_file"
  else
    as_account_of "$login_account" rm -f -- "$login_file"
  fi
  echo "Password stores put back as they were: $settings_file, $login_file" >&2
  stores_saved=""
}

# Keeps the folder $1's mode and ACL, to be put back by restore_folder (and by give_back).
save_folder() {
  saved_folder=$1
  saved_mode=$(stat -c %a "$1")
  saved_acl=$(getfacl -c "$1" 2>/dev/null)
  folder_saved=yes
}

# Puts the kept folder's mode and ACL back (the ACL after the mode, whose group bits are its mask).
restore_folder() {
  chmod "$saved_mode" "$saved_folder"
  case "$saved_mode" in 2???) chmod g+s "$saved_folder" ;; *) chmod g-s "$saved_folder" ;; esac
  [ -z "$saved_acl" ] || printf '%s\n' "$saved_acl" | setfacl --set-file=- "$saved_folder"
}

case "$mode" in
  server) server ;;
  workstation) workstation ;;
  local) local_server ;;
  *) usage ;;
esac
