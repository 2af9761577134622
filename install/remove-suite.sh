#!/usr/bin/env bash
# Removes what install/install-service-account.sh made (with the suite's own Firebird instance
# it set up), with or without systemd, and says what it removed and what it kept. Run as root,
# after `ServiceTessaline --uninstall` (and the gateway's), once no program of the suite runs.
# Running it again removes nothing more and says so.
#
# Usage: remove-suite.sh [--data] <data folder> [<account> [<group>]]
#   --data     removes the data folder too, with every database and setting in it; without it
#              the folder is kept, handed to root alone (0700, everything in it root's alone) by descriptors
#              (TessalineFolderHandover: no link followed, a file of several names left and
#              named), from which install-service-account.sh takes it over again.
#   <account>  default tessaline: the service's account; <group> default tessaline.
# The instance's databases (the `*.fdb` of its databases folder) are moved back into the kept
# data folder, an entry already there under a database's name renamed aside ("Renamed aside: …");
# a database that could not be moved keeps the instance's state folder, handed to root alone
# the same way: nothing kept belongs to an account the removal deletes. Everything in a kept
# folder, below its top too, is root's alone (0700 folders, files without the group's and the
# others' rights), so that a member that kept a shell in a folder inside loses it.
# Removed: the instance's units (tessaline-firebird.socket, tessaline-firebird.service,
# tessaline-firebird@.service: stopped and disabled first with systemd), its tmpfiles line and
# the service's, the instance's listener and engines (the processes of its account), its
# configuration root, state folder (the security database) and lock folder, the service's
# runtime folder, the machine settings the step wrote (DatabaseLocal, DatabaseUser,
# DatabasePass, DatabaseServerAccount, DatabaseServiceUser, DatabaseFolder; the file itself and
# its lock file once nothing else is in it), the service's login, and the accounts and the group
# once nothing else uses them: an account that still runs a program, or a group that is another
# account's or has members, is kept and named. Nothing is removed while a program of any account
# holds a database of the data folder or of the instance's own folder (a workstation's
# attachment, through the instance's engines, included): the programs are named.
# Environment: the variables install-firebird-instance.sh reads (TESSALINE_INSTANCE_ACCOUNT,
# TESSALINE_INSTANCE_ROOT, TESSALINE_INSTANCE_STATE, TESSALINE_INSTANCE_RUN, TESSALINE_UNIT_DIR,
# TESSALINE_TMPFILES_DIR, TESSALINE_SYSTEMD_RUNTIME, TESSALINE_SYSTEMCTL), TESSALINE_RUN_DIR and
# TESSALINE_REGISTRY_DIR, as install-service-account.sh reads them; TESSALINE_BUILD_DIR (default
# build/ of this checkout) holds TessalineFolderHandover.
# Exit status: 0 when everything it names as removed is gone, 1 otherwise, 2 on a usage error.
set -euo pipefail
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/firebird-helpers.sh
. "$here/../scripts/firebird-helpers.sh"
# shellcheck source=scripts/folder-holders.sh
. "$here/../scripts/folder-holders.sh"

usage() {
  echo "Usage: $0 [--data] <data folder> [<account> [<group>]]" >&2
  exit 2
}
remove_data=""
[ "${1:-}" != --data ] || { remove_data=yes; shift; }
[ $# -ge 1 ] && [ $# -le 3 ] && [ -n "$1" ] || usage
data=$1
while [ "${data%/}" != "$data" ] && [ "$data" != / ]; do data=${data%/}; done
case "$data" in /?*) ;; *) echo "$0: the data folder must be an absolute path, not $data" >&2; exit 2 ;; esac
account=${2:-tessaline}
group=${3:-tessaline}
[ "$(id -u)" -eq 0 ] || { echo "$0: run as root: accounts, units and folders of root's are removed" >&2; exit 1; }
units=${TESSALINE_UNIT_DIR:-/etc/systemd/system}
tmpfiles=${TESSALINE_TMPFILES_DIR:-/etc/tmpfiles.d}
systemd_runtime=${TESSALINE_SYSTEMD_RUNTIME:-/run/systemd/system}
systemctl=${TESSALINE_SYSTEMCTL:-systemctl}
run_dir=${TESSALINE_RUN_DIR:-/run/tessaline}
registry=${TESSALINE_REGISTRY_DIR:-/etc/tessaline}
settings=${TESSALINE_REGISTRY_DIR:+$TESSALINE_REGISTRY_DIR/machine.ini}
settings=${settings:-/etc/tessaline/registry.ini}
handover=${TESSALINE_BUILD_DIR:-$here/../build}/bin/TessalineFolderHandover

