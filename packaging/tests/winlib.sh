# Helpers of the tests of the Windows setup program and zips (sourced after
# lib.sh). Every test runs in a fresh Wine prefix of its own: a copy of the
# base prefix that the test package_windows_prefix boots once, made by
# windows/wine-run --clone-of (as the cross builds' tests make theirs).
# Programs run with wine-run's settings, but without its long-lived
# wineserver, so that "wineserver -w" returns as soon as the last program
# of the prefix (such as an uninstaller that finishes in the background)
# has ended.

repo=$(cd "$here/../.." && pwd)
wine_run=$repo/windows/wine-run
wine64_loader=/usr/lib/wine/wine64
[[ -x $wine64_loader ]] || wine64_loader=$(command -v wine64 || true)
wine32_loader=/usr/lib/wine/wine
[[ -x $wine32_loader ]] || wine32_loader=$(command -v wine || true)
wineserver=/usr/lib/wine/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver || true)

# Where things land, as Windows and as this machine see them.
program_files='C:\Program Files\Quillon'
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon'
shortcut_name='Quillon 模块配置工具 (Quillon Module Configuration).lnk'
start_menu_dir='drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs'
rule_window='Quillon (UDP in)'
rule_cli='quillon-cli (UDP in)'
# The files of the 64-bit payload, written out here rather than read from
# the build.
files64=(IPHLPAPI2.DLL OrbiskCfgDll.dll PROTOCOL.md QUILLON-CLI.md Quillon64.exe README.md
  demo-plan.csv quillon-cli.exe)
files32=(OrbiskCfgDll.dll PROTOCOL.md QUILLON-CLI.md Quillon32.exe README.md demo-plan.csv
  quillon-cli.exe)

need_wine() {
  "$wine_run" --check >/dev/null 2>&1 || skip "no Wine here that runs 64-bit programs"
}
runs_win32() { "$wine_run" --arch=win32 --check >/dev/null 2>&1; }

