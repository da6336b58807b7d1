" SPDX-License-Identifier: MIT
" Vim compiler file
" Compiler: kora, the Kora key-binding and macro script compiler
" Maintainer: The Kora Authors
"
" :make compiles the current script into a configuration file next to it
" (keys.krs gives keys.krb). kora names files with the full path it was
" given, so every entry opens the buffer of the script whatever the current
" directory is.

if exists("current_compiler")
  finish
endif
let current_compiler = "kora"

if exists(":CompilerSet") != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=kora\ %:p:S\ %:p:r:S.krb

" Every line kora prints, in the order tried:
" - a problem in the script: "Error FILE LINE: message" (the E of Error is
"   the entry's type); the file name runs up to the last " LINE:", so names
"   with blanks are read whole;
" - the stops about a script that exists but cannot be used: an entry for
"   the file, without a line;
" - the stops about a file that is not there, and the other fatal stops: a
"   message without a file (opening the file would give an empty buffer);
" - the summary of an abandoned compile ("1 Fatal Error, ..."): a message,
"   since it says why the list ends early;
" - the banner, the usage text, blank lines and the ordinary summary: not
"   shown.
CompilerSet errorformat=
      \%trror\ %f\ %l:\ %m,
      \%+EFile\ %f\ larger\ than\ 64K.,
      \%+EFile\ %f\ is\ empty.,
      \%+ERead\ error\ on\ file\ %f.,
      \%+GFile\ %.%#\ not\ found.,
      \%+GCan't\ create\ new\ file\ %.%#.,
      \%+GCannot\ allocate\ memory\ for\ file.,
      \%+GParser\ Stack\ Overflow.,
      \%+G%\\d%\\+\ Fatal\ Error%.%#,
      \%-GKora\ Version\ %.%#,
      \%-G\ \ Zelvo\ Editor\ Macro\ Language\ Compiler,
      \%-G\ \ Syntax:\ KORA\ %.%#,
      \%-GNo\ errors\\,\ %.%#,
      \%-G%\\d%\\+\ Error%.%#,
      \%-G

let &cpo = s:cpo_save
unlet s:cpo_save
