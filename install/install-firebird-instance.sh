#!/usr/bin/env bash
# The suite's own Firebird instance: the suite's databases are served by engines of
# the suite's own, under an account of its own, behind a door of the suite's own
# (TessalineDatabaseDoor, install/database-door) that holds the instance's loopback port whole
# for its whole life, so that no other account can take that port while the instance runs. The
# machine's own Firebird server, its firebird.conf, its users and its databases are neither read
# nor changed. Run as root (scripts/use-firebird-server.sh local runs it); running it again
# changes nothing that is already right.
#
# Usage: install-firebird-instance.sh [--restart] [--installer] <data folder>
#   --restart: the door is stopped and started again (without systemd: the one command that
#   restarts it; with systemd: systemctl restart tessaline-firebird.service). The engines it
#   started go on serving their connections.
#   --installer: run by the installer step (scripts/use-firebird-server.sh local), which makes
#   the suite's users in the security database right after. Without it (the step run alone: at
#   boot, to restart the door), a security database that would have to be made again, and so
#   hold none of the suite's users, is refused: nothing is made over it, and the step says to run
#   the installer step.
#
# It makes, each when missing and checked when present:
#   - the system account tessaline-db (no login, a group of its own), which runs the door and
#     the engines and owns the databases the engines make;
#   - the configuration root /etc/tessaline/firebird, root's (0755): firebird.conf written whole
#     (Classic mode, 127.0.0.1 and its port only, the databases of its own folder only, its own
#     security database, Srp, wire encryption required, no UDF), a databases.conf that refuses
#     the security database to every remote attachment (RemoteAccess = false, by its path or
#     through a link), links to the system's plugins and messages, a copy of the character-set
#     module (the engine loads none through a link). firebird.conf is read back as Firebird
#     reads it (keys in any case, the first active line) before the step says what the
#     instance listens on;
#   - the state folder /var/lib/tessaline-firebird (root's, tessaline-db may pass through it:
#     root:tessaline-db 0710), so that no engine, whatever a client asks of it (a backup's or a
#     delta's output file), creates, truncates or replaces a file there. It holds the instance's
#     security database security3.fdb (root:tessaline-db 0640: the engines read it, and open it
#     read-only since its header says read-only), made empty in embedded mode as tessaline-db
#     under a name of its own and renamed once whole (no SYSDBA password anywhere;
#     scripts/use-firebird-server.sh local adds the suite's users), read-only and closed to the
#     account but while that step changes its users; one found half made or no database is made
#     again when the installer step runs this one (--installer; the step alone refuses it, as it
#     refuses to make a missing one while the databases folder holds databases: the suite's users
#     would be gone), one held by programs stops the step naming them; the engines' own folder
#     "engines" (tessaline-db's, 0700), their lock folder "engines/lock" in it, which the door
#     checks and makes again before each engine (a lost or damaged lock folder costs one
#     reattachment, no command), and their temporary folder "engines/temp" (tessaline-db's,
#     0700; TempDirectories), where the engines' sorts too large for memory write their files,
#     never in the lock folder; the databases folder "databases" (tessaline-db's, 0700, never setgid), the
#     only folder the engines open or create databases in (DatabaseAccess): no other account
#     has a folder on the way, so none can turn a path the engine checked into another file by
#     swapping a folder for a link; without systemd, the instance's log instance.log (root's,
#     0600, handed to the door as its output: neither the door nor an engine opens it). The
#     lock folder of earlier versions (in the state folder itself) is removed once the engines
#     that use it are ended;
#   - the units tessaline-firebird.socket (127.0.0.1:<port> and [::1]:<port>, Accept=no) and
#     tessaline-firebird.service (the door, as tessaline-db, handed the socket) in
#     /etc/systemd/system; the template tessaline-firebird@.service of earlier installations is
#     removed.
# The door lets in only root, the service's account (TESSALINE_SERVICE_ACCOUNT, default
# tessaline), tessaline-db and the members of the suite's group (TESSALINE_GROUP, default
# tessaline), asking the kernel which account is at the far end of each connection before an
# engine starts.
# With systemd it enables and starts the socket, then waits until root (systemd) or tessaline-db
# holds the port. Without systemd the door is started as tessaline-db (detached, its output and
# the engines' to the instance's log), and the step waits until tessaline-db holds the port; a
# door or an engine listener of tessaline-db already there is left running (stopped and started
# again with --restart; an engine listener or a door on the lock folder of an earlier
# installation is replaced). A port another account holds stops the step, naming the account.
#
# Environment (tests move every path): TESSALINE_INSTANCE_PORT (default 3051),
# TESSALINE_INSTANCE_ACCOUNT, TESSALINE_INSTANCE_ROOT, TESSALINE_INSTANCE_STATE,
# TESSALINE_UNIT_DIR (/etc/systemd/system), TESSALINE_TMPFILES_DIR (/etc/tmpfiles.d),
# TESSALINE_SYSTEMD_RUNTIME (/run/systemd/system: systemd runs when it is a folder),
# TESSALINE_SYSTEMCTL (systemctl), TESSALINE_FIREBIRD_SYSTEM_ROOT (the system's Firebird 3.0
# folder), TESSALINE_FIREBIRD_ENGINE (/usr/sbin/firebird), TESSALINE_BUILD_DIR (default build/
# of this checkout: the door is its bin/TessalineDatabaseDoor), TESSALINE_SERVICE_ACCOUNT,
# TESSALINE_GROUP.
# Exit status: 0 when the instance is in place and its port held by it, 1 otherwise.
set -euo pipefail
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
umask 022
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/firebird-helpers.sh
. "$here/../scripts/firebird-helpers.sh"

