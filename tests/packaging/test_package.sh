#!/usr/bin/env bash
# The Debian package as a user meets it: made by scripts/package, linted, its desktop
# entry and metainfo validated, installed with apt, its programs run, its files and udev
# rule checked, removed again with nothing left. Installs and removes the package on this
# machine (as root), so a leftover install is removed first and at the end.
#   test_package.sh SOURCE_DIR USB_PORTS_RUN PROGRAM...
set -uo pipefail
source_dir=$1
usb_ports_run=$2
shift 2
programs=("$@")
package=tarvo-k7-power
app_id=com.tarvo.k7power
work=$(mktemp -d)
# One package on the machine: a second run of the suite (another checkout) waits its turn
# rather than removing the package under this one.
# The suites that run doctor hold it shared (tests/CMakeLists.txt), so they wait as well.
exec 9>/tmp/tarvo-k7-power-package-test.lock
flock 9
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# check DESCRIPTION COMMAND...: passes when the command succeeds, shows its output if not.
check() {
  local what=$1 output
  shift
  if output=$("$@" 2>&1); then pass "$what"; else fail "$what: $output"; fi
}

installed() { [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) == "install ok installed" ]]; }
apt() { DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"; }

cleanup() {
  installed && apt purge "$package" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: installing the package needs root"
  exit 77
fi
if dpkg-query -W "$package" >/dev/null 2>&1; then
  echo "removing a $package left from an earlier run"
  apt purge "$package" >/dev/null || { echo "cannot remove the earlier $package" >&2; exit 1; }
fi

# --- the package ----------------------------------------------------------------------
if ! "$source_dir/scripts/package" >"$work/package.log" 2>&1; then
  tail -n 30 "$work/package.log" >&2
  echo "FAIL: scripts/package failed" >&2
  exit 1
fi
deb=$(tail -n 1 "$work/package.log")
[[ -f $deb ]] || { echo "FAIL: scripts/package made no package ($deb)" >&2; exit 1; }
pass "scripts/package made $(basename "$deb")"

# Every file the package must hold, and nothing else: no tests, no simulated cable, no
# benchmarks.
{
  for program in "${programs[@]}"; do
    echo "/usr/bin/$program"
    echo "/usr/share/man/man1/$program.1.gz"
  done
  echo "/usr/lib/udev/rules.d/60-tarvo-k7.rules"
  echo "/usr/share/applications/$app_id.desktop"
  echo "/usr/share/metainfo/$app_id.metainfo.xml"
  echo "/usr/share/icons/hicolor/scalable/apps/tarvo_k7_power.svg"
  for size in 16 24 32 48 64 128 256; do
    echo "/usr/share/icons/hicolor/${size}x${size}/apps/tarvo_k7_power.png"
  done
  echo "/usr/share/doc/$package/copyright"
  echo "/usr/share/doc/$package/changelog.gz"
} | sort >"$work/expected"

dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort >"$work/packed"
check "the package holds exactly the expected $(wc -l <"$work/expected") files" \
  diff "$work/expected" "$work/packed"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6core6 libc6 qt6-qpa-plugins; do
  [[ $depends == *"$needed ("* || $depends == *"$needed,"* || $depends == *"$needed" ]] &&
    pass "depends on $needed" || fail "Depends lacks $needed: $depends"
done

# Errors fail; warnings and notes are shown for a look.
if lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1; then
  pass "lintian finds no error"
else
  fail "lintian found errors"
fi
grep -E '^[EWIP]:' "$work/lintian" | sed 's/^/  lintian /'

# --- the maintainer scripts: udev reloaded where it runs, left alone elsewhere ---------
dpkg-deb -e "$deb" "$work/control"
mkdir -p "$work/fake-bin"
printf '#!/bin/sh\necho "udevadm $*" >>"%s"\n' "$work/udevadm.log" >"$work/fake-bin/udevadm"
chmod +x "$work/fake-bin/udevadm"
# run_script SCRIPT ARGUMENT yes|no: the script with a fake udevadm first in PATH, in a
# mount namespace of its own whose /run has the udev control socket or not.
run_script() {
  rm -f "$work/udevadm.log"
  unshare --mount --propagation private sh -c '
    mount -t tmpfs tmpfs /run || exit 1
    if [ "$3" = yes ]; then
      mkdir -p /run/udev
      perl -MIO::Socket::UNIX -e "IO::Socket::UNIX->new(Local => q(/run/udev/control), Listen => 1) or die" || exit 1
    fi
    PATH="$1:$PATH" "$2" "$4"' sh "$work/fake-bin" "$work/control/$1" "$3" "$2"
}
reload="udevadm control --reload-rules
udevadm trigger --subsystem-match=tty --action=change"
for case in "postinst configure" "postrm remove" "postrm purge"; do
  read -r script argument <<<"$case"
  if run_script "$script" "$argument" yes && [[ $(cat "$work/udevadm.log" 2>/dev/null) == "$reload" ]]; then
    pass "$case reloads udev's rules where udev runs"
  else
    fail "$case with udev running called: $(cat "$work/udevadm.log" 2>/dev/null)"
  fi
  if run_script "$script" "$argument" no && [[ ! -e $work/udevadm.log ]]; then
    pass "$case leaves udev alone where it does not run"
  else
    fail "$case without udev called: $(cat "$work/udevadm.log" 2>/dev/null)"
  fi
done
run_script postrm upgrade yes && [[ ! -e $work/udevadm.log ]] &&
  pass "postrm upgrade leaves the rules to the new version's postinst" ||
  fail "postrm upgrade called: $(cat "$work/udevadm.log" 2>/dev/null)"

# --- installed with apt -----------------------------------------------------------------
if apt install "$deb" >"$work/install.log" 2>&1 && installed; then
  pass "apt-get install $(basename "$deb")"
else
  cat "$work/install.log" >&2
  fail "apt-get install failed"
  exit 1
fi

dpkg -L "$package" | while read -r path; do [[ -d $path ]] || echo "$path"; done | sort >"$work/listed"
check "dpkg lists exactly the expected files" diff "$work/expected" "$work/listed"
missing=$(while read -r path; do [[ -s $path ]] || echo "$path"; done <"$work/expected")
[[ -z $missing ]] && pass "every file is in place and not empty" || fail "missing or empty: $missing"
check "the udev rule is the project's" cmp "$source_dir/packaging/60-tarvo-k7.rules" \
  /usr/lib/udev/rules.d/60-tarvo-k7.rules
# The licence: the project's LICENSE as the copyright file's Expat text, MIT in the metainfo.
copyright=/usr/share/doc/$package/copyright
licence=$(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed -e 's/^ //' -e 's/^\.$//')
[[ $licence == "$(cat "$source_dir/LICENSE")" ]] && pass "the copyright file holds the project's licence (Expat)" ||
  fail "the copyright file's licence differs from LICENSE: $(diff <(echo "$licence") "$source_dir/LICENSE")"
grep -q '<project_license>MIT</project_license>' "/usr/share/metainfo/$app_id.metainfo.xml" &&
  pass "the metainfo names the licence: MIT" || fail "the metainfo lacks project_license MIT"
check "desktop-file-validate passes" desktop-file-validate "/usr/share/applications/$app_id.desktop"
check "appstreamcli validate passes" appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml"

failures_before_icons=$failures
for size in 16 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/tarvo_k7_power.png
  [[ $(file -b "$icon") == "PNG image data, $size x $size,"* ]] || fail "$icon is not $size x $size: $(file -b "$icon")"
done
((failures == failures_before_icons)) && pass "each PNG icon has the size of its directory"
check "the scalable icon is SVG" grep -q '<svg ' /usr/share/icons/hicolor/scalable/apps/tarvo_k7_power.svg

# The installed programs, on a terminal with no display.
for program in "${programs[@]}"; do
  version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "/usr/bin/$program" --version 2>&1)
  code=$?
  [[ $code -eq 0 && $version == "$program 1.01" ]] && pass "$program --version: $version" ||
    fail "$program --version gave '$version' (exit $code)"
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "/usr/bin/$program" --help 2>&1)
  code=$?
  [[ $code -eq 0 && $help == Usage:* ]] && pass "$program --help" || fail "$program --help (exit $code): $help"
  zcat "/usr/share/man/man1/$program.1.gz" | grep -q "^\.TH \"\?${program^^}" &&
    pass "$program has a man page" || fail "the man page of $program has no title"
