# Helpers for the scripts that run the real tool through tarvo_k7_sim: sourced, not run,
# by a script that has set `harness` and `tool` (the two programs' paths).
#
# Sourcing gives the script its work directory, $work, and the clean-up at its end: the
# harness it runs in the background, the tool, an X server of its own, and what a killed
# harness cannot clear away itself (its umockdev testbed, the window's runtime directory).

work=$(mktemp -d)
harness_pid=
app_pid=
display_pid=
left_behind=()  # what the harness running now removes when it ends by itself
failures=0

# A check's outcome, counted in `failures`.
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# The closing line, "all NAME checks passed" or how many failed, and the exit status.
finish_checks() {
  ((failures == 0)) && echo "all $1 checks passed" || echo "$failures $1 check(s) failed" >&2
  exit $((failures > 0))
}

# The commands the cable received, in order, from a harness log.
commands() { awk '$3 ~ /^m/ { printf "%s%s", sep, $3; sep = " " } END { print "" }' "$1"; }
# The log line of the last command.
last_command() { awk '$3 ~ /^m/ { line = $0 } END { print line }' "$1"; }

# A process that still runs (a zombie waiting for its reaper counts as ended).
alive() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) && [[ -n $state && $state != Z ]]
}

# Waits until process $1 has ended (at most $2 s); false if it still runs.
wait_gone() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    alive "$1" || return 0
    sleep 0.1
  done
  ! alive "$1"
}

# Waits until the log holds a line matching $2 (at most $3 s).
wait_for() {
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    grep -qE -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Waits until the cable has received exactly the commands $2 (at most $3 s).
wait_for_commands() {
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    [[ $(commands "$1") == "$2" ]] && return 0
    sleep 0.1
  done
  return 1
}

# The process id of the tool that the harness started, from its log.
tool_pid() { sed -nE 's/.*started .* \(pid ([0-9]+)\)/\1/p' "$1"; }

# start_harness NAME [harness options...]: the harness runs the tool in the background,
# logging to $work/NAME.log, its own output in $work/NAME.out. Once the tool has started,
# sets harness_pid and app_pid; false if it did not start within 20 s.
start_harness() {
  local name=$1
  shift
  "$harness" --app "$tool" --no-console --log "$work/$name.log" "$@" </dev/null >"$work/$name.out" 2>&1 &
  harness_pid=$!
  wait_for "$work/$name.log" 'started .* \(pid [0-9]+\)' 20 || return 1
  app_pid=$(tool_pid "$work/$name.log")
  # The testbed and the runtime directory the harness made for the tool, from the tool's
  # environment (a runtime directory of the session's own is not the harness's).
  local testbed runtime
  testbed=$(environment_of "$app_pid" UMOCKDEV_DIR)
  runtime=$(environment_of "$app_pid" XDG_RUNTIME_DIR)
  local temporary=${TMPDIR:-/tmp}
  [[ $testbed == "$temporary"/umockdev.* ]] && left_behind+=("$testbed")
  [[ $runtime == "$temporary"/tarvo_k7_sim-runtime-* ]] && left_behind+=("$runtime")
  return 0
}

# environment_of PID NAME: the variable's value in the process's environment.
environment_of() { tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | sed -n "s/^$2=//p"; }

# end_harness [SECONDS]: waits for the harness to end by itself (at most SECONDS, 0 by
# default), kills it after that, and the tool if it outlives it; sets harness_code (empty
# when the script has waited for the harness itself and cleared harness_pid). A killed
# harness leaves its testbed and the runtime directory: they are removed.
end_harness() {
  harness_code=
  if [[ -n $harness_pid ]]; then
    wait_gone "$harness_pid" "${1:-0}" || kill -KILL "$harness_pid" 2>/dev/null
    wait "$harness_pid" 2>/dev/null
    harness_code=$?
    harness_pid=
  fi
  # The tool gets SIGTERM when its harness dies, and switches the supply off first.
  if [[ -n $app_pid ]] && ! wait_gone "$app_pid" 5; then
    kill -KILL "$app_pid" 2>/dev/null
  fi
  app_pid=
  ((${#left_behind[@]})) && rm -rf "${left_behind[@]}"
  left_behind=()
}

# start_display NAME: an X server for one run alone; it tells its display number once it
# is ready. Sets display_pid and DISPLAY; false if it did not start within 10 s.
start_display() {
  local number=$work/$1.display i
  Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$number" 2>"$work/$1.xvfb" &
  display_pid=$!
  for ((i = 0; i < 100; i++)); do
    [[ -s $number ]] && break
    sleep 0.1
  done
  [[ -s $number ]] || { fail "$1: Xvfb did not start: $(cat "$work/$1.xvfb")"; kill_display; return 1; }
  export DISPLAY=":$(head -n 1 "$number")"
}

# Kills the X server of start_display at once, as a display server that crashes.
kill_display() {
  [[ -n $display_pid ]] || return 0
  kill -KILL "$display_pid" 2>/dev/null
  wait "$display_pid" 2>/dev/null
  display_pid=
}

clean_up() {
  end_harness
  kill_display
  rm -rf "$work"
}
trap clean_up EXIT
