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
#      run says nothing is left (the machine settings' lock file gone with them); then with
#      --data, the data folder gone. Before it, a member's attachment open through the instance:
#      the removal refuses, naming the engine that holds the database, and removes nothing;
#   6. runs interrupted while the password stores are being replaced, nobody watching every
#      folder the step writes that it may read (inotify, opening each file made there at once
#      and keeping it open): nobody never reads a password store, the old stores put back;
#   7. INT, TERM and HUP during each switch of the instance's security database (its forced
#      shutdown seen starting): it ends online and read-only and both logins work; a run after
#      the database was shut down by hand mends it, also when signalled during that mend;
#   8. a member's EXECUTE STATEMENT … ON EXTERNAL to the security database, by its path, as the
#      workstations' user with or without its password: refused by the database's guard;
#   9. (stores, run alone) a first run refused (nobody on the instance's port): the account, the
#      data folder, the runtime folder and the tmpfiles line it made are taken away, and said; a
#      first run interrupted once the instance is made says so and what it keeps, and the next
#      run takes that up.
#  10. the hand-over of the kept data folder to root while a member that kept a descriptor of a
#      folder of its own in it exchanges, in a tight loop, a folder of it with a link to a folder
#      of nobody's whose files bear the same names, and has made a hard link there to a file of
#      nobody's it may write: nothing outside changes owner, group or mode, the hard link is
#      named and left.
# Run as root (exit 77 otherwise, or when a needed tool is missing).
#
# Usage: installer-holds-steps.sh <source root> <programs folder> <test helpers folder> [<cases>]
#   <cases>: all (default), or one group, each on an installation of its own (accounts, port and
#   prefix), so that the groups run side by side: secrets (1), holds (2, and 3 at given times),
#   userschange (3 while the users' change is made), removal (4, 5 and 10),
#   stores (9 and 6), switches (7 for a drawing run, and 8), shutdowns (7 for a run after a
#   shutdown by hand, and its mend).
set -euo pipefail

source_root=$1
bin=$2
helpers=$3
cases=${4:-all}
case "$cases" in
all | secrets | holds | userschange | removal | stores | switches | shutdowns) ;;
*) echo "Unknown group of cases: $cases (all, secrets, holds, userschange, removal, stores, switches or shutdowns)" >&2; exit 2 ;;
esac
# The system's programs, which the other accounts of the test can run too.
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
. "$source_root/tests/support/root-only.sh"
root_with_tools "the installer step makes accounts and runs engines under them" \
    strace setpriv isql-fb gfix ss python3 /usr/sbin/firebird getfacl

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
    # The instance's listener and engines run as its account, the member's attachment and racer
    # as the member: ended by their ids, or the accounts could not be removed.
    for _ in $(seq 1 50); do
        pids=$( { pgrep -u "$db_account"; pgrep -u "$member"; } 2>/dev/null || true)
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
. "$source_root/tests/support/overdue.sh"
overdue_after "${TESSALINE_OVERDUE_SECONDS:-0}"

