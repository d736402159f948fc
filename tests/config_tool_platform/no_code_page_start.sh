#!/usr/bin/env bash
# Quillon on a system that cannot convert code page 936: the C library's
# converters are hidden (an empty folder mounted over them, in a mount
# namespace of this test's own), Quillon runs on a virtual display, and it
# must show its message box and end with exit code 1 once OK is pressed.
#
#   no_code_page_start.sh QUILLON_PROGRAM SHOTS_DIR
#
# Exit status 77 (skipped) without root, which the mount namespace needs.
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 QUILLON_PROGRAM SHOTS_DIR" >&2; exit 2; }
quillon=$1 shots=$2
title=$(basename "$quillon")

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: hiding the converters needs root (a mount namespace)"
  exit 77
fi
# The converters of the C library that the program uses (a machine may hold
# those of other architectures too): gconv/ beside that libc.
libc=$(ldd "$quillon" | awk '/libc\.so/ { print $3; exit }')
gconv=$(dirname "$(readlink -f "$libc")")/gconv
[[ -d $gconv ]] || { echo "no converter folder $gconv" >&2; exit 1; }

work=$(mktemp -d)
xvfb='' app=''
cleanup() {
  [[ -n $app ]] && kill "$app" 2>/dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

unshare --mount --propagation private \
  sh -c 'mount -t tmpfs tmpfs "$1" && exec "$2"' sh "$gconv" "$quillon" 2>"$work/quillon.log" &
app=$!

timeout 60 xdotool search --sync --onlyvisible --name "^${title}\$" >/dev/null || true
# Qt may replace a window while it settles: look again once it has.
sleep 1
win=$(xdotool search --onlyvisible --name "^${title}\$" | tail -n 1) || true
if [[ -z $win ]]; then
  echo "no window titled $title appeared" >&2
  cat "$work/quillon.log" >&2
  exit 1
fi
mkdir -p "$shots"
import -window root "$shots/no-code-page.png"
echo "screenshot: $shots/no-code-page.png"

# OK has the focus: Return as from the keyboard (XTEST; there is no window
# manager to activate the box, and an event sent to one window can miss it
# while Qt settles), tried a few times until the program is gone.
for _ in $(seq 10); do
  xdotool key Return 2>/dev/null || true
  for _ in $(seq 30); do
    kill -0 "$app" 2>/dev/null || break 2
    sleep 0.1
  done
done
if kill -0 "$app" 2>/dev/null; then
  echo "$title still runs after the message was confirmed" >&2
  exit 1
fi
code=0
wait "$app" || code=$?
app=''
echo "exit code: $code"
[[ $code -eq 1 ]] || { echo "expected exit code 1" >&2; cat "$work/quillon.log" >&2; exit 1; }
