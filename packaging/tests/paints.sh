#!/usr/bin/env bash
# paints.sh WORKDIR: the installed window programs start offscreen; Quillon64
# paints its window; the menu entries name installed programs and icons.
source "$(dirname "$0")/lib.sh"
[[ $# -eq 1 ]] || { echo "usage: $0 WORKDIR" >&2; exit 2; }
work=$1
need_installed quillon brimwick
rm -rf "$work" && mkdir -p "$work" && cd "$work"
unset LD_LIBRARY_PATH

# The window reports its first paint and ends (the start-up benchmark's hook).
out=$(QT_QPA_PLATFORM=offscreen QUILLON_BENCH_EXIT_ON_PAINT=1 timeout 60 Quillon64 2>quillon.err) || true
check "Quillon64 from $(command -v Quillon64) painted its window offscreen ($out)" \
  grep -q '^first-paint [0-9][0-9]*$' <<<"$out"

QT_QPA_PLATFORM=offscreen Brimwick 2>brimwick.err &
pid=$!
sleep 3
check "Brimwick from $(command -v Brimwick) starts and keeps running offscreen" kill -0 "$pid"
kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true

for pkg in quillon brimwick; do
  for entry in $(dpkg-query -L "$pkg" | grep '^/usr/share/applications/.*\.desktop$'); do
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    check "$(basename "$entry") starts $exec_name, an installed program of $pkg" \
      bash -c "dpkg-query -L $pkg | grep -qx \"\$(command -v '$exec_name')\""
    check "$(basename "$entry") shows the installed icon $icon" \
      test -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg"
  done
done
finish
