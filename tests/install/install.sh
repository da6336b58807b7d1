#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `cmake --install` puts exactly the expected files under a prefix, with
# relative destinations only, and the installed programs run from there.
source "$(dirname "$0")/common.sh"

expected="bin/hrcfilt
bin/kitprep
bin/kora
bin/kora-fmt
bin/kora-lsp
bin/krbdump
bin/libfilt
bin/msgview
bin/prcfilt
share/bash-completion/completions/hrcfilt
share/bash-completion/completions/kitprep
share/bash-completion/completions/kora
share/bash-completion/completions/kora-fmt
share/bash-completion/completions/kora-lsp
share/bash-completion/completions/krbdump
share/bash-completion/completions/libfilt
share/bash-completion/completions/msgview
share/bash-completion/completions/prcfilt
share/doc/kora-kit/changelog.gz
share/doc/kora-kit/copyright
share/emacs/site-lisp/krs-mode.el
share/kora/default.krs
share/kora/kit/bin/bookmake.exe
share/kora/kit/bin/editor.hlp
share/kora/kit/bin/linker.hlp
share/man/man1/hrcfilt.1.gz
share/man/man1/kitprep.1.gz
share/man/man1/kora-fmt.1.gz
share/man/man1/kora-lsp.1.gz
share/man/man1/kora.1.gz
share/man/man1/krbdump.1.gz
share/man/man1/libfilt.1.gz
share/man/man1/msgview.1.gz
share/man/man1/prcfilt.1.gz
share/man/man5/kora-stream.5.gz
share/man/man5/krb.5.gz
share/nvim/site/compiler/kora.vim
share/nvim/site/ftdetect/krs.vim
share/nvim/site/ftplugin/krs.vim
share/nvim/site/lua/kora.lua
share/nvim/site/syntax/krs.vim
share/vim/vimfiles/compiler/kora.vim
share/vim/vimfiles/ftdetect/krs.vim
share/vim/vimfiles/ftplugin/krs.vim
share/vim/vimfiles/syntax/krs.vim"
executable="bin/hrcfilt bin/kitprep bin/kora bin/kora-fmt bin/krbdump bin/libfilt bin/msgview bin/prcfilt
share/kora/kit/bin/bookmake.exe"
# The language server is built only where its JSON library is found.
if [ ! -x "$build/lsp/kora-lsp" ]; then
  expected=$(grep -vx 'bin/kora-lsp' <<<"$expected")
fi

# A staged install: everything must land below DESTDIR plus the prefix.
DESTDIR=$work/stage cmake --install "$build" --prefix /opt/kora >/dev/null || fail "staged install failed"
outside=$(cd "$work/stage" && find . ! -type d ! -path './opt/kora/*')
[ -z "$outside" ] || fail "installed outside the prefix: $outside"
staged=$(cd "$work/stage/opt/kora" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[ "$staged" = "$expected" ] || fail "staged files differ:
$(diff <(echo "$expected") <(echo "$staged"))"
check_editor_files "$work/stage/opt/kora"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "install failed"
got=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[ "$got" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$got"))"
for file in $executable; do
  [ -x "$prefix/$file" ] || fail "$file is not executable"
done

# The completion file is installed once; every other program's name is a
# relative link to it, so that the links hold in any prefix.
completions=$prefix/share/bash-completion/completions
[ -f "$completions/kora" ] && [ ! -L "$completions/kora" ] || fail "completions/kora is not a plain file"
for link in kora-fmt hrcfilt prcfilt libfilt kitprep krbdump msgview kora-lsp; do
  [ "$(readlink "$completions/$link")" = kora ] || fail "completions/$link does not link to kora"
done

# Each installed page and the changelog is its source, compressed without a
# name or time stamp (gzip -n), so two builds give the same bytes.
for page in "$src"/man/*.[1-8]; do
  name=$(basename "$page")
  installed=$prefix/share/man/man${name##*.}/$name.gz
  gzip -dc "$installed" | cmp -s - "$page" || fail "$installed is not $page compressed"
done
gzip -dc "$prefix/share/doc/kora-kit/changelog.gz" | cmp -s - "$src/debian/changelog" ||
  fail "changelog.gz is not debian/changelog compressed"
for file in "$prefix"/share/man/man*/*.gz "$prefix/share/doc/kora-kit/changelog.gz"; do
  # Bytes 4-7 of a gzip header are the time stamp; flag bit 3 a stored name.
  header=$(od -An -tu1 -N8 "$file" | tr -s ' ')
  [[ $header == " 31 139 8 0 0 0 0 0" ]] || fail "$file is compressed with a name or a time stamp:$header"
done
cmp -s "$prefix/share/doc/kora-kit/copyright" "$src/debian/copyright" || fail "copyright differs from debian/copyright"

run_programs "$prefix/bin" "$prefix/share"
echo "installed and ran every program under $prefix"
