" SPDX-License-Identifier: MIT
" :KoraFmt and gq (through 'formatprg') lay out $SCRATCH/loose.krs as
" $SCRATCH/tidy.krs holds it; a script with errors stays as it was, and no
" message of kora-fmt lands in the buffer. Failures go to $REPORT.
execute 'source ' . fnameescape(expand('<sfile>:p:h') . '/check.vim')

filetype plugin on
let s:tidy = readfile($SCRATCH . '/tidy.krs')

execute 'edit ' . fnameescape($SCRATCH . '/loose.krs')
call CheckExpect('formatprg', &l:formatprg, 'kora-fmt 2>/dev/null')
call cursor(3, 1)
KoraFmt
call CheckExpect(':KoraFmt', getline(1, '$'), s:tidy)
call CheckExpect(':KoraFmt keeps the cursor line', line('.'), 3)
call CheckExpect(':KoraFmt leaves the buffer modified', &modified, 1)

silent edit!
silent normal! gggqG
call CheckExpect('gq', getline(1, '$'), s:tidy)

" A script with errors: both leave it as it is.
let s:broken = ['a : ;', 'b:cursorup;']
call setline(1, s:broken)
silent 3,$delete _
silent! KoraFmt
call CheckExpect(':KoraFmt on errors', getline(1, '$'), s:broken)
silent normal! gggqG
call CheckExpect('gq on errors', getline(1, '$'), s:broken)

" The plugin undoes what it set.
execute b:undo_ftplugin
call CheckExpect('formatprg undone', &l:formatprg, &g:formatprg)
call CheckExpect(':KoraFmt undone', exists(':KoraFmt'), 0)

call CheckFinish()
