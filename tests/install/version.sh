#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One version: every installed program that tells its version tells the
# project's, every manual page's header names it, and the Debian
# changelog's newest entry is that version.
source "$(dirname "$0")/common.sh"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "install failed"
bin=$work/prefix/bin

want() {
  [ "$2" = "$3" ] || fail "$1 printed '$2', want '$3'"
}
want "krbdump --version" "$("$bin/krbdump" --version)" "krbdump (Kora kit) $version"
want "msgview --version" "$("$bin/msgview" --version)" "msgview (Kora kit) $version"
if [ -x "$bin/kora-lsp" ]; then
  want "kora-lsp --version" "$("$bin/kora-lsp" --version)" "kora-lsp $version"
fi
banner=$("$bin/kora" | head -n 1) || true
want "kora's banner" "$banner" "Kora Version $version  Copyright (c) 2026 The Kora Authors"

for page in "$src"/man/*.[1-8]; do
  grep -q "^\.TH .* \"Kora kit $version\" " "$page" || fail "$(basename "$page"): its .TH line names another version"
done

changelog=$(sed -n '1s/^kora-kit (\([^)]*\)).*/\1/p' "$src/debian/changelog")
[ "$changelog" = "$version" ] || [ "${changelog%-*}" = "$version" ] ||
  fail "debian/changelog is at $changelog, the project at $version"
echo "version: $version everywhere"
