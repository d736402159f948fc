#!/usr/bin/env bash
# search.sh WORKDIR: the installed Quillon64 finds the installed module
# library by itself (no LD_LIBRARY_PATH) and searches the installed
# simulator in a lab; a library beside a copy of the program wins over the
# installed one. The window is clicked on a virtual display: 搜索网卡, then
# 搜索设备, at the centres of Command1 and Command2 (twips / 15).
source "$(dirname "$0")/lib.sh"
[[ $# -eq 1 ]] || { echo "usage: $0 WORKDIR" >&2; exit 2; }
work=$1
need_root
need_installed quillon orbisk-simulator
for tool in Xvfb xdotool import; do
  command -v $tool >/dev/null || skip "$tool is missing: run scripts/install-deps"
done
rm -rf "$work" && mkdir -p "$work"
unset LD_LIBRARY_PATH

installed_lib=$(dpkg-query -L quillon | grep '/libOrbiskCfgDll\.so$')
check "the quillon package holds the library in a private folder ($installed_lib)" \
  test "$installed_lib" = "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/quillon/libOrbiskCfgDll.so"

start_lab_with_simulator "$work"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
quillon_pid=""
stop_all() {
  [[ -n $quillon_pid ]] && kill -TERM "$quillon_pid" 2>/dev/null
  kill -TERM "$xvfb_pid" 2>/dev/null
  lab_cleanup
}
trap stop_all EXIT
wait_for 20 grep -q '[0-9]' "$work/display" || { fail "Xvfb did not start"; finish; }
export DISPLAY=":$(cat "$work/display")"

# The simulator logs each search round, after a time stamp, e.g.
#   2.797716 search txid=b2ffdb72 round=0 known=0 from 192.168.77.1:56408: 2 answering
search_lines() { grep -E "search txid=[0-9a-f]+ .* from $(pc_address):" "$work/simulator.err" || true; }
searches() { search_lines | wc -l; }
maps_library() { grep -o '/[^ ]*libOrbiskCfgDll\.so$' "/proc/$quillon_pid/maps" 2>/dev/null | head -1; }

# search_with PROGRAM EXPECTED_LIBRARY SHOT: runs PROGRAM on the lab's pc
# side, clicks the two buttons and checks which library it mapped and that
# the simulator answered its search.
search_with() {
  local program=$1 expected=$2 shot=$3 before wid
  before=$(searches)
  orbisk-lab pc "$lab_name" -- env QT_QPA_PLATFORM=xcb "$program" \
    >"$work/$shot.out" 2>"$work/$shot.err" &
  quillon_pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quillon$' | head -1) || true
  if [[ -z $wid ]]; then fail "$program showed no window"; return; fi
  xdotool mousemove --window "$wid" 720 32 click 1   # Command1, 搜索网卡
  sleep 1
  xdotool mousemove --window "$wid" 721 83 click 1   # Command2, 搜索设备
  if wait_for 30 test "$(searches)" -gt "$before"; then
    ok "$program searched through the lab: $(search_lines | tail -n +$((before + 1)) | head -1)"
  else
    fail "$program sent no search to the simulator"
  fi
  check "both modules of the simulator answered the search" \
    grep -q 'round=0 known=0 .*: 2 answering' <<<"$(search_lines | tail -n +$((before + 1)))"
  wait_for 10 test -n "$(maps_library)" || true
  check "$program loaded $expected (mapped: $(maps_library))" test "$(maps_library)" = "$expected"
  sleep 2 # let the list fill before the screenshot
  import -window root "$work/$shot.png"
  check "$program painted its window ($work/$shot.png)" \
    test "$(convert "$work/$shot.png" -format %k info:)" -gt 16
  kill -TERM "$quillon_pid" 2>/dev/null; wait "$quillon_pid" 2>/dev/null || true
  quillon_pid=""
}

# 1. As installed: nothing beside /usr/bin/Quillon64, so the bare name is
#    looked up through the program's RUNPATH.
search_with "$(command -v Quillon64)" "$installed_lib" installed

# 2. A copy of the program with a library in its own folder and another one
#    where its RUNPATH points: the one in the program's folder is taken.
copy=$work/copy
mkdir -p "$copy/bin" "$copy/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/quillon"
cp "$(command -v Quillon64)" "$copy/bin/"
cp "$installed_lib" "$copy/bin/"
cp "$installed_lib" "$copy/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/quillon/"
search_with "$copy/bin/Quillon64" "$copy/bin/libOrbiskCfgDll.so" beside
finish
