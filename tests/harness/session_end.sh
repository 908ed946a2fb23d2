#!/usr/bin/env bash
# The end of the session as a terminal, systemd or kill brings it: the real tarvo_k7_power,
# started by tarvo_k7_sim with its supply switched on by Activate, gets a termination
# signal; the supply must be off before the tool ends (run under xvfb-run).
#   session_end.sh HARNESS TOOL
set -uo pipefail
harness=$1
tool=$2
source "$(dirname "$0")/harness_lib.sh"

supply_on="mI mV mA mU m9 mA mU"

# start_with_supply_on NAME [harness options...]: the tool runs, Activate has switched the
# cable's supply on; sets pid.
start_with_supply_on() {
  local name=$1
  shift
  if ! start_harness "$name" --relay phase2-unpowered --activate "$@" ||
    ! wait_for_commands "$work/$name.log" "$supply_on" 30; then
    fail "$name: the supply was not switched on: '$(commands "$work/$name.log")'"
    end_harness
    return 1
  fi
  pid=$app_pid
}

# finish NAME: waits for the harness, which ends with the tool and passes on its exit
# code; sets code.
finish() {
  wait_gone "$harness_pid" 15
  alive "$pid" && fail "$1: the tool (pid $pid) still runs 15 s on"
  end_harness
  code=$harness_code
}

# The line number of the first log line matching $2.
line_of() { grep -nE -- "$2" "$1" | head -n 1 | cut -d: -f1; }

# --- each signal: the close check switches the supply off, then the tool ends ----
for signal in TERM HUP INT QUIT; do
  start_with_supply_on "$signal" --no-pacing || continue
  kill "-$signal" "$pid"
  finish "$signal"
  log=$work/$signal.log
  number=$(kill -l "$signal")
  got=$(commands "$log")
  [[ $got == "$supply_on m0 mA mU" ]] && pass "$signal: the cable received '$got'" ||
    fail "$signal: the cable received '$got', expected '$supply_on m0 mA mU'"
  [[ $(last_command "$log") == *"supply=off"* ]] && pass "$signal: the supply is off" ||
    fail "$signal: last state '$(last_command "$log")'"
  off_line=$(line_of "$log" '^ *[0-9]+ ms  m0 ')
  end_line=$(line_of "$log" 'the tool ended')
  if [[ -n $off_line && -n $end_line ]] && ((off_line < end_line)); then
    pass "$signal: m0 reached the cable before the tool ended"
  else
    fail "$signal: m0 (line ${off_line:-none}) not before the tool's end (line ${end_line:-none})"
  fi
  [[ $code == $((128 + number)) ]] && grep -q "the tool ended (exit code $code)" "$log" &&
    pass "$signal: the tool ended with exit code $code" ||
    fail "$signal: exit code $code, expected $((128 + number)): $(grep -- '--' "$log" | tail -n 3)"
done

# Replies to "mU" come 300 ms late (still inside the tool's wait for them), so that the
# runs below last long enough for a signal to arrive in the middle of them.
slow=(--no-pacing --fault U:late:300)

# --- a second signal while the supply is being switched off ends the tool at once ----
# The first (SIGTERM) starts the power-off; the second (SIGINT) follows as soon as "m0"
# has arrived. Ending by the program's own exit would give 143; the default action of
# SIGINT gives 130.
if start_with_supply_on twice "${slow[@]}"; then
  kill -TERM "$pid"
  if wait_for "$work/twice.log" '^ *[0-9]+ ms  m0 ' 10; then
    kill -INT "$pid"
  else
    fail "twice: no m0 after the first signal"
  fi
  finish twice
  got=$(commands "$work/twice.log")
  [[ $got == "$supply_on m0"* ]] && pass "twice: the power-off had begun ('$got')" ||
    fail "twice: the cable received '$got'"
  [[ $code == 130 ]] && pass "twice: the second signal ended the tool" || fail "twice: exit code $code, expected 130"
  # Cut off in the middle of its power-off, the window cannot tell what it left: it says so.
  grep -q "stopped at once: the state of the supply on pin 9 is unknown" "$work/twice.out" &&
    pass "twice: the tool said the supply's state is unknown" || fail "twice: no word on the supply: $(tail -n 3 "$work/twice.out")"
fi

# --- a signal while Activate identifies the cable: it stops there, before "m9" ----
# As tarvo_k7_ctl does: the program on its way out switches nothing on. The version reply
# comes late, so that the signal surely comes before the supply command.
for signal in INT TERM; do
  if start_harness "during$signal" --relay phase2-unpowered --activate --no-pacing --fault V:late:500 &&
    wait_for "$work/during$signal.log" '^ *[0-9]+ ms  mV ' 30; then
    pid=$app_pid
    kill "-$signal" "$pid"
    finish "during$signal"
    number=$(kill -l "$signal")
    got=$(commands "$work/during$signal.log")
    [[ $got == "mI mV" ]] && pass "during Activate, $signal: the cable received '$got', no m9" ||
      fail "during Activate, $signal: the cable received '$got', expected 'mI mV'"
    [[ $code == $((128 + number)) ]] && pass "during Activate, $signal: exit code $code" ||
      fail "during Activate, $signal: exit code $code, expected $((128 + number))"
    grep -q "stopped before its supply command, as the signal asked" "$work/during$signal.out" &&
      pass "during Activate, $signal: the tool said it switched nothing" ||
      fail "during Activate, $signal: no word: $(tail -n 3 "$work/during$signal.out")"
  else
    fail "during Activate, $signal: no mV: '$(commands "$work/during$signal.log")'"
    end_harness
  fi
done

finish_checks session-end
