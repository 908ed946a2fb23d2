#!/usr/bin/env bash
# scripts/run as a user types it: its own output stays on standard error, so what the
# program writes on standard output can be piped on, and without a screen it says where
# the work can be done instead.
#   run_script.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
export TARVO_RUN_BUILD_DIR=$2
export JOBS=${JOBS:-4}  # the machine is shared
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

# Everything after --ctl is the program's: a command's --help is its own help, nothing of
# scripts/run's usage before it.
ctl=$TARVO_RUN_BUILD_DIR/ctl/tarvo_k7_ctl
"$source_dir/scripts/run" --simulated-cable --no-pacing --ctl supply --help </dev/null >"$work/help.out" 2>"$work/help.err"
code=$?
if ((code == 0)) && [[ -x $ctl ]] && cmp -s "$work/help.out" <("$ctl" help supply); then
  pass "--ctl supply --help is tarvo_k7_ctl's help supply"
else
  fail "--ctl supply --help ended with $code and printed: $(head -n 3 "$work/help.out")"
fi

# The README says where tarvo_k7_ctl is once scripts/run has built it.
if grep -q 'build/release/ctl/tarvo_k7_ctl' "$source_dir/README.md" && [[ -x $ctl ]]; then
  pass "the README names where tarvo_k7_ctl is built"
else
  fail "the README does not say where scripts/run builds tarvo_k7_ctl (build/release/ctl/tarvo_k7_ctl)"
fi

# The window's trace, made on the simulated bench, is one that --replay takes.
env -u DISPLAY -u WAYLAND_DISPLAY "$source_dir/scripts/run" --simulated-cable --no-pacing --relay phase2-own \
  --trace "$work/window.trace" --activate --screenshot "$work/window.png" --exit-after-screenshot \
  </dev/null >"$work/trace.out" 2>"$work/trace.err"
code=$?
if ((code == 0)) && grep -q $'\tprogram\ttarvo_k7_power ' "$work/window.trace" &&
  grep -q $'\tsend\t"mI"' "$work/window.trace"; then
  pass "--trace FILE: the window wrote its trace on the bench"
else
  fail "--trace FILE ended with $code: $(tail -n 3 "$work/trace.err"); trace: $(head -n 12 "$work/window.trace" 2>&1)"
fi
"$source_dir/scripts/run" --simulated-cable --replay "$work/window.trace" --ctl status \
  </dev/null >"$work/replay.out" 2>"$work/replay.err"
code=$?
if ((code == 0)) && ! grep -q "is not answered" "$work/replay.err"; then
  pass "the window's trace replays: status on the traced cable is ready"
else
  fail "the replay ended with $code: $(grep -m 3 -e replay -e error "$work/replay.err")"
fi

# JOBS sets the build's job count; a JOBS that is no count is refused before anything runs.
real_cmake=$(command -v cmake)
mkdir "$work/bin"
printf '#!/bin/sh\necho "$*" >>"%s"\nexec "%s" "$@"\n' "$work/cmake.args" "$real_cmake" >"$work/bin/cmake"
chmod +x "$work/bin/cmake"
JOBS=3 PATH=$work/bin:$PATH "$source_dir/scripts/run" --simulated-cable --no-pacing --ctl list \
  </dev/null >/dev/null 2>"$work/jobs.err"
if grep -qE -- '^--build .* -j 3$' "$work/cmake.args" 2>/dev/null; then
  pass "JOBS=3: the build runs 3 jobs"
else
  fail "JOBS=3: cmake ran as: $(cat "$work/cmake.args" 2>&1)"
fi
rm -f "$work/cmake.args"
JOBS=four PATH=$work/bin:$PATH "$source_dir/scripts/run" --simulated-cable --ctl list </dev/null >/dev/null 2>"$work/jobs.err"
code=$?
if ((code == 2)) && [[ ! -e $work/cmake.args ]] && grep -q "JOBS is the number of build jobs" "$work/jobs.err"; then
  pass "JOBS=four is refused, nothing built"
else
  fail "JOBS=four ended with $code: $(tail -n 2 "$work/jobs.err")"
fi

((failures == 0)) && echo "run_script: all passed" || echo "run_script: $failures failed"
exit $((failures > 0))
