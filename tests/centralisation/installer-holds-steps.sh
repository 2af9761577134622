#!/usr/bin/env bash
# The installer step on the suite's own Firebird instance, in a temporary prefix (every path of
# the instance and of the suite moved into it, accounts and a port of the test's own), as
# another account would try to break it:
#   1. the whole step with every program's arguments recorded (strace) and /proc/*/cmdline
#      read in a loop by nobody: no password among them;
#   2. a run again that draws new passwords while nobody's logins and a member's attachments
#      come every 4 s: it completes or fails, and either way the data folder's mode and ACL
#      are as they were, the instance's security database is read-only and online, and the
#      machine settings' and the service's login each log in;
#   3. the same after INT, TERM and HUP at several moments, and INT during the users' change;
#   4. without systemd, nobody holding [::1] of the instance's port: the step may fail, the
#      data folder stays open as it was;
#   5. the removal step, without systemd and with a stand-in of the socket unit (the listener
#      started as the instance's account by a systemctl of the test's own), twice: the second
#      run says nothing is left; then with --data, the data folder gone.
# Run as root (exit 77 otherwise, or when a needed tool is missing).
#
# Usage: installer-holds-steps.sh <source root> <programs folder> <test helpers folder> [<cases>]
#   <cases>: all (default), or one group, each on an installation of its own (accounts, port and
#   prefix), so that the groups run side by side: secrets (1), holds (2 and 3), removal (4 and 5).
set -euo pipefail

source_root=$1
bin=$2
helpers=$3
cases=${4:-all}
case "$cases" in
all | secrets | holds | removal) ;;
*) echo "Unknown group of cases: $cases (all, secrets, holds or removal)" >&2; exit 2 ;;
esac
# The system's programs, which the other accounts of the test can run too.
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: the installer step makes accounts and runs engines under them: run as root" >&2
    exit 77
fi
for tool in strace setpriv isql-fb gfix ss python3 /usr/sbin/firebird getfacl; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing" >&2; exit 77; }
done

root=$(mktemp -d /tmp/tessaline-holds-XXXXXX)
chmod 755 "$root"
suffix=$$
db_account="tess-hdb-$suffix"
account="tess-hsv-$suffix"
group="tess-hgr-$suffix"
member="tess-hmb-$suffix"
made_accounts=()
background=()
cleanup() {
    for pid in "${background[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
    # The instance's listener and engines run as its account: ended by their ids.
    for _ in $(seq 1 50); do
        pids=$(pgrep -u "$db_account" 2>/dev/null || true)
        [ -n "$pids" ] || break
        # shellcheck disable=SC2086
        kill $pids 2>/dev/null || true
        sleep 0.1
    done
    for made in "${made_accounts[@]}"; do userdel "$made" 2>/dev/null || true; done
    groupdel "$db_account" 2>/dev/null || true
    groupdel "$group" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAILED: $*" >&2
    for log in installer.out installer.err systemctl.log state/door.log; do
        [ ! -s "$root/$log" ] || { echo "--- $log" >&2; tail -n 30 "$root/$log" >&2; }
    done
    exit 1
}

groupadd --system "$group"
made_accounts+=("$member" "$account" "$db_account")
useradd --system --gid "$group" --no-create-home --shell /usr/sbin/nologin "$member"
for needed in "$bin/TessalineDatabaseSettings" "$bin/firebird/firebird.conf" \
    "$source_root/install/Tessaline.sql" "$helpers/machine_password"; do
    setpriv --reuid="$member" --regid="$group" --clear-groups test -r "$needed" ||
        { echo "SKIPPED: the accounts of the group cannot read $needed" >&2; exit 77; }
done

. "$source_root/tests/support/free-port.sh"
port=$(free_port) || fail "no free port"

. "$source_root/tests/support/instance-prefix.sh"
instance_prefix "$root" "$db_account" "$port" "$root/no-systemd" "$bin"
data="$PUBLIC/Documents/Korval/Tessaline"
security="$root/state/security3.fdb"
# The instance's databases, in a folder of its account alone.
dbs="$root/state/databases"

installer() {
    "$source_root/install/install-service-account.sh" "$data" "$account" "$group" \
        >"$root/installer.out" 2>"$root/installer.err"
}
as_member() { setpriv --reuid="$member" --regid="$group" --clear-groups "$@"; }
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

