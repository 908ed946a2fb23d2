# Helpers for the scripts that run the real tool through tarvo_k7_sim: sourced, not run.

# A check's outcome; the caller counts `failures` (set to 0 before sourcing this).
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# The commands the cable received, in order, from a harness log.
commands() { awk '$3 ~ /^m/ { printf "%s%s", sep, $3; sep = " " } END { print "" }' "$1"; }
# The log line of the last command.
last_command() { awk '$3 ~ /^m/ { line = $0 } END { print line }' "$1"; }

# A process that still runs (a zombie waiting for its reaper counts as ended).
alive() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) && [[ -n $state && $state != Z ]]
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