fail() {
    echo "FAILED: $*" >&2
    for log in installer.out installer.err systemctl.log door.log; do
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
# A case's line, with the seconds the test has run: a slow case shows which.
said() { echo "$* [${SECONDS} s]"; }
as_member() { setpriv --reuid="$member" --regid="$group" --clear-groups "$@"; }
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

# The two logins the step keeps: the workstations' (machine settings, read as a member reads
# them) and the service's (its login file, read by root as the service reads it), as
# "<user> <password>" lines.
logins() {
    as_member env TESSALINE_REGISTRY_DIR="$TESSALINE_REGISTRY_DIR" "$helpers/machine_password" |
        paste -sd' '
    # The copy root reads is root's alone, as the login is the service's alone.
    [ -d "$root/login-read" ] || mkdir -m 0700 "$root/login-read"
    (umask 077 && tr -d '\r' <"$TESSALINE_REGISTRY_DIR/service/login.ini" >"$root/login-read/machine.ini")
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
            env -i PATH="$PATH" FIREBIRD="$root/etc/firebird" FIREBIRD_LOCK="$root/state/engines/lock" \
            FIREBIRD_TMP="$root/state/engines/lock" ISC_USER=SYSDBA isql-fb -q -b "$security") |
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
    [ "$(stat -c '%U:%G %a' "$security")" = "root:$db_account 640" ] ||
        fail "$2: the security database is $(stat -c '%U:%G %a' "$security"), not closed to its account"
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
    said "1. $(grep -c execve "$root/execve.log") programs run, no password among their arguments; nobody read $(wc -l <"$root/watched") command lines, none with a password"
fi

# 9. A first run refused (nobody holds the instance's port): what it made is taken away, said.
if [ "$cases" = stores ]; then
    setsid setpriv --reuid=nobody --regid=nogroup --clear-groups python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen()
time.sleep(300)' "$port" </dev/null >/dev/null 2>&1 &
    background+=($!)
    for _ in $(seq 1 50); do [ -z "$(ss -Hltn "sport = :$port")" ] || break; sleep 0.1; done
    ! installer || fail "the first run went on with nobody on the instance's port"
    grep -q "port $port is held by the account nobody" "$root/installer.err" ||
        fail "the first run was not refused for nobody's port: $(cat "$root/installer.err")"
    grep -q "made by this run and taken away: the data folder $data, $root/run-tessaline, $root/tmpfiles.d/tessaline.conf, the account $account$" \
        "$root/installer.err" || fail "the refused first run does not say what it took away: $(cat "$root/installer.err")"
    ! getent passwd "$account" >/dev/null || fail "the refused first run left the account $account"
    for left in "$data" "$root/run-tessaline" "$root/tmpfiles.d/tessaline.conf"; do
        [ ! -e "$left" ] || fail "the refused first run left $left"
    done
    getent group "$group" >/dev/null || fail "the refused first run took the group $group it did not make"
    kill -- "-${background[-1]}" 2>/dev/null || true
    unset 'background[-1]'
    for _ in $(seq 1 50); do [ -n "$(ss -Hltn "sport = :$port")" ] || break; sleep 0.1; done
    said "9. a first run refused: the account, the data folder, the runtime folder and the tmpfiles line it made taken away"
    # A first run interrupted once the instance's security database is made: it says so and names
    # what it keeps (the instance names the account); the next run (the group's start) takes
    # it up, the security database left in the middle of its switch included.
    setsid env --default-signal=INT "$source_root/install/install-service-account.sh" \
        "$data" "$account" "$group" >"$root/installer.out" 2>"$root/installer.err" &
    interrupted=$!
    for _ in $(seq 1 6000); do
        [ ! -e "$security" ] || break
        kill -0 "$interrupted" 2>/dev/null || break
        sleep 0.01
    done
    kill -INT -- "-$interrupted" 2>/dev/null || true
    status=0
    wait "$interrupted" 2>/dev/null || status=$?
    [ "$status" -eq 130 ] || fail "the interrupted first run exited with $status"
    grep -q ": interrupted (INT)$" "$root/installer.err" || fail "the interrupted first run does not say so"
    grep -q "made by this run and kept for the next run (install/remove-suite.sh removes it): .*the account $account (the suite's Firebird instance, made by this run, names it)" \
        "$root/installer.err" || fail "the interrupted first run does not name what it keeps: $(cat "$root/installer.err")"
    said "9. a first run interrupted: says so, keeps the account the instance names"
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
    said "2. run among other accounts' logins: exit $status, the machine held"
fi

# 3. Interrupted at several moments by INT, TERM and HUP (holds), and by INT while the users'
#    change is being made (userschange): the new passwords in their stores, the instance's
#    account running isql on its security database. The signal ($1) is sent once the command
#    after it returns.
if runs holds || runs userschange; then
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
        said "   $1 after $(echo "${@:2}"): exit $status, $(grep -c "put back" "$root/installer.err") stores put back"
    }
    # The new stores written, then the instance's account's isql seen; gives up after a minute
    # in all, or once the run has ended (a loaded machine looks at far fewer times).
    users_change() {
        local until=$((SECONDS + 60))
        while [ "$SECONDS" -lt "$until" ] && kill -0 "$interrupted" 2>/dev/null; do
            [ "$(sha256sum "$TESSALINE_REGISTRY_DIR/machine.ini")" = "$stores" ] || break
            sleep 0.05
        done
        while [ "$SECONDS" -lt "$until" ] && kill -0 "$interrupted" 2>/dev/null; do
            ! pgrep -u "$db_account" -f "isql-fb -q -b $security" >/dev/null || return 0
            sleep 0.01
        done
    }
    if runs holds; then
        for stop in INT:1 TERM:3 HUP:5 INT:8; do interrupt "${stop%%:*}" sleep "${stop#*:}"; done
    fi
    if runs userschange; then
        for _ in 1 2 3; do interrupt INT users_change; done
    fi
    said "3. interrupted runs: the machine held"
    installer || fail "the installer after the interruptions: $(cat "$root/installer.err")"
    expect_held "$opened" "the run after the interruptions"
