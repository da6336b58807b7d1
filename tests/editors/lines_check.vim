" SPDX-License-Identifier: MIT
" Reads kora's lines ($LINES_DIR/kora.out) with :compiler kora and checks
" the quickfix list against $EXPECTED (lines "file|line|text"): banner,
" usage text and the ordinary summary are dropped.
execute 'source ' . fnameescape(expand('<sfile>:p:h') . '/check.vim')

cd $LINES_DIR
compiler kora
cgetfile kora.out
let s:list = getqflist()
let s:rows = map(readfile($EXPECTED), 'split(v:val, "|", 1)')
call CheckExpect('entries', len(s:list), len(s:rows))
let s:i = 0
for [s:file, s:lnum, s:text] in s:rows
  let s:entry = get(s:list, s:i, {'bufnr': -1, 'lnum': -1, 'text': ''})
  call CheckExpect('entry ' . s:i . ' file', s:entry.bufnr == 0 ? '' : bufname(s:entry.bufnr), s:file)
  call CheckExpect('entry ' . s:i . ' line', s:entry.lnum, str2nr(s:lnum))
  call CheckExpect('entry ' . s:i . ' text', s:entry.text, s:text)
  let s:i += 1
endfor

call CheckFinish()