# unix_path PREFIX 'C:\Windows\path': the file of this machine behind it.
unix_path() {
  local rest=${2#[Cc]:}
  printf '%s/drive_c%s' "$1" "${rest//\\//}"
}

# fresh_prefix PREFIX BASE: a new prefix, a copy of BASE, with the netsh
# stand-in (NETSH_EXE, NETSH_EXE32) in place of the system's.
fresh_prefix() {
  local prefix=$1 base=$2
  [[ -n $prefix && $prefix != / ]] || { echo "refusing the prefix '$prefix'" >&2; exit 2; }
  stop_wine "$prefix"
  rm -rf "$prefix" "$prefix.lock"
  "$wine_run" --prefix="$prefix" --clone-of="$base" --init ||
    { fail "could not make the Wine prefix $prefix"; finish; }
  place_netsh "$prefix"
}
place_netsh() { # PREFIX
  local prefix=$1
  cp --remove-destination "$NETSH_EXE" "$prefix/drive_c/windows/system32/netsh.exe"
  if [[ -d $prefix/drive_c/windows/syswow64 && -n ${NETSH_EXE32:-} && -f ${NETSH_EXE32:-} ]]; then
    cp --remove-destination "$NETSH_EXE32" "$prefix/drive_c/windows/syswow64/netsh.exe"
  fi
  : >"$prefix/netsh.log"
}
stop_wine() { # PREFIX
  if [[ -d $1 && -n $wineserver ]]; then WINEPREFIX=$1 "$wineserver" -k >/dev/null 2>&1 || true; fi
}

# in_wine PREFIX PROGRAM ARGS...: runs a Windows program in PREFIX and
# returns its exit status (DISPLAY as the caller has it). WINE_ARCH=win32
# runs it with the 32-bit loader: in a 32-bit prefix, or in a 64-bit one as
# 64-bit Windows runs 32-bit programs. WINEARCH follows the prefix itself,
# which Wine refuses to open as another kind than it was made.
in_wine() {
  local prefix=$1
  shift
  local loader=$wine64_loader
  [[ ${WINE_ARCH:-win64} == win32 ]] && loader=$wine32_loader
  local kind=
  [[ -f $prefix/system.reg ]] && kind=$(sed -n 's/^#arch=\(win32\|win64\)$/\1/p' "$prefix/system.reg")
  kind=${kind:-${WINE_ARCH:-win64}}
  WINEPREFIX=$prefix WINEARCH=$kind WINEDEBUG=-all LC_ALL=zh_CN.UTF-8 \
    WINEDLLOVERRIDES='mscoree=;mshtml=;winemenubuilder.exe=d;netsh.exe=n' \
    QUILLON_NETSH_LOG="$(winepath_of "$prefix/netsh.log")" "$loader" "$@"
}
# Wine's drive Z: is the root of this machine.
winepath_of() { local p; p=$(realpath -m "$1"); printf 'Z:%s' "${p//\//\\}"; }
# wait_wine PREFIX: until every program of the prefix has ended and the
# registry is written to its files.
wait_wine() { WINEPREFIX=$1 "$wineserver" -w; }

# The setup program under test: the shipped one where Wine runs 32-bit
# programs; elsewhere its twin built from the same script on NSIS's 64-bit
# stub (the shipped one is a 32-bit program, so that it runs on both kinds
# of Windows).
setup_under_test() { # SHIPPED TWIN
  if runs_win32; then
    echo "$1"
  else
    echo "note: this machine runs no 32-bit programs: testing the same setup script built on NSIS's 64-bit stub ($(basename "$2"))" >&2
    echo "$2"
  fi
}
need_file() { # FILE WHAT
  [[ -f $1 ]] || { fail "$2 is missing: $1 (scripts/package could not make it; see its output)"; finish; }
}

# reg_value PREFIX HIVE KEY NAME: a value of the registry file HIVE
# (system.reg or user.reg) as text: strings unescaped, dwords as dword:HEX.
# Status 1 when the key or the value is not there.
reg_value() {
  python3 - "$1/$2" "$3" "$4" <<'EOF'
import re, sys
path, key, name = sys.argv[1:]
want = "[" + key.replace("\\", "\\\\") + "]"
inside = False
def unescape(s):
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c == "\\" and i + 1 < len(s):
            n = s[i + 1]
            if n == "x":
                m = re.match(r"[0-9a-fA-F]{1,4}", s[i + 2:])
                out.append(chr(int(m.group(0), 16))); i += 2 + len(m.group(0)); continue
            out.append({"n": "\n", "t": "\t", "0": "\0"}.get(n, n)); i += 2; continue
        out.append(c); i += 1
    return "".join(out)
for line in open(path, encoding="utf-8", errors="replace"):
    line = line.rstrip("\n")
    if line.startswith("["):
        inside = line.split("] ")[0] + "]" == want or line == want
        continue
    if inside and line.startswith('"' + name + '"='):
        value = line[len(name) + 3:]
        print(unescape(value[1:-1]) if value.startswith('"') else value)
        sys.exit(0)
sys.exit(1)
EOF
}
reg_key_exists() { # PREFIX HIVE KEY
  local want="[${3//\\/\\\\}]"
  grep -qF -- "$want" "$1/$2"
}

# firewall_rules PREFIX: the inbound rules that the recorded netsh commands
# leave behind, one "name|program" per line: "add rule" adds one, "delete
# rule name=N" removes every rule named N, as netsh does.
firewall_rules() {
  python3 - "$1/netsh.log" <<'EOF'
import re, sys
rules = []
for line in open(sys.argv[1], encoding="utf-8"):
    name = re.search(r' name="([^"]*)"', line)
    if " advfirewall firewall add rule " in line and name:
        prog = re.search(r' program="([^"]*)"', line)
        rules.append((name.group(1), prog.group(1) if prog else ""))
    elif " advfirewall firewall delete rule " in line and name:
        rules = [r for r in rules if r[0] != name.group(1)]
for r in rules:
    print("%s|%s" % r)
EOF
}

# leftovers PREFIX DIR: every item of an installation in DIR (a Windows
# path) that is still there, one per line: each file in the folder (ours or
# not), the folder, the Start-menu shortcut, the uninstall key (in either
# registry view), the firewall rules. Nothing when all is gone.
leftovers() {
  local prefix=$1 dir=$2 f udir
  udir=$(unix_path "$prefix" "$dir")
  if [[ -d $udir ]]; then
    for f in "$udir"/* "$udir"/.[!.]*; do
      [[ -e $f ]] && echo "file $dir\\$(basename "$f")"
    done
    echo "folder $dir"
  fi
  [[ -e $prefix/$start_menu_dir/$shortcut_name ]] && echo "shortcut $shortcut_name"
  local wow=${uninstall_key/Software\\/Software\\Wow6432Node\\}
  reg_key_exists "$prefix" system.reg "$uninstall_key" && echo "registry key HKLM\\$uninstall_key"
  reg_key_exists "$prefix" system.reg "$wow" && echo "registry key HKLM\\$wow"
  firewall_rules "$prefix" | sed 's/^/firewall rule /'
  return 0
}
# same_text DESCRIPTION EXPECTED ACTUAL: a check that shows the difference.
same_text() {
  if [[ $2 == "$3" ]]; then
    ok "$1"
  else
    fail "$1; expected (<) and found (>):"
    diff <(echo "$2") <(echo "$3") >&2 || true
  fi
}
# run_quiet_uninstall PREFIX: the uninstall entry's QuietUninstallString,
# as deployment tools run it, and a wait until it has finished (it goes on
# in the background from a copy of itself).
run_quiet_uninstall() {
  local prefix=$1 command program args rc=0
  command=$(reg_value "$prefix" system.reg "$uninstall_key" QuietUninstallString) ||
    { fail "no QuietUninstallString in the uninstall entry"; return 1; }
  [[ $command =~ ^\"([^\"]+)\"\ (.*)$ ]] || { fail "QuietUninstallString '$command' has no quoted program"; return 1; }
  program=${BASH_REMATCH[1]} args=${BASH_REMATCH[2]}
  # shellcheck disable=SC2086
  in_wine "$prefix" "$program" $args || rc=$?
  check "the silent uninstall ($command) exits with 0 (status $rc)" [ $rc -eq 0 ]
  wait_wine "$prefix"
}

# The Quillon window: on a virtual X display of its own (without a window
# manager Wine's X window is exactly the client area), found by its title.
xvfb_pid=""
start_display() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  local n
  read -r -t 30 n <"$fifo" || { rm -f "$fifo"; fail "Xvfb did not start"; finish; }
  rm -f "$fifo"
  export DISPLAY=:$n
}
stop_display() {
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  xvfb_pid=""
}

# window_paints TITLE WIDTH HEIGHT SHOT: a window with exactly TITLE appears
# within 60 s with a client area of WIDTH x HEIGHT and, in its screenshot
# (SHOT, a PNG), more than a few colours (an unpainted window is one flat
# colour). Failures are counted, not returned.
window_paints() {
  local title=$1 width=$2 height=$3 shot=$4 id="" geometry colours pattern
  pattern="^$(sed 's/[][\.*^$()+?{}|]/\\&/g' <<<"$title")\$"
  wait_for 60 eval 'id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1); [[ -n $id ]]' ||
    { fail "no window titled '$title' appeared"; return 0; }
  ok "window '$title' appeared"
  geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/^ *Geometry: //p')
  check "window '$title' is ${width}x${height} (is $geometry)" [ "$geometry" = "${width}x${height}" ]
  # Give it a moment to finish its first paint.
  sleep 2
  import -window "$id" "$shot" 2>/dev/null || { fail "no screenshot of '$title'"; return 0; }
  colours=$(convert "$shot" -format %k info:)
  check "window '$title' is painted ($colours colours in $shot)" [ "$colours" -gt 8 ]
}