fi

# 6. Runs interrupted while the password stores are being replaced, every folder the step writes
#    (its temporary files included: TMPDIR in the test's root) watched by nobody.
if runs stores; then
    mkdir -m 1777 "$root/tmp"
    setsid setpriv --reuid=nobody --regid=nogroup --clear-groups "$helpers/watch_opens" "$root" \
        </dev/null >"$root/opened" 2>/dev/null &
    background+=($!)
    watcher=$!
    for _ in $(seq 1 600); do grep -q '^watching' "$root/opened" && break; sleep 0.1; done
    grep -q '^watching' "$root/opened" || fail "the watcher did not start"
    # A file nobody may read, made where the machine settings live: the watcher is seen reading it.
    printf 'seen\n' >"$TESSALINE_REGISTRY_DIR/watched"
    chmod 644 "$TESSALINE_REGISTRY_DIR/watched"
    held_passwords=$(logins | cut -d' ' -f2)
    put_back=0
    for attempt in $(seq 1 6); do
        draw_again
        settings_inode=$(stat -c %i "$TESSALINE_REGISTRY_DIR/machine.ini")
        TMPDIR="$root/tmp" setsid env --default-signal=INT "$source_root/install/install-service-account.sh" \
            "$data" "$account" "$group" >"$root/installer.out" 2>"$root/installer.err" &
        interrupted=$!
        # The new machine settings written (renamed over the old): the users' change is next.
        for _ in $(seq 1 60000); do
            [ "$(stat -c %i "$TESSALINE_REGISTRY_DIR/machine.ini")" = "$settings_inode" ] || break
            kill -0 "$interrupted" 2>/dev/null || break
        done
        kill -INT -- "-$interrupted" 2>/dev/null || true
        status=0
        wait "$interrupted" 2>/dev/null || status=$?
        expect_held "$opened" "a run ended by INT once the stores were replaced (exit $status)"
        held_passwords="$held_passwords"$'\n'"$(logins | cut -d' ' -f2)"
        if grep -q "put back" "$root/installer.err"; then
            put_back=$((put_back + 1))
            grep -q "^Interrupted (INT)" "$root/installer.err" && grep -q ": interrupted (INT)$" "$root/installer.err" ||
                fail "the interrupted run does not say so: $(cat "$root/installer.err")"
        fi
        [ "$put_back" -lt 2 ] || break
    done
    [ "$put_back" -gt 0 ] || fail "no interrupted run put the old stores back in $attempt runs"
    kill -TERM "$watcher" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$watcher" 2>/dev/null || break; sleep 0.1; done
    grep -qxF "read $TESSALINE_REGISTRY_DIR/watched: seen\n" "$root/opened" ||
        fail "the watcher never read the file it was shown: $(head -n 5 "$root/opened")"
    # The stores and every copy of them (their locks, empty, aside).
    ! grep -E '^opened .*(machine|login|registry)\.ini' "$root/opened" | grep -v '\.lock$' ||
        fail "nobody opened a password store (lines above)"
    # A password's place named in the step's own lines ("DatabasePass=(enciphered)") is no secret.
    ! grep -oE 'DatabasePass=[^ \\]*' "$root/opened" | grep -vxE 'DatabasePass=(\(enciphered\))?' ||
        fail "nobody read an enciphered password (lines above)"
    while read -r password; do
        [ -z "$password" ] || ! grep -qF -- "$password" "$root/opened" || fail "nobody read a password"
    done <<<"$held_passwords"
    unset 'background[-1]'
    said "6. $attempt runs interrupted once the stores were replaced, $put_back put the old stores back; nobody opened $(grep -c '^opened' "$root/opened") files in $(sed -n 's/^watching \([0-9]*\).*/\1/p' "$root/opened") folders, no password store among them"
