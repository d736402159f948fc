#!/usr/bin/env bash
# lintian.sh DEBDIR README: lintian on every package: no error, and every
# warning's tag explained in README (packaging/README.md).
source "$(dirname "$0")/lib.sh"
[[ $# -eq 2 ]] || { echo "usage: $0 DEBDIR README" >&2; exit 2; }
debdir=$1 readme=$2
command -v lintian >/dev/null || skip "lintian is missing: run scripts/install-deps"
mapfile -t debs < <(our_debs "$debdir")
((${#debs[@]})) || { fail "no packages in $debdir (run scripts/package)"; finish; }

out=$(lintian --display-info --fail-on none "${debs[@]}" 2>&1 | { grep -v 'running with root privileges' || true; })
echo "$out"
errors=$(grep -c '^E: ' <<<"$out" || true)
check "lintian reports no error on ${debs[*]##*/} ($errors)" test "$errors" -eq 0
for tag in $(sed -n 's/^W: [^ ]*: \([^ ]*\).*/\1/p' <<<"$out" | sort -u); do
  check "lintian warning $tag is explained in $(basename "$readme")" grep -q "\`$tag\`" "$readme"
done
finish
