#!/usr/bin/env bash
# End to end: the real tarvo_k7_power, started by tarvo_k7_sim against the simulated
# cable, worked through its window on an X server (run under xvfb-run).
#   demo_end_to_end.sh HARNESS TOOL
set -uo pipefail
harness=$1
tool=$2
source "$(dirname "$0")/harness_lib.sh"
trap '' PIPE  # a harness that ended early makes the console writes fail, not this script

# A screenshot that shows a window, not an empty or single-colour area.
check_picture() {
  local deviation colours
  [[ -s $1 ]] || { fail "$2: no screenshot"; return; }
  deviation=$(convert "$1" -format '%[fx:standard_deviation]' info:)
  colours=$(convert "$1" -format '%k' info:)
  if awk -v d="$deviation" 'BEGIN { exit !(d > 0.05) }' && ((colours > 2)); then
    pass "$2: screenshot shows the window (deviation $deviation, $colours colours)"
  else
    fail "$2: screenshot looks blank (deviation $deviation, $colours colours)"
  fi
}

# run NAME RELAY [options...]: one run that ends after its screenshot.
run() {
  local name=$1 relay=$2
  shift 2
  "$harness" --app "$tool" --no-pacing --relay "$relay" --screenshot "$work/$name.png" \
    --exit-after-screenshot --log "$work/$name.log" "$@" </dev/null >"$work/$name.out" 2>&1
  local code=$?
  ((code == 0)) || fail "$name: harness ended with $code: $(tail -n 5 "$work/$name.out")"
}

# expect_commands NAME "mI mV ..."
expect_commands() {
  local got
  got=$(commands "$work/$1.log")
  if [[ $got == "$2" ]]; then
    pass "$1: cable received '$got'"
  else
    fail "$1: cable received '$got', expected '$2'"
    cat "$work/$1.log" >&2
  fi
}

# --- ready: the cable listed, nothing sent before the user clicks -------------
XDG_RUNTIME_DIR='' run ready phase2-unpowered
expect_commands ready ""
check_picture "$work/ready.png" ready
# A session without a runtime directory (a root shell, CI): the harness gives the window one.
grep -q 'XDG_RUNTIME_DIR' "$work/ready.out" && fail "ready: the toolkit's runtime directory notice: $(grep XDG_RUNTIME_DIR "$work/ready.out")" ||
  pass "ready: no notice about the toolkit's runtime directory"

# --- unpowered phase 2 relay: the tool switches the supply on ------------------
# The harness stops the tool after the screenshot (SIGTERM), which switches the supply off.
run unpowered phase2-unpowered --activate
expect_commands unpowered "mI mV mA mU m9 mA mU m0 mA mU"
if grep -E '^ *[0-9]+ ms  m' "$work/unpowered.log" | grep -qv 'DTR=off'; then
  fail "unpowered: a command arrived with DTR on"
else
  pass "unpowered: DTR off on every command"
fi
line=$(grep -E '^ *[0-9]+ ms  m' "$work/unpowered.log" | sed -n 7p)
if [[ $line == *"mU  DTR=off  supply=10.4V  pin9=10.4V  DSR=on" ]]; then
  pass "unpowered: supply on at 10.4 V, relay answers on DSR"
else
  fail "unpowered: state after Activate '$line'"
fi
line=$(last_command "$work/unpowered.log")
[[ $line == *"supply=off"* ]] && pass "unpowered: supply off when the tool was stopped" ||
  fail "unpowered: last state '$line'"
check_picture "$work/unpowered.png" unpowered

# --- phase 2 relay with its own supply: left alone ----------------------------
run own phase2-own --activate
expect_commands own "mI mV mA mU"
line=$(last_command "$work/own.log")
[[ $line == *"supply=off  pin9=9.0V  DSR=on" ]] && pass "own: supply left off" ||
  fail "own: last state '$line'"
check_picture "$work/own.png" own

