#!/usr/bin/env bash
# The Windows installers as a user meets them: made by scripts/package --windows (one MSI
# for 32-bit and one for 64-bit Windows), read with msiinfo, then installed, upgraded and
# removed with msiexec /qn in a fresh 64-bit Wine prefix: the programs land in Program
# Files, the Start menu shortcut and the uninstall entry appear, a newer version replaces
# the older one, and removing leaves nothing behind.
#   test_windows_msi.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
failures=0
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
upgrade_code='{6B0E7A52-3C1D-4F8E-9A27-5D4C1B8E0F63}'

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# A prefix of its own, no display, no Mono or Gecko prompts, no preload of the caller.
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY LD_PRELOAD
cleanup() {
  [[ -d $WINEPREFIX ]] && "$wineserver" -k 2>/dev/null && "$wineserver" -w 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if ! "$source_dir/scripts/package" --windows >"$work/package.log" 2>&1; then
  tail -n 30 "$work/package.log" >&2
  echo "FAIL: scripts/package --windows failed" >&2
  exit 1
fi
msi32=$(grep -- '-x86\.msi$' "$work/package.log" | tail -n 1)
msi64=$(grep -- '-x64\.msi$' "$work/package.log" | tail -n 1)
[[ -f $msi32 && -f $msi64 ]] || { echo "FAIL: no MSI made: $(tail -n 3 "$work/package.log")" >&2; exit 1; }
pass "scripts/package --windows made $(basename "$msi32") and $(basename "$msi64")"
built=$(dirname "$msi64")/programs
version=$(sed -n 's/^project(tarvo_k7_power VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")

# --- what the packages hold -------------------------------------------------------------
# table MSI NAME: the table's rows, without msiinfo's three header lines.
table() { msiinfo export "$1" "$2" 2>/dev/null | tr -d '\r' | tail -n +4; }
property() { table "$1" Property | awk -F'\t' -v name="$2" '$1 == name { print $2 }'; }
for case in "$msi32:win32:Intel;1033" "$msi64:win64:x64;1033"; do
  IFS=: read -r msi arch template <<<"$case"
  label=$(basename "$msi")
  [[ $(msiinfo suminfo "$msi" | sed -n 's/^Template: //p') == "$template" ]] &&
    pass "$label is for $template" || fail "$label: $(msiinfo suminfo "$msi" | grep Template)"
  [[ $(property "$msi" ProductName) == "Tarvo K7 Power" && $(property "$msi" ProductVersion) == "$version" &&
     $(property "$msi" UpgradeCode) == "$upgrade_code" ]] &&
    pass "$label: Tarvo K7 Power $version, with the fixed upgrade code" ||
    fail "$label: name, version or upgrade code: $(table "$msi" Property | grep -E '^(ProductName|ProductVersion|UpgradeCode)')"
  expected=$(cd "$built/$arch" && ls -- *.exe | sort)
  [[ $(table "$msi" File | cut -f3 | sort) == "$expected" ]] &&
    pass "$label installs exactly the programs built for users: $(echo $expected)" ||
    fail "$label installs $(table "$msi" File | cut -f3 | tr '\n' ' ') instead of: $(echo $expected)"
  licence=$(table "$msi" Control | awk -F'\t' '$1 == "LicenceDialog" && $3 == "ScrollableText" { print $10 }')
  plain=$(tr -s ' \n' ' ' <"$source_dir/LICENSE" | sed 's/ $//')
  shown=$(sed -e 's/\\par/ /g' -e 's/^.*\\fs16 //' -e 's/}$//' -e 's/\\\([{}\\]\)/\1/g' <<<"$licence" | tr -s ' ')
  [[ ${shown% } == "$plain" ]] && pass "$label shows the project's licence before installing" ||
    fail "$label's licence page differs from LICENSE: $shown"
  table "$msi" InstallUISequence | grep -q $'^LicenceDialog\tNOT Installed\t' &&
    pass "$label: the licence page is in the installation's sequence" || fail "$label: the licence page is never shown"
done

# The shortcut goes to the window program. While the cross build has none yet, a stand-in
# under its name (the command-line program) takes its place in the upgrade package.
upgrade_dir=$work/upgrade-programs
cp -r "$built/win64" "$upgrade_dir"
[[ -f $upgrade_dir/tarvo_k7_power.exe ]] || cp "$upgrade_dir/tarvo_k7_ctl.exe" "$upgrade_dir/tarvo_k7_power.exe"
newer=$(printf '%s.%02d' "${version%.*}" $((10#${version##*.} + 1)))
upgrade=$work/tarvo_k7_power-$newer-x64.msi
"$source_dir/packaging/windows/make-msi" "$upgrade_dir" x64 "$newer" "$upgrade" ||
  { echo "FAIL: make-msi could not build the upgrade $newer" >&2; exit 1; }

# --- installed, upgraded and removed under Wine ------------------------------------------
"$wine" wineboot -i >/dev/null 2>&1 && "$wineserver" -w || { echo "FAIL: Wine could not boot a prefix" >&2; exit 1; }
drive=$WINEPREFIX/drive_c
# The Start menu of all users, where Windows puts it for a per-machine package; Wine 8 puts
# it into the user's own Start menu instead.
shortcuts=("$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarvo K7 Power.lnk"
           "$drive/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tarvo K7 Power.lnk")
shortcut_left() { local link; for link in "${shortcuts[@]}"; do [[ -e $link ]] && echo "$link"; done; }
# The shortcut, and that it leads to the window program installed in the package's
# folder ($folder: Program Files, or Program Files (x86) for the 32-bit package).
has_shortcut() {
  local link
  link=$(shortcut_left | head -n 1)
  [[ -n $link ]] && strings -a "$link" | grep -qF "C:\\$folder\\Tarvo K7 Power\\tarvo_k7_power.exe"
}
windows_path() { echo "Z:${1//\//\\}"; }
msiexec() { "$wine" msiexec "$@" >"$work/msiexec.log" 2>&1; local code=$?; "$wineserver" -w; return $code; }
# The uninstall entries whose DisplayName is Tarvo K7 Power, as "version" lines; those of
# 32-bit packages are in the 32-bit view of the registry.
entries() {
  for view in Software Software\\Wow6432Node; do
    "$wine" reg query "HKLM\\$view\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null
  done | tr -d '\r' |
    awk '/^HKEY/ { name = ""; version = "" } $1 == "DisplayName" { $1 = $2 = ""; name = substr($0, 3) }
         $1 == "DisplayVersion" { version = $3 } name == "Tarvo K7 Power" && version != "" { print version; name = "" }'
}
# installed FOLDER PROGRAM...: every program is in the folder and nothing else.
installed() {
  local folder=$1
  shift
  [[ -d $folder && $(cd "$folder" && ls | sort) == "$(printf '%s\n' "$@" | sort)" ]]
}

for case in "$msi64:Program Files:win64" "$msi32:Program Files (x86):win32"; do
  IFS=: read -r msi folder arch <<<"$case"
  label=$(basename "$msi")
  target="$drive/$folder/Tarvo K7 Power"
  mapfile -t programs < <(cd "$built/$arch" && ls -- *.exe)
  if msiexec /i "$(windows_path "$msi")" /qn; then pass "msiexec /i $label /qn"; else
    fail "msiexec /i $label: $(tail -n 5 "$work/msiexec.log")"; continue; fi
  installed "$target" "${programs[@]}" && pass "$label put ${programs[*]} into $folder\\Tarvo K7 Power" ||
    fail "$folder\\Tarvo K7 Power holds: $(ls "$target" 2>&1)"
  [[ $(entries) == "$version" ]] && pass "one uninstall entry, Tarvo K7 Power $version" ||
    fail "uninstall entries: $(entries | tr '\n' ' ')"
  if [[ -f $built/$arch/tarvo_k7_power.exe ]]; then
    has_shortcut && pass "the Start menu has Tarvo K7 Power, to the window program" ||
      fail "no Start menu shortcut to the window program: $(shortcut_left)"
  else
    [[ -z $(shortcut_left) ]] && pass "no window program yet, so no Start menu shortcut" ||
      fail "a shortcut to no program: $(shortcut_left)"
  fi
  if [[ $arch == win64 ]]; then
    reply=$("$wine" "$target/tarvo_k7_ctl.exe" --version 2>&1 | tr -d '\r')
    [[ $reply == "tarvo_k7_ctl $version" ]] && pass "the installed tarvo_k7_ctl.exe runs: $reply" ||
      fail "the installed tarvo_k7_ctl.exe --version: $reply"
    # A newer version replaces this one: one entry, the newer programs, the shortcut.
    if msiexec /i "$(windows_path "$upgrade")" /qn; then pass "msiexec /i of version $newer over $version"; else
      fail "the upgrade to $newer: $(tail -n 5 "$work/msiexec.log")"; fi
    [[ $(entries) == "$newer" ]] && pass "$newer replaced $version: one uninstall entry" ||
      fail "after the upgrade, uninstall entries: $(entries | tr '\n' ' ')"
    installed "$target" $(cd "$upgrade_dir" && ls) && has_shortcut &&
      pass "the upgrade's programs and the Start menu shortcut \"Tarvo K7 Power\" to the window program are in place" ||
      fail "after the upgrade: $(ls "$target" 2>&1), shortcut: $(shortcut_left)"
    msi=$upgrade
  fi
  if msiexec /x "$(windows_path "$msi")" /qn; then pass "msiexec /x $(basename "$msi") /qn"; else
    fail "msiexec /x: $(tail -n 5 "$work/msiexec.log")"; fi
  [[ ! -e $target && -z $(shortcut_left) && -z $(entries) ]] && pass "nothing of $label is left" ||
    fail "left behind: $(ls "$target" 2>&1) shortcut: $(shortcut_left) entries: $(entries)"
done

((failures == 0)) && echo "all Windows installer checks passed" || echo "$failures Windows installer check(s) failed" >&2
exit $((failures > 0))