fail() {
  echo "$0: $*" >&2
  exit 1
}

restart=""
installer=""
while :; do
  case "${1:-}" in
  --restart) restart=yes ;;
  --installer) installer=yes ;;
  *) break ;;
  esac
  shift
done
[ $# -eq 1 ] || fail "usage: $0 [--restart] [--installer] <data folder>"
data=$1
while [ "${data%/}" != "$data" ] && [ "$data" != / ]; do data=${data%/}; done
case "$data" in /?*) ;; *) fail "the data folder must be an absolute path, not $data" ;; esac
# The units and firebird.conf name it as it stands: no character a unit or the engine would read
# as anything but a path.
case "$data" in *[!A-Za-z0-9/._+@-]*) fail "the data folder's path may hold letters, digits and / . _ + @ - only, not $data" ;; esac
port=${TESSALINE_INSTANCE_PORT:-3051}
case "$port" in '' | *[!0-9]*) fail "TESSALINE_INSTANCE_PORT: a port number, not $port" ;; esac
[ "$port" -ge 1 ] && [ "$port" -le 65535 ] || fail "TESSALINE_INSTANCE_PORT: 1 to 65535, not $port"
account=$instance_account
units=${TESSALINE_UNIT_DIR:-/etc/systemd/system}
tmpfiles=${TESSALINE_TMPFILES_DIR:-/etc/tmpfiles.d}
systemd_runtime=${TESSALINE_SYSTEMD_RUNTIME:-/run/systemd/system}
systemctl=${TESSALINE_SYSTEMCTL:-systemctl}
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
system_root=${TESSALINE_FIREBIRD_SYSTEM_ROOT:-/usr/lib/$arch/firebird/3.0}
engine=${TESSALINE_FIREBIRD_ENGINE:-/usr/sbin/firebird}
socket_unit=tessaline-firebird.socket
service_unit=tessaline-firebird.service
old_service_unit=tessaline-firebird@.service
service_account=${TESSALINE_SERVICE_ACCOUNT:-tessaline}
suite_group=${TESSALINE_GROUP:-tessaline}
build=${TESSALINE_BUILD_DIR:-$here/../build}
door=$(readlink -f "$build/bin/TessalineDatabaseDoor" 2>/dev/null || true)
log="$instance_state/instance.log"

[ "$(id -u)" -eq 0 ] || fail "run as root: the instance's account, folders and units are made"
[ -x "$engine" ] || fail "$engine is missing (Debian package firebird3.0-server)"
[ -d "$system_root/plugins" ] || fail "Firebird 3.0 was not found in $system_root"
[ -d "$data" ] && [ ! -L "$data" ] || fail "no data folder $data"
[ -n "$door" ] && [ -x "$door" ] || fail "$build/bin/TessalineDatabaseDoor is missing: build the suite (scripts/build.sh TessalineDatabaseDoor)"
# The door's unit names these as they stand: nothing a unit would read as anything but a word.
for word in "$door" "$engine" "$instance_root" "$instance_state" "$instance_run" "$instance_temp" "$instance_databases" "$service_account" "$suite_group"; do
  case "$word" in '' | *[!A-Za-z0-9/._+@-]*) fail "$word: letters, digits and / . _ + @ - only" ;; esac
done
# The lock folder lies in the engines' own folder, where the instance's account makes it again.
[ "$(dirname "$instance_run")" = "$instance_engines" ] ||
  fail "the engines' lock folder $instance_run must lie in their folder $instance_engines"