fi

# 7. A signal during each switch of the instance's security database. The signal goes to the
#    step's process group as soon as the n-th forced shutdown of the database (gfix -shut as the
#    instance's account) is seen starting (the processes looked at every 10 ms, well within a
#    gfix's run); a run that ends before is started again.
if runs switches || runs shutdowns; then
    cat >"$root/at-switch.py" <<'EOF'
import os, signal, sys, time
group, sig, wanted, uid = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
seen = set()
while True:
    try:
        os.killpg(group, 0)
    except OSError:
        sys.exit(1)
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) in seen:
            continue
        try:
            if os.stat("/proc/" + pid).st_uid != uid:
                continue
            with open("/proc/" + pid + "/cmdline", "rb") as f:
                words = f.read().split(b"\0")
        except OSError:
            continue
        if b"-shut" in words and any(w.endswith(b"gfix") for w in words):
            seen.add(int(pid))
            if len(seen) == wanted:
                os.killpg(group, getattr(signal, "SIG" + sig))
                sys.exit(0)
    time.sleep(0.01)
EOF
    db_uid=$(id -u "$db_account")
    # Runs the step ($1: "draw" to draw new passwords) and sends it the signal $2 at its $3-th
    # switch; true when the signal was sent.
    signal_at_switch() {
        [ "$1" != draw ] || draw_again
        setsid env --default-signal=INT "$source_root/install/install-service-account.sh" \
            "$data" "$account" "$group" >"$root/installer.out" 2>"$root/installer.err" &
        interrupted=$!
        sent=0
        python3 "$root/at-switch.py" "$interrupted" "$2" "$3" "$db_uid" || sent=$?
        status=0
        wait "$interrupted" 2>/dev/null || status=$?
        return "$sent"
    }
    # As a switch cut short leaves it: the file open to the account, the database shut down.
    shut_by_hand() {
        chmod 0660 "$security"
        (cd / && setpriv --reuid="$db_account" --regid="$db_account" --clear-groups \
            env -i PATH="$PATH" FIREBIRD="$root/etc/firebird" FIREBIRD_LOCK="$root/state/engines/lock" \
            FIREBIRD_TMP="$root/state/engines/lock" ISC_USER=SYSDBA gfix -shut full -force 0 "$security")
    }
    # A drawing run switches the database twice (writable for the users' change, read-only
    # after it); a run after a database shut down by hand switches it once first.
    switch_cases=()
    if runs switches; then switch_cases+=(draw:1 draw:2); fi
    if runs shutdowns; then switch_cases+=(shut:1); fi
    for case in "${switch_cases[@]}"; do
        for signal in INT TERM HUP; do
            caught=""
            for _ in 1 2 3 4 5; do
                [ "${case%%:*}" != shut ] || shut_by_hand || fail "the security database could not be shut down by hand"
                if signal_at_switch "${case%%:*}" "$signal" "${case#*:}"; then caught=yes; fi
                expect_held "$opened" "$signal during switch ${case#*:} of a run ($case, exit $status)"
                [ -z "$caught" ] || break
            done
            [ -n "$caught" ] || fail "switch ${case#*:} of a run ($case) was never seen starting"
            [ "$status" -ne 0 ] || fail "the run went on after $signal during switch ${case#*:} ($case)"
            grep -q "^Interrupted ($signal)" "$root/installer.err" ||
                fail "the run ended by $signal does not say it was interrupted: $(cat "$root/installer.err")"
            said "   $signal during switch ${case#*:} ($case): exit $status, online and read-only, logins work"
        done
    done
    if runs shutdowns; then
        # Shut down by hand: the next run mends it and says so.
        shut_by_hand || fail "the security database could not be shut down by hand"
        installer || fail "the run after a shutdown by hand: $(cat "$root/installer.err")"
        grep -q "online and read-only again" "$root/installer.out" ||
            fail "the run after a shutdown by hand does not say it mended it: $(cat "$root/installer.out")"
        expect_held "$opened" "the run after a shutdown by hand"
        said "7. signals during the switch of a run after a shutdown by hand: it ends online and read-only; a shutdown by hand mended by the next run"
    fi
    if runs switches; then
        said "7. signals during each switch of a drawing run: the security database ends online and read-only"
    fi

