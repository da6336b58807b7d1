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

let b:undo_ftplugin = "setlocal comments< commentstring< makeprg< errorformat<"
      \ . " | unlet! b:current_compiler"
