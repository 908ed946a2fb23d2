#!/usr/bin/env bash
# The Windows installers as a user meets them: made by scripts/package --windows (one MSI
# for 32-bit and one for 64-bit Windows), read with msiinfo, then installed, upgraded and
# removed with msiexec /qn in a fresh 64-bit Wine prefix: the programs land in Program
# Files, the Start menu shortcut and the uninstall entry (with its folder and size) appear,
# the other architecture's package of the same version refuses to install beside it, a
# repair puts back what was lost, a newer version replaces the older one, and removing
# leaves nothing behind. Each package has components of its own, the same in every build.
#   test_windows_msi.sh SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/windows_installer_test.sh" "$1"
unset DISPLAY  # no window: every run is /qn
upgrade_code='{6B0E7A52-3C1D-4F8E-9A27-5D4C1B8E0F63}'

make_packages
msi32=$(grep -- '-x86\.msi$' "$work/package.log" | tail -n 1)
msi64=$(grep -- '-x64\.msi$' "$work/package.log" | tail -n 1)
[[ -f $msi32 && -f $msi64 ]] || { echo "FAIL: no MSI made: $(tail -n 3 "$work/package.log")" >&2; exit 1; }
pass "scripts/package --windows made $(basename "$msi32") and $(basename "$msi64")"
built=$(dirname "$msi64")/programs
version=$(sed -n 's/^project(tarvo_k7_power VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")

# --- what the packages hold -------------------------------------------------------------
# table MSI NAME: the table's rows, without msiinfo's three header lines (it writes a
# table's binary streams into a folder of the table's name, here in the work folder).
table() { (cd "$work" && msiinfo export "$1" "$2" 2>/dev/null) | tr -d '\r' | tail -n +4; }
property() { table "$1" Property | awk -F'\t' -v name="$2" '$1 == name { print $2 }'; }
# sequence MSI TABLE ACTION: where the action runs in that sequence.
sequence() { table "$1" "$2" | awk -F'\t' -v action="$3" '$1 == action { print $3 }'; }
declare -A component_guids

# check_pages MSI: with its interface the package shows the licence, then the progress (a
# bar that follows the installation, while ExecuteAction runs), then a finish page; run again
# once installed, it offers Repair and Remove, whose buttons set what msiexec's own repair
# and removal set, before costing, so that the choice counts as if given on the command line
# (set after costing, a removal unregisters the product but leaves its files behind under
# Wine: test_windows_msi_pages.sh works the pages).
check_pages() {
  local msi=$1 label ui execute
  label=$(basename "$msi")
  ui=$(table "$msi" InstallUISequence)
  execute=$(sequence "$msi" InstallUISequence ExecuteAction)
  [[ -n $execute && $(sequence "$msi" InstallUISequence ProgressDialog) -lt $execute &&
     $(sequence "$msi" InstallUISequence LicenceDialog) -lt $(sequence "$msi" InstallUISequence ProgressDialog) ]] &&
    table "$msi" Dialog | awk -F'\t' '$1 == "ProgressDialog" && $6 % 4 == 1 { found = 1 } END { exit !found }' &&
    table "$msi" EventMapping | grep -qx $'ProgressDialog\tProgressBar\tSetProgress\tProgress' &&
    table "$msi" Control | grep -q $'^ProgressDialog\tProgressBar\tProgressBar\t' &&
    pass "$label: a progress page follows the installation" ||
    fail "$label: no progress page before ExecuteAction ($execute): $(grep -E 'Progress|Licence' <<<"$ui")"
  grep -qx $'FinishDialog\t\t-1' <<<"$ui" &&
    table "$msi" ControlCondition | grep -qx $'FinishDialog\tInstalledTitle\tShow\tNOT Installed' &&
    table "$msi" ControlEvent | grep -q $'^FinishDialog\tFinish\tEndDialog\tReturn\t' &&
    pass "$label: a finish page after success" || fail "$label: no finish page: $(grep -- '-[0-9]$' <<<"$ui")"
  grep -qx $'MaintenanceDialog\tInstalled AND NOT RESUME AND NOT Preselected AND NOT REMOVE\t'"$(sequence "$msi" InstallUISequence MaintenanceDialog)" <<<"$ui" &&
    [[ $(sequence "$msi" InstallUISequence MaintenanceDialog) -lt $(sequence "$msi" InstallUISequence CostInitialize) ]] &&
    table "$msi" ControlEvent | grep -q $'^MaintenanceDialog\tRepair\t\[REINSTALL\]\tALL\t' &&
    table "$msi" ControlEvent | grep -q $'^MaintenanceDialog\tRemove\t\[REMOVE\]\tALL\t' &&
    [[ -z $(property "$msi" ARPNOREPAIR) && -z $(property "$msi" ARPNOREMOVE) ]] &&
    pass "$label: a second run offers Repair and Remove, and so does Add or remove programs" ||
    fail "$label: no repair or remove: $(grep Maintenance <<<"$ui"), ARPNOREPAIR=$(property "$msi" ARPNOREPAIR)"
}

# check_uninstall_entry MSI PROGRAMS_DIR: the entry's icon, its size (the programs, in kB) and
# its folder (INSTALLDIR once costing has resolved it, before the installation is validated).
check_uninstall_entry() {
  local msi=$1 label bytes size
  label=$(basename "$msi")
  bytes=$(cat "$2"/*.exe | wc -c)
  size=$(property "$msi" ARPSIZE)
  [[ $size =~ ^[0-9]+$ && $size -ge $(((bytes + 1023) / 1024)) && $size -le $((bytes / 1024 + 1)) ]] &&
    pass "$label: the uninstall entry's size is the programs' $size kB" || fail "$label: ARPSIZE '$size' for $bytes bytes"
  local location after_costing before_validate
  location=$(table "$msi" CustomAction | awk -F'\t' '$3 == "ARPINSTALLLOCATION" && $2 % 64 == 51 && $4 == "[INSTALLDIR]" { print $1 }')
  after_costing=$(sequence "$msi" InstallExecuteSequence CostFinalize)
  before_validate=$(sequence "$msi" InstallExecuteSequence InstallValidate)
  [[ -n $location && $(sequence "$msi" InstallExecuteSequence "$location") -gt $after_costing &&
     $(sequence "$msi" InstallExecuteSequence "$location") -lt $before_validate ]] &&
    pass "$label: the uninstall entry names the installation folder" ||
    fail "$label: ARPINSTALLLOCATION is not set from INSTALLDIR after costing: $(table "$msi" CustomAction)"
  [[ -n $(property "$msi" ARPPRODUCTICON) ]] && table "$msi" Icon | grep -q "^$(property "$msi" ARPPRODUCTICON)"$'\t' &&
    pass "$label: the uninstall entry has the program's icon" || fail "$label: ARPPRODUCTICON without its icon"
}

# check_refusal MSI: a product of this upgrade code and this very version, already
# installed (from the other architecture's package), is found, and the launch condition then
# stops with a message; a second run of the installed package itself passes (Installed).
check_refusal() {
  local msi=$1 label detected
  label=$(basename "$msi")
  # Attributes: OnlyDetect (2), minimum (256) and maximum (512) included.
  detected=$(table "$msi" Upgrade | awk -F'\t' -v code="$upgrade_code" -v version="$version" \
    '$1 == code && $2 == version && $3 == version && $5 == 770 { print $7 }')
  [[ -n $detected ]] &&
    table "$msi" LaunchCondition | grep -q "^Installed OR NOT $detected"$'\t'"Tarvo K7 Power $version is already installed" &&
    table "$msi" Property | grep -q "^SecureCustomProperties"$'\t'".*$detected" &&
    pass "$label refuses to install beside the same version: $(table "$msi" LaunchCondition | grep "$detected" | cut -f2)" ||
    fail "$label: nothing stops the same version beside it: $(table "$msi" Upgrade | tr '\n' ' ')"
}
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
  check_pages "$msi"
  check_uninstall_entry "$msi" "$built/$arch"
  check_refusal "$msi"
  component_guids[$arch]=$(table "$msi" Component | cut -f2 | sort)
done
# Components of their own: Windows Installer counts a component by its GUID, so one shared
# by both packages is one program for both (and left behind when either is removed).
if [[ -n ${component_guids[win32]} && -n ${component_guids[win64]} ]] &&
   ! grep -qvE '^\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$' <<<"${component_guids[win32]}${component_guids[win64]:+$'\n'}${component_guids[win64]}"; then
  shared=$(comm -12 <(echo "${component_guids[win32]}") <(echo "${component_guids[win64]}"))
  [[ -z $shared ]] && pass "the 32-bit and the 64-bit package have components of their own" ||
    fail "components in both packages: $shared"
else
  fail "component GUIDs missing or malformed: ${component_guids[*]}"
fi
# The same GUIDs in another build of each package.
for case in "$msi32:win32:x86" "$msi64:win64:x64"; do
  IFS=: read -r msi arch platform <<<"$case"
  again=$work/again-$platform.msi
  "$source_dir/packaging/windows/make-msi" "$built/$arch" "$platform" "$version" "$again" 2>/dev/null ||
    { fail "make-msi could not build $platform again"; continue; }
  [[ $(table "$again" Component) == "$(table "$msi" Component)" ]] &&
    pass "a second build of $(basename "$msi") has the same component GUIDs" ||
    fail "the component GUIDs change between builds: $(table "$again" Component | cut -f1,2 | tr '\n' ' ')"
done

# The upgrade package: the same programs under a newer version.
upgrade_dir=$work/upgrade-programs
cp -r "$built/win64" "$upgrade_dir"
newer=$(printf '%s.%02d' "${version%.*}" $((10#${version##*.} + 1)))
upgrade=$work/tarvo_k7_power-$newer-x64.msi
"$source_dir/packaging/windows/make-msi" "$upgrade_dir" x64 "$newer" "$upgrade" ||
  { echo "FAIL: make-msi could not build the upgrade $newer" >&2; exit 1; }

# --- installed, upgraded and removed under Wine ------------------------------------------
boot_prefix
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
msiexec() { "${wine[@]}" msiexec "$@" >"$work/msiexec.log" 2>&1; local code=$?; "$wineserver" -w; return $code; }
# The uninstall entries whose DisplayName is Tarvo K7 Power, as "version" lines; those of
# 32-bit packages are in the 32-bit view of the registry.
entries() {
  for view in Software Software\\Wow6432Node; do
    "${wine[@]}" reg query "HKLM\\$view\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null
  done | tr -d '\r' |
    awk '/^HKEY/ { name = ""; version = "" } $1 == "DisplayName" { $1 = $2 = ""; name = substr($0, 3) }
         $1 == "DisplayVersion" { version = $3 } name == "Tarvo K7 Power" && version != "" { print version; name = "" }'
}
# entry_value NAME: that value of Tarvo K7 Power's uninstall entry, in either registry view.
entry_value() {
  for view in Software Software\\Wow6432Node; do
    "${wine[@]}" reg query "HKLM\\$view\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null
  done | tr -d '\r' |
    awk -v wanted="$1" '/^HKEY/ { name = ""; value = "" } $1 == "DisplayName" { $1 = $2 = ""; name = substr($0, 3) }
         $1 == wanted { $1 = $2 = ""; value = substr($0, 3) }
         name == "Tarvo K7 Power" && value != "" { print value; name = "" }'
}
# same_as_built FOLDER ARCH PROGRAM...: each program in the folder is the one built.
same_as_built() {
  local folder=$1 arch=$2 program
  shift 2
  for program; do cmp -s "$folder/$program" "$built/$arch/$program" || return 1; done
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
  # Whatever the build made, the package holds both programs users run.
  for program in tarvo_k7_power.exe tarvo_k7_ctl.exe; do
    [[ -f $target/$program ]] && pass "$label installed $program" || fail "$label did not install $program"
  done
  [[ $(entries) == "$version" ]] && pass "one uninstall entry, Tarvo K7 Power $version" ||
    fail "uninstall entries: $(entries | tr '\n' ' ')"
  [[ -z $(home_traces) ]] && pass "the installation left nothing in the home (no menu entries, no icons)" ||
    fail "the installation wrote into the home: $(home_traces | head -n 5 | tr '\n' ' ')"
  has_shortcut && pass "the Start menu has Tarvo K7 Power, to the window program" ||
    fail "no Start menu shortcut to the window program: $(shortcut_left)"
  [[ $(entry_value InstallLocation) == "C:\\$folder\\Tarvo K7 Power\\" && $(entry_value Size) == "$(property "$msi" ARPSIZE)" ]] &&
    pass "the uninstall entry names C:\\$folder\\Tarvo K7 Power\\ and the size $(entry_value Size) kB" ||
    fail "the uninstall entry's folder '$(entry_value InstallLocation)' and size '$(entry_value Size)'"
  # The same version from the other architecture's package refuses to go beside it.
  other=$msi64 other_folder="Program Files"
  [[ $arch == win64 ]] && other=$msi32 other_folder="Program Files (x86)"
  if msiexec /i "$(windows_path "$other")" /qn; then
    fail "$(basename "$other") installed beside $label: entries $(entries | tr '\n' ' ')"
    msiexec /x "$(windows_path "$other")" /qn
  else
    [[ $(entries) == "$version" && ! -e "$drive/$other_folder/Tarvo K7 Power" ]] &&
      pass "$(basename "$other") refuses to install beside $label" ||
      fail "after the refused $(basename "$other"): entries $(entries | tr '\n' ' '), $(ls "$drive/$other_folder/Tarvo K7 Power" 2>&1)"
  fi
  # A repair, with what the Repair button sets, puts back a lost program and a damaged one.
  repair_mode=$(table "$msi" ControlEvent | awk -F'\t' '$1 == "MaintenanceDialog" && $3 == "[REINSTALLMODE]" { print $4 }')
  rm -f "$target/${programs[0]}"
  [[ ${#programs[@]} -gt 1 ]] && echo damaged >"$target/${programs[1]}"
  if msiexec /i "$(windows_path "$msi")" REINSTALL=ALL REINSTALLMODE="$repair_mode" /qn &&
     installed "$target" "${programs[@]}" && same_as_built "$target" "$arch" "${programs[@]}"; then
    pass "a repair ($repair_mode) put back ${programs[*]}"
  else
    fail "the repair left: $(ls -l "$target" 2>&1 | tail -n +2 | tr '\n' ' ')"
  fi
  if [[ $arch == win64 ]]; then
    reply=$("${wine[@]}" "$target/tarvo_k7_ctl.exe" --version 2>&1 | tr -d '\r')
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