# The lock folder of earlier versions, in the state folder itself.
old_lock=$instance_state/lock

# --- Checks: nothing changes before they pass.

# The folder $1 and every folder above it: no link, root's and writable by root alone (but a
# sticky one such as /tmp); else another account could put a folder of its own in its place.
# A folder that does not exist yet passes (the step makes it).
check_root_path() {
  local path="" rest=${1#/} part mode
  while :; do
    local folder=${path:-/}
    if [ -e "$folder" ] || [ -L "$folder" ]; then
      [ ! -L "$folder" ] || fail "$folder is a symbolic link: the instance's folders are named by their real path"
      [ -d "$folder" ] || fail "$folder is not a folder"
      [ "$(stat -c %u "$folder")" = 0 ] ||
        fail "$folder belongs to the account $(stat -c %U "$folder"): only root may own it"
      mode=$(stat -c %a "$folder")
      if [ -n "$(find "$folder" -maxdepth 0 -perm /022 -print)" ] && [ ! -k "$folder" ]; then
        fail "$folder (mode $mode) may be written by its group or by every account: take that away (chmod go-w $folder)"
      fi
    fi
    [ -n "$rest" ] || return 0
    part=${rest%%/*}
    case "$rest" in */*) rest=${rest#*/} ;; *) rest="" ;; esac
    path="$path/$part"
  done
}

# An existing account serves only when it is what this step would make.
check_account() {
  local entry uid shell
  entry=$(getent passwd "$account") || return 0
  uid=$(echo "$entry" | cut -d: -f3)
  shell=$(echo "$entry" | cut -d: -f7)
  [ "$uid" -ne 0 ] || fail "the instance never runs as root"
  case "$shell" in */nologin | */false) ;; *) fail "the account $account exists and may log in (shell ${shell:-/bin/sh}): name another (TESSALINE_INSTANCE_ACCOUNT)" ;; esac
}

# The state folder: missing (its parents root's), or a real folder of root's or, as earlier
# versions made it, of the account's.
check_state_folder() {
  check_root_path "$(dirname "$1")"
  if [ -e "$1" ] || [ -L "$1" ]; then
    [ ! -L "$1" ] || fail "$1 is a symbolic link: remove it and run again"
    [ -d "$1" ] || fail "$1 is not a folder: remove it and run again"
    case "$(stat -c %U "$1")" in root | "$account") ;; *)
      fail "$1 belongs to the account $(stat -c %U "$1"), not to root or $account: move it away and run again" ;;
    esac
  fi
}

check_account
check_root_path "$instance_root"
check_root_path "$units"
check_root_path "$tmpfiles"
check_state_folder "$instance_state"
for folder in "$instance_engines" "$instance_run" "$instance_temp" "$old_lock"; do
  [ ! -L "$folder" ] || fail "$folder is a symbolic link: remove it and run again"
done
if [ -e "$instance_engines" ]; then
  [ -d "$instance_engines" ] || fail "$instance_engines is not a folder: remove it and run again"
  [ "$(stat -c %U "$instance_engines")" = "$account" ] ||
    fail "$instance_engines belongs to the account $(stat -c %U "$instance_engines"), not to $account: move it away and run again"
fi
for file in "$instance_security" "$log"; do
  if [ -L "$file" ] || { [ -e "$file" ] && [ ! -f "$file" ]; }; then
    fail "$file is no plain file: move it away and run again"
  fi
done
if [ -e "$instance_databases" ] || [ -L "$instance_databases" ]; then
  [ ! -L "$instance_databases" ] || fail "$instance_databases is a symbolic link: remove it and run again"
  [ -d "$instance_databases" ] || fail "$instance_databases is not a folder: remove it and run again"
  [ "$(stat -c %U "$instance_databases")" = "$account" ] ||
    fail "$instance_databases belongs to the account $(stat -c %U "$instance_databases"), not to $account: move it away and run again"
fi
if foreign=$(port_held_only_by "$port" "$account"); then :; else
  fail "port $port is held by the account $foreign: nothing is handed to it; stop that program (or choose another port: TESSALINE_INSTANCE_PORT) and run again"
fi

# --- Changes.
changed=""
if ! getent passwd "$account" >/dev/null; then
  useradd --system --user-group --home-dir /nonexistent --no-create-home \
    --shell /usr/sbin/nologin --comment "Tessaline database engine" "$account" ||
    fail "cannot create the account $account"
  echo "Firebird instance: account $account made (system account, no login)"
