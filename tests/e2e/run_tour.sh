#!/usr/bin/env bash
# Runs one tour of scripts/demo against the programs of a build:
#
#   run_tour.sh BIN_DIR SHOTS_DIR quillon|quillon-keys|quillon-loss|brimwick
#
# Each run gets a lab name of its own (from this shell's process id), so
# tours can run side by side; scripts/demo stops everything it started and
# removes the lab whatever happens. Exit status 77 (skipped) without root.
set -euo pipefail
[[ $# -eq 3 ]] || { echo "usage: $0 BIN_DIR SHOTS_DIR quillon|quillon-keys|quillon-loss|brimwick" >&2; exit 2; }
bin=$1 shots=$2 tour=$3
root=$(cd "$(dirname "$0")/../.." && pwd)

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: the tours need root (network namespaces)"
  exit 77
fi

rm -rf "$shots"
lab="e2e$$"
case $tour in
  quillon) exec "$root/scripts/demo" --tour --xvfb --bin "$bin" --shots "$shots" --lab "$lab" ;;
  # The same road from the keyboard alone.
  quillon-keys) exec "$root/scripts/demo" --tour --xvfb --bin "$bin" --shots "$shots" --lab "$lab" -- --keys ;;
  quillon-loss)
    # This time the module on another subnet, whose answers come by broadcast.
    exec "$root/scripts/demo" --tour --xvfb --bin "$bin" --shots "$shots" --lab "$lab" --loss 20 \
      -- --edit 未配置模块 --new-name "Line-3 网关" --new-port 7001 --init Gate-A ;;
  brimwick) exec "$root/scripts/demo" brimwick --tour --xvfb --bin "$bin" --shots "$shots" ;;
  *) echo "unknown tour '$tour'" >&2; exit 2 ;;
esac