# The two logins the step keeps: the workstations' (machine settings, read as a member reads
# them) and the service's (its login file, read by root as the service reads it), as
# "<user> <password>" lines.
logins() {
    as_member env TESSALINE_REGISTRY_DIR="$TESSALINE_REGISTRY_DIR" "$helpers/machine_password" |
        paste -sd' '
    mkdir -p "$root/login-read"
    tr -d '\r' <"$TESSALINE_REGISTRY_DIR/service/login.ini" >"$root/login-read/machine.ini"
    TESSALINE_REGISTRY_DIR="$root/login-read" "$helpers/machine_password" | paste -sd' '
}
# True when the user $1 logs in with the password $2 through the instance.
logs_in() {
    printf 'SELECT 1 FROM RDB$DATABASE;\n' |
        ISC_USER=$1 ISC_PASSWORD=$2 FIREBIRD="$bin/firebird" \
            isql-fb -q -b "127.0.0.1/$port:$dbs/Tessaline.fdb" >/dev/null 2>&1
}
# The security database's read-only flag and shutdown state, read embedded as its account.
security_state() {
    printf 'SET HEADING OFF;\nSELECT MON$READ_ONLY, MON$SHUTDOWN_MODE FROM MON$DATABASE;\n' |
        (cd / && setpriv --reuid="$db_account" --regid="$db_account" --clear-groups \
            env -i PATH="$PATH" FIREBIRD="$root/etc/firebird" FIREBIRD_LOCK="$root/state/lock" \
            FIREBIRD_TMP="$root/state/lock" ISC_USER=SYSDBA isql-fb -q -b "$security") |
        tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}
folder_state() { stat -c '%U:%G %a' "$data"; getfacl -cp "$data"; }
# The step left the machine as it must: the data folder as given ($1), the security database
# read-only and online, and both logins working.
expect_held() {
    local after pair user password
    after=$(folder_state)
    [ "$after" = "$1" ] || fail "$2: the data folder is $(echo "$after" | paste -sd' '), not $(echo "$1" | paste -sd' ')"
    [ "$(security_state)" = "1 0" ] || fail "$2: the security database is not read-only and online ($(security_state))"
    # The instance may take a while to serve logins again after a flood of them.
    while read -r user password; do
        for _ in $(seq 1 30); do logs_in "$user" "$password" && continue 2; sleep 2; done
        fail "$2: the login of $user kept in its store does not work"
    done < <(logins)
}
# The step marked unfinished: the next run draws new passwords.
draw_again() { setpriv --reuid="$account" --regid="$group" --clear-groups touch "$TESSALINE_REGISTRY_DIR/service/unfinished"; }

# The groups of cases; a group run alone starts on an installation the step made.
runs() { [ "$cases" = all ] || [ "$cases" = "$1" ]; }
start_group() {
    [ "$cases" = all ] || installer || fail "the installer failed: $(cat "$root/installer.err")"
}

# 1. The whole step, every program's arguments recorded, /proc read by nobody meanwhile.
if runs secrets; then
    # The watcher: every command line it can read, each distinct one written out when it ends.
    cat >"$root/watch.py" <<'EOF'
import glob, signal, sys
seen = set()
def done(*_):
    sys.stdout.write("\n".join(sorted(seen)) + "\n")
    sys.exit(0)
signal.signal(signal.SIGTERM, done)
while True:
    for path in glob.glob("/proc/[0-9]*/cmdline"):
        try:
            with open(path, "rb") as f:
                seen.add(f.read().replace(b"\0", b" ").decode(errors="replace"))
        except OSError:
            pass
