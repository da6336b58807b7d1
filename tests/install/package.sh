#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The package debian/ builds holds the install tree below /usr, its
# programs use the shared C++ runtime and Debian's hardening; unpacked into
# a scratch root its programs run, and dpkg installs it into a scratch root
# of its own and removes it without leaving a file behind.
source "$(dirname "$0")/common.sh"
command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"

built_package
deb=$DEB

[ "$(dpkg-deb -f "$deb" Package)" = kora-kit ] || fail "package name is $(dpkg-deb -f "$deb" Package)"
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./$' | grep -v '^\./usr/' || true)
[ -z "$outside" ] || fail "package holds files outside /usr: $outside"

[ "$(dpkg-deb -f "$deb" Multi-Arch)" = foreign ] || fail "the package is not Multi-Arch: foreign"

dpkg-deb -x "$deb" "$work/root"
# Each program loads the shared C++ runtime and is hardened as Debian asks:
# position-independent, bound at load time, read-only relocations.
if command -v readelf >/dev/null; then
  for program in "$work"/root/usr/bin/*; do
    name=$(basename "$program")
    dynamic=$(readelf -d "$program")
    # The runtime's own terminate handler is in the program only when a copy
    # of the runtime was linked in (the filters use none of it at all).
    ! grep -q 'terminate called after throwing' "$program" || fail "$name carries its own C++ runtime"
    grep -Eq 'BIND_NOW|FLAGS_1.* NOW' <<<"$dynamic" || fail "$name is not linked with -z now"
    grep -q 'FLAGS_1.* PIE' <<<"$dynamic" || fail "$name is not position-independent"
    [[ $(readelf -lW "$program") == *GNU_RELRO* ]] || fail "$name has no read-only relocations"
  done
  [[ $(readelf -d "$work/root/usr/bin/kora") == *'[libstdc++.so'* ]] || fail "kora does not load the shared C++ runtime"
  # The compiler calls string functions that fortification guards.
  [[ $(readelf --dyn-syms -W "$work/root/usr/bin/kora") =~ __[a-z]+_chk@ ]] || fail "kora is built without fortification"
fi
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
