# Helpers of the installed-package tests (sourced). Each test prints what it
# checks; a failed check ends it with status 1, a missing precondition with
# status 77 (ctest: skipped).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }
check() { # check DESCRIPTION COMMAND... : ok when COMMAND succeeds
  local what=$1; shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}
skip() { echo "skipped: $*"; exit 77; }
finish() {
  if ((failures)); then echo "$failures check(s) failed" >&2; exit 1; fi
  echo "all checks passed"
}
need_root() { [[ $(id -u) -eq 0 ]] || skip "needs root (apt, network namespaces)"; }
installed() { [[ $(dpkg-query -W -f '${db:Status-Status}' "$1" 2>/dev/null) == installed ]]; }
need_installed() {
  local p
  for p in "$@"; do installed "$p" || skip "package $p is not installed (package_install failed?)"; done
}

# our_debs DIR: the packages scripts/package built into DIR (which may hold
# other .deb files too).
our_debs() {
  local deb
  for deb in "$1"/quillon_*.deb "$1"/brimwick_*.deb "$1"/orbisk-simulator_*.deb \
    "$1"/quillon-vcom_*.deb; do
    [[ -f $deb ]] && echo "$deb"
  done
  return 0
}

# wait_for SECONDS COMMAND...: polls COMMAND every 0.2 s until it succeeds.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# A lab of the installed orbisk-lab with the installed simulator on its
# modules side, serving modules.conf. Removed (with everything inside) when
# the test ends.
lab_name="pkg$$"
sim_pid=""
lab_cleanup() {
  [[ -n $sim_pid ]] && kill -TERM "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  orbisk-lab down "$lab_name" >/dev/null 2>&1 || true
}
start_lab_with_simulator() { # WORKDIR
  local work=$1
  trap lab_cleanup EXIT
  orbisk-lab up "$lab_name" >/dev/null
  orbisk-lab modules "$lab_name" -- orbisk_simulator --fixture "$here/modules.conf" \
    --state "$work/state" >"$work/simulator.out" 2>"$work/simulator.err" &
  sim_pid=$!
  if ! wait_for 20 grep -q '^READY ' "$work/simulator.out"; then
    cat "$work/simulator.err" >&2
    fail "the installed simulator did not get ready"
    finish
  fi
  ok "installed orbisk_simulator ready in lab $lab_name: $(head -1 "$work/simulator.out")"
}
pc_address() { orbisk-lab info "$lab_name" | sed -n 's/^pc_addr=//p'; }