fi
uid=$(id -u "$account")
gid=$(id -g "$account")

as_instance() {
  setpriv --reuid="$uid" --regid="$gid" --clear-groups -- "$@"
}

# Writes the text on the input into the file $1 (mode 0644) of a folder of root's alone, whole,
# through a new file renamed over it; nothing when it already holds that text.
write_file() {
  local file=$1 text new
  text=$(cat; printf x)
  text=${text%x}
  if [ -f "$file" ] && [ ! -L "$file" ] && printf '%s' "$text" | cmp -s - "$file" &&
     [ "$(stat -c %a "$file")" = 644 ]; then
    return 0
  fi
  new=$(mktemp "$(dirname "$file")/.new.XXXXXX")
  printf '%s' "$text" >"$new"
  chmod 0644 "$new"
  mv -f -T "$new" "$file"
  echo "Firebird instance: $file written"
  changed="$changed $file"
}

# The link $1 to $2 in a folder of root's alone.
write_link() {
  [ "$(readlink "$1" 2>/dev/null)" != "$2" ] || return 0
  rm -rf "$1"
  ln -s "$2" "$1"
  echo "Firebird instance: $1 -> $2"
  changed="$changed $1"
}

# A folder of the instance's account, 0700: made by root in a folder of root's alone, then
# changed as the account only.
account_folder() {
  if [ ! -e "$1" ]; then
    mkdir -m 0700 "$1"
    chown -h "$account:$account" "$1"
    echo "Firebird instance: $1 made ($account's, 0700)"
  fi
  as_instance chmod 0700 "$1"
}

# The configuration root.
mkdir -p "$instance_root"
chmod 0755 "$instance_root"
mkdir -p "$instance_root/intl"
chmod 0755 "$instance_root/intl"
write_file "$instance_root/firebird.conf" <<EOF
# The suite's own Firebird instance, written whole by install/install-firebird-instance.sh:
# changes here are overwritten by its next run.
ServerMode = Classic
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
DatabaseAccess = Restrict $instance_databases
SecurityDatabase = $instance_security
AuthServer = Srp
UserManager = Srp
WireCrypt = Required
UdfAccess = None
# Sorts too large for memory: a folder of the instance's own, beside the lock folder, whose
# files the door watches.
TempDirectories = $instance_temp
# A path the engine cannot open stays an error: no Loopback provider sends it to a port.
Providers = Remote, Engine12
EOF
# The security database is the engines' own: no client attaches it through the port, by its
# path or through a link to it (the engine matches the entry on the file's real path).
write_file "$instance_root/databases.conf" <<EOF
# No aliases: the suite names its databases by their paths in the instance's databases folder.
security.db = $instance_security
{
	RemoteAccess = false
}
EOF
for item in firebird.msg plugins plugins.conf lib UDF; do
  [ ! -e "$system_root/$item" ] || write_link "$instance_root/$item" "$(readlink -f "$system_root/$item")"
done
if ! cmp -s "$(readlink -f "$system_root/intl/libfbintl.so")" "$instance_root/intl/libfbintl.so"; then
  new=$(mktemp "$instance_root/intl/.new.XXXXXX")
  cat "$(readlink -f "$system_root/intl/libfbintl.so")" >"$new"
  chmod 0644 "$new"
  mv -f -T "$new" "$instance_root/intl/libfbintl.so"
  echo "Firebird instance: $instance_root/intl/libfbintl.so copied from $system_root"
fi
write_file "$instance_root/intl/fbintl.conf" <"$system_root/intl/fbintl.conf"

# firebird.conf read back as the engine reads it.
conf="$instance_root/firebird.conf"
expect() {
  local value
  value=$(firebird_conf_value "$conf" "$1")
  [ "$value" = "$2" ] || fail "$conf: $1 reads \"$value\" where the instance needs \"$2\""
}
expect ServerMode Classic
expect RemoteBindAddress 127.0.0.1
expect RemoteServicePort "$port"
expect DatabaseAccess "Restrict $instance_databases"
expect SecurityDatabase "$instance_security"
expect AuthServer Srp
expect UserManager Srp
expect WireCrypt Required
expect UdfAccess None
expect TempDirectories "$instance_temp"
expect Providers "Remote, Engine12"

# The state folder: root's, the account's group may pass through it and nothing more, so that no
# engine makes, truncates or replaces a file there (a backup or a delta file a client names
# included); an earlier version's folder of the account's is taken by root. The engines' own
# folder in it, and their lock folder there, made by the account (the door makes it again
# whenever it is lost). The lock folder of earlier installations, made at each boot in a folder
# of root's where the account could not make it again, is no longer made.
if [ ! -e "$instance_state" ]; then
  mkdir -m 0710 "$instance_state"
  echo "Firebird instance: state folder $instance_state made (root's, $account may pass through it)"
