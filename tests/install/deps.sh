#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/install-deps holds the one list of what the kit needs: the README's
# table names the same packages, the Debian package builds with a part of
# them, without root a missing one gets the command to run, not an attempt
# to install, and as root what is missing is installed.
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
# As root on Debian, with a stand-in dpkg-query that reports two packages
# missing and stand-ins for apt-get, node and npm (apt-get and npm log their
# calls): the lists are refreshed and exactly those two installed; with
# nothing missing apt-get is not called at all; npm runs only as `npm ci` in
# a folder of the tree that has a lock file.
if [ "$(id -u)" = 0 ] && [ -f /etc/debian_version ]; then
  fake=$work/fake
  mkdir -p "$fake"
  for tool in bash grep id dirname cat; do
    ln -s "$(command -v "$tool")" "$fake/$tool"
  done
  cat >"$fake/dpkg-query" <<'FAKE'
#!/bin/bash
package=${!#}
for gone in $MISSING; do [ "$package" = "$gone" ] && exit 1; done
printf 'install ok installed'
FAKE
  printf '%s\n' '#!/bin/bash' 'echo "Candidate: 1.0"' >"$fake/apt-cache"
  printf '%s\n' '#!/bin/bash' 'echo "apt-get $*" >>"$LOG"' >"$fake/apt-get"
  printf '%s\n' '#!/bin/bash' 'echo "npm $* in $PWD" >>"$LOG"' >"$fake/npm"
  printf '%s\n' '#!/bin/bash' >"$fake/node"
  chmod +x "$fake"/*
  : >"$work/log"
  MISSING="chromium nlohmann-json3-dev" LOG=$work/log PATH=$fake bash "$deps" >/dev/null 2>"$work/err" ||
    fail "install-deps with two packages missing failed: $(cat "$work/err")"
  want=$'apt-get update\napt-get install -y nlohmann-json3-dev chromium'
  [ "$(grep '^apt-get' "$work/log")" = "$want" ] || fail "install-deps called '$(cat "$work/log")', want '$want'"
  # npm only as `npm ci`, only in a listed folder that has a lock file.
  while read -r call; do
    dir=$(sed -n 's/^npm ci --no-audit --no-fund in //p' <<<"$call")
    [[ $dir == "$(cd "$src" && pwd)"/* ]] && [ -f "$dir/package-lock.json" ] || fail "install-deps called '$call'"
  done < <(grep -v '^apt-get' "$work/log" || true)

  : >"$work/log"
  MISSING= LOG=$work/log PATH=$fake bash "$deps" >/dev/null 2>"$work/err" || fail "install-deps failed: $(cat "$work/err")"
  ! grep -q '^apt-get' "$work/log" || fail "with nothing missing install-deps called '$(cat "$work/log")'"
fi
echo "install-deps: $(wc -l <"$work/list") packages, the README's table and the package's build agree"