# The folder $1 handed to root alone (0700, everything in it root's alone) by descriptors
# (TessalineFolderHandover), each folder root's alone before what it holds is read: a member that
# kept a descriptor of a folder of its own in it can neither lead the hand-over out of the folder
# through a link nor have a file of elsewhere handed over through a hard link. Said kept ($2).
handed_to_root() {
  if [ ! -x "$handover" ]; then
    problem "$handover is missing: build it (scripts/build.sh TessalineFolderHandover) and run again; $1 left as it is"
  elif "$handover" "$1" root:root --mode 0700; then
    keep "$1 ($2)"
  else
    problem "$1 is root's, but not all it holds (above): look at what was left, remove it, and run again"
  fi
}

removed=()
kept=()
problems=()
gone() { removed+=("$1"); echo "Removed: $1"; }
keep() { kept+=("$1"); echo "Kept: $1"; }
problem() { problems+=("$1"); echo "$0: $1" >&2; }

# The service's programs first: nothing is removed under a running service.
if [ -n "$(account_uid "$account")" ] && pgrep -u "$account" >/dev/null 2>&1; then
  echo "$0: programs still run as $account, nothing removed; end each of them (and ServiceTessaline --uninstall) and run again: $(pgrep -u "$account" | head -n 5 | holders_to_end)" >&2
  exit 1
fi
# Nor under a program of any account that holds a database of the data folder or of the
# instance's own folder: a workstation attached through the instance (the instance's engines
# hold the databases for it), a program on the embedded engine, an administrator's tool.
for folder in "$data" "$instance_databases"; do
  [ -d "$folder" ] && [ ! -L "$folder" ] || continue
  holders=$(holder_pids "$folder" '*.[Ff][Dd][Bb]' || true)
  if [ -n "$holders" ]; then
    echo "$0: programs hold the databases of $folder, nothing removed; end each of them and run again: $(printf '%s\n' "$holders" | holders_to_end)" >&2
    exit 1
  fi
done

# The instance's units: stopped and disabled where systemd runs, then removed.
unit_files=(tessaline-firebird.socket tessaline-firebird.service tessaline-firebird@.service)
if [ -d "$systemd_runtime" ]; then
  for unit in "${unit_files[@]}"; do
    [ -e "$units/$unit" ] || [ -L "$units/$unit" ] || continue
    case "$unit" in
      *@.service) "$systemctl" stop 'tessaline-firebird@*.service' >/dev/null 2>&1 || true ;;
      *) "$systemctl" disable --now "$unit" >/dev/null 2>&1 || "$systemctl" stop "$unit" >/dev/null 2>&1 || true ;;
    esac
  done
fi
reload=""
for unit in "${unit_files[@]}"; do
  for file in "$units/$unit" "$units/sockets.target.wants/$unit"; do
    if [ -e "$file" ] || [ -L "$file" ]; then
      rm -f -- "$file" && gone "$file" && reload=yes || problem "$file could not be removed"
    fi
  done
done
if [ -n "$reload" ] && [ -d "$systemd_runtime" ]; then
  "$systemctl" daemon-reload || problem "$systemctl daemon-reload failed: systemd may still know the instance's units until it reads its folder again"
fi
for line in "$tmpfiles/tessaline-firebird.conf" "$tmpfiles/tessaline.conf"; do
  [ ! -e "$line" ] || { rm -f -- "$line" && gone "$line"; } || problem "$line could not be removed"
done

# The instance's listener and engines: the processes of its account, ended (the databases
# close with them), killed after 10 s.
if [ -n "$(account_uid "$instance_account")" ] && pgrep -u "$instance_account" >/dev/null 2>&1; then
  pkill -TERM -u "$instance_account" || true
  for _ in $(seq 1 100); do
    pgrep -u "$instance_account" >/dev/null || break
    sleep 0.1
  done
  pkill -KILL -u "$instance_account" 2>/dev/null || true
  for _ in $(seq 1 20); do
    pgrep -u "$instance_account" >/dev/null || break
    sleep 0.1
  done
  if pgrep -u "$instance_account" >/dev/null; then
    problem "processes of $instance_account would not end"
  else
    gone "the Firebird instance's listener and engines (processes of $instance_account)"
  fi
fi

