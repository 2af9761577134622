# shellcheck shell=bash disable=SC2034
# Shared by scripts/use-firebird-server.sh, scripts/run-tessaline.sh and the install/ steps
# (sourced, bash): the machine settings' database values, who holds a port, the wait for a server
# that asks the kernel who holds its port, a key of a firebird.conf as Firebird reads it, where
# the suite's own Firebird instance lives, and the switches of the instance's security database.

# The suite's own Firebird instance (install/install-firebird-instance.sh); every path can be
# moved by its variable (tests).
instance_account=${TESSALINE_INSTANCE_ACCOUNT:-tessaline-db}
instance_root=${TESSALINE_INSTANCE_ROOT:-/etc/tessaline/firebird}
# The state folder is root's (the account may pass through it, nothing more): no engine, whatever
# a client asks of it, creates, truncates or replaces a file there.
instance_state=${TESSALINE_INSTANCE_STATE:-/var/lib/tessaline-firebird}
# The engines' own folder in it (the account's alone), which holds their lock folder: the
# instance's account (its door) makes the lock folder again there whenever it is lost.
instance_engines=$instance_state/engines
instance_run=${TESSALINE_INSTANCE_RUN:-$instance_engines/lock}
# Their temporary folder (sorts too large for memory), the account's alone, beside the lock folder
# and never in it: a file made and removed in the lock folder while engines live is a change the
# door drains the instance for.
instance_temp=$instance_engines/temp
# The security database: root's, read by the account's group (root:<group> 0640, 0660 only while
# the step's own switch has it read-write). Its header says read-only, so the engines open it
# read-only; a file they cannot write is opened no other way.
instance_security=$instance_state/security3.fdb
# The instance's databases: a folder of its account alone (0700, never setgid), the only one its
# engines open databases in, so that no path an engine opens passes through a folder another
# account can change. The machine settings name it (DatabaseFolder) for every program.
instance_databases=$instance_state/databases

# The machine settings' value $1 of the database key, empty when it has none.
machine_setting() {
  local file=${TESSALINE_REGISTRY_DIR:+$TESSALINE_REGISTRY_DIR/machine.ini}
  file=${file:-/etc/tessaline/registry.ini}
  [ -r "$file" ] || return 0
  tr -d '\r' <"$file" | sed -n '/^\[Software\\KORVAL\\TESSALINE\\Database\]$/,/^\[/p' |
    sed -n "s/^$1=//p" | tail -n 1
}

# The uid of an account, empty when there is none.
account_uid() {
  awk -F: -v name="$1" '$1 == name { print $3; exit }' /etc/passwd
}

# The name of the account of uid $1, the uid itself when it has none.
account_name() {
  local name
  name=$(awk -F: -v id="$1" '$3 == id { print $1; exit }' /etc/passwd)
  printf '%s\n' "${name:-$1}"
}

# The accounts (uids) that listen on the TCP port $1, one a line; ss names no uid for root's.
# With an address $2 (an IPv4 address, ::1, or localhost for both loopback sides), only the
# listeners that take what a client sends to it: bound to that address or to a wildcard that
# covers it ([::] covers IPv4 only when it is dual-stack). A listener of the same port number on
# another address is no concern of a client of that address.
port_holders() {
  ss -Hltne "sport = :$1" 2>/dev/null |
    awk -v wanted="${2:-}" '
      function takes(bound, v6only, host) {
        if (host == "") return 1
        if (host ~ /:/) return bound == host || bound == "::" || bound == "*"
        return bound == host || bound == "0.0.0.0" || bound == "*" || bound == "::ffff:" host ||
          (bound == "::" && v6only == 0)
      }
      {
        bound = $4
        sub(/:[0-9]+$/, "", bound)
        gsub(/[][]/, "", bound)
        sub(/%.*$/, "", bound)
        uid = 0
        v6only = 1
        for (i = 1; i <= NF; ++i) {
          if ($i ~ /^uid:/) uid = substr($i, 5)
          if ($i == "v6only:0") v6only = 0
        }
        if (wanted == "localhost")
          taken = takes(bound, v6only, "127.0.0.1") || takes(bound, v6only, "::1")
        else
          taken = takes(bound, v6only, wanted)
        if (taken) print uid
      }' |
    sort -u
}

# Prints the accounts other than root and $2 that listen on the port $1 (for clients of the
# address $3 alone when given, see port_holders), as "name (uid)"; true when there is none.
port_held_only_by() {
  local holder expected foreign=""
  expected=$(account_uid "$2")
  for holder in $(port_holders "$1" "${3:-}"); do
    [ "$holder" = 0 ] || [ "$holder" = "$expected" ] ||
      foreign="$foreign${foreign:+, }$(account_name "$holder") ($holder)"
  done
  [ -z "$foreign" ] || { printf '%s\n' "$foreign"; return 1; }
}

