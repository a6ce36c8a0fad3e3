# Sourced by scripts/run and scripts/test, so that their runs stop when their user stops them.
#
#   run_stoppably COMMAND [ARGUMENTS...]
#
# Runs COMMAND (scripts/with-display, or a program that runs it) beside the script and waits for it to
# end; its exit status in `status`. COMMAND stays in the script's process group, so that Ctrl-C in a
# terminal and a KILL to the group (a job runner's time limit) reach it too, and a TERM, INT or HUP to the
# script is passed on to it as a TERM, with which scripts/with-display ends its programs and its Wine,
# frozen or not. The signal that stopped the script, if one did, is in `stopped_by` (INT, TERM or HUP).

pass_the_stop_on() {
    stopped_by=$1
    if [ -n "$stoppable_pid" ]; then
        kill -TERM "$stoppable_pid" 2>/dev/null || true
    fi
}

run_stoppably() {
    local ended=
    stopped_by=
    stoppable_pid=
    trap 'pass_the_stop_on INT' INT
    trap 'pass_the_stop_on TERM' TERM
    trap 'pass_the_stop_on HUP' HUP
    "$@" &
    stoppable_pid=$!
    [ -z "$stopped_by" ] || pass_the_stop_on "$stopped_by"
    # A signal ends the wait early (its trap runs), and the command, told to stop, is waited for again.
    # Without the shell's line about a command that a signal ended: what that means is the caller's to say.
    while [ -z "${ended:-}" ]; do
        status=0
        wait -n -p ended "$stoppable_pid" 2>/dev/null || status=$?
    done
    trap - INT TERM HUP
}