fi
if [ "$(stat -c '%u %g %a' "$instance_state")" != "0 $gid 710" ]; then
  chown -h "root:$gid" "$instance_state"
  chmod 0710 "$instance_state"
  echo "Firebird instance: state folder $instance_state root's, $account may pass through it (0710)"
fi
account_folder "$instance_engines"
account_folder "$instance_temp"
# What earlier versions left the account in the state folder: its log (root's now) and the work
# folders of an interrupted carry-over (their copies never had a name among the databases).
if [ -f "$log" ] && [ ! -L "$log" ] && [ "$(stat -c '%u %a' "$log")" != "0 600" ]; then
  chown root:root "$log"
  chmod 0600 "$log"
  echo "Firebird instance: log $log root's (0600)"
fi
for work in "$instance_state"/carry-*; do
  [ -d "$work" ] && [ ! -L "$work" ] || continue
  chown -h root:root "$work"
  chmod 0700 "$work"
  rm -rf -- "$work"
  echo "Firebird instance: work folder left by an interrupted carry-over removed: $work"
done
# While a process of the account lives (the door, an engine, whoever started it) the step never
# makes the lock folder: an engine may still work on a lost one, and a folder made beside it
# would give its database a second lock table. The door makes it once no engine of the lost one
# is left. (Another account's folder in its place is the door's to move aside.)
if [ ! -e "$instance_run" ] && [ ! -L "$instance_run" ]; then
  if pgrep -u "$uid" >/dev/null 2>&1; then
    echo "Firebird instance: lock folder $instance_run missing while processes of $account run: the door makes it again once no engine of the lost one is left"
  else
    as_instance mkdir -m 0700 "$instance_run"
    echo "Firebird instance: lock folder $instance_run made"
  fi
fi
[ ! -d "$instance_run" ] || [ -L "$instance_run" ] || [ "$(stat -c %u "$instance_run")" != "$uid" ] ||
  as_instance chmod 0700 "$instance_run"
# The databases folder: the account's alone; its mode taken as the account (never setgid,
# nothing of the group).
account_folder "$instance_databases"
if [ -e "$tmpfiles/tessaline-firebird.conf" ]; then
  rm -f "$tmpfiles/tessaline-firebird.conf"
  echo "Firebird instance: $tmpfiles/tessaline-firebird.conf removed (the lock folder is in $instance_engines)"
fi

