" SPDX-License-Identifier: MIT
" Vim after a ~/.vimrc made of the README's snippet: the script named
" Other.Krs is a krs buffer with its syntax and :compiler kora, and the
" extension is read in any letter case.
source <sfile>:p:h/check.vim

call CheckExpect('filetype of ' . expand('%:t'), &filetype, 'krs')
call CheckExpect('syntax', get(b:, 'current_syntax', ''), 'krs')
call CheckExpect('compiler', get(b:, 'current_compiler', ''), 'kora')
for [name, want] in [['keys.krs', 'krs'], ['KEYS.KRS', 'krs'], ['kEyS.kRs', 'krs'], ['keys.krsx', ''], ['keys.krb', '']]
  execute 'edit ' . fnameescape($SCRATCH . '/' . name)
  call CheckExpect('filetype of ' . name, &filetype, want)
endfor
call CheckFinish()
