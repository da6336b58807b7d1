" SPDX-License-Identifier: MIT
" Opens each script of $SCRIPTS (in $SCRATCH), runs :make and checks the
" quickfix list: exactly the three errors, each in the buffer of the script,
" at its line and with its text; :cnext visits them in turn. Also checks
" what the filetype plugin sets and undoes. Failures go to $REPORT.
execute 'source ' . fnameescape(expand('<sfile>:p:h') . '/check.vim')

" line, text
let s:errors = [
      \ [2, "Undefined symbol 'NOSUCH'."],
      \ [3, "Unexpected token '#'."],
      \ [5, "Unexpected 'CursorUp'."],
      \ ]

filetype plugin on
cd $SCRATCH

for s:name in split($SCRIPTS, "\n")
  execute 'edit ' . fnameescape($SCRATCH . '/' . s:name)
  let s:buf = bufnr('%')
  call CheckExpect(s:name . ': filetype', &filetype, 'krs')
  call CheckExpect(s:name . ': compiler', get(b:, 'current_compiler', ''), 'kora')
  call CheckExpect(s:name . ': comments', &l:comments, 's1:/*,mb:*,ex:*/')
  call CheckExpect(s:name . ': commentstring', &l:commentstring, '/* %s */')
  silent make
  let s:list = getqflist()
  call CheckExpect(s:name . ': entries', len(s:list), len(s:errors))
  let s:i = 0
  for [s:lnum, s:text] in s:errors
    let s:entry = get(s:list, s:i, {'bufnr': -1, 'lnum': -1, 'text': '', 'valid': 0})
    call CheckExpect(s:name . ': entry ' . s:i . ' buffer', s:entry.bufnr, s:buf)
    call CheckExpect(s:name . ': entry ' . s:i . ' line', s:entry.lnum, s:lnum)
    call CheckExpect(s:name . ': entry ' . s:i . ' text', s:entry.text, s:text)
    call CheckExpect(s:name . ': entry ' . s:i . ' valid', s:entry.valid, 1)
    " :make went to the first entry; :cnext goes to each next one.
    if s:i > 0
      silent cnext
    endif
    call CheckExpect(s:name . ': at entry ' . s:i . ' buffer', bufnr('%'), s:buf)
    call CheckExpect(s:name . ': at entry ' . s:i . ' line', line('.'), s:lnum)
    let s:i += 1
  endfor
  " No fourth entry.
  try
    silent cnext
    call add(g:check_failures, s:name . ': :cnext went past the last entry')
  catch /E553/
  endtry
  " The compile made no configuration file (it had errors) and no buffer
  " of a file that does not exist.
  call CheckExpect(s:name . ': configuration file', filereadable(fnamemodify(s:name, ':r') . '.krb'), 0)
  for s:b in range(1, bufnr('$'))
    if bufexists(s:b) && !filereadable(bufname(s:b))
      call add(g:check_failures, s:name . ': buffer of a missing file: ' . bufname(s:b))
    endif
  endfor
  " Another filetype undoes what the plugin set.
  set filetype=none
  call CheckExpect(s:name . ': compiler after undo', get(b:, 'current_compiler', ''), '')
  call CheckExpect(s:name . ': makeprg after undo', &makeprg, &g:makeprg)
  call CheckExpect(s:name . ': comments after undo', &comments, &g:comments)
endfor

call CheckFinish()