# The security database: made empty in embedded mode as the account, in a folder of its own
# (root's, lent to the account for the making) under a configuration of its own that names it
# the security database, in the instance's own lock folder (an engine of the instance may run
# beside it). The user manager makes its table with its first user: one is made and dropped at
# once, so that the users can be listed. Made read-only, taken back by root and looked at (the
# users' table, the read-only header) with a lock folder of root's own, it is renamed to its name
# only once whole: a making cut short (its two minutes' bound, a kill, a power cut) leaves nothing
# under that name, and the next run makes it again.
making=$instance_state/security-making
# The making folder root's alone: nothing in it changes under root's hands from then on.
take_making() {
  [ -e "$making" ] || return 0
  chown -h root:root "$making"
  chmod 0700 "$making"
}
make_security() {
  local conf status=0 said
  [ -d "$instance_run" ] ||
    fail "the instance's security database must be made and its lock folder $instance_run is missing while processes of $account run: stop them and run again"
  take_making
  rm -rf -- "$making" "$instance_state"/.security-conf.*
  conf=$(mktemp -d "$instance_state/.security-conf.XXXXXX")
  chmod 0755 "$conf"
  for item in firebird.msg plugins plugins.conf lib UDF intl; do
    [ ! -e "$instance_root/$item" ] || ln -s "$instance_root/$item" "$conf/$item"
  done
  sed -e "s|^SecurityDatabase = .*|SecurityDatabase = $making/security3.fdb|" \
    -e 's|^DatabaseAccess = .*|DatabaseAccess = None|' "$instance_root/firebird.conf" >"$conf/firebird.conf"
  chmod 0644 "$conf/firebird.conf"
  making_tool() {
    (cd / && timeout -k 5 120 setpriv --reuid="$uid" --regid="$gid" --clear-groups -- env -i PATH="$PATH" \
      FIREBIRD="$conf" FIREBIRD_LOCK="$instance_run" FIREBIRD_TMP="$instance_temp" ISC_USER=SYSDBA "$@")
  }
  # One try, in a making folder of the account's made empty: the database made, then set
  # read-only. A try that a drain of the instance ended is made again from the start.
  making_try() {
    take_making
    rm -rf -- "$making"
    mkdir -m 0700 "$making" && chown -h "$uid:$gid" "$making" &&
      making_tool isql-fb -q -b >/dev/null && making_tool gfix -mode read_only "$making/security3.fdb"
  }
  instance_tool_tries 120 "$(printf "CREATE DATABASE '%s';\nCREATE USER TESSALINE_FIRST PASSWORD '%s' USING PLUGIN Srp;\nDROP USER TESSALINE_FIRST USING PLUGIN Srp;\nCOMMIT;\n" \
    "$making/security3.fdb" "$(head -c 12 /dev/urandom | base64 | tr -d '/+=')")" making_try || status=$?
  take_making
  if [ "$status" -eq 0 ] && [ -f "$making/security3.fdb" ] && [ ! -L "$making/security3.fdb" ] &&
     [ "$(stat -c %h "$making/security3.fdb")" = 1 ]; then
    chown root:"$gid" "$making/security3.fdb"
    chmod 0640 "$making/security3.fdb"
    mkdir -m 0700 "$making/lock"
    said=$(printf "SET HEADING OFF;\nSELECT 'USERS ' || (SELECT COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'PLG\$SRP') || ' READ_ONLY ' || MON\$READ_ONLY FROM MON\$DATABASE;\n" |
      (cd / && timeout -k 5 60 env -i PATH="$PATH" FIREBIRD="$conf" FIREBIRD_LOCK="$making/lock" \
        FIREBIRD_TMP="$making/lock" ISC_USER=SYSDBA isql-fb -q -b "$making/security3.fdb") 2>&1) || status=$?
    grep -q 'USERS 1 READ_ONLY 1' <<<"$said" || status=1
  else
    status=1
  fi
  rm -rf -- "$conf"
  if [ "$status" -ne 0 ]; then
    rm -rf -- "$making"
    fail "the instance's security database $instance_security could not be made${said:+: $said}"
  fi
  mv -f -T "$making/security3.fdb" "$instance_security"
  rm -rf -- "$making"
}
# A security database found is root's (an earlier version's, the account's, is taken), and is
# looked at: one half made by an earlier version (no users' table), or a file that is no
# database, is made again, said in one line (scripts/use-firebird-server.sh local then makes the
# suite's users again, their passwords new in the machine settings and the service's login);
# one that does not answer is held by programs, which are named, and one that cannot be read
# otherwise stops the step: nothing is made over it. Made again by the step run alone (no
# --installer), it would hold none of the suite's users and refuse every login until the
# installer step ran: the step alone refuses that, and says to run the installer step, which
# makes it again with the users; so it does for a missing one while the databases folder holds
# databases (an installed suite's, whose users are gone with it).
users_refused() {
  [ -z "$installer" ] || return 0
  fail "the instance's security database $instance_security $1: made again it would hold none of the suite's users and refuse every login, so it is left as it is; run the installer step (as root: $here/install-service-account.sh $data $service_account $suite_group), which makes it again with the suite's users"
}
if [ ! -e "$instance_security" ]; then
  [ -z "$(find "$instance_databases" -maxdepth 1 -iname '*.fdb' -print -quit 2>/dev/null)" ] ||
    users_refused "is missing while $instance_databases holds databases"
  make_security
  echo "Firebird instance: security database $instance_security made (no user yet, read-only)"
else
  instance_security_closed || instance_security_access read ||
    fail "$instance_security could not be made root's"
  state=$(instance_security_state)
  case "${state%%$'\n'*}" in
  whole | shut) ;;
  half-made | no-database)
    if [ "${state%%$'\n'*}" = half-made ]; then
      why="half made (no users' table: a making cut short)"
    else
      why="no database"
    fi
    users_refused "is $why"
    make_security
    echo "Firebird instance: security database $instance_security was $why: made again (no user yet, read-only); the suite's users are made again with new passwords"
    ;;
  held)
    fail "the instance's security database $instance_security did not answer within a minute: it is held (open in ${state#*$'\n'}); nothing changed: stop the service, the gateway and the workstations, and run again" ;;
  *)
    fail "the instance's security database $instance_security could not be read (${state#*$'\n'}); nothing changed" ;;
  esac
fi

