# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by firebird-instance-steps.sh (its names are this file's to use): the suite's users in
# the instance's security database. The instance's step run alone (as at boot, or to restart the
# door) over a security database missing while the databases folder holds databases, then half
# made (as one that is no database, which the step takes the same way): each time refused,
# naming the installer step, the file left as it was (made again empty it would refuse every
# login). Then the installer step makes the half-made one again with the suite's users while a
# stand-in of the door's drain ends, once each, the first of its embedded tools it meets
# (isql-fb, gfix, fbstat of the instance's account, KILL): the step runs them again, and the
# workstations' and the service's logins attach through the door.
# The instance's step alone, under the stand-in of systemd: with --restart ($1 restart) or
# without, as root's crontab runs it at boot.
step_alone() {
    TESSALINE_GROUP=$group TESSALINE_SERVICE_ACCOUNT=$account \
        "$source_root/install/install-firebird-instance.sh" ${1:+--restart} "$data" \
        >"$root/alone.out" 2>"$root/alone.err"
}
# Ends with KILL, as the door's drain ends every program of the instance's account on its lock
# folder, the first process of that account named by each of the tools given, once each; what
# it ended is appended to $root/drained.
drain_watchers=()
drain_watch() {
    local tool
    for tool in "$@"; do
        setsid bash -c '
            for _ in $(seq 1 6000); do
                pid=$(pgrep -u "$0" -x "$1" | head -n 1)
                if [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; then echo "$1" >>"$2"; exit 0; fi
                [ ! -e "$3" ] || exit 0
                sleep 0.01
            done' "$db_account" "$tool" "$root/drained" "$root/drain.stop" </dev/null >/dev/null 2>&1 &
        drain_watchers+=($!)
    done
}
drain_stopped() {
    touch "$root/drain.stop"
    wait "${drain_watchers[@]}" 2>/dev/null || true
    drain_watchers=()
    rm -f "$root/drain.stop"
}
: >"$root/drained"
# Each row breaks the file as it stands (a missing one first: the databases folder holds
# databases), the step alone refuses it; the last row's file is then the installer step's.
for row in "missing::is missing while $dbs holds databases" "half-made:restart:is half made"; do
    broken=${row%%:*}
    restart=${row#*:}
    restart=${restart%%:*}
    said=${row#*:*:}
    security_broken "$broken"
    # (Read, its header may change: a database made again would be another file.)
    before=$(stat -c %i "$root/state/security3.fdb" 2>/dev/null || echo missing)
    if step_alone "$restart"; then
        fail "$broken: the step alone${restart:+ (--restart)} went through: $(cat "$root/alone.out")"
    fi
    grep -qF "security database $root/state/security3.fdb $said" "$root/alone.err" &&
        grep -qF "run the installer step (as root: $source_root/install/install-service-account.sh $data $account $group)" "$root/alone.err" ||
        fail "$broken: the step alone's refusal says: $(cat "$root/alone.err")"
    ! grep -q "made again\|security database .* made" "$root/alone.out" ||
        fail "$broken: the step alone made the security database: $(cat "$root/alone.out")"
    [ "$(stat -c %i "$root/state/security3.fdb" 2>/dev/null || echo missing)" = "$before" ] ||
        fail "$broken: the step alone replaced the security database"
done
# The installer step makes it again with the users, its tools ended once each as by a drain.
drain_watch isql-fb gfix fbstat
installer || { drain_stopped; fail "the installer step failed (its tools ended: $(paste -sd' ' "$root/drained")): $(cat "$root/installer.err")"; }
drain_stopped
grep -q "security database $root/state/security3.fdb was half made.*: made again" "$root/installer.out" ||
    fail "the installer step did not say it made the security database again: $(cat "$root/installer.out")"
logins_attach || fail "the logins do not attach after the installer step: $(cat "$root/logins")"
drained=$(sort "$root/drained" | paste -sd' ')
[ -n "$drained" ] || fail "the drain's stand-in ended none of the installer step's tools"
passed="the step alone refused over a security database missing beside databases and half made, naming the installer step; the installer step made it again with the users while its tools were ended as by a drain ($drained)"
