# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by firebird-instance-steps.sh (its names are this file's to use): the carry-over of the
# instance's databases from the earlier layout, interrupted while a database is copied (the
# interruptions by KILL: instance-cases-carrykilled.sh, which sources this file).
# 4b. The carry-over from the earlier layout (the instance's databases in the data folder, its
# account writing that folder through an ACL entry, no DatabaseFolder in the machine settings):
# the installer interrupted at each moment of carry_moments (<signal>:<moment>): while a database
# is copied, between two databases, or once after a copy took its name in the instance's folder
# before the old file went; each time run again to its end. Every database ends in the
# instance's folder alone, with the same counts, nothing left half-made. (The refusals that must
# come before any change: instance-cases-carryrefusals.sh.)
[ -n "${carry_moments+set}" ] || carry_moments=(TERM:copying)
# shellcheck source=/dev/null
. "$source_root/tests/server/instance-carry-common.sh"
# Interrupted once the watch ($2) sees its moment, by the signal $1, the whole process group.
interrupted_run() {
    local run
    setsid "$source_root/install/install-service-account.sh" "$data" "$account" "$group" \
        >"$root/installer.out" 2>"$root/installer.err" &
    run=$!
    for _ in $(seq 1 3000); do
        if eval "$2"; then kill -"$1" -- "-$run" 2>/dev/null || true; break; fi
        kill -0 "$run" 2>/dev/null || break
        sleep 0.01
    done
    wait "$run" 2>/dev/null || true
}
moments=()
missed=()
for moment in "${carry_moments[@]}"; do
    # A run the watch saw too late carried everything over by itself: the moment is tried again,
    # up to three times (a loaded machine looks at far fewer times).
    for try in 1 2 3; do
        hit=""
        earlier_layout
        case ${moment#*:} in
        # A work folder of the copy, in the engines' folder.
        copying) interrupted_run TERM '[ -n "$(find "$root/state/engines" -maxdepth 1 -name "carry-*" -print -quit)" ]' ;;
        between) interrupted_run KILL '{ [ -e "$dbs/${carried[0]}" ] && [ -e "$data/${carried[1]}" ]; } || { [ -e "$dbs/${carried[1]}" ] && [ -e "$data/${carried[0]}" ]; }' ;;
        # A database's copy under its name in the instance's folder, the old file still in the data
        # folder.
        switched) interrupted_run KILL '[ -e "$dbs/${carried[0]}" ] && [ -e "$data/${carried[0]}" ] || { [ -e "$dbs/${carried[1]}" ] && [ -e "$data/${carried[1]}" ]; }' ;;
        esac
        if [ -n "$(find "$data" -iname '*.fdb' -print)" ]; then
            moments+=("${moment}")
            hit=1
            # A run ended by a signal once the instance serves its own folder alone says so.
            [ "${moment%%:*}" = KILL ] || grep -q "now opens databases in $dbs alone: those still in $data are served again once this step has run to its end" "$root/installer.err" ||
                fail "the run ended by ${moment%%:*} does not say the databases left in the data folder wait: $(cat "$root/installer.err")"
        fi
        installer || fail "the installer after an interruption ($moment): $(cat "$root/installer.err")"
        carried_over "$moment"
        [ -z "$hit" ] || break
        [ "$try" -lt 3 ] || missed+=("$moment")
    done
done
[ "${#missed[@]}" = 0 ] || fail "the interruptions came too late, three times each, to leave anything to carry over: ${missed[*]}"

passed="carried over from the earlier layout after interruptions at ${moments[*]}"
