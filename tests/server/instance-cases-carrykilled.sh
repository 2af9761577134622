# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by firebird-instance-steps.sh (its names are this file's to use): the carry-over from
# the earlier layout interrupted by KILL, between two databases and once a copy took its name in
# the instance's folder before the old file went (the cases: instance-cases-carry.sh).
carry_moments=(KILL:between KILL:switched)
# shellcheck source=/dev/null
. "$source_root/tests/server/instance-cases-carry.sh"
