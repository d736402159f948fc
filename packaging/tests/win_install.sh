#!/usr/bin/env bash
# win_install.sh WORKDIR BASE-PREFIX VERSION SETUP TWIN: a silent install into
# a fresh 64-bit Wine prefix puts the 64-bit payload into Program Files, the
# Start-menu shortcut and the uninstall entry where Windows looks for them,
# runs the firewall commands written out below; the installed quillon-cli
# reports its version and the installed Quillon64 starts and paints.
source "$(dirname "$0")/lib.sh"
source "$here/winlib.sh"
[[ $# -eq 5 ]] || { echo "usage: $0 WORKDIR BASE-PREFIX VERSION SETUP TWIN" >&2; exit 2; }
work=$1 base=$2 version=$3
need_wine
need_file "$4" "the setup program"
setup=$(setup_under_test "$4" "$5")
need_file "$setup" "the setup program under test"
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
trap 'stop_display; stop_wine "$prefix"' EXIT
fresh_prefix "$prefix" "$base"

rc=0
in_wine "$prefix" "$setup" /S || rc=$?
check "the silent install ($(basename "$setup") /S) exits with 0 (status $rc)" [ $rc -eq 0 ]
wait_wine "$prefix"

dir=$(unix_path "$prefix" "$program_files")
found=$(cd "$dir" 2>/dev/null && ls -A | LC_ALL=C sort | tr '\n' ' ') || true
check "$program_files holds exactly the 64-bit payload and the uninstaller ($found)" \
  [ "$found" = "IPHLPAPI2.DLL OrbiskCfgDll.dll PROTOCOL.md QUILLON-CLI.md Quillon64.exe README.md demo-plan.csv quillon-cli.exe uninstall.exe " ]
for f in Quillon64.exe quillon-cli.exe OrbiskCfgDll.dll IPHLPAPI2.DLL; do
  check "$f is a 64-bit program file" grep -q 'file format pei-x86-64' \
    <(x86_64-w64-mingw32-objdump -f "$dir/$f" 2>&1)
done
check "nothing went to the 32-bit Program Files" [ ! -e "$prefix/drive_c/Program Files (x86)/Quillon" ]

lnk=$prefix/$start_menu_dir/$shortcut_name
check "the all-users Start menu holds '$shortcut_name'" [ -f "$lnk" ]
check "the shortcut starts $program_files\\Quillon64.exe" \
  grep -qF "$program_files\\Quillon64.exe" <(strings -a "$lnk" 2>/dev/null)

# The uninstall entry, in the 64-bit registry view.
value() { reg_value "$prefix" system.reg "$uninstall_key" "$1"; }
expect() { # NAME VALUE
  local got
  got=$(value "$1") || got="(no value)"
  check "uninstall entry $1 = $2 (is $got)" [ "$got" = "$2" ]
}
expect DisplayName 'Quillon 模块配置工具 (Quillon Module Configuration)'
expect DisplayVersion "$version"
expect Publisher 'Quillon maintainers'
expect InstallLocation "$program_files"
expect DisplayIcon "$program_files\\Quillon64.exe,0"
expect UninstallString "\"$program_files\\uninstall.exe\""
expect QuietUninstallString "\"$program_files\\uninstall.exe\" /S"
expect NoModify dword:00000001
expect NoRepair dword:00000001
# The size in KiB of the installed files.
size=$(value EstimatedSize) || true
bytes=$(cat "$dir"/* | wc -c) || true
check "uninstall entry EstimatedSize $size is the folder's $((bytes / 1024)) KiB" \
  [ "$size" = "$(printf 'dword:%08x' $((bytes / 1024)))" ]
check "no uninstall entry in the 32-bit registry view" \
  bash -c "! grep -qF 'Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Quillon]' '$prefix/system.reg'"

# The firewall: old rules of the same names go first, then one inbound UDP
# rule per program, for all profiles.
netsh='"C:\windows\system32\netsh.exe" advfirewall firewall'
expected="$netsh delete rule name=\"Quillon (UDP in)\"
$netsh delete rule name=\"quillon-cli (UDP in)\"
$netsh add rule name=\"Quillon (UDP in)\" dir=in action=allow program=\"C:\\Program Files\\Quillon\\Quillon64.exe\" protocol=UDP profile=any enable=yes
$netsh add rule name=\"quillon-cli (UDP in)\" dir=in action=allow program=\"C:\\Program Files\\Quillon\\quillon-cli.exe\" protocol=UDP profile=any enable=yes"
if [[ $(cat "$prefix/netsh.log") == "$expected" ]]; then
  ok "the setup ran exactly the four netsh commands written out here"
else
  fail "the setup's netsh commands differ:"
  diff <(echo "$expected") "$prefix/netsh.log" >&2
fi

out=$(in_wine "$prefix" "$dir/quillon-cli.exe" --version 2>&1 | tr -d '\r') || true
check "installed quillon-cli.exe --version says 'quillon-cli $version' ($out)" \
  [ "$out" = "quillon-cli $version" ]

start_display
in_wine "$prefix" "$dir/Quillon64.exe" >"$work/quillon64.out" 2>&1 &
quillon=$!
# 11850 x 7560 twips at 96 dots per inch.
window_paints Quillon 790 504 "$work/quillon64.png"
kill "$quillon" 2>/dev/null
finish
