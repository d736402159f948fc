#!/usr/bin/env bash
# win_install32.sh WORKDIR VERSION SETUP: a silent install into a fresh
# 32-bit Wine prefix (a 32-bit Windows) puts Quillon32.exe with the 32-bit
# library and quillon-cli.exe into Program Files, registers the uninstall
# entry and the firewall rules for Quillon32.exe, and Quillon32.exe starts
# and paints. Only where Wine runs 32-bit programs (skipped elsewhere).
source "$(dirname "$0")/lib.sh"
source "$here/winlib.sh"
[[ $# -eq 3 ]] || { echo "usage: $0 WORKDIR VERSION SETUP" >&2; exit 2; }
work=$1 version=$2 setup=$3
need_wine
runs_win32 || skip "this machine runs no 32-bit programs (no 32-bit Wine, or a kernel without 32-bit support)"
need_file "$setup" "the setup program"
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix32
export WINE_ARCH=win32
trap 'stop_display; stop_wine "$prefix"' EXIT
# A 32-bit prefix is booted by the 32-bit loader (wine-run boots 64-bit ones).
WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=;mshtml=' \
  "$wine32_loader" wineboot -i >/dev/null 2>&1 || { fail "could not boot a 32-bit prefix"; finish; }
wait_wine "$prefix"
NETSH_EXE=${NETSH_EXE32:-} place_netsh "$prefix"

rc=0
in_wine "$prefix" "$setup" /S || rc=$?
check "the silent install exits with 0 (status $rc)" [ $rc -eq 0 ]
wait_wine "$prefix"
dir=$(unix_path "$prefix" "$program_files")
found=$(cd "$dir" 2>/dev/null && ls -A | LC_ALL=C sort | tr '\n' ' ') || true
check "$program_files holds exactly the 32-bit payload and the uninstaller ($found)" \
  [ "$found" = "OrbiskCfgDll.dll PROTOCOL.md QUILLON-CLI.md Quillon32.exe README.md demo-plan.csv quillon-cli.exe uninstall.exe " ]
for f in Quillon32.exe quillon-cli.exe OrbiskCfgDll.dll; do
  check "$f is a 32-bit program file" grep -q 'file format pei-i386' \
    <(x86_64-w64-mingw32-objdump -f "$dir/$f" 2>&1)
done
check "the Start menu holds '$shortcut_name'" [ -f "$prefix/$start_menu_dir/$shortcut_name" ]
got=$(reg_value "$prefix" system.reg "$uninstall_key" DisplayVersion) || true
check "the uninstall entry names version $version (is $got)" [ "$got" = "$version" ]
got=$(reg_value "$prefix" system.reg "$uninstall_key" DisplayIcon) || true
check "the uninstall entry's icon is Quillon32.exe's (is $got)" [ "$got" = "$program_files\\Quillon32.exe,0" ]
same_text "the firewall holds one rule per installed program" \
  'Quillon (UDP in)|C:\Program Files\Quillon\Quillon32.exe
quillon-cli (UDP in)|C:\Program Files\Quillon\quillon-cli.exe' "$(firewall_rules "$prefix")"

start_display
in_wine "$prefix" "$dir/Quillon32.exe" >"$work/quillon32.out" 2>&1 &
pid=$!
window_paints Quillon 790 504 "$work/quillon32.png"
kill "$pid" 2>/dev/null || true
finish
