#!/usr/bin/env bash
# The display goes away under a running window (an ssh -X session that drops, a display
# server that crashes): the real tarvo_k7_power, started by tarvo_k7_sim on an X server of
# its own with its supply switched on by Activate, loses that X server. Qt ends the program
# at once; the supply must be off before it ends, and the program must not hang.
#   display_loss.sh HARNESS TOOL
set -uo pipefail
harness=$1
tool=$2
work=$(mktemp -d)
harness_pid=
xvfb_pid=
cleanup() {
  [[ -n $harness_pid ]] && kill -KILL "$harness_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill -KILL "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0

source "$(dirname "$0")/harness_lib.sh"

supply_on="mI mV mA mU m9 mA mU"

# An X server for this run alone; it tells its display number once it is ready.
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
[[ -s $work/display ]] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.err")" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

DISPLAY=$DISPLAY "$harness" --app "$tool" --relay phase2-unpowered --activate --no-console --no-pacing \
  --log "$work/cable.log" </dev/null >"$work/harness.out" 2>&1 &
harness_pid=$!
if ! wait_for "$work/cable.log" 'started .* \(pid [0-9]+\)' 20 ||
  ! wait_for_commands "$work/cable.log" "$supply_on" 30; then
  fail "the supply was not switched on: '$(commands "$work/cable.log")'"
  exit 1
fi
pid=$(tool_pid "$work/cable.log")
sleep 0.5  # Activate's run is over: the window idles with the supply on

kill -KILL "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=

for ((i = 0; i < 150; i++)); do
  alive "$pid" || break
  sleep 0.1
done
if alive "$pid"; then
  fail "the tool (pid $pid) still runs 15 s after its display went away"
  kill -KILL "$pid"
fi
for ((i = 0; i < 50; i++)); do
  alive "$harness_pid" || break
  sleep 0.1
done
kill -KILL "$harness_pid" 2>/dev/null
wait "$harness_pid" 2>/dev/null
harness_pid=

got=$(commands "$work/cable.log")
[[ $got == "$supply_on m0 mA mU" ]] && pass "the cable received '$got'" ||
  fail "the cable received '$got', expected '$supply_on m0 mA mU'"
[[ $(last_command "$work/cable.log") == *"supply=off"* ]] && pass "the supply is off" ||
  fail "last state '$(last_command "$work/cable.log")'"
grep -q "the tool ended (exit code 1)" "$work/cable.log" && pass "the tool ended with exit code 1, as Qt ends it" ||
  fail "the tool's end: $(grep -- 'ended' "$work/cable.log" | tail -n 2)"

((failures == 0)) && echo "all display-loss checks passed" || {
  echo "$failures display-loss check(s) failed" >&2
  sed 's/^/  tool: /' "$work/harness.out" >&2
}
exit $((failures > 0))
