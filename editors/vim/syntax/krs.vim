" Vim syntax file
" Language: Kora key-binding and macro scripts (.krs)
" Maintainer: The Kora Authors
"
" Keywords, key names and command names match in any letter case, as the
" compiler reads them.

if exists("b:current_syntax")
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

syntax case ignore

syntax keyword krsKeyword SCRIPT MACRO BEGIN END
syntax keyword krsModifier CTRL ALT SHIFT
" "end" is the End key too, but as the keyword it is highlighted as one.
syntax keyword krsNamedKey home pgup pgdn lfar rgar upar dnar ins del
syntax keyword krsNamedKey enter return bksp tab esc star minus plus space prtsc
syntax match krsNamedKey "\<f0*\%([1-9]\|1[0-2]\)\>"

" "+" joins the keys of a sequence; "^" or "@" after it gives a letter's
" forms.
syntax match krsSequence "+\%(\s*[\^@]\)\="

" The built-in commands: the editor's, then the environment's.
syntax keyword krsEditorCommand BackspaceDelete BottomOfScreen OstroHome OstroEnd OstroBackspace OstroTab
syntax keyword krsEditorCommand OstroBackTab OstroDelete OstroInclusiveMark OstroNonInclusiveMark
syntax keyword krsEditorCommand OstroColumnMark OstroLineMark OstroLeft OstroRight OstroWordLeft
syntax keyword krsEditorCommand OstroWordRight OstroLineUp OstroLineDown OstroPageUp OstroPageDown
syntax keyword krsEditorCommand OstroFileBeg OstroFileEnd CenterFixScreenPos CenterLineInWindow
syntax keyword krsEditorCommand CopyBlock CursorCharLeft CursorCharRight CursorDown CursorLeft
syntax keyword krsEditorCommand CursorLeftSkipWord CursorLeftSkipNonWord CursorLeftSkipWhite
syntax keyword krsEditorCommand CursorLeftSkipNonWhite CursorLineToWindowTop CursorLineToWindowBottom
syntax keyword krsEditorCommand CursorRight CursorRightSkipWord CursorRightSkipNonWord CursorRightSkipWhite
syntax keyword krsEditorCommand CursorRightSkipNonWhite CursorSwitchedLeft CursorSwitchedRight CursorUp
syntax keyword krsEditorCommand DeleteBlankLines DeleteBlock DeleteChar DeleteLine DeleteTempBlock
syntax keyword krsEditorCommand DeleteToEOL DeleteWord EndCursor EpsilonMarkKillLine ExtendBlockBeg
syntax keyword krsEditorCommand ExtendBlockEnd FirstNonBlank FixCursorPos FixScreenPos FullPaintScreen
syntax keyword krsEditorCommand HideBlock HighlightBlock HomeCursor IndentBlock InsertText LeftOfLine
syntax keyword krsEditorCommand LeftOfScreen LiteralChar LowerCaseBlock MarkBufModified MarkBufUnModified
syntax keyword krsEditorCommand MatchPairBackward MatchPairForward MoveBlock MoveToBlockBeg MoveToBlockEnd
syntax keyword krsEditorCommand MoveToMark MoveToPrevPos MoveToTempPos NullCmd OutdentBlock PageDown
syntax keyword krsEditorCommand PageScreenDown PageScreenUp PageUp PaintScreen PlaybackKeyMacro
syntax keyword krsEditorCommand RecordKeyMacro ReDo RightOfLine RightOfScreen RightOfWord ScrollScreenDown
syntax keyword krsEditorCommand ScrollScreenUp SetBlockBeg SetBlockEnd SetColumnBlock SetInclusiveBlock
syntax keyword krsEditorCommand SetLineBlock SetMark SetNonInclusiveBlock SetPrevPos SetTempEndPos
syntax keyword krsEditorCommand SetTempPos SmartRefreshScreen SmartTab SwapPrevPos TabifyRegion ToggleCase
syntax keyword krsEditorCommand ToggleHideBlock TopOfScreen UnDo UntabifyRegion UpperCaseBlock WordLeft
syntax keyword krsEditorCommand WordRight
syntax keyword krsEnvironmentCommand AddWatch BrowseMenu ChangeDirectory ChangeModeFlags ClipAppendNextCut
syntax keyword krsEnvironmentCommand ClipCopy ClipCut ClipMaybeAppendCut ClipPaste ClipReplaceNextCut ClipShow
syntax keyword krsEnvironmentCommand CloseWindow CompileFile CompileMenu CompilerOptions DebugMenu EditMenu
syntax keyword krsEnvironmentCommand FileMenu GetFindString GoToLine GotoWindow1 GotoWindow2 GotoWindow3
syntax keyword krsEnvironmentCommand GotoWindow4 GotoWindow5 GotoWindow6 GotoWindow7 GotoWindow8 GotoWindow9
syntax keyword krsEnvironmentCommand Help HelpIndex HelpMenu IncrementalSearch Inspect LastHelp MakeProject
syntax keyword krsEnvironmentCommand Menu Modify NextError NextWindow OpenFile OptionsMenu PrevError PrevWindow
syntax keyword krsEnvironmentCommand PrintBlock ProjectMenu Quit ReadBlock RepeatReplace RepeatSearch Replace
syntax keyword krsEnvironmentCommand ResetProgram ReverseReplace ReverseSearch RunMenu RunProgram RunToHere
syntax keyword krsEnvironmentCommand SaveAll SaveFile SaveFileAs SearchMenu SetAutoIndent SetAutoOutdent
syntax keyword krsEnvironmentCommand SetCursorThroughTabMode SetInsertMode SetOptimalFillMode SetTabbingMode
syntax keyword krsEnvironmentCommand Step SyntaxHighlight SystemMenu ToggleAutoIndent ToggleAutoOutdent
syntax keyword krsEnvironmentCommand ToggleBreakpoint ToggleCaseSensitive ToggleCursorThroughTabMode ToggleInsert
syntax keyword krsEnvironmentCommand ToggleMarginMarker ToggleOptimalFillMode ToggleRegExp ToggleTabbingMode
syntax keyword krsEnvironmentCommand Trace Transfer0 Transfer1 Transfer2 Transfer3 Transfer4 Transfer5 Transfer6
syntax keyword krsEnvironmentCommand Transfer7 Transfer8 Transfer9 ViewCallStack ViewUserScreen WindowList
syntax keyword krsEnvironmentCommand WindowMenu WindowCascade WindowTile WordHelp WriteBlock ZoomWindow

