#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/install-deps holds the one list of what the kit needs: the README's
# table names the same packages, the Debian package builds with a part of
# them, and without root a missing one gets the command to run, not an
# attempt to install.
source "$(dirname "$0")/common.sh"
deps=$src/tools/install-deps

"$deps" --list | cut -f1 | LC_ALL=C sort >"$work/list"
[ -s "$work/list" ] || fail "install-deps --list printed nothing"
# The table's rows: | `package` | what needs it |
sed -n 's/^| `\([^`]*\)` | .*/\1/p' "$src/README.md" | LC_ALL=C sort >"$work/readme"
diff "$work/list" "$work/readme" >"$work/diff" ||
  { cat "$work/diff"; fail "the README's table and install-deps --list differ (< list, > README)"; }

# Build-Depends of debian/control, without versions, profiles and the
# debhelper compatibility level (debhelper itself is on the list).
sed -n '/^Build-Depends:/,/^[A-Z]/p' "$src/debian/control" | sed '$d' | sed 's/^Build-Depends://' |
  tr ',' '\n' | sed 's/[(<\[].*//; s/ //g' | grep . | sed 's/^debhelper-compat$/debhelper/' >"$work/build-depends"
while read -r package; do
  grep -qx "$package" "$work/list" || fail "debian/control builds with $package, install-deps does not name it"
done <"$work/build-depends"

# Node hidden from PATH, as a user: the command to run, exit 1, nothing tried.
if command -v setpriv >/dev/null && [ "$(id -u)" = 0 ] && [ -f /etc/debian_version ]; then
  mkdir -p "$work/bin"
  for tool in bash dpkg-query apt-cache apt-get grep id dirname cat; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
  done
  chmod 755 "$work"
  status=0
  setpriv --reuid=65534 --regid=65534 --clear-groups env PATH="$work/bin" bash "$deps" \
    >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 1 ] || fail "install-deps as a user with node missing: exit $status, want 1"
  grep -q '^tools/install-deps: missing: .*nodejs npm' "$work/err" || fail "no list of what is missing: $(cat "$work/err")"
  [ "$(grep -c '^  /.*/tools/install-deps$' "$work/err")" = 1 ] || fail "not the one command to run: $(cat "$work/err")"
fi
echo "install-deps: $(wc -l <"$work/list") packages, the README's table and the package's build agree"