fi
if runs switches; then
    # 8. A member reaches the security database from its own attachment: refused, whoever it
    #    names.
    read -r member_user member_password < <(logins)
    for as in "" "AS USER '$member_user' PASSWORD '$member_password'" \
        "AS USER '$member_user' PASSWORD '$member_password' ROLE 'RDB\$ADMIN'"; do
        reached=$(printf '%s\n' "SET TERM ^;" \
            "EXECUTE BLOCK RETURNS (U VARCHAR(63)) AS BEGIN EXECUTE STATEMENT 'SELECT CURRENT_USER FROM RDB\$DATABASE' ON EXTERNAL '$security' $as INTO :U; SUSPEND; END^" |
            as_member env ISC_USER="$member_user" ISC_PASSWORD="$member_password" FIREBIRD="$bin/firebird" \
                isql-fb -q "127.0.0.1/$port:$dbs/Tessaline.fdb" 2>&1) || true
        grep -q "TESSALINE_SECURITY_REFUSED" <<<"$reached" ||
            fail "a member's EXECUTE STATEMENT ON EXTERNAL to the security database (${as:-its own login}) was not refused: $reached"
    done
    expect_held "$opened" "a member's attachments of the security database"
    said "8. a member's EXECUTE STATEMENT ON EXTERNAL to the security database: refused; both logins work"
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
    said "4. nobody on [::1]/$port: exit $status, the data folder left open"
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
    [ -e "$TESSALINE_REGISTRY_DIR/machine.ini" ] || [ ! -e "$TESSALINE_REGISTRY_DIR/machine.ini.lock" ] ||
        fail "$1: the machine settings are gone but not their lock file"
    [ "$(stat -c '%U %a' "$data")" = "root 700" ] || fail "$1: the kept data folder is not root's alone"
    [ -z "$(find "$data" ! -user 0 -print -quit)" ] || fail "$1: the kept data folder holds files of other accounts"
    [ -z "$(find "$data" -mindepth 1 ! -type l -perm /07077 -print -quit)" ] ||
        fail "$1: the kept data folder holds what other accounts may reach: $(find "$data" -mindepth 1 ! -type l -perm /07077 -printf '%p %m ')"
    # What the installation made, the removal kept: nothing of an account it deleted.
    installation=()
    for made in "$data" "$root/state" "$root/etc" "$root/units" "$root/tmpfiles.d" "$root/run-tessaline" "$TESSALINE_REGISTRY_DIR"; do
        [ ! -e "$made" ] || installation+=("$made")
    done
    [ -z "$(find "${installation[@]}" -nouser -print -quit)" ] ||
        fail "$1: files of accounts that no longer exist: $(find "${installation[@]}" -nouser -printf '%p ' | head -c 300)"
    [ -e "$data/Tessaline.fdb" ] || fail "$1: the kept data folder lost its database (moved back from the instance's folder)"
    grep -q "^Moved back into the data folder: Tessaline.fdb" "$root/remove.out" ||
        fail "$1: the instance's databases were not said moved back: $(cat "$root/remove.out")"
    remove || fail "$1: the removal run again: $(cat "$root/remove.err")"
    grep -q "^Nothing of the suite's installation is left to remove" "$root/remove.out" ||
        fail "$1: the second removal does not say nothing is left: $(cat "$root/remove.out")"
    ! grep -q "^Removed:" "$root/remove.out" || fail "$1: the second removal removed: $(cat "$root/remove.out")"
}
made_accounts=("$member" "$account" "$db_account")
# A workstation's attachment open: a member's isql through the instance, which starts an engine
# that holds the database.
read -r _ member_password < <(logins)
cat >"$root/attached.sh" <<EOF
(printf 'SELECT 1 FROM RDB\$DATABASE;\n'; sleep 300) | ISC_USER=TESSALINE ISC_PASSWORD='$member_password' \
    FIREBIRD="$bin/firebird" isql-fb -q "127.0.0.1/$port:$dbs/Tessaline.fdb" >/dev/null 2>&1
