#!/usr/bin/env bash
# win_search.sh WORKDIR BASE-PREFIX SETUP TWIN SIMULATOR: in a lab of its own
# (scripts/lab, brought up by tests/windows/netns-run with SIMULATOR serving
# 5 modules on the modules side, in another subnet, so they answer by
# broadcast), the setup installs silently into a fresh 64-bit Wine prefix on
# the pc side, and the installed quillon-cli.exe finds every module.
source "$(dirname "$0")/lib.sh"
source "$here/winlib.sh"
if [[ ${1:-} == --inside ]]; then
  # On the lab's pc side. A fresh prefix has no wineserver yet: the first
  # program starts one here, inside the namespace, where it opens the
  # program's sockets and reads the adapters.
  work=$2 base=$3 setup=$4
  prefix=$work/prefix
  trap 'stop_wine "$prefix"' EXIT
  fresh_prefix "$prefix" "$base"
  rc=0
  in_wine "$prefix" "$setup" /S || rc=$?
  check "the silent install exits with 0 (status $rc)" [ $rc -eq 0 ]
  wait_wine "$prefix"
  out=$(in_wine "$prefix" "$program_files\\quillon-cli.exe" search 2>&1 | tr -d '\r') || true
  echo "$out"
  for n in 1 2 3 4 5; do
    check "the installed quillon-cli.exe finds module 02-4F-52-00-00-0$n" grep -qF "02-4F-52-00-00-0$n" <<<"$out"
  done
  check "and says it found 5" grep -qF "5 modules found" <<<"$out"
  finish
  exit 0
fi

[[ $# -eq 5 ]] || { echo "usage: $0 WORKDIR BASE-PREFIX SETUP TWIN SIMULATOR" >&2; exit 2; }
work=$1 base=$2 simulator=$5
need_root
need_wine
need_file "$3" "the setup program"
setup=$(setup_under_test "$3" "$4")
need_file "$setup" "the setup program under test"
need_file "$simulator" "the native simulator"
rm -rf "$work" && mkdir -p "$work"
exec "$repo/tests/windows/netns-run" lab "$repo/scripts/lab" "pw$$" "$simulator" 5 -- \
  "$0" --inside "$work" "$base" "$setup"
