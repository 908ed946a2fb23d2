#!/usr/bin/env bash
# The console's hold and release: another program holds the cable's port, as the relay's
# serial software does once Activate has powered the relay. The real tarvo_k7_power,
# started by tarvo_k7_sim, then cannot switch the supply off as it ends, and says so; once
# the port is released, it can (run under xvfb-run).
#   port_held.sh HARNESS TOOL
set -uo pipefail
harness=$1
tool=$2
source "$(dirname "$0")/harness_lib.sh"
trap '' PIPE  # a harness that ended early makes the console writes fail, not this script

supply_on="mI mV mA mU m9 mA mU"

# console NAME COMMAND...: a harness whose console gets the commands, one a line, each once
# the log shows that the one before has had its effect (the pattern after each "@").
# Ends with quit and waits for the harness.
console() {
  local name=$1 step
  shift
  mkfifo "$work/$name.in"
  "$harness" --app "$tool" --no-pacing --relay phase2-unpowered --log "$work/$name.log" \
    <"$work/$name.in" >"$work/$name.out" 2>&1 &
  harness_pid=$!
  exec 3<>"$work/$name.in"  # read-write: never blocks, even when the harness is gone
  # Until the harness has opened its end, closing ours would leave it waiting for a writer.
  for step in "@started .* \(pid [0-9]+\)" "$@"; do
    if [[ $step == @* ]]; then
      wait_for "$work/$name.log" "${step#@}" 30 || fail "$name: no '${step#@}' in the log: $(tail -n 5 "$work/$name.log")"
    else
      echo "$step" >&3
    fi
  done
  echo quit >&3
  exec 3>&-
  wait_gone "$harness_pid" 20 || fail "$name: the harness still runs 20 s after quit"
  end_harness
}

# --- held when the tool ends: the switch-off cannot reach the cable, and it says so ----
console held activate "@^ *[0-9]+ ms  mU .*supply=10.4V" hold "@held open" status
got=$(commands "$work/held.log")
[[ $got == "$supply_on" ]] && pass "held: nothing reached the cable after the hold ('$got')" ||
  fail "held: the cable received '$got', expected '$supply_on'"
[[ $(last_command "$work/held.log") == *"supply=10.4V"* ]] && pass "held: the supply stays on" ||
  fail "held: last state '$(last_command "$work/held.log")'"
grep -q "^cable on /dev/ttyUSB0, port closed, held" "$work/held.out" && pass "held: status shows the hold" ||
  fail "held: status did not show the hold: $(cat "$work/held.out")"
grep -q "still on: switching it off did not reach the TARVO K7 USB cable" "$work/held.out" &&
  pass "held: the tool said the supply is still on" || fail "held: no word on the supply: $(tail -n 5 "$work/held.out")"
grep -q "Held by tarvo_k7_sim" "$work/held.out" && pass "held: the tool named the program that holds the port" ||
  fail "held: the holder was not named: $(tail -n 5 "$work/held.out")"

# --- released before the tool ends: the supply goes off as usual ---------------------
console released activate "@^ *[0-9]+ ms  mU .*supply=10.4V" hold "@held open" release "@released"
got=$(commands "$work/released.log")
[[ $got == "$supply_on m0 mA mU" ]] && pass "released: the supply went off ('$got')" ||
  fail "released: the cable received '$got', expected '$supply_on m0 mA mU'"

# --- words the console does not take -------------------------------------------------
console wrong "hold ttyUSB7" "release ttyS0"
grep -q "no port ttyUSB7 on the bench; present: ttyS0 ttyUSB0" "$work/wrong.out" &&
  grep -q "/dev/ttyS0 was not held" "$work/wrong.out" && pass "wrong: a port that is not there, one not held" ||
  fail "wrong: the console said $(cat "$work/wrong.out")"

finish_checks port-held
