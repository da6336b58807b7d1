#!/usr/bin/env bash
# `cmake --install` puts exactly the expected files under a prefix, with
# relative destinations only, and the installed programs run from there.
source "$(dirname "$0")/common.sh"

expected="bin/hrcfilt
bin/kitprep
bin/kora
bin/kora-lsp
bin/krbdump
bin/libfilt
bin/msgview
bin/prcfilt
share/kora/default.krs
share/kora/kit/bin/bookmake.exe
share/kora/kit/bin/editor.hlp
share/kora/kit/bin/linker.hlp
share/man/man1/hrcfilt.1
share/man/man1/kitprep.1
share/man/man1/kora-lsp.1
share/man/man1/kora.1
share/man/man1/krbdump.1
share/man/man1/libfilt.1
share/man/man1/msgview.1
share/man/man1/prcfilt.1
share/man/man5/kora-stream.5
share/man/man5/krb.5
share/vim/vimfiles/ftdetect/krs.vim
share/vim/vimfiles/syntax/krs.vim"
executable="bin/hrcfilt bin/kitprep bin/kora bin/krbdump bin/libfilt bin/msgview bin/prcfilt
share/kora/kit/bin/bookmake.exe"
# The language server is built only where its JSON library is found.
if [ ! -x "$build/lsp/kora-lsp" ]; then
  expected=$(grep -vx 'bin/kora-lsp' <<<"$expected")
fi

# A staged install: everything must land below DESTDIR plus the prefix.
DESTDIR=$work/stage cmake --install "$build" --prefix /opt/kora >/dev/null || fail "staged install failed"
outside=$(cd "$work/stage" && find . ! -type d ! -path './opt/kora/*')
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "install failed"
got=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[ "$got" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$got"))"
for file in $executable; do
  [ -x "$prefix/$file" ] || fail "$file is not executable"
done

run_programs "$prefix/bin" "$prefix/share"
echo "installed and ran every program under $prefix"