# The units: the socket holds both loopback sides of the port (the IPv6 side only where the
# machine has ::1; else nobody can take it) and hands them to the door, which runs as the
# account and starts the engines.
mkdir -p "$units"
ipv6=""
! grep -qs '^0\{31\}1 ' /proc/net/if_inet6 || ipv6=yes
write_file "$units/$socket_unit" <<EOF
[Unit]
Description=Tessaline's Firebird instance: its port, held from boot

[Socket]
ListenStream=127.0.0.1:$port
${ipv6:+ListenStream=[::1]:$port
}BindIPv6Only=ipv6-only
Accept=no
Backlog=1024

[Install]
WantedBy=sockets.target
EOF
door_command="$door --port $port --root $instance_root --lock $instance_run --data $instance_databases --engine $engine --service-account $service_account --group $suite_group"
# The door's lines and the engines' output go to the journal. A restart of the door leaves its
# engines serving their connections (KillMode=process); the socket stays the socket unit's.
write_file "$units/$service_unit" <<EOF
[Unit]
Description=Tessaline's Firebird instance: the door to its engines
Requires=$socket_unit
After=$socket_unit

[Service]
User=$account
Group=$account
ExecStart=$door_command
KillMode=process
StandardInput=null
StandardOutput=journal
StandardError=journal
UMask=0077
Restart=on-failure
EOF
if [ -e "$units/$old_service_unit" ] || [ -L "$units/$old_service_unit" ]; then
  rm -f "$units/$old_service_unit"
  echo "Firebird instance: $units/$old_service_unit removed (one engine a connection: the door starts them now)"
  changed="$changed $units/$old_service_unit"
fi

# The door listens on 127.0.0.1 alone; the [::1] side is held so that no other account takes it,
# and every connection there is reset.
twin="${ipv6:+, [::1]/$port kept from every other account (connections there reset)}"

# The lock folder of earlier versions, in the state folder itself: the engines that use it (of a
# door of an earlier version, or left by one) are ended before a door on the lock folder of now
# serves, so that no database is ever served under two lock tables; then it is removed.
old_lock_users() {
  { find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 -lname "$old_lock/*" -printf '%h\n' 2>/dev/null | cut -d/ -f3
    grep -lF -- "$old_lock/" /proc/[0-9]*/maps 2>/dev/null | cut -d/ -f3; } |
    sort -nu | while read -r pid; do [ "$(stat -c %u "/proc/$pid" 2>/dev/null)" = "$uid" ] && echo "$pid"; done || true
}
end_old_lock_engines() {
  local pids alive
  [ "$old_lock" != "$instance_run" ] && [ -d "$old_lock" ] || return 0
  pids=$(old_lock_users)
  if [ -n "$pids" ]; then
    # shellcheck disable=SC2086
    kill -TERM $pids 2>/dev/null || true
    for _ in $(seq 50); do
      alive=$(old_lock_users)
      [ -n "$alive" ] || break
      sleep 0.1
    done
    # shellcheck disable=SC2086
    [ -z "$alive" ] || kill -KILL $alive 2>/dev/null || true
  fi
  chown -h root:root "$old_lock"
  chmod 0700 "$old_lock"
  rm -rf -- "$old_lock"
  echo "Firebird instance: the lock folder of earlier versions $old_lock removed${pids:+ (its engines ended first: process $(paste -sd' ' <<<"$pids"))}"
}

if [ -d "$systemd_runtime" ]; then
  case "$changed" in *" $units/"*) "$systemctl" daemon-reload ;; esac
  # A door of an earlier version, on the earlier lock folder, stops before its engines end; the
  # socket stays open and starts the door of now at the next connection.
  if [ "$old_lock" != "$instance_run" ] && [ -d "$old_lock" ]; then
    "$systemctl" stop "$service_unit" || true
    end_old_lock_engines
  fi
  "$systemctl" enable "$socket_unit" >/dev/null 2>&1 || "$systemctl" enable "$socket_unit"
  # A socket unit that changed (another port, the door in place of one engine a connection)
  # binds its new port on a restart; else it is never closed, which would free its port for a
  # moment.
  if [[ "$changed" == *" $units/$socket_unit"* ]] && "$systemctl" is-active --quiet "$socket_unit"; then
    "$systemctl" restart "$socket_unit"
  else
    "$systemctl" start "$socket_unit"
  fi
  # A door that runs takes its new unit, or the restart asked, at once; the socket stays open.
  if [ -n "$restart" ] || [[ "$changed" == *" $units/$service_unit"* ]]; then
    "$systemctl" try-restart "$service_unit"
  fi
  status=0
  wait_listening localhost "$port" "$account" || status=$?
  [ "$status" -ne 2 ] || fail "the socket unit did not get port $port"
  [ "$status" -eq 0 ] || fail "nothing listens on port $port after starting $socket_unit"
  echo "Firebird instance: listening on 127.0.0.1/$port (held by $socket_unit from boot, served by $service_unit)$twin, engines run as $account, configuration $instance_root, security database $instance_security"
  exit 0
