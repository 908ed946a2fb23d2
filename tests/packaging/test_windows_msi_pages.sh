#!/usr/bin/env bash
# The 64-bit Windows installer's pages as a user works them with the keyboard, under Wine
# on an X display (run under xvfb-run), in a fresh prefix: the first run shows the licence,
# whose Install (Return) installs behind a progress page, then a finish page; a second run
# offers Repair (Alt+R), which puts back a lost program, and Remove (Alt+M), which takes the
# programs, the Start menu shortcut and the uninstall entry away, each again with its
# progress and finish pages.
#   test_windows_msi_pages.sh SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/windows_installer_test.sh" "$1"

[[ -n ${DISPLAY:-} ]] || { echo "FAIL: no X display (run under xvfb-run)" >&2; exit 1; }
make_packages
msi=$(grep -- '-x64\.msi$' "$work/package.log" | tail -n 1)
[[ -f $msi ]] || { echo "FAIL: no 64-bit MSI made" >&2; exit 1; }
built=$(dirname "$msi")/programs/win64
boot_prefix
target="$WINEPREFIX/drive_c/Program Files/Tarvo K7 Power"

# The installer's windows, newest last (every page is titled "Tarvo K7 Power Setup").
pages() { xdotool search --name '^Tarvo K7 Power Setup$' 2>/dev/null; }

# run_pages KEYS: runs the package with its interface, sends KEYS to its first page, then
# Return to the newest page until the installer ends (the progress page has no button, the
# finish page's Finish takes Return). Prints how many pages showed; fails when the
# installer fails or takes longer than a minute.
run_pages() {
  local keys=$1 pid first="" seen=() page deadline
  "${wine[@]}" msiexec /i "Z:${msi//\//\\}" >/dev/null 2>&1 &
  pid=$!
  deadline=$((SECONDS + 60))
  while [[ -z $first ]] && ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null; do
    first=$(pages | head -n 1)
    sleep 0.3
  done
  [[ -n $first ]] || { kill "$pid" 2>/dev/null; return 1; }
  seen+=("$first")
  sleep 0.5  # the page takes keys once drawn
  xdotool windowfocus --sync "$first" key --clearmodifiers "$keys" 2>/dev/null
  while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
    for page in $(pages); do
      [[ " ${seen[*]} " == *" $page "* ]] || seen+=("$page")
    done
    page=$(pages | tail -n 1)
    [[ -n $page && $page != "$first" ]] && xdotool windowfocus --sync "$page" key Return 2>/dev/null
    sleep 0.5
  done
  if kill -0 "$pid" 2>/dev/null; then kill "$pid"; return 1; fi
  wait "$pid" || return 1
  "$wineserver" -w
  echo "${#seen[@]}"
}
same_as_built() {
  local program
  for program in "$built"/*.exe; do cmp -s "$target/$(basename "$program")" "$program" || return 1; done
}
entries() {
  "${wine[@]}" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    grep -c 'DisplayName *REG_SZ *Tarvo K7 Power$'
}

# The licence page, Install; then the progress and the finish page.
shown=$(run_pages Return) && same_as_built && [[ $(entries) == 1 ]] &&
  pass "the licence page's Install installed the programs" || fail "installing through the pages: $(ls "$target" 2>&1)"
[[ ${shown:-0} -ge 3 ]] && pass "installing showed $shown pages: licence, progress, finish" ||
  fail "installing showed ${shown:-no} pages, not licence, progress and finish"

# A second run: Repair puts back a lost program.
lost=$(basename "$(ls "$built"/*.exe | head -n 1)")
rm -f "$target/$lost"
shown=$(run_pages alt+r) && same_as_built && [[ $(entries) == 1 ]] &&
  pass "a second run's Repair put back $lost" || fail "the repair left: $(ls "$target" 2>&1)"
[[ ${shown:-0} -ge 3 ]] && pass "repairing showed $shown pages: repair or remove, progress, finish" ||
  fail "repairing showed ${shown:-no} pages"

# A third run: Remove takes everything away.
shown=$(run_pages alt+m) && [[ ! -e $target && $(entries) == 0 ]] &&
  [[ -z $(find "$WINEPREFIX/drive_c" -name 'Tarvo K7 Power.lnk' 2>/dev/null) ]] &&
  pass "a second run's Remove took the programs, the shortcut and the uninstall entry away" ||
  fail "after Remove: $(ls "$target" 2>&1), entries $(entries), $(find "$WINEPREFIX/drive_c" -name 'Tarvo K7 Power.lnk')"
[[ ${shown:-0} -ge 3 ]] && pass "removing showed $shown pages: repair or remove, progress, finish" ||
  fail "removing showed ${shown:-no} pages"

((failures == 0)) && echo "all installer page checks passed" || echo "$failures installer page check(s) failed" >&2
exit $((failures > 0))
