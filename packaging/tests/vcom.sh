#!/usr/bin/env bash
# vcom.sh WORKDIR: the installed quillon-vcom reports its version, its unit
# and mappings file are in place (the file, all comments as installed, keeps
# the service from starting), and, loading the installed library by itself,
# makes a device for port 1 of a module of the installed simulator in a lab
# and carries a line each way.
source "$(dirname "$0")/lib.sh"
[[ $# -eq 1 ]] || { echo "usage: $0 WORKDIR" >&2; exit 2; }
work=$1
need_root
need_installed quillon quillon-vcom orbisk-simulator
rm -rf "$work" && mkdir -p "$work"
unset LD_LIBRARY_PATH

version=$(quillon-vcom --version 2>&1) && ok "quillon-vcom --version: ${version%%$'\n'*}" ||
  fail "quillon-vcom --version: $version"
check "the unit quillon-vcom.service is installed" test -f /lib/systemd/system/quillon-vcom.service
if command -v systemd-analyze >/dev/null; then
  check "systemd-analyze verify finds nothing wrong with the unit (its manual page included)" \
    systemd-analyze verify /lib/systemd/system/quillon-vcom.service
fi
check "the unit is enabled" test -L /etc/systemd/system/multi-user.target.wants/quillon-vcom.service
check "/etc/quillon/vcom.conf is a conffile" grep -qx /etc/quillon/vcom.conf /var/lib/dpkg/info/quillon-vcom.conffiles
rc=0; quillon-vcom --config /etc/quillon/vcom.conf --has-mappings || rc=$?
check "the installed vcom.conf holds no mapping: the unit's start condition says 1 ($rc)" test "$rc" -eq 1
printf '%s\n' "$work/ttyQ0 02-4F-52-50-4B-01:1" >"$work/vcom.conf"
check "a file with a mapping passes the start condition" \
  quillon-vcom --config "$work/vcom.conf" --has-mappings

vcom_pid=""
cleanup() {
  [[ -n $vcom_pid ]] && kill -TERM "$vcom_pid" 2>/dev/null && wait "$vcom_pid" 2>/dev/null
  lab_cleanup
}
trap cleanup EXIT
orbisk-lab up "$lab_name" >/dev/null
orbisk-lab modules "$lab_name" -- orbisk_simulator --fixture "$here/modules.conf" \
  --state "$work/state" --serial-dir "$work/serial" --interface lab0 \
  >"$work/simulator.out" 2>"$work/simulator.err" &
sim_pid=$!
wait_for 20 grep -q '^READY ' "$work/simulator.out" || { fail "the simulator did not get ready"; finish; }
serial=$work/serial/02-4F-52-50-4B-01.port1
wait_for 20 test -e "$serial" || { fail "no serial side $serial"; finish; }

orbisk-lab pc "$lab_name" -- quillon-vcom --config "$work/vcom.conf" \
  --status-socket "$work/status.sock" 2>"$work/vcom.err" &
vcom_pid=$!
connected() { quillon-vcom status --status-socket "$work/status.sock" 2>/dev/null | grep -q '^  connected since'; }
if wait_for 60 connected; then
  ok "the installed quillon-vcom made $work/ttyQ0 and is connected"
else
  cat "$work/vcom.err" >&2
  fail "the installed quillon-vcom did not connect"
  finish
fi
# A line each way; the terminals are raw, so plain reads and writes do.
through() { # FROM TO TEXT
  timeout 10 head -c ${#3} <"$2" >"$work/got" &
  local reader=$!
  sleep 0.3
  printf '%s' "$3" >"$1"
  wait "$reader" || true
  test "$(cat "$work/got")" = "$3"
}
check "a line goes from the device to the module's serial side" through "$work/ttyQ0" "$serial" "to-the-module"
check "a line comes back from the serial side to the device" through "$serial" "$work/ttyQ0" "from-the-module"
kill -TERM "$vcom_pid"
rc=0; wait "$vcom_pid" || rc=$?
vcom_pid=""
check "quillon-vcom stops on SIGTERM with status 0 ($rc)" test "$rc" -eq 0
check "and removes the device" test ! -e "$work/ttyQ0"
finish
