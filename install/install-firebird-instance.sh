#!/usr/bin/env bash
# The suite's own Firebird instance: the databases of the data folder are served by an engine of
# the suite's own, under an account of its own, on a loopback port a systemd socket unit holds
# from boot, so that no other account can take that port at any moment. The machine's own
# Firebird server, its firebird.conf, its users and its databases are neither read nor changed.
# Run as root (scripts/use-firebird-server.sh local runs it); running it again changes nothing
# that is already right.
#
# Usage: install-firebird-instance.sh <data folder>
#
# It makes, each when missing and checked when present:
#   - the system account tessaline-db (no login, a group of its own), which runs the engine and
#     owns the databases the engine makes;
#   - the configuration root /etc/tessaline/firebird, root's (0755): firebird.conf written whole
#     (Classic mode, 127.0.0.1 and its port only, the databases of the data folder only, its own
#     security database, Srp, wire encryption required, no UDF), an empty databases.conf, links
#     to the system's plugins and messages, a copy of the character-set module (the engine loads
#     none through a link). firebird.conf is read back as Firebird reads it (keys in any case,
#     the first active line) before the step says what the instance listens on;
#   - the state folder /var/lib/tessaline-firebird (tessaline-db's, 0700) holding the
#     instance's security database security3.fdb, made empty in embedded mode as tessaline-db
#     (no SYSDBA password anywhere; scripts/use-firebird-server.sh local adds the suite's users)
#     and read-only but while that step changes its users;
#   - the lock folder /run/tessaline-firebird (tessaline-db's, 0700), which every engine of the
#     instance shares, made again at each boot by /etc/tmpfiles.d/tessaline-firebird.conf;
#   - the units tessaline-firebird.socket (127.0.0.1:<port> and [::1]:<port>, Accept=yes) and
#     tessaline-firebird@.service (one engine a connection, the connection on its standard
#     input, as tessaline-db) in /etc/systemd/system.
# With systemd it enables and starts the socket, then waits until root (systemd) or tessaline-db
# holds the port. Without systemd nothing holds the port from boot: the units are written, the
# engine's own listener (Classic mode, 127.0.0.1 only) is started as tessaline-db, and the
# step says what stays open. A port another account holds stops the step, naming the account.
#
# Environment (tests move every path): TESSALINE_INSTANCE_PORT (default 3051),
# TESSALINE_INSTANCE_ACCOUNT, TESSALINE_INSTANCE_ROOT, TESSALINE_INSTANCE_STATE,
# TESSALINE_INSTANCE_RUN, TESSALINE_UNIT_DIR (/etc/systemd/system), TESSALINE_TMPFILES_DIR
# (/etc/tmpfiles.d), TESSALINE_SYSTEMD_RUNTIME (/run/systemd/system: systemd runs when it is a
# folder), TESSALINE_SYSTEMCTL (systemctl), TESSALINE_FIREBIRD_SYSTEM_ROOT (the system's
# Firebird 3.0 folder), TESSALINE_FIREBIRD_ENGINE (/usr/sbin/firebird).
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

