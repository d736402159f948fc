#!/usr/bin/env bash
# Takes docs/quillon-start.png and docs/quillon-search.png: Quillon64 on the
# pc side of a lab of its own, the simulator with the demo modules on the
# modules side, under Xvfb (X reaches across network namespaces through the
# socket file in /tmp/.X11-unix). Lists the adapters and searches by clicking
# the buttons, as a user would. Needs root (network namespaces).
#
#   tests/config_tool_ui/take_screenshots.sh BUILD-DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:?usage: take_screenshots.sh BUILD-DIR}" && pwd)/bin
lab=qshot$$
display=:$((90 + $$ % 100))
out=$(mktemp -d)

cleanup() {
  kill "${quillon:-}" "${simulator:-}" 2>/dev/null || true
  sleep 0.3
  kill "${xvfb:-}" 2>/dev/null || true
  "$root/scripts/lab" down "$lab" >/dev/null 2>&1 || true
  rm -rf "$out"
}
trap cleanup EXIT

"$root/scripts/lab" up "$lab" >/dev/null
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
"$root/scripts/lab" modules "$lab" -- "$bin/orbisk_simulator" \
  --fixture "$root/scripts/demo-modules.txt" --quiet >"$out/sim.out" 2>/dev/null &
simulator=$!
for _ in $(seq 50); do grep -q READY "$out/sim.out" 2>/dev/null && break; sleep 0.1; done
"$root/scripts/lab" pc "$lab" -- env DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  "$bin/Quillon64" >/dev/null 2>&1 &
quillon=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool search --name '^Quillon$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1

# The window sits at the screen's top-left corner (no window manager); its
# client area is 790 x 504 pixels.
import -window root -crop 790x504+0+0 +repage "$root/docs/quillon-start.png"
xdotool mousemove 720 32 click 1   # 搜索网卡
sleep 1
xdotool mousemove 720 83 click 1   # 搜索设备
sleep 4
import -window root -crop 790x504+0+0 +repage "$root/docs/quillon-search.png"
echo "docs/quillon-start.png and docs/quillon-search.png written"