EOF
    setsid setpriv --reuid=nobody --regid=nogroup --clear-groups python3 "$root/watch.py" >"$root/watched" 2>/dev/null &
    background+=($!)
    installer || fail "the installer failed: $(cat "$root/installer.err")"
    read -r _ first_password < <(logins)
    # Run again drawing new passwords, under strace (the instance's listener already runs: strace
    # would wait for its end).
    draw_again
    strace -f -qq -e trace=execve -e signal=none -s 4096 -o "$root/execve.log" \
        "$source_root/install/install-service-account.sh" "$data" "$account" "$group" \
        >"$root/installer.out" 2>"$root/installer.err" || fail "the installer failed under strace"
    watcher=${background[-1]}
    kill -- "-$watcher" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$watcher" 2>/dev/null || break; sleep 0.1; done
    [ "$(grep -c execve "$root/execve.log")" -gt 100 ] || fail "strace recorded no programs"
    grep -q 'TessalineDatabaseSettings", \["[^"]*", "--service-login"' "$root/execve.log" ||
        fail "the service's login was not recorded among the programs"
    grep -q "passwords drawn" "$root/installer.out" || fail "the run under strace drew no passwords"
    while read -r user password; do
        [ -n "$password" ] || fail "no password kept for $user"
        ! grep -qF -- "$password" "$root/execve.log" ||
            fail "the password of $user is an argument: $(grep -F -- "$password" "$root/execve.log" | head -n 3)"
        ! grep -qF -- "$password" "$root/watched" || fail "nobody read the password of $user in /proc"
    done < <(logins; echo "TESSALINE $first_password")
    echo "1. $(grep -c execve "$root/execve.log") programs run, no password among their arguments; nobody read $(wc -l <"$root/watched") command lines, none with a password"
fi

# The data folder as the step leaves it, open to the group.
runs secrets || start_group
opened=$(folder_state)

# 2. Run again, drawing new passwords, while nobody logs in with a wrong password and a member
#    attaches with the workstations' (holding it 2 s), each every 4 s.
if runs holds; then
    cat >"$root/half-logins.sh" <<EOF
while :; do
    printf 'SELECT 1 FROM RDB\$DATABASE;\n' | ISC_USER=TESSALINE ISC_PASSWORD=wrong \
        timeout -s KILL 4 isql-fb -q "127.0.0.1/$port:$dbs/Tessaline.fdb" >/dev/null 2>&1 &
    sleep 4
done
EOF
    setsid setpriv --reuid=nobody --regid=nogroup --clear-groups bash "$root/half-logins.sh" </dev/null 2>/dev/null &
    background+=($!)
    loggers=($!)
    read -r _ member_password < <(logins)
    cat >"$root/member-logins.sh" <<EOF
while :; do
    (printf 'SELECT 1 FROM RDB\$DATABASE;\n'; sleep 2) | ISC_USER=TESSALINE ISC_PASSWORD='$member_password' \
        timeout -s KILL 4 isql-fb -q "127.0.0.1/$port:$dbs/Tessaline.fdb" >/dev/null 2>&1 &
    sleep 4
done
EOF
    chmod 644 "$root/member-logins.sh"
    setsid setpriv --reuid="$member" --regid="$group" --clear-groups bash "$root/member-logins.sh" </dev/null 2>/dev/null &
    background+=($!)
    loggers+=($!)
    draw_again
    status=0
    installer || status=$?
    for pid in "${loggers[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
    [ "$status" -eq 0 ] || grep -q . "$root/installer.err" || fail "the step failed without a word"
    expect_held "$opened" "a run among other accounts' logins (exit $status)"
    if [ "$status" -eq 0 ]; then
        grep -q "passwords drawn" "$root/installer.out" || fail "the run again drew no passwords"
    fi
    echo "2. run among other accounts' logins: exit $status, the machine held"

    # 3. Interrupted at several moments by INT, TERM and HUP, and by INT while the users' change
    #    is being made: the new passwords in their stores, the instance's account running isql on
    #    its security database. The signal ($1) is sent once the command after it returns.
    interrupt() {
        draw_again
        stores=$(sha256sum "$TESSALINE_REGISTRY_DIR/machine.ini")
        setsid env --default-signal=INT "$source_root/install/install-service-account.sh" \
            "$data" "$account" "$group" >"$root/installer.out" 2>"$root/installer.err" &
        interrupted=$!
        "${@:2}"
        kill -"$1" -- "-$interrupted" 2>/dev/null || true
        status=0
        wait "$interrupted" 2>/dev/null || status=$?
        expect_held "$opened" "a run ended by $1 after $(echo "${@:2}") (exit $status)"
        echo "   $1 after $(echo "${@:2}"): exit $status, $(grep -c "put back" "$root/installer.err") stores put back"
    }
    users_change() {
        for _ in $(seq 1 1200); do
            [ "$(sha256sum "$TESSALINE_REGISTRY_DIR/machine.ini")" = "$stores" ] || break
            sleep 0.05
        done
        for _ in $(seq 1 2000); do
            ! pgrep -u "$db_account" -f "isql-fb -q -b $security" >/dev/null || return 0
            sleep 0.01
        done
    }
    for stop in INT:1 TERM:3 HUP:5 INT:8; do interrupt "${stop%%:*}" sleep "${stop#*:}"; done
    for _ in 1 2 3; do interrupt INT users_change; done
    echo "3. interrupted runs: the machine held"
    installer || fail "the installer after the interruptions: $(cat "$root/installer.err")"
    expect_held "$opened" "the run after the interruptions"
