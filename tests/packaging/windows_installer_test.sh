# Sourced by the tests of the Windows installers: how results are counted, a work folder
# and a 64-bit Wine prefix of their own (no Mono or Gecko prompts, no preload of the
# caller, no menu builder), removed at exit, and the packages that scripts/package --windows
# makes.
#   source windows_installer_test.sh SOURCE_DIR
source_dir=$1
work=$(mktemp -d)
failures=0
# Without address-space randomization: Debian's wine64 has no preloader to keep the page Wine
# maps at 0x7ffe0000 free, and now and then a process found its heap there and ended at once.
# Wine's menu builder would turn every shortcut and file type an installation registers into
# .desktop files, icons and menus under the user's home: it is turned off, and Wine sees a
# home of the test's own, which home_traces shows.
home=$work/home
mkdir -p "$home"
wine=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" setarch "$(uname -m)" -R /usr/lib/wine/wine64)
wineserver=/usr/lib/wine/wineserver

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY LD_PRELOAD
cleanup() {
  [[ -d $WINEPREFIX ]] && "$wineserver" -k 2>/dev/null && "$wineserver" -w 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# home_traces: what Wine left in the home it was given (nothing, without the menu builder).
home_traces() { (cd "$home" && find . -mindepth 1 -not -type d | sort); }

# make_packages: runs scripts/package --windows, whose output ($work/package.log) ends with
# the paths of the MSIs and the zip; the test ends here when that fails.
make_packages() {
  if ! "$source_dir/scripts/package" --windows >"$work/package.log" 2>&1; then
    tail -n 30 "$work/package.log" >&2
    echo "FAIL: scripts/package --windows failed" >&2
    exit 1
  fi
}

# boot_prefix: makes the Wine prefix (6 to 8 s); the test ends here when Wine cannot.
boot_prefix() {
  "${wine[@]}" wineboot -i >/dev/null 2>&1 && "$wineserver" -w || { echo "FAIL: Wine could not boot a prefix" >&2; exit 1; }
}