EOF
chmod 644 "$root/attached.sh"
setsid setpriv --reuid="$member" --regid="$group" --clear-groups bash "$root/attached.sh" </dev/null 2>/dev/null &
background+=($!)
engine=""
for _ in $(seq 1 600); do
    # find fails on the processes that end while it reads them.
    engine=$(find /proc/[0-9]*/fd -lname "$dbs/Tessaline.fdb" 2>/dev/null | cut -d/ -f3 | head -n 1 || true)
    [ -z "$engine" ] || break
    sleep 0.1
done
[ -n "$engine" ] || fail "the member's attachment did not open the database"
status=0
remove || status=$?
[ "$status" -eq 1 ] || fail "the removal under an open attachment exits $status: $(cat "$root/remove.out" "$root/remove.err")"
grep -qF "$engine ($(cat "/proc/$engine/comm"), $db_account)" "$root/remove.err" ||
    fail "the removal does not name the engine $engine: $(cat "$root/remove.err")"
# And the workstation it serves, here the member's isql.
client=$(pgrep -u "$member" -x isql-fb | head -n 1 || true)
[ -n "$client" ] || fail "the member's isql does not run"
grep -qF "serving the attachment of $client (isql-fb, $member)" "$root/remove.err" ||
    fail "the removal does not name the program the engine $engine serves ($client): $(cat "$root/remove.err")"
! grep -q "^Removed:" "$root/remove.out" || fail "the removal under an open attachment removed: $(cat "$root/remove.out")"
[ -e "$root/units/tessaline-firebird.service" ] && getent passwd "$account" >/dev/null ||
    fail "the removal under an open attachment removed the instance's unit or the service's account"
said "5. removal under a workstation's attachment: refused, $(grep -o "hold the databases of .*: [^;]*" "$root/remove.err")"
kill -- "-${background[-1]}" 2>/dev/null || true
unset 'background[-1]'
for _ in $(seq 1 100); do
    [ -n "$(find /proc/[0-9]*/fd -lname "$dbs/Tessaline.fdb" 2>/dev/null)" ] || break
    sleep 0.1
done
lock_before=$([ -e "$TESSALINE_REGISTRY_DIR/machine.ini.lock" ] && echo "a lock file" || echo "no lock file")
# A member's file under the name of the instance's database in the data folder, and a folder of
# its own there holding a file, in which it keeps a shell: the instance's database takes its
# name (the member's renamed aside), nothing kept belongs to an account the removal deleted,
# and the member's shell reads nothing any more.
as_member sh -c "echo member >'$data/Tessaline.fdb'"
as_member mkdir -m 2775 "$data/member-shell"
as_member sh -c "echo member >'$data/member-shell/notes'"
chmod 0664 "$data/member-shell/notes"
cat >"$root/member-shell.sh" <<'EOF'
cd "$1" || exit 1
while cat notes >/dev/null 2>&1 || ls . >/dev/null 2>&1; do
    [ -e "$2" ] || echo reading >"$2"
    sleep 0.1
