" SPDX-License-Identifier: MIT
" What the Vim and Neovim checks share: failures are collected with
" CheckExpect or added to g:check_failures; CheckFinish writes them to
" $REPORT, one a line, and ends the editor with 0 when there are none.
let g:check_failures = []

function CheckExpect(what, got, want)
  if a:got !=# a:want
    call add(g:check_failures, a:what . ': got ' . string(a:got) . ', want ' . string(a:want))
  endif
endfunction

function CheckFinish()
  call writefile(g:check_failures, $REPORT)
  if empty(g:check_failures)
    qall!
  endif
  cquit!
endfunction
