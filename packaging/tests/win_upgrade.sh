#!/usr/bin/env bash
# win_upgrade.sh WORKDIR BASE-PREFIX VERSION STAGE SETUP TWIN: an older build
# (version 0.0.1, made here by make-artefacts from STAGE, the staged payload,
# with one extra file) installed silently into a folder of its own (/D=);
# another library put in place of OrbiskCfgDll.dll; then this version
# installed silently over it: it goes into the same folder, no file of the
# older build stays, our library is back, one uninstall entry names this
# version, and the firewall rules point at the new programs.
source "$(dirname "$0")/lib.sh"
source "$here/winlib.sh"
[[ $# -eq 6 ]] || { echo "usage: $0 WORKDIR BASE-PREFIX VERSION STAGE SETUP TWIN" >&2; exit 2; }
work=$1 base=$2 version=$3 stage=$4
need_wine
need_file "$5" "the setup program"
setup=$(setup_under_test "$5" "$6")
need_file "$setup" "the setup program under test"
[[ -d $stage/win64 && -d $stage/win32 ]] || { fail "no staged payload in $stage"; finish; }
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
trap 'stop_wine "$prefix"' EXIT

# The older build: the same payload and one more file.
cp -r "$stage" "$work/old-stage"
for bits in 64 32; do echo "only in the older build" >"$work/old-stage/win$bits/OBSOLETE.txt"; done
# Built like the setup under test: on the 64-bit stub where that is the twin.
old_setup=$work/old/quillon-setup-0.0.1.exe
stub=()
[[ $setup == "$6" ]] && stub=(--amd64)
"$repo/packaging/windows/make-artefacts" --setup-only "$old_setup" "${stub[@]}" \
  0.0.1 "$work/old-stage" || { fail "could not build the older setup"; finish; }

fresh_prefix "$prefix" "$base"
folder='C:\Tools\Quillon'
dir=$(unix_path "$prefix" "$folder")
rc=0
in_wine "$prefix" "$old_setup" /S "/D=$folder" || rc=$?
check "the older build installs silently into $folder (status $rc)" [ $rc -eq 0 ]
wait_wine "$prefix"
check "the older build put OBSOLETE.txt there" [ -f "$dir/OBSOLETE.txt" ]
got=$(reg_value "$prefix" system.reg "$uninstall_key" DisplayVersion) || true
check "the uninstall entry names version 0.0.1 (is $got)" [ "$got" = 0.0.1 ]
# Someone's own library with the same four routines, put beside the program.
echo "another OrbiskCfgDll" >"$dir/OrbiskCfgDll.dll"

rc=0
in_wine "$prefix" "$setup" /S || rc=$?
check "this version installs silently over it (status $rc)" [ $rc -eq 0 ]
wait_wine "$prefix"
found=$(cd "$dir" 2>/dev/null && ls -A | LC_ALL=C sort | tr '\n' ' ') || true
check "$folder holds exactly this version's files, no stale one ($found)" \
  [ "$found" = "IPHLPAPI2.DLL OrbiskCfgDll.dll PROTOCOL.md QUILLON-CLI.md Quillon64.exe README.md demo-plan.csv quillon-cli.exe uninstall.exe " ]
check "our OrbiskCfgDll.dll is back in place of the other library" \
  cmp -s "$dir/OrbiskCfgDll.dll" "$stage/win64/OrbiskCfgDll.dll"
check "Quillon64.exe is this version's" cmp -s "$dir/Quillon64.exe" "$stage/win64/Quillon64.exe"
check "nothing went to Program Files" [ ! -e "$(unix_path "$prefix" "$program_files")" ]
got=$(reg_value "$prefix" system.reg "$uninstall_key" DisplayVersion) || true
check "the uninstall entry names version $version (is $got)" [ "$got" = "$version" ]
got=$(reg_value "$prefix" system.reg "$uninstall_key" InstallLocation) || true
check "the uninstall entry's folder is $folder (is $got)" [ "$got" = "$folder" ]
check "there is one uninstall entry" \
  [ "$(grep -c 'CurrentVersion\\\\Uninstall\\\\Quillon\]' "$prefix/system.reg")" -eq 1 ]
same_text "the firewall holds one rule per program, for the new files" \
  'Quillon (UDP in)|C:\Tools\Quillon\Quillon64.exe
quillon-cli (UDP in)|C:\Tools\Quillon\quillon-cli.exe' "$(firewall_rules "$prefix")"
finish