[ $# -eq 1 ] || fail "usage: $0 <data folder>"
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
service_unit=tessaline-firebird@.service

[ "$(id -u)" -eq 0 ] || fail "run as root: the instance's account, folders and units are made"
[ -x "$engine" ] || fail "$engine is missing (Debian package firebird3.0-server)"
[ -d "$system_root/plugins" ] || fail "Firebird 3.0 was not found in $system_root"
[ -d "$data" ] && [ ! -L "$data" ] || fail "no data folder $data"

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

# A folder of the instance's account: missing (its parents root's) or a real folder of the
# account's own, no other account's and no link.
check_account_folder() {
  check_root_path "$(dirname "$1")"
  if [ -e "$1" ] || [ -L "$1" ]; then
    [ ! -L "$1" ] || fail "$1 is a symbolic link: remove it and run again"
    [ -d "$1" ] || fail "$1 is not a folder: remove it and run again"
    [ "$(stat -c %U "$1")" = "$account" ] ||
      fail "$1 belongs to the account $(stat -c %U "$1"), not to $account: move it away and run again"
  fi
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

check_account
check_root_path "$instance_root"
check_root_path "$units"
check_root_path "$tmpfiles"
check_account_folder "$instance_state"
check_account_folder "$instance_run"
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
DatabaseAccess = Restrict $data
SecurityDatabase = $instance_security
AuthServer = Srp
UserManager = Srp
WireCrypt = Required
UdfAccess = None
EOF
write_file "$instance_root/databases.conf" <<'EOF'
# No aliases: the suite names its databases by their paths in the data folder.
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
expect DatabaseAccess "Restrict $data"
expect SecurityDatabase "$instance_security"
expect AuthServer Srp
expect UserManager Srp
expect WireCrypt Required
expect UdfAccess None

# The state and lock folders, the lock folder made again at each boot.
account_folder "$instance_state"
account_folder "$instance_run"
mkdir -p "$tmpfiles"
write_file "$tmpfiles/tessaline-firebird.conf" <<EOF
d $instance_run 0700 $account $account -
EOF

# The security database: made empty in embedded mode as the account, in the instance's own lock
# folder (an engine of the instance may run beside it). The user manager makes its table with
# its first user: one is made and dropped at once, so that the users can be listed.
if ! as_instance test -e "$instance_security"; then
  printf "CREATE DATABASE '%s';\nCREATE USER TESSALINE_FIRST PASSWORD '%s' USING PLUGIN Srp;\nDROP USER TESSALINE_FIRST USING PLUGIN Srp;\nCOMMIT;\n" \
    "$(printf '%s' "$instance_security" | sed "s/'/''/g")" "$(head -c 12 /dev/urandom | base64 | tr -d '/+=')" |
    as_instance env -i PATH="$PATH" FIREBIRD="$instance_root" FIREBIRD_LOCK="$instance_run" \
      FIREBIRD_TMP="$instance_run" ISC_USER=SYSDBA isql-fb -q -b >/dev/null ||
    fail "the instance's security database $instance_security could not be made"
  as_instance chmod 0600 "$instance_security"
  # Read-only from the start: scripts/use-firebird-server.sh local opens it for its own changes.
  instance_security_mode read_only || fail "the instance's security database $instance_security could not be made read-only"
  echo "Firebird instance: security database $instance_security made (no user yet, read-only)"
elif ! as_instance test -f "$instance_security" || as_instance test -L "$instance_security"; then
  fail "$instance_security is no plain file: move it away and run again"
fi

# The units: the socket holds both loopback sides of the port (the IPv6 side only where the
# machine has ::1; else nobody can take it); one engine a connection, as the account.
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
Accept=yes
MaxConnections=256

[Install]
WantedBy=sockets.target
EOF
# The engine reads its configuration root from FIREBIRD: its -e switch is taken only after the
# server mode has been read from the system's firebird.conf. What it prints goes to the
# journal, never on the connection (the engine writes to its standard output at exit).
write_file "$units/$service_unit" <<EOF
[Unit]
Description=Tessaline's Firebird instance: one connection

[Service]
User=$account
Group=$account
Environment=FIREBIRD=$instance_root FIREBIRD_LOCK=$instance_run FIREBIRD_TMP=$instance_run
ExecStart=$engine
# The engine gives every database it creates mode 0660, which the data folder's group (setgid)
# would share: when a connection starts and when it ends, the databases the account owns there go
# back to its alone (a site made by a workstation stays open to the group no longer than the
# connection that made it, or the next connection to the instance).
ExecStartPost=/usr/bin/find $data -maxdepth 1 -type f -user $account -iname *.fdb -perm /077 -exec chmod go= {} +
ExecStopPost=/usr/bin/find $data -maxdepth 1 -type f -user $account -iname *.fdb -perm /077 -exec chmod go= {} +
StandardInput=socket
StandardOutput=journal
StandardError=journal
UMask=0077
EOF

listening="127.0.0.1/$port${ipv6:+ and [::1]/$port}"
if [ -d "$systemd_runtime" ]; then
  case "$changed" in *" $units/"*) "$systemctl" daemon-reload ;; esac
  "$systemctl" enable "$socket_unit" >/dev/null 2>&1 || "$systemctl" enable "$socket_unit"
  # A socket unit that changed (another port) binds its new port on a restart; else it is
  # never closed, which would free its port for a moment.
  if [[ "$changed" == *" $units/$socket_unit"* ]] && "$systemctl" is-active --quiet "$socket_unit"; then
    "$systemctl" restart "$socket_unit"
  else
    "$systemctl" start "$socket_unit"
  fi
  status=0
  wait_listening 127.0.0.1 "$port" "$account" || status=$?
  [ "$status" -ne 2 ] || fail "the socket unit did not get port $port"
  [ "$status" -eq 0 ] || fail "nothing listens on port $port after starting $socket_unit"
  echo "Firebird instance: listening on $listening (held by $socket_unit from boot), engines run as $account, configuration $instance_root, security database $instance_security"
  exit 0
fi

# No systemd: the engine's own listener (Classic mode forks an engine a connection) as the
# account, started now when nothing holds the port.
if [ -z "$(port_holders "$port")" ]; then
  as_instance env -i PATH="$PATH" FIREBIRD="$instance_root" FIREBIRD_LOCK="$instance_run" \
    FIREBIRD_TMP="$instance_run" sh -c 'umask 0077; exec setsid "$0" </dev/null >/dev/null 2>&1 &' "$engine"
fi
status=0
wait_listening 127.0.0.1 "$port" "$account" || status=$?
[ "$status" -ne 2 ] || fail "port $port was taken by another account while the engine started"
[ "$status" -eq 0 ] || fail "the engine's listener did not start on port $port"
echo "Firebird instance: listening on 127.0.0.1/$port, engines run as $account, configuration $instance_root, security database $instance_security"
echo "No systemd on this machine: the units are written in $units but nothing holds port $port from boot. The engine's listener runs as $account until it ends or the machine restarts (run this step again then); while it does not run, any account may take port $port, and [::1]/$port is left to any account at all times. The programs refuse a server of any account but root and $account at the far end of their connections."
