#!/usr/bin/env bash
# win_zips.sh WORKDIR BASE-PREFIX VERSION OUTDIR: the three zips hold exactly
# their files in one folder each; unpacked into a fresh Wine prefix's drive,
# the 64-bit quillon-cli.exe reports its version and Quillon64.exe starts and
# paints. The 32-bit programs are checked to be 32-bit and, where Wine runs
# 32-bit programs, run too (quillon-cli.exe, Quillon32.exe, Brimwick.exe).
source "$(dirname "$0")/lib.sh"
source "$here/winlib.sh"
[[ $# -eq 4 ]] || { echo "usage: $0 WORKDIR BASE-PREFIX VERSION OUTDIR" >&2; exit 2; }
work=$1 base=$2 version=$3 out=$4
need_wine
z64=$out/quillon-$version-win64.zip z32=$out/quillon-$version-win32.zip zb=$out/brimwick-$version.zip
need_file "$z64" "the 64-bit zip"
need_file "$z32" "the 32-bit zip"
need_file "$zb" "the Brimwick zip"
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
trap 'stop_display; stop_wine "$prefix"' EXIT

listing() { unzip -Z1 "$1" | LC_ALL=C sort | tr '\n' ' '; }
w64=quillon-$version-win64 w32=quillon-$version-win32 wb=brimwick-$version
same_text "$(basename "$z64") holds its folder and files" \
  "$w64/ $w64/IPHLPAPI2.DLL $w64/OrbiskCfgDll.dll $w64/PROTOCOL.md $w64/QUILLON-CLI.md $w64/Quillon64.exe $w64/README.md $w64/demo-plan.csv $w64/quillon-cli.exe " \
  "$(listing "$z64")"
same_text "$(basename "$z32") holds its folder and files" \
  "$w32/ $w32/OrbiskCfgDll.dll $w32/PROTOCOL.md $w32/QUILLON-CLI.md $w32/Quillon32.exe $w32/README.md $w32/demo-plan.csv $w32/quillon-cli.exe " \
  "$(listing "$z32")"
same_text "$(basename "$zb") holds its folder and files" \
  "$wb/ $wb/Brimwick.exe $wb/DRIVER-KIT.txt " "$(listing "$zb")"

fresh_prefix "$prefix" "$base"
unpacked=$prefix/drive_c/unpacked
mkdir -p "$unpacked"
for z in "$z64" "$z32" "$zb"; do
  check "$(basename "$z") unpacks" unzip -q "$z" -d "$unpacked"
done
pe_format() { x86_64-w64-mingw32-objdump -f "$1" 2>&1 | sed -n 's/.*file format //p'; }
for f in $w64/Quillon64.exe $w64/quillon-cli.exe $w64/OrbiskCfgDll.dll $w64/IPHLPAPI2.DLL; do
  check "$f is a 64-bit program file" [ "$(pe_format "$unpacked/$f")" = pei-x86-64 ]
done
for f in $w32/Quillon32.exe $w32/quillon-cli.exe $w32/OrbiskCfgDll.dll $wb/Brimwick.exe; do
  check "$f is a 32-bit program file" [ "$(pe_format "$unpacked/$f")" = pei-i386 ]
done
for folder in NT5 NT6 NT5x64 NT6x64; do
  check "DRIVER-KIT.txt says where $folder goes" grep -q "^ *$folder\\\\ " "$unpacked/$wb/DRIVER-KIT.txt"
done

out=$(in_wine "$prefix" "C:\\unpacked\\$w64\\quillon-cli.exe" --version 2>&1 | tr -d '\r') || true
check "unpacked 64-bit quillon-cli.exe --version says 'quillon-cli $version' ($out)" \
  [ "$out" = "quillon-cli $version" ]
start_display
in_wine "$prefix" "C:\\unpacked\\$w64\\Quillon64.exe" >"$work/quillon64.out" 2>&1 &
pid=$!
window_paints Quillon 790 504 "$work/quillon64.png"
kill "$pid" 2>/dev/null || true
stop_wine "$prefix"

if ! runs_win32; then
  echo "note: this machine runs no 32-bit programs: the 32-bit zip's programs and Brimwick.exe are checked, not run"
  finish
  exit 0
fi
out=$(WINE_ARCH=win32 in_wine "$prefix" "C:\\unpacked\\$w32\\quillon-cli.exe" --version 2>&1 | tr -d '\r') || true
check "unpacked 32-bit quillon-cli.exe --version says 'quillon-cli $version' ($out)" \
  [ "$out" = "quillon-cli $version" ]
WINE_ARCH=win32 in_wine "$prefix" "C:\\unpacked\\$w32\\Quillon32.exe" >"$work/quillon32.out" 2>&1 &
pid=$!
window_paints Quillon 790 504 "$work/quillon32.png"
kill "$pid" 2>/dev/null || true
stop_wine "$prefix"
WINE_ARCH=win32 in_wine "$prefix" "C:\\unpacked\\$wb\\Brimwick.exe" >"$work/brimwick.out" 2>&1 &
pid=$!
window_paints "Manual Install/Uninstall dirvers" 375 324 "$work/brimwick.png"
kill "$pid" 2>/dev/null || true
finish
