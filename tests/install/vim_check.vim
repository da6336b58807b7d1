" SPDX-License-Identifier: MIT
" Loads the installed Vim files on a script and checks what they highlight.
" Run by vim.sh as: vim -es -N -u NONE -i NONE -S vim_check.vim
" with $VIMFILES (the installed vimfiles), $SCRIPT (a script to open),
" $COMMANDS (lines "name kind" of the built-in commands) and $REPORT (where
" the failures go).
let s:failures = []

function s:Expect(what, got, want)
  if a:got !=# a:want
    call add(s:failures, a:what . ': got "' . a:got . '", want "' . a:want . '"')
  endif
endfunction

" The syntax group at the first character of `word` in line `lnum`.
function s:GroupAt(lnum, word)
  let col = stridx(getline(a:lnum), a:word) + 1
  return synIDattr(synID(a:lnum, col, 1), 'name')
endfunction

let &runtimepath = $VIMFILES . ',' . &runtimepath
filetype on
syntax on

execute 'edit ' . fnameescape($SCRIPT)
call s:Expect('filetype of ' . $SCRIPT, &filetype, 'krs')
call s:Expect('syntax of ' . $SCRIPT, get(b:, 'current_syntax', ''), 'krs')
let s:loaded = v:errmsg

enew
set filetype=krs
" line, the word in it, the group expected at that word
let s:cases = [
      \ ['SCRIPT keys;', 'SCRIPT', 'krsKeyword'],
      \ ['SCRIPT keys;', 'keys', 'krsScriptName'],
      \ ['macro Twice CursorUp END;', 'macro', 'krsKeyword'],
      \ ['macro Twice CursorUp END;', 'Twice', 'krsMacroName'],
      \ ['macro Twice CursorUp END;', 'END', 'krsKeyword'],
      \ ['a : begin x end;', 'begin', 'krsKeyword'],
      \ ['ctrl-alt-SHIFT-x : y;', 'ctrl', 'krsModifier'],
      \ ['ctrl-alt-SHIFT-x : y;', 'alt', 'krsModifier'],
      \ ['ctrl-alt-SHIFT-x : y;', 'SHIFT', 'krsModifier'],
      \ ['PgUp : y;', 'PgUp', 'krsNamedKey'],
      \ ['prtsc : y;', 'prtsc', 'krsNamedKey'],
      \ ['F12 : y;', 'F12', 'krsNamedKey'],
      \ ['f05 : y;', 'f05', 'krsNamedKey'],
      \ ['F13 : y;', 'F13', ''],
      \ ['CTRL-k + ^b : y;', '+', 'krsSequence'],
      \ ['CTRL-k + ^b : y;', '^', 'krsSequence'],
      \ ['CTRL-k + @b : y;', '@', 'krsSequence'],
      \ ['a : cursorup;', 'cursorup', 'krsEditorCommand'],
      \ ['a : SAVEALL;', 'SAVEALL', 'krsEnvironmentCommand'],
      \ ['a : MyMacro;', 'MyMacro', ''],
      \ ['a : GoToLine(300);', '300', 'krsNumber'],
      \ ['a : GoToLine(0x1F);', '0x1F', 'krsNumber'],
      \ ['a : x("\101 \x41 \n \" end");', '"', 'krsString'],
      \ ['a : x("\101 \x41 \n \" end");', '\101', 'krsEscape'],
      \ ['a : x("\101 \x41 \n \" end");', '\x41', 'krsEscape'],
      \ ['a : x("\101 \x41 \n \" end");', '\n', 'krsEscape'],
      \ ['a : x("\101 \x41 \n \" end");', '\"', 'krsEscape'],
      \ ['a : x("\101 \x41 \n \" end");', 'end', 'krsString'],
      \ ["a : x('say \"hi\"');", 'hi', 'krsString'],
      \ ["a : x('a\\\\'); b", 'b', 'krsString'],
      \ ['a : x("open', 'open', 'krsString'],
      \ ['/* TODO: x : CursorUp; */', 'CursorUp', 'krsComment'],
      \ ['/* TODO: x : CursorUp; */', 'TODO', 'krsTodo'],
      \ ['# a : x;', '#', 'krsError'],
      \ ]
" Every built-in command, in the letter case the compiler's table gives and
" in upper case.
for s:entry in readfile($COMMANDS)
  let [s:name, s:kind] = split(s:entry)
  let s:group = s:kind ==# 'editor-command' ? 'krsEditorCommand' : 'krsEnvironmentCommand'
  for s:written in [s:name, toupper(s:name)]
    call add(s:cases, ['a : ' . s:written . ';', s:written, s:group])
  endfor
endfor

" All lines go in before the first look: without a screen to redraw, Vim
" does not notice that a changed line invalidates what it worked out before.
call setline(1, map(copy(s:cases), 'v:val[0]'))
let s:lnum = 0
for [s:line, s:word, s:want] in s:cases
  let s:lnum += 1
  call s:Expect(s:line . ' at ' . s:word, s:GroupAt(s:lnum, s:word), s:want)
endfor

if s:loaded !=# ''
  call add(s:failures, 'error while loading: ' . s:loaded)
endif
call writefile(s:failures, $REPORT)
if empty(s:failures)
  qall!
endif
cquit!
