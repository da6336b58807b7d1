#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every kind of line kora prints, from real runs (file stops, an abandoned
# compile, a clean one), read by the editor: Vim's and Neovim's
# `:compiler kora` (lines_check.vim) or Emacs' compilation mode with
# krs-mode loaded (lines_check.el). The argument after the trees is the
# editor.
source "$(dirname "$0")/common.sh"
editor=$3
command -v "$editor" >/dev/null || skip "$editor is not installed"

dir=$work/lines
mkdir -p "$dir/d.krs"
: >"$dir/e.krs"
head -c 65521 /dev/zero | tr '\0' ' ' >"$dir/big.krs"
printf 'a : CursorUp;\n' >"$dir/keys.krs"
printf 'a : CursorUp CursorDown;;\n' >"$dir/f.krs"
for args in "missing out" "e.krs out" "big.krs out" "d.krs out" "keys.krs nodir/out" "f.krs out" "keys.krs out"; do
  # shellcheck disable=SC2086 # the words of each run
  (cd "$dir" && kora $args) || true
done | sed 's/[0-9]*\.[0-9][0-9] sec\.$/0.00 sec./' >"$dir/kora.out"

# file (none for a message of no file)|line (0: none)|text as the quickfix
# list shows it
cat >"$work/expected" <<'TABLE'
|0|File missing.KRS not found.
e.krs|0|File e.krs is empty.
big.krs|0|File big.krs larger than 64K.
d.krs|0|Read error on file d.krs.
|0|Can't create new file nodir/out.KRB.
f.krs|1|Unexpected 'CursorDown'.
f.krs|2|Unexpected end of file.
|0|2 Fatal Errors, No warnings, 1 lines, 0.00 sec.
TABLE
export EXPECTED=$work/expected LINES_DIR=$dir

run_check "$editor" lines_check
echo "$editor: every kind of kora line read as expected"