fi

# No systemd: the door, as the account, holds the port itself. The listeners of the port are the
# kernel's answer (their pids, each the account's). The door asked to restart starts again in
# place, handing its sockets to the program at its path (a hang-up): the port is never free. A
# listener of the account that is not the door (the engines' own listener of an earlier
# installation) is stopped first and the door started; the engines either started go on serving
# their connections (the door's sockets reuse the port's address beside them).
instance_listeners() {
  ss -Hltnpe "sport = :$port" 2>/dev/null |
    awk -v uid="$uid" '{ u = 0; for (i = 1; i <= NF; ++i) if ($i ~ /^uid:/) u = substr($i, 5); if (u == uid) print }' |
    grep -o 'pid=[0-9]*' | cut -d= -f2 | sort -u
}
is_door() {
  local exe
  exe=$(readlink "/proc/$1/exe" 2>/dev/null) || return 1
  [ "${exe% (deleted)}" = "$door" ]
}
door_starts() {
  grep -c "port 127.0.0.1/$port tenu" "$log" 2>/dev/null || true
}
# A door on the lock folder of now (one of an earlier version names another).
door_of_now() {
  tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -qF -- " --lock $instance_run "
}
stopping=""
for pid in $(instance_listeners); do
  if ! is_door "$pid" || ! door_of_now "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    stopping="$stopping $pid"
  elif [ -n "$restart" ]; then
    before=$(door_starts)
    kill -HUP "$pid"
    for _ in $(seq 50); do
      [ "$(door_starts)" -le "$before" ] || break
      sleep 0.1
    done
    [ "$(door_starts)" -gt "$before" ] ||
      fail "the door (process $pid) did not start again: $(tail -n 3 "$log" | tr '\n' ' ')"
    echo "Firebird instance: the door (process $pid) started again, port $port held throughout"
  fi
done
if [ -n "$stopping" ]; then
  alive=""
  for _ in $(seq 50); do
    alive=""
    for pid in $stopping; do ! kill -0 "$pid" 2>/dev/null || alive="$alive $pid"; done
    [ -n "$alive" ] || break
    sleep 0.1
  done
  # shellcheck disable=SC2086
  [ -z "$alive" ] || kill -KILL $alive 2>/dev/null || true
  echo "Firebird instance: the listener of $account on port $port stopped (process$stopping): an engines' listener or a door of an earlier version"
fi
end_old_lock_engines
if [ -z "$(instance_listeners)" ]; then
  [ -z "$(port_holders "$port")" ] || fail "port $port is held by a listener of root: stop it and run again"
  # The log is root's (0600): the step opens it and hands it to the door on its standard output
  # and error, which its engines share; neither opens it by its path, so no engine can truncate
  # or replace it, whatever a client asks of it.
  [ -e "$log" ] || : >>"$log"
  [ -f "$log" ] && [ ! -L "$log" ] || fail "$log is no plain file: move it away and run again"
  chown root:root "$log"
  chmod 0600 "$log"
  # shellcheck disable=SC2086
  (cd / && as_instance env -i PATH="$PATH" sh -c 'umask 0077; exec setsid "$0" "$@" &' \
    $door_command --log "$log") </dev/null >>"$log" 2>&1 || fail "the door could not be started"
fi
status=0
wait_listening localhost "$port" "$account" || status=$?
[ "$status" -ne 2 ] || fail "port $port was taken by another account while the door started"
[ "$status" -eq 0 ] || fail "the door did not get port $port: $(tail -n 3 "$log" 2>/dev/null | tr '\n' ' ')"
echo "Firebird instance: listening on 127.0.0.1/$port$twin, held by the door $door as $account, engines run as $account, configuration $instance_root, security database $instance_security, log $log"
echo "No systemd on this machine: the units are written in $units but nothing starts the door at boot. The door holds port $port until it ends or the machine restarts: start it at boot by running this step then (e.g. in root's crontab: @reboot $here/install-firebird-instance.sh $data), restart it with: $here/install-firebird-instance.sh --restart $data. While the door does not run, any account may take port $port; the programs then refuse a server of any account but root and $account at the far end of their connections."