# Waits until the server's account ($3, default firebird) or root listens on the port $2 for
# clients of the address $1 (10 s at most), never for any listener: whoever else holds it would
# be handed the suite's login and statements. A listener of another account that takes what is
# sent to $1 is refused at once, naming it; one on another address of the same port number is no
# concern of the clients of $1.
wait_listening() {
  local foreign
  for _ in $(seq 50); do
    if ! foreign=$(port_held_only_by "$2" "${3:-firebird}" "$1"); then
      echo "Port $2 is held by the account $foreign, not by the Firebird server's account ${3:-firebird}: nothing is sent to it" >&2
      return 2
    fi
    [ -z "$(port_holders "$2" "$1")" ] || return 0
    sleep 0.2
  done
  return 1
}

# The value of the key $2 in the firebird.conf $1 as Firebird reads it: its first active line,
# the key in any case; empty when it has none.
firebird_conf_value() {
  sed -n -E "s/^[[:space:]]*$2[[:space:]]*=[[:space:]]*(.*[^[:space:]])?[[:space:]]*$/\1/Ip" \
    "$1" | head -n 1
}

# instance_tool_tries <bound> <input> <command>…: runs the command, an embedded tool of the
# instance's account on the instance's lock folder under `timeout <bound>` (seconds), the text
# <input> on its input, and runs it again, three tries in all, when a signal ended it before its
# bound. The door drains the instance by ending every program of its account that works on the
# lock folder, the step's own tools among them (status 137), whenever the folder or an engine's
# end asks for it; each of those tools does nothing that a second run would not do again. A tool
# still running at its bound was ended by its time-out (124, or 137 past the grace): that status
# is returned at once. The status is the last try's.
instance_tool_tries() {
  local bound=$1 input=$2 status try started
  shift 2
  for try in 1 2 3; do
    started=$SECONDS
    status=0
    printf '%s' "$input" | "$@" || status=$?
    if [ "$status" -le 128 ] || [ $((SECONDS - started)) -ge "$bound" ] || [ "$try" -eq 3 ]; then
      return "$status"
    fi
    sleep 0.5
  done
}

# Runs the Firebird tool $1 (with its arguments) on the instance's security database, as the
# instance's account through the embedded engine, in the instance's lock folder. A minute at most:
# an engine that never lets go fails the tool, never hangs the step. isql's statements, on the
# input, are read whole first: a try a drain ended is made again with them (instance_tool_tries).
instance_security_tool() {
  local uid gid input=""
  uid=$(account_uid "$instance_account")
  gid=$(id -g "$instance_account") || return 1
  if [ "$1" = isql-fb ]; then
    input=$(cat; printf x)
    input=${input%x}
  fi
  instance_tool_tries 60 "$input" instance_security_try "$uid" "$gid" "$@"
}
instance_security_try() {
  local uid=$1 gid=$2
  shift 2
  (cd / && timeout -k 5 60 setpriv --reuid="$uid" --regid="$gid" --clear-groups -- env -i \
    PATH="$PATH" FIREBIRD="$instance_root" FIREBIRD_LOCK="$instance_run" \
    FIREBIRD_TMP="$instance_temp" ISC_USER=SYSDBA "$@" "$instance_security")
}

# The security database's header attributes: "full shutdown", "single-user maintenance", "read
# only"… (the header is read even while the database is shut down).
instance_security_attributes() {
  instance_security_tool fbstat -h 2>/dev/null | grep -i '^[[:space:]]*Attributes'
}

# True when the header says the security database is online (no shutdown, no maintenance) and
# in the mode $1 (read_only, read_write).
instance_security_header_in_mode() {
  local attributes
  attributes=$(instance_security_attributes) || return 1
  grep -qiE 'shutdown|maintenance' <<<"$attributes" && return 1
  if [ "$1" = read_only ]; then grep -qi 'read only' <<<"$attributes"; else ! grep -qi 'read only' <<<"$attributes"; fi
}

# The file's owner and mode: root:<the account's group> 0640 ($1 read), 0660 ($1 write: the
# embedded tools of the step, run as the account, may change it). By its path in the state
# folder, which is root's alone to change; a link or anything but a plain file is refused.
instance_security_access() {
  local gid
  gid=$(id -g "$instance_account") || return 1
  [ -f "$instance_security" ] && [ ! -L "$instance_security" ] || return 1
  chown root:"$gid" "$instance_security" &&
    chmod "$([ "$1" = write ] && echo 0660 || echo 0640)" "$instance_security"
}

# True when the file is root's, its group the account's, and the account may not write it.
instance_security_closed() {
  [ "$(stat -c '%u %g %a' "$instance_security" 2>/dev/null)" = "0 $(id -g "$instance_account" 2>/dev/null) 640" ]
}

# True when the security database is online and in the mode $1 (read_only, read_write), and, read
# only, a file the account cannot write.
instance_security_in_mode() {
  instance_security_header_in_mode "$1" || return 1
  [ "$1" = read_write ] || instance_security_closed
}

