#!/usr/bin/env bash
# The display goes away under a running window (an ssh -X session that drops, a display
# server that crashes): the real tarvo_k7_power, started by tarvo_k7_sim on an X server of
# its own, loses that X server with its supply switched on by Activate, or while Activate
# runs. Qt ends the program at once (exit code 1); the supply must be off before it ends.
#   display_loss.sh HARNESS TOOL
set -uo pipefail
harness=$1
tool=$2
source "$(dirname "$0")/harness_lib.sh"

supply_on="mI mV mA mU m9 mA mU"

# lose_display NAME READY [harness options...]: the tool runs on its own display, which is
# killed once the command READY (given the cable's log) succeeds; then the tool must end.
# Sets log.
lose_display() {
  local name=$1 ready=$2
  shift 2
  log=$work/$name.log
  start_display "$name" || return 1
  if ! start_harness "$name" --relay phase2-unpowered --activate "$@" || ! "$ready" "$log"; then
    fail "$name: the tool never got ready: '$(commands "$log")'"
    end_harness
    kill_display
    return 1
  fi
  local pid=$app_pid
  kill_display
  wait_gone "$pid" 15 || fail "$name: the tool (pid $pid) still runs 15 s after its display went away"
  end_harness 5
  grep -q "the tool ended (exit code 1)" "$log" && pass "$name: the tool ended with exit code 1, as Qt ends it" ||
    fail "$name: the tool's end: $(grep -- 'ended' "$log" | tail -n 2)"
  [[ $(last_command "$log") == *"supply=off"* ]] && pass "$name: the supply is off" ||
    fail "$name: last state '$(last_command "$log")'"
}

# Activate's run is over: the window idles with the supply on.
supply_is_on() { wait_for_commands "$1" "$supply_on" 30 && sleep 0.5; }
# Activate has just switched the supply on and reads it back (its replies to "mU" come
# late, so that it lasts).
activate_switched_on() { wait_for "$1" '^ *[0-9]+ ms  m9 ' 30; }

# --- idle with the supply on: the close check's switch-off, on a port of its own --------
if lose_display idle supply_is_on --no-pacing; then
  got=$(commands "$log")
  [[ $got == "$supply_on m0 mA mU" ]] && pass "idle: the cable received '$got'" ||
    fail "idle: the cable received '$got', expected '$supply_on m0 mA mU'"
fi

# --- during Activate: the run is cut short; whatever it switched on goes off -------------
# (The cable answered as a TARVO K7 in that run: the switch-off need not ask it again.)
if lose_display during activate_switched_on --no-pacing --fault U:late:300; then
  got=$(commands "$log")
  [[ $got == "mI mV mA mU m9 "*"m0 mA mU" && $got != *"m9 "*"mI"* ]] && pass "during Activate: the cable received '$got'" ||
    fail "during Activate: the cable received '$got', expected Activate up to m9, then m0 mA mU"
fi

((failures == 0)) || cat "$work"/*.out >&2
finish_checks display-loss
