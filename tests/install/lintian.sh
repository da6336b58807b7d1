#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# lintian finds nothing of level error or warning in the Debian package.
# Informational tags are printed but allowed: the hardening ones depend on
# the flags a packager builds with (dpkg-buildflags), not on this tree.
source "$(dirname "$0")/common.sh"
command -v lintian >/dev/null || skip "lintian is not installed"
command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"

make_package
# lintian warns on standard error when run as root; that is not a finding.
status=0
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$DEB" >"$work/lintian.out" 2>"$work/lintian.err" ||
  status=$?
grep -v 'root privileges' "$work/lintian.err" >&2 || true
cat "$work/lintian.out"
[ "$status" = 0 ] || fail "lintian exited with $status on $(basename "$DEB")"
! grep -q '^[EW]: ' "$work/lintian.out" || fail "lintian reports errors or warnings on $(basename "$DEB")"
echo "lintian: no error and no warning on $(basename "$DEB")"