done
echo shut >"$3"
sleep 300
EOF
chmod 644 "$root/member-shell.sh"
mkdir -m 0777 "$root/member-shell-said"
setsid setpriv --reuid="$member" --regid="$group" --clear-groups sh "$root/member-shell.sh" \
    "$data/member-shell" "$root/member-shell-said/reading" "$root/member-shell-said/state" </dev/null >/dev/null 2>&1 &
background+=($!)
for _ in $(seq 1 100); do [ -e "$root/member-shell-said/reading" ] && break; sleep 0.1; done
[ -e "$root/member-shell-said/reading" ] || fail "the member's shell did not start reading its folder"
instance_database=$(sha256sum <"$dbs/Tessaline.fdb")
# Files of the instance's databases folder that are no database of the suite (a backup left by a
# tool, a hidden file): not moved back, named, gone with the state folder.
setpriv --reuid="$db_account" --regid="$db_account" --clear-groups sh -c "echo backup >'$dbs/left-by-a-tool.fbk'; echo hidden >'$dbs/.hidden'"
remove || fail "the removal without systemd: $(cat "$root/remove.err")"
grep -qxF "Not moved back, no database of the suite (removed with $root/state): left-by-a-tool.fbk .hidden" "$root/remove.out" ||
    fail "the files of the databases folder that are no database are not named: $(cat "$root/remove.out")"
[ ! -e "$data/left-by-a-tool.fbk" ] && [ ! -e "$data/.hidden" ] || fail "a file that is no database was moved back"
[ "$(sha256sum <"$data/Tessaline.fdb")" = "$instance_database" ] ||
    fail "the kept data folder's Tessaline.fdb is not the instance's"
[ "$(cat "$data/Tessaline.fdb.before-removal")" = member ] || fail "the member's Tessaline.fdb was not renamed aside"
grep -qxF "Renamed aside: $data/Tessaline.fdb ($member's regular file), which was there before, is now Tessaline.fdb.before-removal; the instance's Tessaline.fdb takes its name" "$root/remove.out" ||
    fail "the member's file renamed aside is not said: $(cat "$root/remove.out")"
for _ in $(seq 1 100); do grep -qs shut "$root/member-shell-said/state" && break; sleep 0.1; done
grep -qs shut "$root/member-shell-said/state" || fail "the member's shell still reads its folder in the kept data folder"
kill -- "-${background[-1]}" 2>/dev/null || true
unset 'background[-1]'
for said in "the Firebird instance's listener and engines" "$root/etc/firebird" "$root/state" \
    "the account $db_account" "the account $account"; do
    grep -qF "Removed: $said" "$root/remove.out" || fail "the removal does not say it removed $said: $(cat "$root/remove.out")"
done
# The machine settings: the database values, or the file when it held nothing else.
grep -q "^Removed: .*$TESSALINE_REGISTRY_DIR/machine.ini" "$root/remove.out" ||
    fail "the removal does not say it removed the machine settings' database values: $(cat "$root/remove.out")"
expect_removed "without systemd"
said "5. removal without systemd: done ($lock_before beside the machine settings before), and nothing left the second time"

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
        sh -c 'umask 0077; exec setsid "\$0" "\$@" &' \$door) </dev/null >>"$root/door.log" 2>&1 ;;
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
said "5. removal with systemd: done, and nothing left the second time"

# 6. The kept data folder shared with the group again, as an installation leaves it, a folder of
#    the member's in it that the member keeps a descriptor of, exchanging a folder of it with a
#    link to nobody's folder in a tight loop; a hard link of the member's to a file of nobody's it
#    may write.
victim="$root/victim"
mkdir -m 0755 "$victim"
for i in $(seq 0 19); do
    printf 'nobody\n' >"$victim/x$i"
    chown nobody:nogroup "$victim/x$i"
    chmod 0600 "$victim/x$i"
