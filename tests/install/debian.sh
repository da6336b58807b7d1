#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian source package: dpkg-buildpackage -us -uc in a clean copy of
# the tree (its tracked and new files, nothing built), the source and binary
# packages left in BUILD/debian-package for the checks that read them.
source "$(dirname "$0")/common.sh"
for tool in dpkg-buildpackage dh dpkg-checkbuilddeps; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (Debian: dpkg-dev, debhelper)"
done
# Without a build dependency dpkg-buildpackage stops at once; say which.
(cd "$src" && dpkg-checkbuilddeps) >"$work/deps.log" 2>&1 || { cat "$work/deps.log"; skip "build dependencies missing"; }

out=$build/debian-package
rm -rf "$out"
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
tree=$work/kora-kit-$version
mkdir -p "$tree"
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -xf - -C "$tree"
else
  tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$tree"
fi

(cd "$tree" && DEB_BUILD_OPTIONS="parallel=4 ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc) >"$work/build.log" 2>&1 ||
  { tail -n 60 "$work/build.log"; fail "dpkg-buildpackage -us -uc failed"; }
mkdir -p "$out"
mv "$work"/kora-kit_* "$work"/kora-kit-dbgsym_* "$out"/ 2>/dev/null || true
changes=("$out"/*.changes)
[ -f "${changes[0]}" ] || fail "dpkg-buildpackage left no .changes"
echo "built $(cd "$out" && ls | paste -sd' ')"
