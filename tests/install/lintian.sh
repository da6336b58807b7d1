#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# lintian --pedantic finds nothing of level error or warning in the upload:
# the source package and the binary packages of its .changes. Informational
# and pedantic tags are printed but allowed.
source "$(dirname "$0")/common.sh"
command -v lintian >/dev/null || skip "lintian is not installed"

built_package
grep -q ' kora-kit_[^ ]*\.dsc$' "$CHANGES" || fail "$(basename "$CHANGES") names no source package"
grep -q ' kora-kit_[^ ]*\.deb$' "$CHANGES" || fail "$(basename "$CHANGES") names no binary package"
# lintian warns on standard error when run as root; that is not a finding.
status=0
lintian --pedantic --fail-on error,warning --display-info --tag-display-limit 0 "$CHANGES" \
  >"$work/lintian.out" 2>"$work/lintian.err" || status=$?
grep -v 'root privileges' "$work/lintian.err" >&2 || true
cat "$work/lintian.out"
[ "$status" = 0 ] || fail "lintian exited with $status on $(basename "$CHANGES")"
! grep -q '^[EW]: ' "$work/lintian.out" || fail "lintian reports errors or warnings on $(basename "$CHANGES")"
echo "lintian --pedantic: no error and no warning on $(basename "$CHANGES")"
