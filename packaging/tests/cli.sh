#!/usr/bin/env bash
# cli.sh WORKDIR: the installed quillon-cli reports its version and, loading
# the installed library by itself, finds the modules of the installed
# simulator in a lab.
source "$(dirname "$0")/lib.sh"
[[ $# -eq 1 ]] || { echo "usage: $0 WORKDIR" >&2; exit 2; }
work=$1
need_root
need_installed quillon orbisk-simulator
dpkg-query -L quillon | grep -qx '/usr/bin/quillon-cli' ||
  skip "quillon-cli is not in the installed quillon package (not part of this build)"
rm -rf "$work" && mkdir -p "$work"
unset LD_LIBRARY_PATH

version=$(quillon-cli --version 2>&1) && ok "quillon-cli --version: ${version%%$'\n'*}" ||
  fail "quillon-cli --version: $version"

start_lab_with_simulator "$work"
out=$(orbisk-lab pc "$lab_name" -- timeout 60 quillon-cli search --adapter "$(pc_address)" 2>&1) || true
echo "$out"
# Both modules of modules.conf, whether the listing writes 02-4F-52-50-4B-01,
# 2-4F-52-50-4B-1 or 02:4f:52:50:4b:01.
for n in 1 2; do
  check "quillon-cli search lists the module 02-4F-52-50-4B-0$n" \
    grep -qiE "(^|[^0-9A-F])0?2[-:]4F[-:]52[-:]50[-:]4B[-:]0?$n([^0-9A-F]|\$)" <<<"$out"
done
finish