fi

# 4. No systemd: nobody holds [::1] of the instance's port while its listener is away.
runs removal || { echo "installer holds ($cases): passed"; exit 0; }
if grep -qs '^0\{31\}1 ' /proc/net/if_inet6; then
    # shellcheck disable=SC2046
    kill $(pgrep -u "$db_account") 2>/dev/null || true
    for _ in $(seq 1 50); do pgrep -u "$db_account" >/dev/null || break; sleep 0.1; done
    setsid setpriv --reuid=nobody --regid=nogroup --clear-groups python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET6)
s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
s.bind(("::1", int(sys.argv[1])))
s.listen()
time.sleep(120)' "$port" </dev/null >/dev/null 2>&1 &
    background+=($!)
    for _ in $(seq 1 50); do [ -z "$(ss -Hltn "sport = :$port")" ] || break; sleep 0.1; done
    draw_again
    status=0
    installer || status=$?
    [ "$(folder_state)" = "$opened" ] ||
        fail "nobody on [::1]/$port: the data folder is $(folder_state | paste -sd' ') (exit $status)"
    kill -- "-${background[-1]}" 2>/dev/null || true
    unset 'background[-1]'
    for _ in $(seq 1 50); do [ -n "$(ss -Hltn "sport = :$port")" ] || break; sleep 0.1; done
    installer || fail "the installer once [::1] is free: $(cat "$root/installer.err")"
    expect_held "$opened" "the run once [::1] is free"
    echo "4. nobody on [::1]/$port: exit $status, the data folder left open"
fi
for pid in "${background[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
background=()

# 5. The removal, twice: without systemd, then on an installation with a socket unit's
#    stand-in.
remove() {
    "$source_root/install/remove-suite.sh" "$@" "$data" "$account" "$group" \
        >"$root/remove.out" 2>"$root/remove.err"
}
expect_removed() {
    for gone in "$root/etc/firebird" "$root/state" "$root/run-tessaline" \
        "$root/units/tessaline-firebird.socket" "$root/units/tessaline-firebird@.service" \
        "$root/tmpfiles.d/tessaline-firebird.conf" "$root/tmpfiles.d/tessaline.conf" \
        "$TESSALINE_REGISTRY_DIR/service"; do
        [ ! -e "$gone" ] || fail "$1: $gone is still there: $(cat "$root/remove.out")"
    done
    ! grep -qE '^Database(Local|User|Pass|ServerAccount|ServiceUser)=' "$TESSALINE_REGISTRY_DIR/machine.ini" 2>/dev/null ||
        fail "$1: the machine settings still hold the database's"
    ! getent passwd "$db_account" >/dev/null || fail "$1: the instance's account is still there"
    ! getent passwd "$account" >/dev/null || fail "$1: the service's account is still there"
    [ -z "$(ss -Hltn "sport = :$port")" ] || fail "$1: port $port is still held"
    grep -q "^Kept: the group $group (primary group of $member" "$root/remove.out" ||
        fail "$1: the group used by $member is not said kept: $(cat "$root/remove.out")"
    grep -q "^Kept: $data " "$root/remove.out" || fail "$1: the data folder is not said kept"
    [ "$(stat -c '%U %a' "$data")" = "root 700" ] || fail "$1: the kept data folder is not root's alone"
    [ -z "$(find "$data" ! -user 0 -print -quit)" ] || fail "$1: the kept data folder holds files of other accounts"
    [ -e "$data/Tessaline.fdb" ] || fail "$1: the kept data folder lost its database (moved back from the instance's folder)"
    grep -q "^Moved back into the data folder: Tessaline.fdb" "$root/remove.out" ||
        fail "$1: the instance's databases were not said moved back: $(cat "$root/remove.out")"
    remove || fail "$1: the removal run again: $(cat "$root/remove.err")"
    grep -q "^Nothing of the suite's installation is left to remove" "$root/remove.out" ||
        fail "$1: the second removal does not say nothing is left: $(cat "$root/remove.out")"
    ! grep -q "^Removed:" "$root/remove.out" || fail "$1: the second removal removed: $(cat "$root/remove.out")"
}
made_accounts=("$member" "$account" "$db_account")
remove || fail "the removal without systemd: $(cat "$root/remove.err")"
for said in "the Firebird instance's listener and engines" "$root/etc/firebird" "$root/state" \
    "the account $db_account" "the account $account"; do
    grep -qF "Removed: $said" "$root/remove.out" || fail "the removal does not say it removed $said: $(cat "$root/remove.out")"