# Sets the instance's security database read-only or read-write ($1: read_only, read_write), as
# the instance's account through the embedded engine. Read-only, no user's password or state can
# change, not even a user's own (a member who knows the workstations' password, or a trigger run
# as the service's user, would otherwise lock the others out): only the installer step opens it,
# for its own changes, and only then may the account write the file (instance_security_access). The switch is made under a forced shutdown: every attachment, a login
# half-made by any account included, is ended and no new one taken (`-shut full -force 0`), the
# step's own gfix alone is let in (`-online single`), the mode is set, and the database goes
# back online whatever happened, so that no login can hold the switch back. The database's header
# says whether it is online and in the mode asked for; only then is the switch done. A database
# already online in that mode is left as it is. Tried ten times. A caller that must not leave the
# database shut down runs it with INT, TERM and HUP ignored (the tools run in a process group of
# their own: a signal to the step's group does not reach them).
instance_security_mode() {
  instance_gfix() { instance_security_tool gfix "$@" >/dev/null 2>&1; }
  instance_online() {
    local attributes
    attributes=$(instance_security_attributes) || return 1
    ! grep -qiE 'shutdown|maintenance' <<<"$attributes"
  }
  if instance_security_header_in_mode "$1"; then
    if [ "$1" = read_write ]; then
      instance_security_access write
    else
      instance_security_closed || instance_security_access read
    fi
    return
  fi
  # The account's tools write the header (and, read-write, the users) only while the step lets
  # them; read-only again, the file is closed to the account once the header says so.
  instance_security_access write || return 1
  for _ in $(seq 1 10); do
    if instance_gfix -shut full -force 0 && instance_gfix -online single; then
      instance_gfix -mode "$1" || true
    fi
    # Online again in every case, until the header says so: a login's engine can take the one
    # place of the single-user state before gfix does, and a database left shut down would
    # refuse every login.
    for _ in $(seq 1 40); do
      instance_online && break
      instance_gfix -online || sleep 0.25
    done
    if instance_security_header_in_mode "$1"; then
      [ "$1" = read_write ] || instance_security_access read
      return
    fi
    sleep 1
  done
  return 1
}

# What the instance's security database is, as a word on the first line: "missing"; "whole" (a
# database holding the users' table); "shut" (shut down or in maintenance: a switch cut short,
# which instance_security_mode brings back); "half-made" (a database without the users' table: a
# making cut short after CREATE DATABASE, which no login can use and no later run could mend);
# "no-database" (the engine reads no database in the file); "held" (no answer within a minute:
# programs hold it; they are named on the second line); "unreadable" (anything else, the tool's
# words on the second line). The instance's step makes a "half-made" or "no-database" one again
# and stops on "held" and "unreadable", saying which. Run as root, the file root's
# (instance_security_access) in the state folder, which is root's.
instance_security_state() {
  local said status=0
  if [ ! -e "$instance_security" ] && [ ! -L "$instance_security" ]; then
    echo missing
    return 0
  fi
  if ! said=$(instance_security_tool fbstat -h 2>&1); then
    if grep -qiE 'wrong ODS|unexpected end of database file|not a valid database|unsupported on-disk structure' <<<"$said"; then
      echo no-database
    else
      printf 'unreadable\n%s\n' "$(grep -v '^[[:space:]]*$' <<<"$said" | head -n 2 | paste -sd' ' -)"
    fi
    return 0
  fi
  if grep -i '^[[:space:]]*Attributes' <<<"$said" | grep -qiE 'shutdown|maintenance'; then
    echo shut
    return 0
  fi
  # A read-write header (a making or a switch cut short) is read by a tool that may write it.
  grep -i '^[[:space:]]*Attributes' <<<"$said" | grep -qi 'read only' || instance_security_access write
  said=$(printf "SET HEADING OFF;\nSELECT 'USERS ' || COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'PLG\$SRP';\n" |
    instance_security_tool isql-fb -q -b 2>&1) || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    printf 'held\n%s\n' "$(instance_security_holders)"
  elif grep -q 'USERS 1' <<<"$said"; then
    echo whole
  elif grep -q 'USERS 0' <<<"$said"; then
    echo half-made
  elif grep -qiE 'not a valid database|wrong ODS|database file appears corrupt|unexpected end of database file' <<<"$said"; then
    echo no-database
  else
    printf 'unreadable\n%s\n' "$(grep -v '^[[:space:]]*$' <<<"$said" | head -n 2 | paste -sd' ' -)"
  fi
}

# The processes that hold the instance's security database open, as "pid (name, account)", the
# first five; "no process" when none.
instance_security_holders() {
  local held
  held=$(find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 -lname "$instance_security" -printf '%h\n' 2>/dev/null |
    cut -d/ -f3 | sort -nu | head -n 5 |
    while read -r pid; do echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null), $(stat -c %U "/proc/$pid" 2>/dev/null))"; done |
    paste -sd, -)
  echo "${held:-no process}"
}