# The two verdicts look different on screen.
difference=$(compare -metric AE "$work/unpowered.png" "$work/own.png" null: 2>&1)
[[ $difference =~ ^[0-9]+$ ]] && ((difference > 100)) &&
  pass "the two verdicts differ on screen ($difference pixels)" ||
  fail "the windows after both verdicts look alike ($difference)"

# --- console: pull the cable out, plug it in again, activate, quit ------------
mkfifo "$work/console"
"$harness" --app "$tool" --no-pacing --log "$work/console.log" <"$work/console" >"$work/console.out" 2>&1 &
harness_pid=$!
exec 3<>"$work/console"  # read-write: never blocks, even when the harness is gone
echo unplug >&3
echo plug >&3
echo activate >&3
wait_for "$work/console.log" 'clicked Activate' 20 &&
  wait_for_commands "$work/console.log" "mI mV mA mU m9 mA mU" 10
echo status >&3
echo quit >&3
exec 3>&-
wait "$harness_pid"
code=$?
((code == 0)) || fail "console: harness ended with $code"
# Quit stops the tool with SIGTERM, which switches the supply off first.
expect_commands console "mI mV mA mU m9 mA mU m0 mA mU"
grep -q 'pulled out of /dev/ttyUSB0' "$work/console.log" && grep -q 'plugged in on /dev/ttyUSB1' "$work/console.log" &&
  pass "console: the cable came back as ttyUSB1" || fail "console: no replug as ttyUSB1"
grep -q '^supply 10.4V' "$work/console.out" && pass "console: status shows the supply on" ||
  fail "console: status did not show the supply on: $(cat "$work/console.out")"
grep -q -- '-- the tool was stopped' "$work/console.log" && pass "console: quit stopped the tool" ||
  fail "console: quit did not stop the tool"

# --- tarvo_k7_ctl through the harness (--ctl), as scripts/run offers it --------
"$harness" --no-pacing --relay phase2-unpowered --log "$work/ctl.log" --ctl --json activate \
  </dev/null >"$work/ctl.out" 2>"$work/ctl.err"
code=$?
((code == 0)) && pass "ctl: activate ended with tarvo_k7_ctl's status 0" ||
  fail "ctl: activate ended with $code: $(tail -n 5 "$work/ctl.err")"
outcome=$(python3 -c 'import json, sys; print(json.load(sys.stdin)["outcome"])' <"$work/ctl.out" 2>&1)
[[ $outcome == ready ]] && pass "ctl: standard output holds only the JSON object, outcome ready" ||
  fail "ctl: standard output is not one JSON object with outcome ready: $outcome"
expect_commands ctl "mI mV mA mU m9 mA mU"
# Without --log the cable's log goes to standard error, beside the program's progress.
"$harness" --no-pacing --relay none --ctl status </dev/null >"$work/ctl-status.out" 2>"$work/ctl-status.err"
code=$?
[[ $code == 1 && $(head -n 1 "$work/ctl-status.out") == "Cable not connected or unpowered device connected" ]] &&
  grep -q "then run tarvo_k7_ctl activate" "$work/ctl-status.out" &&
  pass "ctl: status of a cable with nothing on it, exit status 1" ||
  fail "ctl: status ended with $code, printed '$(<"$work/ctl-status.out")'"
[[ $(commands "$work/ctl-status.err") == "mI mV mA mU" ]] && grep -q '^identifying the cable' "$work/ctl-status.err" &&
  pass "ctl: the cable's log and the progress on standard error" ||
  fail "ctl: standard error was $(cat "$work/ctl-status.err")"

# --- the tool never outlives the harness --------------------------------------
for signal in TERM KILL; do
  if ! start_harness "$signal" --no-pacing; then
    fail "$signal: the tool did not start"
    end_harness
    continue
  fi
  sleep 1
  kill "-$signal" "$harness_pid"
  wait "$harness_pid" 2>/dev/null
  harness_pid=
  wait_gone "$app_pid" 5 && pass "$signal: the tool ended with the harness" ||
    fail "$signal: the tool (pid $app_pid) outlived the harness"
  end_harness  # a killed harness cannot clear its testbed away, nor the window's runtime directory
done

finish_checks end-to-end
