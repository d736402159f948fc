#!/usr/bin/env bash
# paints.sh WORKDIR PROBE: the installed window programs start offscreen;
# Quillon64 paints its window; the menu entries name installed programs and
# icons. PROBE is the build tree's first-paint probe (the start-up benchmark's
# preloaded library, never installed).
source "$(dirname "$0")/lib.sh"
[[ $# -eq 2 ]] || { echo "usage: $0 WORKDIR PROBE" >&2; exit 2; }
work=$1
probe=$(realpath -m "$2")
need_installed quillon brimwick
[[ -f $probe ]] || { fail "first-paint probe $probe is missing"; finish; }
rm -rf "$work" && mkdir -p "$work" && cd "$work"
unset LD_LIBRARY_PATH LD_PRELOAD

# With the probe preloaded, the window's first paint is reported and the
# program ends.
out=$(QT_QPA_PLATFORM=offscreen LD_PRELOAD=$probe timeout 60 Quillon64 2>quillon.err) || true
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
