" SPDX-License-Identifier: MIT
" Loads msgview's output for each filter ($SCRATCH/hrc.out, ...) into the
" quickfix list with the default 'errorformat' and checks the entries
" against $EXPECTED (lines "stream|file|line|text"); each entry with a file
" opens that file at its line. Failures go to $REPORT.
execute 'source ' . fnameescape(expand('<sfile>:p:h') . '/check.vim')

set errorformat& hidden
cd $SCRATCH
let s:rows = map(readfile($EXPECTED), 'split(v:val, "|", 1)')

for s:stream in ['hrc', 'prc', 'lib']
  execute 'cgetfile ' . s:stream . '.out'
  let s:list = getqflist()
  let s:want = filter(copy(s:rows), 'v:val[0] ==# s:stream')
  call CheckExpect(s:stream . ': entries', len(s:list), len(s:want))
  let s:i = 0
  for [s:unused, s:file, s:lnum, s:text] in s:want
    let s:entry = get(s:list, s:i, {'bufnr': -1, 'lnum': -1, 'text': '', 'valid': -1})
    let s:what = s:stream . ': entry ' . s:i
    call CheckExpect(s:what . ' text', s:entry.text, s:text)
    if s:file ==# ''
      call CheckExpect(s:what . ' valid', s:entry.valid, 0)
      call CheckExpect(s:what . ' buffer', s:entry.bufnr, 0)
    else
      call CheckExpect(s:what . ' valid', s:entry.valid, 1)
      call CheckExpect(s:what . ' file', bufname(s:entry.bufnr), s:file)
      call CheckExpect(s:what . ' line', s:entry.lnum, str2nr(s:lnum))
      execute 'silent cc ' . (s:i + 1)
      call CheckExpect(s:what . ' opened', expand('%:p'), $SCRATCH . '/' . s:file)
      call CheckExpect(s:what . ' opened line', line('.'), str2nr(s:lnum))
      call CheckExpect(s:what . ' file exists', filereadable(expand('%')), 1)
    endif
    let s:i += 1
  endfor
endfor

call CheckFinish()
