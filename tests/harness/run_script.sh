#!/usr/bin/env bash
# scripts/run as a user types it: its own output stays on standard error, so what the
# program writes on standard output can be piped on, and without a screen it says where
# the work can be done instead.
#   run_script.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
export TARVO_RUN_BUILD_DIR=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# The README's own example: the JSON object alone on standard output.
"$source_dir/scripts/run" --simulated-cable --no-pacing --relay phase2-unpowered --ctl --json status \
  </dev/null >"$work/status.out" 2>"$work/status.err"
code=$?
((code == 1)) || fail "status ended with $code, not 1 (not ready): $(tail -n 3 "$work/status.err")"
if python3 -m json.tool <"$work/status.out" >/dev/null 2>"$work/json.err"; then
  pass "standard output is one JSON object"
else
  fail "standard output is not JSON ($(cat "$work/json.err")): $(head -c 300 "$work/status.out")"
fi

# The window on the real ports, with no display at all.
env -u DISPLAY -u WAYLAND_DISPLAY "$source_dir/scripts/run" </dev/null >"$work/window.out" 2>"$work/window.err"
code=$?
((code == 1)) || fail "the window without a display ended with $code, not 1"
[[ -s $work/window.out ]] && fail "the window without a display wrote on standard output: $(head -c 300 "$work/window.out")"
if grep -q "needs a screen" "$work/window.err" && grep -q "tarvo_k7_ctl" "$work/window.err" &&
  ! grep -q "xvfb" "$work/window.err"; then
  pass "without a display it points to tarvo_k7_ctl"
else
  fail "without a display it says: $(tail -n 4 "$work/window.err")"
fi

((failures == 0)) && echo "run_script: all passed" || echo "run_script: $failures failed"
exit $((failures > 0))
