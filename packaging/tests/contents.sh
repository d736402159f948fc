#!/usr/bin/env bash
# contents.sh DEBDIR WORKDIR cli|nocli: what each package holds, its
# computed dependencies, the programs' RUNPATH and the validity of the menu
# entries and the software-centre metadata. Needs no root and installs
# nothing.
source "$(dirname "$0")/lib.sh"
[[ $# -eq 3 ]] || { echo "usage: $0 DEBDIR WORKDIR cli|nocli" >&2; exit 2; }
debdir=$1 work=$2 cli=$3
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
rm -rf "$work" && mkdir -p "$work"

deb_of() { ls "$debdir/$1"_*.deb 2>/dev/null | head -1; }

expect_files() { # PACKAGE PATH...
  local pkg=$1 deb; shift
  deb=$(deb_of "$pkg")
  [[ -n $deb ]] || { fail "no package $pkg in $debdir"; return; }
  mkdir -p "$work/$pkg" && dpkg-deb -x "$deb" "$work/$pkg"
  local listing; listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
  local path missing=()
  for path in "$@"; do
    grep -qx "./$path" <<<"$listing" || missing+=("$path")
  done
  if ((${#missing[@]})); then fail "$pkg lacks ${missing[*]}"; else ok "$pkg holds its $# expected files"; fi
}

quillon_files=(usr/bin/Quillon64 "usr/lib/$triplet/quillon/libOrbiskCfgDll.so"
  usr/share/applications/org.quillon.Quillon.desktop
  usr/share/metainfo/org.quillon.Quillon.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/org.quillon.Quillon.svg
  usr/share/man/man1/Quillon64.1.gz
  usr/share/doc/quillon/README.md usr/share/doc/quillon/PROTOCOL.md
  usr/share/doc/quillon/copyright usr/share/doc/quillon/changelog.gz)
[[ $cli == cli ]] && quillon_files+=(usr/bin/quillon-cli usr/share/man/man1/quillon-cli.1.gz
  usr/share/doc/quillon/QUILLON-CLI.md usr/share/doc/quillon/examples/demo-plan.csv)
expect_files quillon "${quillon_files[@]}"
expect_files brimwick usr/bin/Brimwick usr/share/applications/org.quillon.Brimwick.desktop \
  usr/share/metainfo/org.quillon.Brimwick.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/org.quillon.Brimwick.svg usr/share/man/man1/Brimwick.1.gz \
  usr/share/doc/brimwick/README.md usr/share/doc/brimwick/copyright usr/share/doc/brimwick/changelog.gz
expect_files orbisk-simulator usr/bin/orbisk_simulator usr/bin/orbisk-lab \
  usr/share/man/man1/orbisk_simulator.1.gz usr/share/man/man1/orbisk-lab.1.gz \
  usr/share/doc/orbisk-simulator/README.md usr/share/doc/orbisk-simulator/PROTOCOL.md \
  usr/share/doc/orbisk-simulator/copyright usr/share/doc/orbisk-simulator/changelog.gz

# Library dependencies come from dpkg-shlibdeps (none is written by hand).
depends_on() { # PACKAGE DEPENDENCY...
  local pkg=$1 deb d; shift
  deb=$(deb_of "$pkg") || return 0
  [[ -n $deb ]] || return 0
  for d in "$@"; do
    check "$pkg depends on $d (computed)" \
      grep -qE "(^|, )${d//+/\\+}( \\(|,|$)" <<<"$(dpkg-deb -f "$deb" Depends)"
  done
}
depends_on quillon libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6
depends_on brimwick libc6 libstdc++6 libqt6core6 libqt6widgets6
depends_on orbisk-simulator libc6 libstdc++6 iproute2

# The programs that load the library by name look in its private folder.
runpath_of() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }
programs=(Quillon64)
[[ $cli == cli ]] && programs+=(quillon-cli)
for p in "${programs[@]}"; do
  f=$work/quillon/usr/bin/$p
  [[ -f $f ]] || continue
  check "$p has RUNPATH \$ORIGIN/../lib/$triplet/quillon ($(runpath_of "$f"))" \
    test "$(runpath_of "$f")" = "\$ORIGIN/../lib/$triplet/quillon"
  check "$p has no RPATH" bash -c "! readelf -d '$f' | grep -q '(RPATH)'"
done

# Menu entries and metadata: valid, with an English and a Chinese name.
for id in org.quillon.Quillon:quillon org.quillon.Brimwick:brimwick; do
  pkg=${id#*:} id=${id%:*}
  desktop=$work/$pkg/usr/share/applications/$id.desktop
  meta=$work/$pkg/usr/share/metainfo/$id.metainfo.xml
  [[ -f $desktop && -f $meta ]] || continue
  check "$id.desktop is valid: $(desktop-file-validate "$desktop" 2>&1 | tr '\n' ' ')" \
    desktop-file-validate "$desktop"
  check "$id.desktop has an English and a Chinese name" \
    bash -c "grep -q '^Name=[A-Za-z]' '$desktop' && grep -q '^Name\[zh_CN\]=.*[^ -~]' '$desktop'"
  check "$id.metainfo.xml is valid" appstreamcli validate --no-net --explain "$meta"
  check "$id.metainfo.xml has an English and a Chinese name" \
    bash -c "grep -q '<name>[A-Za-z]' '$meta' && grep -q '<name xml:lang=\"zh_CN\">.*[^ -~]' '$meta'"
  check "$id.metainfo.xml launches $id.desktop" \
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$meta"
done
finish
