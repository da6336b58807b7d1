" SPDX-License-Identifier: MIT
" Vim filetype plugin file
" Language: Kora key-binding and macro scripts (.krs)
" Maintainer: The Kora Authors

if exists("b:did_ftplugin")
  finish
endif
let b:did_ftplugin = 1

" The only comments are /* ... */; they do not nest. A line starting with
" // or # is no comment (a # is an error).
setlocal comments=s1:/*,mb:*,ex:*/
setlocal commentstring=/*\ %s\ */

" :make compiles the script with kora.
compiler kora

" gq lays the lines out with kora-fmt, which gives back lines it cannot lay
" out (a part of a script, a script with errors) as they were; its messages
" stay out of the buffer. :KoraFmt lays out the whole buffer and shows the
" messages instead.
setlocal formatprg=kora-fmt\ 2>/dev/null
command! -buffer -bar KoraFmt call s:KoraFmt()

if !exists("*s:KoraFmt")
  function s:KoraFmt() abort
    let l:input = join(getline(1, '$'), "\n") . "\n"
    let l:output = system('kora-fmt 2>/dev/null', l:input)
    if v:shell_error != 0
      let l:messages = system('kora-fmt 2>&1 >/dev/null', l:input)
      echohl ErrorMsg
      echomsg 'kora-fmt: ' . substitute(l:messages, '\n\+$', '', '')
      echohl None
      return
    endif
    if l:output ==# l:input
      return
    endif
    let l:view = winsaveview()
    let l:lines = split(l:output, "\n", 1)
    if !empty(l:lines) && l:lines[-1] ==# ''
      call remove(l:lines, -1)
    endif
    silent keepjumps call setline(1, l:lines)
    if line('$') > len(l:lines)
      silent keepjumps execute (len(l:lines) + 1) . ',$delete _'
    endif
    call winrestview(l:view)
  endfunction
endif

let b:undo_ftplugin = "setlocal comments< commentstring< makeprg< errorformat< formatprg<"
      \ . " | unlet! b:current_compiler | delcommand KoraFmt"