done
# The machine settings: the database values, or the file when it held nothing else.
grep -q "^Removed: .*$TESSALINE_REGISTRY_DIR/machine.ini" "$root/remove.out" ||
    fail "the removal does not say it removed the machine settings' database values: $(cat "$root/remove.out")"
expect_removed "without systemd"
echo "5. removal without systemd: done, and nothing left the second time"

# The units' stand-in: systemctl records what it is asked; starting the socket starts the door
# the service unit names, as the instance's account, binding the port itself as the socket unit
# would (address reuse: the engines' connections of the door that ran before may still wait out
# their close on the port); disabling or stopping it ends it.
mkdir -p "$root/systemd-runtime"
export TESSALINE_SYSTEMD_RUNTIME="$root/systemd-runtime"
cat >"$root/bin/systemctl" <<EOF
#!/bin/bash
echo "\$*" >>"$root/systemctl.log"
[ "\$2" != --quiet ] || set -- "\$1" "\${@:3}"
case "\$1 \$2" in
"start tessaline-firebird.socket" | "restart tessaline-firebird.socket")
    pkill -u "$db_account" 2>/dev/null
    for _ in \$(seq 50); do pgrep -u "$db_account" >/dev/null || break; sleep 0.1; done
    door=\$(sed -n 's/^ExecStart=//p' "$root/units/tessaline-firebird.service")
    (cd / && setpriv --reuid="$db_account" --regid="$db_account" --clear-groups env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        sh -c 'umask 0077; exec setsid "\$0" "\$@" </dev/null >>"$root/state/door.log" 2>&1 &' \$door) ;;
"is-active tessaline-firebird.socket") pgrep -u "$db_account" >/dev/null ;;
"disable --now" | "stop tessaline-firebird.socket") pkill -u "$db_account" 2>/dev/null; exit 0 ;;
esac
exit 0
EOF
chmod 755 "$root/bin/systemctl"
rm -rf "$data"
installer || fail "the installer with the socket unit's stand-in: $(cat "$root/installer.err")"
grep -qxE "(re)?start tessaline-firebird.socket" "$root/systemctl.log" || fail "the socket unit was not started"
remove || fail "the removal with systemd: $(cat "$root/remove.err")"
grep -q "^disable --now tessaline-firebird.socket" "$root/systemctl.log" ||
    fail "the removal did not disable the socket unit: $(cat "$root/systemctl.log")"
grep -qx "daemon-reload" <(sed -n '/disable --now/,$p' "$root/systemctl.log") ||
    fail "systemd was not told the units are gone"
expect_removed "with systemd"
echo "5. removal with systemd: done, and nothing left the second time"
# Asked to, the removal takes the kept data folder too; run again, nothing is left.
remove --data || fail "the removal with --data: $(cat "$root/remove.err")"
grep -qxF "Removed: $data (the data folder, with its databases)" "$root/remove.out" ||
    fail "the removal with --data does not say it removed $data: $(cat "$root/remove.out")"
[ ! -e "$data" ] || fail "the removal with --data left $data"
remove --data || fail "the removal with --data run again: $(cat "$root/remove.err")"
grep -q "^Nothing of the suite's installation is left to remove" "$root/remove.out" ||
    fail "the removal with --data run again does not say nothing is left: $(cat "$root/remove.out")"
echo "5. removal with --data: the data folder gone, and nothing left the second time"
