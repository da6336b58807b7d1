#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `cpack -G DEB` makes a package that holds the install tree below /usr;
# unpacked into a scratch root its programs run, and dpkg installs it into
# a scratch root of its own and removes it without leaving a file behind.
source "$(dirname "$0")/common.sh"
command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"

make_package
deb=$DEB

[ "$(dpkg-deb -f "$deb" Package)" = kora-kit ] || fail "package name is $(dpkg-deb -f "$deb" Package)"
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./$' | grep -v '^\./usr/' || true)
[ -z "$outside" ] || fail "package holds files outside /usr: $outside"

dpkg-deb -x "$deb" "$work/root"
run_programs "$work/root/usr/bin" "$work/root/usr/share"
check_editor_files "$work/root/usr"

# dpkg --root needs a database; it gets the entries of the libraries the
# package depends on from this machine, so no dependency check is forced.
if [ "$(id -u)" != 0 ] || ! command -v dpkg >/dev/null; then
  echo "unpacked and ran every program; dpkg -i needs root and dpkg, not tried"
  exit 0
fi
root=$work/dpkg-root
db=$root/var/lib/dpkg
mkdir -p "$db/info" "$db/updates" "$db/triggers"
: >"$db/available"
for dep in $(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | awk '{print $1}'); do
  dpkg-query -s "$dep" >>"$db/status" || fail "$dep, needed by the package, is not installed here"
  echo >>"$db/status"
  : >"$db/info/$(dpkg-query -W -f '${binary:Package}' "$dep").list"
done
dpkg --root="$root" --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
[ -x "$root/usr/bin/kora" ] || fail "dpkg -i installed no kora"
dpkg --root="$root" --log=/dev/null --purge kora-kit >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --purge failed"; }
left=$(cd "$root" && find . -mindepth 1 ! -path './var' ! -path './var/*')
[ -z "$left" ] || fail "dpkg --purge left behind: $left"
echo "built $(basename "$deb"), unpacked it and ran every program, installed and purged it with dpkg"
