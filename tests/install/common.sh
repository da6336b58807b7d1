# SPDX-License-Identifier: MIT
# Shared by the install checks: the arguments (source and build tree), a
# scratch directory removed on exit, and the run of every installed program.
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A count of the compiler's command table (kCommandCount,
# kEditorCommandCount), read from the header that defines it.
command_count() {
  sed -n "s/^inline constexpr std::size_t $1 = \([0-9]*\);.*/\1/p" "$src/format/command_names.h"
}

# ctest counts exit code 77 as a skipped test.
skip() {
  echo "SKIP: $*"
  exit 77
}

# Runs each program of an installed tree once: BIN holds the programs,
# SHARE the kit's data (share/kora/... below it).
run_programs() {
  local bin=$1 share=$2 out status
  status=0
  out=$("$bin/kora") || status=$?
  [ "$status" = 1 ] || fail "kora without arguments: exit $status, want 1"
  grep -q 'Syntax: KORA <input-file>\[.KRS\] <config-file>\[.KRB\]' <<<"$out" || fail "kora printed no usage"

  "$bin/kora" "$share/kora/default.krs" "$work/default" >/dev/null || fail "kora cannot compile the installed keymap"
  "$bin/krbdump" "$work/default.KRB" >"$work/default.dump" || fail "krbdump rejects the compiled keymap"
  grep -qx 'CTRL-k + ^ b : SetBlockBeg;' "$work/default.dump" || fail "krbdump lost a binding of the keymap"
  "$bin/kora-fmt" --check "$share/kora/default.krs" || fail "kora-fmt would change the installed keymap"
  out=$(printf 'a:undo;' | "$bin/kora-fmt") || fail "kora-fmt failed on standard input"
  [ "$out" = "a : UnDo;" ] || fail "kora-fmt printed '$out'"
  # The dump compiles to the very bytes it was made from.
  cp "$work/default.dump" "$work/again.krs"
  "$bin/kora" "$work/again.krs" "$work/again.krb" >/dev/null || fail "kora cannot compile krbdump's script"
  cmp -s "$work/default.KRB" "$work/again.krb" || fail "the dumped keymap compiles to other bytes"

  printf 'HV#PIP#OK\0\177' >"$work/empty-stream"
  for filter in hrcfilt prcfilt libfilt; do
    "$bin/$filter" </dev/null >"$work/$filter.out" || fail "$filter failed on empty input"
    cmp -s "$work/$filter.out" "$work/empty-stream" || fail "$filter: empty input does not give the 11-byte stream"
  done
  out=$(printf 'main.rc(14) : undefined keyword\r\n' | "$bin/prcfilt" | "$bin/msgview") || fail "msgview failed"
  [ "$out" = "main.rc:14:1:  undefined keyword" ] || fail "msgview printed '$out'"

  status=0
  "$bin/kitprep" 2>/dev/null || status=$?
  [ "$status" = 1 ] || fail "kitprep without arguments: exit $status, want 1"
  # The installed kit is read-only for users; kitprep works on a copy, and
  # needs the converter's run bit to survive the install.
  cp -r "$share/kora/kit" "$work/kit"
  "$bin/kitprep" "$work/kit" >/dev/null || fail "kitprep failed on the installed demo kit"
  [ -f "$work/kit/bin/editor.INF" ] && [ -f "$work/kit/bin/linker.INF" ] || fail "kitprep converted no help file"
}

# The packages install.debian built from this tree: sets DEB to the binary
# package and CHANGES to the upload's .changes (source and binary).
built_package() {
  local out=$build/debian-package debs changes
  debs=("$out"/kora-kit_*.deb)
  changes=("$out"/kora-kit_*.changes)
  [ -f "${debs[0]}" ] && [ -f "${changes[0]}" ] || skip "no Debian package was built: see install.debian"
  [ ${#debs[@]} = 1 ] && [ ${#changes[@]} = 1 ] || fail "more than one package in $out: ${debs[*]} ${changes[*]}"
  DEB=${debs[0]}
  CHANGES=${changes[0]}
}

# The editor files of an installed tree (PREFIX: its share/ is below it):
# the same files for Vim and Neovim, the syntax file and the Emacs mode as
# the build made them from the compiler's tables, and each editor finds
# them where it looks.
check_editor_files() {
  local prefix=$1 file
  for file in compiler/kora.vim ftdetect/krs.vim ftplugin/krs.vim syntax/krs.vim; do
    cmp -s "$prefix/share/vim/vimfiles/$file" "$prefix/share/nvim/site/$file" ||
      fail "share/vim/vimfiles/$file and share/nvim/site/$file differ"
  done
  cmp -s "$prefix/share/vim/vimfiles/syntax/krs.vim" "$build/editors/vim/syntax/krs.vim" ||
    fail "the installed syntax file is not the one built from the compiler's tables"
  cmp -s "$prefix/share/emacs/site-lisp/krs-mode.el" "$build/editors/emacs/krs-mode.el" ||
    fail "the installed krs-mode.el is not the one built from the compiler's tables"
  if command -v nvim >/dev/null; then
    local found
    found=$(XDG_DATA_DIRS=$prefix/share XDG_CONFIG_HOME=$work/none XDG_DATA_HOME=$work/none \
      nvim --headless -u NONE -i NONE -n -c 'echo globpath(&rtp, "ftplugin/krs.vim")' -c 'qall!' 2>&1 </dev/null)
    [ "$found" = "$prefix/share/nvim/site/ftplugin/krs.vim" ] || fail "Neovim does not find share/nvim/site: '$found'"
  fi
  if command -v emacs >/dev/null; then
    emacs --batch -Q -L "$prefix/share/emacs/site-lisp" --eval "(require 'krs-mode)" >/dev/null 2>&1 ||
      fail "Emacs cannot load krs-mode from share/emacs/site-lisp"
  fi
}