done

# The installed rule among all of the system's: the cable's port gets uaccess and
# ModemManager's ignore mark, another adapter neither. udevadm test runs on the simulated
# ports, in a mount namespace whose /run and /etc/udev/rules.d are empty, so neither this
# machine's udev data nor its local rules take part.
udev_test() {
  unshare --mount --propagation private sh -c '
    mount -t tmpfs tmpfs /run && mount -t tmpfs tmpfs /etc/udev/rules.d || exit 1
    "$1" udevadm test --action=add /sys/class/tty/ttyUSB0 >"$2/cable.udev" 2>&1 || exit 1
    "$1" udevadm test --action=add /sys/class/tty/ttyUSB1 >"$2/other.udev" 2>&1' \
    sh "$usb_ports_run" "$work"
}
if udev_test; then
  grep -q '^Reading rules file: /usr/lib/udev/rules.d/60-tarvo-k7.rules' "$work/cable.udev" &&
    pass "udev reads the installed rule" || fail "udev does not read the installed rule"
  complaints=$(grep '60-tarvo-k7.rules:' "$work/cable.udev")
  [[ -z $complaints ]] && pass "udev finds nothing wrong in the rule" || fail "udev about the rule: $complaints"
  grep -q '^TAGS=.*:uaccess:' "$work/cable.udev" && grep -q '^ID_MM_DEVICE_IGNORE=1$' "$work/cable.udev" &&
    pass "the cable's port: uaccess, ModemManager ignores it" ||
    fail "the cable's port lacks uaccess or ID_MM_DEVICE_IGNORE: $(grep -E '^(TAGS|ID_MM)' "$work/cable.udev")"
  ! grep -q ':uaccess:' "$work/other.udev" && ! grep -q '^ID_MM_DEVICE_IGNORE' "$work/other.udev" &&
    pass "another adapter's port: neither" ||
    fail "another adapter's port was matched: $(grep -E '^(TAGS|ID_MM)' "$work/other.udev")"
