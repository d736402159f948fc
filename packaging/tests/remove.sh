#!/usr/bin/env bash
# remove.sh STATEDIR: purges the packages that install.sh installed and
# checks that nothing of them is left: no package state, none of their files,
# none of their folders unless another package owns it.
source "$(dirname "$0")/lib.sh"
[[ $# -eq 1 ]] || { echo "usage: $0 STATEDIR" >&2; exit 2; }
state=$1
need_root
shopt -s nullglob
lists=("$state"/*.list)
((${#lists[@]})) || skip "nothing was installed"
pkgs=()
for list in "${lists[@]}"; do pkgs+=("$(basename "$list" .list)"); done

known=()
for pkg in "${pkgs[@]}"; do dpkg-query -W "$pkg" >/dev/null 2>&1 && known+=("$pkg"); done
if ((${#known[@]})) &&
   ! DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=300 "${known[@]}"; then
  fail "apt-get purge ${known[*]}"
  finish
fi
for pkg in "${pkgs[@]}"; do
  # A purged package is unknown to dpkg; "config-files" would mean leftovers.
  check "$pkg is purged" bash -c "! dpkg-query -W -f '\${db:Status-Status}' '$pkg' 2>/dev/null | grep -q ."
done
left=()
for path in $(cat "${lists[@]}" | sort -u); do
  [[ $path == /. ]] && continue
  [[ -e $path || -L $path ]] || continue
  if [[ -d $path ]] && dpkg-query -S "$path" >/dev/null 2>&1; then
    continue # a shared folder such as /usr/bin, or /lib, a link to usr/lib
  fi
  left+=("$path")
done
# A unit's enablement lives outside the package's files.
for pkg in "${pkgs[@]}"; do
  wants=(/etc/systemd/system/*.wants/"$pkg".service)
  check "no unit $pkg.service is left enabled" test ${#wants[@]} -eq 0
done
if ((${#left[@]})); then
  fail "left behind: ${left[*]}"
else
  ok "none of the $(cat "${lists[@]}" | sort -u | wc -l) paths of ${pkgs[*]} is left, apart from folders other packages own"
fi
finish
