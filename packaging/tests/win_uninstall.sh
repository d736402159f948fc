#!/usr/bin/env bash
# win_uninstall.sh WORKDIR BASE-PREFIX SETUP TWIN: the silent uninstall (the
# uninstall entry's QuietUninstallString) removes every file, the folder, the
# Start-menu shortcut, the uninstall key and the firewall rules that the
# silent install made, each checked by name. The same check lists every one
# of them while installed, and a file a user put into the folder, which the
# uninstaller leaves alone.
source "$(dirname "$0")/lib.sh"
source "$here/winlib.sh"
[[ $# -eq 4 ]] || { echo "usage: $0 WORKDIR BASE-PREFIX SETUP TWIN" >&2; exit 2; }
work=$1 base=$2
need_wine
need_file "$3" "the setup program"
setup=$(setup_under_test "$3" "$4")
need_file "$setup" "the setup program under test"
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
trap 'stop_wine "$prefix"' EXIT
fresh_prefix "$prefix" "$base"

install() {
  local rc=0
  in_wine "$prefix" "$setup" /S || rc=$?
  check "the silent install exits with 0 (status $rc)" [ $rc -eq 0 ]
  wait_wine "$prefix"
}

install
installed='file C:\Program Files\Quillon\IPHLPAPI2.DLL
file C:\Program Files\Quillon\OrbiskCfgDll.dll
file C:\Program Files\Quillon\PROTOCOL.md
file C:\Program Files\Quillon\QUILLON-CLI.md
file C:\Program Files\Quillon\Quillon64.exe
file C:\Program Files\Quillon\README.md
file C:\Program Files\Quillon\demo-plan.csv
file C:\Program Files\Quillon\quillon-cli.exe
file C:\Program Files\Quillon\uninstall.exe
folder C:\Program Files\Quillon
shortcut Quillon 模块配置工具 (Quillon Module Configuration).lnk
registry key HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon
firewall rule Quillon (UDP in)|C:\Program Files\Quillon\Quillon64.exe
firewall rule quillon-cli (UDP in)|C:\Program Files\Quillon\quillon-cli.exe'
same_text "installed, the check finds each item of the installation" \
  "$installed" "$(leftovers "$prefix" "$program_files")"

cp "$prefix/netsh.log" "$prefix/netsh.log.before"
run_quiet_uninstall "$prefix"
same_text "uninstalled, nothing of the installation is left" "" "$(leftovers "$prefix" "$program_files")"
netsh='"C:\windows\system32\netsh.exe" advfirewall firewall'
same_text "the uninstaller ran the two netsh commands that delete the rules" \
  "$netsh delete rule name=\"Quillon (UDP in)\"
$netsh delete rule name=\"quillon-cli (UDP in)\"" \
  "$(diff --changed-group-format='%>' --unchanged-group-format='' "$prefix/netsh.log.before" "$prefix/netsh.log")"

# Again, with a file of the user's in the folder: the uninstaller removes
# everything it made and leaves that file (and so the folder), and the check
# names both.
install
echo "my notes" >"$(unix_path "$prefix" "$program_files")/notes.txt"
run_quiet_uninstall "$prefix"
same_text "a file the user added stays, and the check names it and its folder" \
  'file C:\Program Files\Quillon\notes.txt
folder C:\Program Files\Quillon' "$(leftovers "$prefix" "$program_files")"
finish