done
chown "root:$group" "$victim/x0"
chmod 2755 "$victim/x0"
printf 'shared\n' >"$victim/shared"
chown "nobody:$group" "$victim/shared"
chmod 0660 "$victim/shared"
chown nobody:nogroup "$victim"
victim_state() { (cd "$victim" && stat -c '%n %U:%G %a' . ./*); }
victim_before=$(victim_state)
chgrp "$group" "$data"
chmod 2770 "$data"
as_member mkdir -m 0777 "$data/member" "$data/member/sub"
for i in $(seq 0 19); do as_member sh -c "echo member >'$data/member/sub/x$i'"; done
as_member ln -s "$victim" "$data/member/link"
as_member ln "$victim/shared" "$data/member/shared" || fail "the member could not link nobody's file"
cat >"$root/racer.py" <<'EOF'
import ctypes, errno, os, sys, time
libc = ctypes.CDLL(None, use_errno=True)
folder = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
end = time.time() + 300
swaps = 0
while swaps % 1000 or time.time() < end:
    if libc.renameat2(folder, b"sub", folder, b"link", 2) != 0:
        code = ctypes.get_errno()
        print("stopped: %s after %d exchanges" % (os.strerror(code), swaps), flush=True)
        sys.exit(0 if code in (errno.EACCES, errno.EPERM) else 1)
    swaps += 1
    if swaps == 1000:
        print("ready", flush=True)
EOF
chmod 644 "$root/racer.py"
setsid setpriv --reuid="$member" --regid="$group" --clear-groups python3 "$root/racer.py" "$data/member" \
    >"$root/racer.out" 2>&1 </dev/null &
background+=($!)
for _ in $(seq 1 600); do grep -q ready "$root/racer.out" && break; sleep 0.1; done
grep -q ready "$root/racer.out" || fail "the member's racer did not start: $(cat "$root/racer.out")"
status=0
remove || status=$?
for _ in $(seq 1 600); do grep -q stopped "$root/racer.out" && break; sleep 0.1; done
kill -- "-${background[-1]}" 2>/dev/null || true
unset 'background[-1]'
[ "$(victim_state)" = "$victim_before" ] ||
    fail "the hand-over changed nobody's files: $(diff <(echo "$victim_before") <(victim_state) | tr '\n' ' ')"
[ "$status" -eq 1 ] || fail "the hand-over with a hard link in the data folder exits $status: $(cat "$root/remove.out")"
grep -qxF "not handed over (a file of 2 names, which may lie anywhere): $data/member/shared" "$root/remove.out" ||
    fail "the hard link is not named: $(cat "$root/remove.out")"
grep -q "stopped: Permission denied" "$root/racer.out" ||
    fail "the racer was not stopped by the hand-over of its folder: $(cat "$root/racer.out")"
[ "$(stat -c '%U %a' "$data")" = "root 700" ] || fail "the data folder is not root's alone after the hand-over"
[ "$(find "$data" ! -user 0 -printf '%p\n')" = "$data/member/shared" ] ||
    fail "the data folder holds other files than the hard link not root's: $(find "$data" ! -user 0 -printf '%p ')"
said "6. hand-over raced by the member ($(grep stopped "$root/racer.out")): nobody's files unchanged, the hard link named and left"
# The hard link gone, the hand-over ends.
rm -f "$data/member/shared"
remove || fail "the removal once the hard link is gone: $(cat "$root/remove.out" "$root/remove.err")"
grep -q "^Kept: $data " "$root/remove.out" || fail "the data folder is not said kept once the hard link is gone"
[ -z "$(find "$data" ! -user 0 -print -quit)" ] || fail "the kept data folder holds files of other accounts"
# Asked to, the removal takes the kept data folder too; run again, nothing is left.
remove --data || fail "the removal with --data: $(cat "$root/remove.err")"
grep -qxF "Removed: $data (the data folder, with its databases)" "$root/remove.out" ||
    fail "the removal with --data does not say it removed $data: $(cat "$root/remove.out")"
[ ! -e "$data" ] || fail "the removal with --data left $data"
remove --data || fail "the removal with --data run again: $(cat "$root/remove.err")"
grep -q "^Nothing of the suite's installation is left to remove" "$root/remove.out" ||
    fail "the removal with --data run again does not say nothing is left: $(cat "$root/remove.out")"
said "5. removal with --data: the data folder gone, and nothing left the second time"