syntax match krsMacroName "\%(\<macro\s\+\)\@<=\h\w*"
syntax match krsScriptName "\%(\<script\s\+\)\@<=\h\w*"

" A number: decimal with an optional fraction and exponent, or hexadecimal
" with a lower-case "0x".
syntax match krsNumber "\C\<0x\x*\>"
syntax match krsNumber "\<\d\+\%(\.\d*\)\=\%(e[+-]\=\d\+\)\=\>"
syntax match krsNumber "\.\d\+\%(e[+-]\=\d\+\)\=\>"

" A string ends at the first quote of its kind that follows no backslash, or
" at the end of the line.
syntax match krsEscape contained "\\\%(\o\{1,3}\|x\x*\|.\)"
syntax region krsString start=+"+ end=+\\\@<!"+ end=+$+ contains=krsEscape
syntax region krsString start=+'+ end=+\\\@<!'+ end=+$+ contains=krsEscape

syntax keyword krsTodo contained TODO FIXME XXX
syntax region krsComment start="/\*" end="\*/" contains=krsTodo,@Spell

" Characters that belong to no word of the language.
syntax match krsError "[#$~`]\|[^\x00-\x7f]"

highlight default link krsKeyword Keyword
highlight default link krsModifier StorageClass
highlight default link krsNamedKey Constant
highlight default link krsSequence Operator
highlight default link krsEditorCommand krsCommand
highlight default link krsEnvironmentCommand krsCommand
highlight default link krsCommand Function
highlight default link krsMacroName Identifier
highlight default link krsScriptName Identifier
highlight default link krsNumber Number
highlight default link krsEscape SpecialChar
highlight default link krsString String
highlight default link krsTodo Todo
highlight default link krsComment Comment
highlight default link krsError Error

let b:current_syntax = "krs"
let &cpo = s:cpo_save
unlet s:cpo_save
