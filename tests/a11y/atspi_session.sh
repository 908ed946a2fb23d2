#!/usr/bin/env bash
# Runs a command as on a desktop where a screen reader listens: on a virtual X display,
# inside a private D-Bus session whose AT-SPI accessibility bus is up, with Qt told to
# join it. Afterwards no process of that session may be left: stragglers are ended and
# the run fails.
#   atspi_session.sh SECONDS COMMAND [ARGS...]
set -uo pipefail

if [[ ${1:-} == --inside ]]; then
  shift
  # The bus launcher is started on demand: ask it for the bus address once.
  if ! address=$(timeout 15 dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress); then
    echo "atspi_session: the AT-SPI bus did not come up" >&2
    exit 1
  fi
  # So is the registry daemon, which has been seen to die as it starts under load ("Cannot
  # open default display"): ask until one answers, so the command finds a registry that stays.
  for ((try = 1; ; try++)); do
    timeout 15 dbus-send --bus="${address// /}" --print-reply --dest=org.a11y.atspi.Registry \
      /org/a11y/atspi/registry org.a11y.atspi.Registry.GetRegisteredEvents >/dev/null && break
    if ((try == 10)); then
      echo "atspi_session: the AT-SPI registry did not come up" >&2
      exit 1
    fi
    sleep 0.5
  done
  exec "$@"
fi

limit=$1
shift
work=$(mktemp -d)
chmod 700 "$work"
# Every process of the session inherits this mark, so none can slip away unseen.
mark="tarvo-atspi-$$-$RANDOM"

# Processes that carry the mark and have not ended (zombies have ended).
marked() {
  local file pid state
  for file in /proc/[0-9]*/environ; do
    pid=${file#/proc/}
    pid=${pid%/environ}
    grep -qzx "TARVO_ATSPI_SESSION=$mark" "$file" 2>/dev/null || continue
    state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null) || continue
    [[ $state != Z ]] && echo "$pid"
  done
}

env TARVO_ATSPI_SESSION="$mark" XDG_RUNTIME_DIR="$work" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
  timeout -k 5 "$limit" xvfb-run -a dbus-run-session -- "$0" --inside "$@"
code=$?
((code == 124 || code == 137)) && echo "atspi_session: stopped after $limit s" >&2

# The session's bus daemons end with it; give them a moment, then end what is left.
left=()
for ((i = 0; i < 50; i++)); do
  mapfile -t left < <(marked)
  ((${#left[@]} == 0)) && break
  sleep 0.1
done
if ((${#left[@]})); then
  for pid in "${left[@]}"; do
    echo "atspi_session: left behind: $pid $(cat "/proc/$pid/comm" 2>/dev/null)" >&2
    kill -KILL "$pid" 2>/dev/null
  done
  code=1
fi
rm -rf "$work"
exit "$code"
