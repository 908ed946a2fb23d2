#!/usr/bin/env bash
# The Windows zip as a user unpacks it: made by scripts/package --windows, it holds the
# programs users run that scripts/cross-windows builds, 32-bit ones in win32\ and 64-bit
# ones in win64\, no test program, each with a version resource that says the project's
# version, the licence, and a read-me in Windows line endings that names each program and
# says how to find the cable's COM port, the window's keys (as its --help lists them) and
# how to reach the expert controls.
#   test_windows_zip.sh SOURCE_DIR [REQUIRED_PROGRAM...]
set -uo pipefail
source_dir=$1
shift
required=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

if ! "$source_dir/scripts/package" --windows >"$work/package.log" 2>&1; then
  tail -n 30 "$work/package.log" >&2
  echo "FAIL: scripts/package --windows failed" >&2
  exit 1
fi
zip=$(tail -n 1 "$work/package.log")  # the MSIs before it: test_windows_msi.sh
[[ $zip == *.zip && -f $zip ]] || { echo "FAIL: no zip made ($zip)" >&2; exit 1; }
pass "scripts/package --windows made $(basename "$zip")"

top=$(basename "$zip" .zip)
built=$(dirname "$zip")/programs
# What the zip should hold: the read-me, the licence and every program built for users,
# nothing else.
{
  echo "$top/README.txt"
  echo "$top/LICENSE.txt"
  for arch in win32 win64; do
    for exe in "$built/$arch"/*.exe; do echo "$top/$arch/$(basename "$exe")"; done
  done
} | sort >"$work/expected"
unzip -Z1 "$zip" | grep -v '/$' | sort >"$work/zipped"
if diff "$work/expected" "$work/zipped" >"$work/diff"; then
  pass "the zip holds the read-me, the licence and the $(($(wc -l <"$work/expected") - 2)) programs built"
else
  fail "the zip's files differ from what was built: $(cat "$work/diff")"
fi
testing=$(unzip -Z1 "$zip" | grep -E '(serial_check|port_listing_check|wine_device_fixture)\.exe$|\.dll$')
[[ -z $testing ]] && pass "no test program is in the zip" || fail "test programs in the zip: $testing"

unzip -q "$zip" -d "$work/unzipped"
root=$work/unzipped/$top
for program in "${required[@]}"; do
  for arch in win32 win64; do
    [[ -f $root/$arch/$program.exe ]] && pass "$arch\\$program.exe is there" || fail "$arch\\$program.exe is missing"
  done
done
# Console or window (GUI) programs alike.
for exe in "$root"/win32/*.exe; do
  [[ $(file -b "$exe") =~ ^"PE32 executable ("(console|GUI)") Intel 80386" ]] ||
    fail "win32\\$(basename "$exe") is no 32-bit Windows program: $(file -b "$exe")"
done
for exe in "$root"/win64/*.exe; do
  [[ $(file -b "$exe") =~ ^"PE32+ executable ("(console|GUI)") x86-64" ]] ||
    fail "win64\\$(basename "$exe") is no 64-bit Windows program: $(file -b "$exe")"
done
((failures == 0)) && pass "win32\\ holds 32-bit programs, win64\\ 64-bit ones"

# Released stripped: no debug sections and no symbol table (the symbols stay beside the
# build, in programs/symbols); the sizes for the record.
for exe in "$root"/win32/*.exe "$root"/win64/*.exe; do
  arch=$(basename "$(dirname "$exe")")
  name=$arch\\$(basename "$exe")
  tools=x86_64-w64-mingw32
  [[ $arch == win32 ]] && tools=i686-w64-mingw32
  debug=$("$tools-objdump" -h "$exe" | awk '$2 ~ /^\.debug/ { print $2 }' | tr '\n' ' ')
  symbols=$("$tools-objdump" -t "$exe" | grep -c '^\[')
  kept=$built/symbols/$arch/$(basename "$exe").debug
  [[ -z $debug && $symbols -eq 0 && -s $kept ]] &&
    pass "$name is stripped: $(($(stat -c %s "$exe") / 1024)) kB; its symbols beside the build: $(($(stat -c %s "$kept") / 1024)) kB" ||
    fail "$name carries debug sections '$debug' and $symbols symbols (kept: $(ls "$kept" 2>&1))"
done

readme=$root/README.txt
lines=$(wc -l <"$readme")
[[ $(grep -c $'\r$' "$readme") -eq $lines && $lines -gt 0 ]] &&
  pass "the read-me has Windows line endings" || fail "the read-me has lines without CR"
[[ $(tr -d '\r' <"$root/LICENSE.txt") == "$(cat "$source_dir/LICENSE")" &&
   $(grep -c $'\r$' "$root/LICENSE.txt") -eq $(wc -l <"$root/LICENSE.txt") ]] &&
  pass "LICENSE.txt is the project's licence, with Windows line endings" ||
  fail "LICENSE.txt differs from LICENSE or lacks Windows line endings"
grep -q "^tarvo_k7_power [0-9.]* for Windows"$'\r$' "$readme" &&
  pass "the read-me names the version" || fail "the read-me lacks its title: $(head -n 1 "$readme")"
unnamed=$(cd "$root" && for exe in win32/*.exe win64/*.exe; do
  grep -qF "  ${exe/\//\\}"$'\r' "$readme" || echo "$exe"
done)
[[ -z $unnamed ]] && pass "the read-me names every program" || fail "the read-me does not name: $unnamed"

# The version resource: the strings (what Windows shows as the product version, and the
# file version's text) say the version as the project writes it; the numbers, read from the
# fixed part (signature 0xFEEF04BD, then the struct version, then the file version's high and
# low words, 16-bit words little-endian), read as it does: the same digits in the same order
# (1.01 is 1.0.1.0, not 1.1.0.0, which would also be 1.10's), as does the manifest.
version=$(sed -n 's/^project(tarvo_k7_power VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
# reads_as NUMBERS: true when the four numbers, trailing zeros dropped, spell the version.
reads_as() {
  local trimmed=$1
  while [[ $trimmed == *.0 && $trimmed == *.*.* ]]; do trimmed=${trimmed%.0}; done
  [[ ${trimmed//./} == "${version//./}" && ${1%%.*} == "${version%%.*}" && $1 =~ ^[0-9]+(\.[0-9]){3}$ ]]
}
manifest_version() { strings -a "$1" | sed -n 's/.*assemblyIdentity .*version="\([0-9.]*\)".*/\1/p' | head -n 1; }
# version_string EXE NAME: the value after NAME in the resource's UTF-16 strings.
version_string() { strings -el "$1" | grep -A1 -x "$2" | sed -n 2p; }
fixed_version() {
  local offset words
  offset=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$1" | head -n 1 | cut -d: -f1)
  [[ -n $offset ]] || return 1
  read -r -a words < <(od -An -tu2 -j $((offset + 8)) -N 8 "$1")
  echo "${words[1]}.${words[0]}.${words[3]}.${words[2]}"
}
for exe in "$root"/win32/*.exe "$root"/win64/*.exe; do
  name=$(basename "$(dirname "$exe")")\\$(basename "$exe")
  numbers=$(fixed_version "$exe")
  [[ $(version_string "$exe" FileVersion) == "$version" && $(version_string "$exe" ProductVersion) == "$version" ]] &&
    reads_as "$numbers" &&
    pass "$name says version $version ($numbers)" ||
    fail "$name's version resource: FileVersion '$(version_string "$exe" FileVersion)', ProductVersion '$(version_string "$exe" ProductVersion)', numbers '$numbers'"
  manifest=$(manifest_version "$exe")
  [[ -z $manifest ]] || { reads_as "$manifest" && pass "$name's manifest says $manifest"; } ||
    fail "$name's manifest says version $manifest"
done

# section TITLE: the read-me's lines from TITLE to the next empty line, without CR.
section() { tr -d '\r' <"$readme" | sed -n "/^$1\$/,/^\$/p"; }
# key_lines: "KEYS  MEANING" lines, continuation lines (deeper indented) joined, blanks squeezed.
key_lines() { awk '/^      / { sub(/^ +/, " "); line = line $0; next } { if (line != "") print line; line = $0 }
                   END { if (line != "") print line }' | sed -e 's/^ *//' | tr -s ' '; }
help_keys=$(sed -n '/"Keys:\\n"/,/"\\n"$/p' "$source_dir/window/WindowHelp.cpp" | sed -n 's/^ *"\(.*\)\\n"$/\1/p' |
  grep -v '^Keys:$' | grep . | key_lines)
readme_keys=$(section 'Keys in the window' | tail -n +2 | grep . | key_lines)
missing=$(grep -vxF -f <(echo "$readme_keys") <<<"$help_keys")
[[ -n $help_keys && -z $missing ]] && pass "the read-me lists the window's keys as its --help does" ||
  fail "keys of the help missing from the read-me: ${missing:-no keys in the help}"
expert=$(section 'Expert controls' | tr -s ' \n' ' ')
[[ $expert == *"Ctrl + double click on the voltage panel of the status bar, or Ctrl+Shift+V"* &&
   $expert == *"Reset"* && $expert == *"Store Default"* ]] &&
  pass "the read-me says how to reach the expert controls" || fail "the read-me's expert controls: $expert"
port=$(section "The cable's COM port" | tr -s ' \n' ' ')
[[ $port == *"Device Manager"* && $port == *"Ports (COM & LPT)"* && $port == *'"USB Serial Port (COMn)"'* &&
   $port == *"tarvo_k7_ctl list"* ]] &&
  pass "the read-me says how to find the cable's COM port" || fail "the read-me's COM port section: $port"

((failures == 0)) && echo "all Windows zip checks passed" || echo "$failures Windows zip check(s) failed" >&2
exit $((failures > 0))
