#!/usr/bin/env bash
# install.sh DEBDIR STATEDIR: installs every package of DEBDIR with apt and
# records the files each one brought, for the removal check.
source "$(dirname "$0")/lib.sh"
[[ $# -eq 2 ]] || { echo "usage: $0 DEBDIR STATEDIR" >&2; exit 2; }
debdir=$(realpath "$1") state=$2 # apt takes files by paths with a slash
need_root
mapfile -t debs < <(our_debs "$debdir")
((${#debs[@]})) || { fail "no packages in $debdir (run scripts/package)"; finish; }
rm -rf "$state" && mkdir -p "$state"

if ! DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
       -o DPkg::Lock::Timeout=300 "${debs[@]}"; then
  fail "apt-get install ${debs[*]##*/}"
  finish
fi
for deb in "${debs[@]}"; do
  pkg=$(dpkg-deb -f "$deb" Package) version=$(dpkg-deb -f "$deb" Version)
  check "$pkg $version is installed" \
    test "$(dpkg-query -W -f '${db:Status-Status} ${Version}' "$pkg")" = "installed $version"
  dpkg-query -L "$pkg" >"$state/$pkg.list"
done
finish
