#!/usr/bin/env bash
# scripts/demo --lab NAME and a lab of that name that already exists:
#
#   1. a lab made by someone else (here: scripts/lab up) is refused with a
#      clear message and a non-zero exit, and left standing as it was;
#   2. a lab in use by a running demo is refused the same way;
#   3. the leftover of a demo that was killed (no clean-up) is taken over,
#      and removed when that next demo ends.
#
#   lab_claim_test.sh BIN_DIR WORK_DIR
#
# Exit status 77 (skipped) without root.
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 BIN_DIR WORK_DIR" >&2; exit 2; }
bin=$1 work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
demo=$root/scripts/demo
lab_cmd=$root/scripts/lab

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: the network lab needs root"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work"
lab="claim$$"
failures=0
running_demo=""

cleanup() {
  if [[ -n $running_demo ]]; then
    kill -KILL -- "-$running_demo" 2>/dev/null || true
  fi
  "$lab_cmd" down "$lab" >/dev/null 2>&1 || true
}
trap cleanup EXIT

fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

lab_whole() {  # the lab stands as scripts/lab made it: both sides, the pc's address
  # Outputs are taken whole before they are searched: with pipefail, grep -q
  # leaving early would fail the pipe on the writer's broken pipe.
  local info pc mod
  info=$("$lab_cmd" info "$lab" 2>/dev/null) || return 1
  pc=$(ip -n "$lab-pc" -4 addr show dev lab0 2>/dev/null) || return 1
  mod=$(ip -n "$lab-mod" -4 addr show dev lab0 2>/dev/null) || return 1
  grep -qx 'pc_addr=192.168.77.1' <<<"$info" &&
    grep -q 'inet 192.168.77.1/' <<<"$pc" &&
    grep -q 'inet 10.77.0.1/' <<<"$mod"
}

start_demo() {  # start_demo LOG: a demo on the lab, in its own process group
  setsid "$demo" --no-tour --xvfb --bin "$bin" --shots "$work/shots-$1" --lab "$lab" \
    </dev/null >"$work/$1.log" 2>&1 &
  running_demo=$!
  local i
  for ((i = 0; i < 600; i++)); do
    grep -q 'press Ctrl-C to end' "$work/$1.log" && return 0
    kill -0 "$running_demo" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/$1.log"
  fail "the demo ($1) did not come up"
  return 1
}

refused() {  # refused CASE EXPECTED-MESSAGE: a second demo on the lab is turned away
  local name=$1 message=$2 rc=0
  timeout 120 "$demo" --tour --xvfb --bin "$bin" --shots "$work/shots-$name" --lab "$lab" \
    </dev/null >"$work/$name.log" 2>&1 || rc=$?
  sed 's/^/  | /' "$work/$name.log"
  if [[ $rc -eq 0 ]]; then
    fail "$name: the demo ran on a lab it should have refused"
  fi
  if ! grep -qF "$message" "$work/$name.log"; then
    fail "$name: the demo did not say \"$message\""
  fi
  if ! lab_whole; then
    fail "$name: the lab did not stay as it was"
  fi
  [[ $rc -ne 0 ]] && echo "ok: $name: refused (exit status $rc), the lab left standing"
}

echo "[the demo's help]"
help_rc=0
"$demo" --help >"$work/help.out" 2>"$work/help.err" || help_rc=$?
[[ $help_rc -eq 0 ]] || fail "scripts/demo --help exited $help_rc, not 0"
grep -q -- '--tour' "$work/help.out" || fail "scripts/demo --help printed no options on standard output"
[[ $help_rc -eq 0 ]] && echo "ok: scripts/demo --help exits 0 with its options"

echo "[a lab the demo did not make]"
"$lab_cmd" up "$lab" >/dev/null
lab_whole || fail "scripts/lab up did not make the lab"
refused foreign "already exists and the demo did not make it"
"$lab_cmd" down "$lab" >/dev/null

echo "[a lab in use by a running demo]"
if start_demo first; then
  lab_whole || fail "the running demo's lab is not up"
  refused in-use "is in use by another demo"
  kill -0 "$running_demo" 2>/dev/null || fail "in-use: the running demo ended"

  echo "[the leftover of a demo that was killed]"
  # Killed with its whole process group: nothing of it gets to clean up.
  kill -KILL -- "-$running_demo"
  wait "$running_demo" 2>/dev/null || true
  running_demo=""
  # Its folder (logs, state, terminals) stays behind too; this test made it
  # stay, so this test removes it.
  killed_work=$(sed -n "s|^demo: the modules' serial ports: \(/tmp/demo\.[A-Za-z0-9]*\)/serial/.*|\1|p" \
    "$work/first.log")
  [[ -n $killed_work ]] || fail "killed: the demo did not say where its folder is"
  [[ -n $killed_work && -d $killed_work ]] && rm -rf -- "$killed_work"
  lab_whole || fail "killed: the killed demo's lab did not stay behind"
  if start_demo second; then
    grep -q "removing the lab '$lab' that an earlier demo left behind" "$work/second.log" ||
      fail "leftover: the demo did not say that it takes the leftover over"
    pid=$running_demo
    # TERM, not INT: a background job of a script starts with SIGINT ignored.
    kill -TERM "$pid"
    rc=0
    wait "$pid" || rc=$?
    running_demo=""
    [[ $rc -eq 143 ]] || fail "leftover: the demo ended with status $rc when stopped, not 143"
    # Stopped, it says what it stopped and removed, and leaves no folder.
    said=$(grep '^demo: stopped' "$work/second.log" || true)
    [[ $said == *Quillon64* && $said == *orbisk_simulator* && $said == *"the lab '$lab'"* ]] ||
      fail "leftover: when stopped the demo did not say what it stopped and removed: '$said'"
    second_work=$(sed -n "s|^demo: the modules' serial ports: \(/tmp/demo\.[A-Za-z0-9]*\)/serial/.*|\1|p" \
      "$work/second.log")
    [[ -n $second_work && ! -e $second_work ]] ||
      fail "leftover: the stopped demo's folder '$second_work' is still there"
    [[ -n $said ]] && echo "ok: stopped, it said: $said"
    if "$lab_cmd" exists "$lab"; then
      fail "leftover: the lab is still there after the demo ended"
    else
      echo "ok: leftover taken over and removed at the end"
    fi
  fi
fi

if [[ $failures -gt 0 ]]; then
  echo "$failures check(s) failed; logs in $work"
  exit 1
fi
echo "all lab claim checks passed"