else
  fail "udevadm test did not run: $(tail -n 5 "$work/cable.udev" "$work/other.udev" 2>/dev/null)"
fi

# --- removed, then purged ------------------------------------------------------------------
# Removing takes every file; dpkg keeps only the postrm, for the purge.
if apt remove "$package" >"$work/remove.log" 2>&1; then
  pass "apt-get remove $package"
else
  cat "$work/remove.log" >&2
  fail "apt-get remove failed"
fi
left=$(while read -r path; do [[ -e $path ]] && echo "$path"; done <"$work/expected")
[[ -e /usr/share/doc/$package ]] && left+=" /usr/share/doc/$package"
[[ -z $left ]] && pass "no file of the package is left after remove" || fail "left behind: $left"
if apt purge "$package" >"$work/purge.log" 2>&1 && ! dpkg-query -W "$package" >/dev/null 2>&1; then
  pass "apt-get purge $package: dpkg no longer knows it"
else
  cat "$work/purge.log" >&2
  fail "after purge dpkg still has $package: $(dpkg-query -W -f='${Status}' "$package")"
fi
left=$(ls /var/lib/dpkg/info/"$package".* 2>/dev/null)
[[ -z $left ]] && pass "nothing of the package is left in dpkg's records" || fail "left behind: $left"

((failures == 0)) && echo "all packaging checks passed" || echo "$failures packaging check(s) failed" >&2
exit $((failures > 0))