# The instance's databases, kept with the data folder unless it goes too: moved back into it
# once it is root's alone (no other account can then put anything under a database's name), as
# root's files, from where install-service-account.sh hands them to the instance again. The
# suite's databases only (`*.fdb`, in any case); what else the instance's folder holds goes with
# it, named. An entry the data folder already holds under a database's name (a member may put a
# file there at any time) is renamed aside in it, said in one line, and the database takes its
# name. A database that could not be moved keeps the state folder, handed to root alone as the
# data folder is: nothing the removal keeps belongs to an account it deletes.
databases_kept=""
if [ -z "$remove_data" ] && [ -d "$instance_databases" ] && [ ! -L "$instance_databases" ] &&
   [ -n "$(find "$instance_databases" -mindepth 1 -maxdepth 1 -print -quit)" ]; then
  if [ ! -d "$data" ] || [ -L "$data" ]; then
    databases_kept=yes
    problem "no data folder $data to move the instance's databases back into: they stay in $instance_databases, which is kept"
  else
    setfacl -b "$data" 2>/dev/null || true
    chmod 00700 "$data"
    chown -h root:root "$data"
    others=()
    for file in "$instance_databases"/* "$instance_databases"/.[!.]*; do
      [ -e "$file" ] || [ -L "$file" ] || continue
      name=${file##*/}
      case "$name" in
      .*) others+=("$name"); continue ;;
      *.[Ff][Dd][Bb]) ;;
      *) others+=("$name"); continue ;;
      esac
      [ -f "$file" ] && [ ! -L "$file" ] && [ "$(stat -c %h "$file")" = 1 ] || { others+=("$name"); continue; }
      if [ -e "$data/$name" ] || [ -L "$data/$name" ]; then
        aside="$data/$name.before-removal"
        n=1
        while [ -e "$aside" ] || [ -L "$aside" ]; do n=$((n + 1)); aside="$data/$name.before-removal.$n"; done
        was="$(stat -c %U "$data/$name")'s $(stat -c %F "$data/$name")"
        if ! mv -T -- "$data/$name" "$aside"; then
          databases_kept=yes
          problem "$data/$name ($was) could not be renamed aside: the instance's $name stays in $instance_databases, which is kept"
          continue
        fi
        echo "Renamed aside: $data/$name ($was), which was there before, is now ${aside##*/}; the instance's $name takes its name"
      fi
      if mv -T -- "$file" "$data/$name" && chown -h root:root "$data/$name" && chmod 0600 "$data/$name"; then
        echo "Moved back into the data folder: $name"
      else
        databases_kept=yes
        problem "$name could not be moved back into $data: it stays in $instance_databases, which is kept"
      fi
    done
    [ ${#others[@]} -eq 0 ] || [ -n "$databases_kept" ] ||
      echo "Not moved back, no database of the suite (removed with $instance_state): ${others[*]}"
  fi
fi

# The instance's folders (its root is root's, its state and lock folders its account's); the
# state folder, when kept, once the instance's lock folder is gone.
for folder in "$instance_root" "$instance_state" "$instance_run" "$run_dir"; do
  [ -z "$databases_kept" ] || [ "$folder" != "$instance_state" ] || continue
  if [ -L "$folder" ]; then
    rm -f -- "$folder" && gone "$folder (a link)" || problem "$folder could not be removed"
  elif [ -e "$folder" ]; then
    rm -rf --one-file-system -- "$folder" && gone "$folder" || problem "$folder could not be removed"
  fi
done
# The instance's account (which no process of runs any more) is deleted, so that whoever gets
# its uid next would own what it holds: handed to root alone, as the data folder below.
[ -z "$databases_kept" ] || handed_to_root "$instance_state" "the instance's databases in it, now root's alone"

# The machine settings the step wrote, and the service's login.
database_keys='DatabaseLocal|DatabaseUser|DatabasePass|DatabaseServerAccount|DatabaseServiceUser|DatabaseFolder'
if [ -f "$settings" ] && [ ! -L "$settings" ] &&
   tr -d '\r' <"$settings" | sed -n '/^\[Software\\KORVAL\\TESSALINE\\Database\]$/,/^\[/p' |
   grep -Eq "^($database_keys)="; then
  new=$(mktemp "$(dirname "$settings")/.removing.XXXXXX")
  # The lines as they stand (the programs end them with CR LF), the others' kept.
  awk -v keys="^($database_keys)=" '
    { line = $0; sub(/\r$/, "", line) }
    line ~ /^\[/ { held = (line == "[Software\\KORVAL\\TESSALINE\\Database]") }
    !(held && line ~ keys) { print }' "$settings" >"$new"
  if grep -Eq '^[^[[:space:]#;][^=]*=' "$new"; then
    chown --reference="$settings" "$new"
    chmod --reference="$settings" "$new"
    mv -f -T "$new" "$settings"
    gone "the database settings of $settings (DatabaseLocal, DatabaseUser, DatabasePass, DatabaseServerAccount, DatabaseServiceUser, DatabaseFolder)"
  else
    rm -f -- "$new" "$settings"
    gone "$settings (it held the database settings alone)"
  fi
fi
service_folder="$registry/service"
if [ -e "$service_folder" ] || [ -L "$service_folder" ]; then
  rm -rf --one-file-system -- "$service_folder" && gone "$service_folder (the service's login)" ||
    problem "$service_folder could not be removed"
fi
# The settings' lock file (`<file>.lock`, which the programs that wrote them take and leave), once
# the settings are gone: only a file of root's of one name, in a folder of root's that no other
# account may write, so that its name leads nowhere else.
lock="$settings.lock"
if [ ! -e "$settings" ] && [ ! -L "$settings" ] && { [ -e "$lock" ] || [ -L "$lock" ]; }; then
  folder=$(dirname "$lock")
  if [ "$(stat -c %u "$folder")" = 0 ] && [ -z "$(find "$folder" -maxdepth 0 -perm /022)" ] &&
     [ -f "$lock" ] && [ ! -L "$lock" ] && [ "$(stat -c '%u %h' "$lock")" = "0 1" ]; then
    rm -f -- "$lock" && gone "$lock" || problem "$lock could not be removed"
  else
    keep "$lock (not a file of root's alone in a folder of root's alone: look at it and remove it)"
  fi
fi
if [ -z "${TESSALINE_REGISTRY_DIR:-}" ] && [ -d "$registry" ] && rmdir -- "$registry" 2>/dev/null; then
  gone "$registry (empty)"
fi

# The data folder: removed when asked, else handed to root alone, so that no account made
# later under the same uid owns what it holds.
if [ -d "$data" ] && [ ! -L "$data" ]; then
  if [ -n "$remove_data" ]; then
    rm -rf --one-file-system -- "$data" && gone "$data (the data folder, with its databases)" ||
      problem "$data could not be removed"
  elif [ -n "$(find "$data" -xdev \( ! -user 0 -o ! -group 0 \) -print -quit)" ] ||
       [ -n "$(find "$data" -xdev -mindepth 1 ! -type l -perm /07077 -print -quit)" ] ||
       [ "$(stat -c %a "$data")" != 700 ] || getfacl -cp "$data" 2>/dev/null | grep -q '^user:[^:]'; then
    handed_to_root "$data" "the data folder and its databases, now root's alone: remove it, or run install/install-service-account.sh to take it up again; --data removes it"
  else
    keep "$data (the data folder, root's alone)"
  fi
fi

# The accounts and the group, each once nothing else uses it.
remove_account() {
  local who=$1
  [ -n "$(account_uid "$who")" ] || return 0
  if pgrep -u "$who" >/dev/null 2>&1; then
    keep "the account $who (programs still run as it)"
  elif userdel "$who" 2>/dev/null; then
    gone "the account $who"
  else
    problem "the account $who could not be removed"
  fi
}
remove_account "$instance_account"
# The instance's own group (useradd --user-group), when no account is left in it.
remove_group() {
  local name=$1 gid others members
  gid=$(getent group "$name" | cut -d: -f3) || return 0
  [ -n "$gid" ] || return 0
  others=$(awk -F: -v gid="$gid" '$4 == gid { print $1 }' /etc/passwd | paste -sd, -)
  members=$(getent group "$name" | cut -d: -f4)
  if [ -n "$others" ] || [ -n "$members" ]; then
    keep "the group $name (${others:+primary group of $others}${others:+${members:+; }}${members:+members $members}: remove them from it and run again)"
  elif groupdel "$name" 2>/dev/null; then
    gone "the group $name"
  else
    problem "the group $name could not be removed"
  fi
}
remove_group "$instance_account"
remove_account "$account"
remove_group "$group"

if [ ${#removed[@]} -eq 0 ] && [ ${#problems[@]} -eq 0 ]; then
  echo "Nothing of the suite's installation is left to remove${kept[0]:+ (kept: see above)}"
fi
[ ${#problems[@]} -eq 0 ]
