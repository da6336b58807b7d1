#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every manual page renders without a single warning, has the sections of
# its kind, and refers only to pages that exist.
source "$(dirname "$0")/common.sh"

# Prints the warnings of rendering one page.
if command -v man >/dev/null; then
  # groff's warning class "w" is every warning; the sandbox is off because
  # some containers refuse it.
  render() {
    LC_ALL=C.UTF-8 MANWIDTH=80 MAN_DISABLE_SECCOMP=1 man --warnings=w -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null
  }
elif command -v groff >/dev/null; then
  render() { LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$1" 2>&1; }
else
  skip "neither man nor groff is installed"
fi

# A renderer that hides warnings would pass every page.
printf '.TH BROKEN 1\n.SH NAME\nbroken \\- page\n.XX unknown\n' >"$work/broken.1"
[ -n "$(render "$work/broken.1")" ] || fail "the renderer reports no warning for an unknown macro"

sections_1="NAME SYNOPSIS DESCRIPTION EXIT.STATUS FILES EXAMPLES SEE.ALSO"
sections_5="NAME DESCRIPTION EXAMPLES SEE.ALSO"
pages=$(cd "$src/man" && ls)
for page in $pages; do
  warnings=$(render "$src/man/$page")
  [ -z "$warnings" ] || fail "$page: $warnings"
  kind=${page##*.}
  sections=sections_$kind
  for section in ${!sections}; do
    grep -q "^\.SH \"\?$section\"\?$" "$src/man/$page" || fail "$page has no section ${section/./ }"
  done
  grep -q '^\.SH \(OPTIONS\|ARGUMENTS\)$' "$src/man/$page" || [ "$kind" = 5 ] || fail "$page has neither OPTIONS nor ARGUMENTS"
  for ref in $(sed -n '/^\.SH SEE ALSO/,$s/^\.BR \([a-z\\-]*\) (\([15]\)).*/\1.\2/p' "$src/man/$page"); do
    ref=${ref//\\-/-}
    grep -qx "$ref" <<<"$pages" || fail "$page refers to $ref, which is not a page of the kit"
  done
done
echo "rendered $(wc -w <<<"$pages") pages without warnings"
