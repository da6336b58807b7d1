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
syntax keyword krsNamedKey enter return bksp tab esc space prtsc
syntax keyword krsNamedKey star minus plus
syntax match krsNamedKey "\<f0*\%([1-9]\|1[0-2]\)\>"

" "+" joins the keys of a sequence; "^" or "@" after it gives a letter's
" forms.
syntax match krsSequence "+\%(\s*[\^@]\)\="

" The built-in commands: the editor's, then the environment's.
syntax keyword krsEditorCommand BackspaceDelete BottomOfScreen OstroHome
syntax keyword krsEditorCommand OstroEnd OstroBackspace OstroTab OstroBackTab
syntax keyword krsEditorCommand OstroDelete OstroInclusiveMark
syntax keyword krsEditorCommand OstroNonInclusiveMark OstroColumnMark
syntax keyword krsEditorCommand OstroLineMark OstroLeft OstroRight
syntax keyword krsEditorCommand OstroWordLeft OstroWordRight OstroLineUp
syntax keyword krsEditorCommand OstroLineDown OstroPageUp OstroPageDown
syntax keyword krsEditorCommand OstroFileBeg OstroFileEnd CenterFixScreenPos
syntax keyword krsEditorCommand CenterLineInWindow CopyBlock CursorCharLeft
syntax keyword krsEditorCommand CursorCharRight CursorDown CursorLeft
syntax keyword krsEditorCommand CursorLeftSkipWord CursorLeftSkipNonWord
syntax keyword krsEditorCommand CursorLeftSkipWhite CursorLeftSkipNonWhite
syntax keyword krsEditorCommand CursorLineToWindowTop CursorLineToWindowBottom
syntax keyword krsEditorCommand CursorRight CursorRightSkipWord
syntax keyword krsEditorCommand CursorRightSkipNonWord CursorRightSkipWhite
syntax keyword krsEditorCommand CursorRightSkipNonWhite CursorSwitchedLeft
syntax keyword krsEditorCommand CursorSwitchedRight CursorUp DeleteBlankLines
syntax keyword krsEditorCommand DeleteBlock DeleteChar DeleteLine
syntax keyword krsEditorCommand DeleteTempBlock DeleteToEOL DeleteWord
syntax keyword krsEditorCommand EndCursor EpsilonMarkKillLine ExtendBlockBeg
syntax keyword krsEditorCommand ExtendBlockEnd FirstNonBlank FixCursorPos
syntax keyword krsEditorCommand FixScreenPos FullPaintScreen HideBlock
syntax keyword krsEditorCommand HighlightBlock HomeCursor IndentBlock
syntax keyword krsEditorCommand InsertText LeftOfLine LeftOfScreen LiteralChar
syntax keyword krsEditorCommand LowerCaseBlock MarkBufModified
syntax keyword krsEditorCommand MarkBufUnModified MatchPairBackward
syntax keyword krsEditorCommand MatchPairForward MoveBlock MoveToBlockBeg
syntax keyword krsEditorCommand MoveToBlockEnd MoveToMark MoveToPrevPos
syntax keyword krsEditorCommand MoveToTempPos NullCmd OutdentBlock PageDown
syntax keyword krsEditorCommand PageScreenDown PageScreenUp PageUp PaintScreen
syntax keyword krsEditorCommand PlaybackKeyMacro RecordKeyMacro ReDo
syntax keyword krsEditorCommand RightOfLine RightOfScreen RightOfWord
syntax keyword krsEditorCommand ScrollScreenDown ScrollScreenUp SetBlockBeg
syntax keyword krsEditorCommand SetBlockEnd SetColumnBlock SetInclusiveBlock
syntax keyword krsEditorCommand SetLineBlock SetMark SetNonInclusiveBlock
syntax keyword krsEditorCommand SetPrevPos SetTempEndPos SetTempPos
syntax keyword krsEditorCommand SmartRefreshScreen SmartTab SwapPrevPos
syntax keyword krsEditorCommand TabifyRegion ToggleCase ToggleHideBlock
syntax keyword krsEditorCommand TopOfScreen UnDo UntabifyRegion UpperCaseBlock
syntax keyword krsEditorCommand WordLeft WordRight
syntax keyword krsEnvironmentCommand AddWatch BrowseMenu ChangeDirectory
syntax keyword krsEnvironmentCommand ChangeModeFlags ClipAppendNextCut ClipCopy
syntax keyword krsEnvironmentCommand ClipCut ClipMaybeAppendCut ClipPaste
syntax keyword krsEnvironmentCommand ClipReplaceNextCut ClipShow CloseWindow
syntax keyword krsEnvironmentCommand CompileFile CompileMenu CompilerOptions
syntax keyword krsEnvironmentCommand DebugMenu EditMenu FileMenu GetFindString
syntax keyword krsEnvironmentCommand GoToLine GotoWindow1 GotoWindow2
syntax keyword krsEnvironmentCommand GotoWindow3 GotoWindow4 GotoWindow5
syntax keyword krsEnvironmentCommand GotoWindow6 GotoWindow7 GotoWindow8
syntax keyword krsEnvironmentCommand GotoWindow9 Help HelpIndex HelpMenu
syntax keyword krsEnvironmentCommand IncrementalSearch Inspect LastHelp
syntax keyword krsEnvironmentCommand MakeProject Menu Modify NextError
syntax keyword krsEnvironmentCommand NextWindow OpenFile OptionsMenu PrevError
syntax keyword krsEnvironmentCommand PrevWindow PrintBlock ProjectMenu Quit
syntax keyword krsEnvironmentCommand ReadBlock RepeatReplace RepeatSearch
syntax keyword krsEnvironmentCommand Replace ResetProgram ReverseReplace
syntax keyword krsEnvironmentCommand ReverseSearch RunMenu RunProgram RunToHere
syntax keyword krsEnvironmentCommand SaveAll SaveFile SaveFileAs SearchMenu
syntax keyword krsEnvironmentCommand SetAutoIndent SetAutoOutdent
syntax keyword krsEnvironmentCommand SetCursorThroughTabMode SetInsertMode
syntax keyword krsEnvironmentCommand SetOptimalFillMode SetTabbingMode Step
syntax keyword krsEnvironmentCommand SyntaxHighlight SystemMenu
syntax keyword krsEnvironmentCommand ToggleAutoIndent ToggleAutoOutdent
syntax keyword krsEnvironmentCommand ToggleBreakpoint ToggleCaseSensitive
syntax keyword krsEnvironmentCommand ToggleCursorThroughTabMode ToggleInsert
syntax keyword krsEnvironmentCommand ToggleMarginMarker ToggleOptimalFillMode
syntax keyword krsEnvironmentCommand ToggleRegExp ToggleTabbingMode Trace
syntax keyword krsEnvironmentCommand Transfer0 Transfer1 Transfer2 Transfer3
syntax keyword krsEnvironmentCommand Transfer4 Transfer5 Transfer6 Transfer7
syntax keyword krsEnvironmentCommand Transfer8 Transfer9 ViewCallStack
syntax keyword krsEnvironmentCommand ViewUserScreen WindowList WindowMenu
syntax keyword krsEnvironmentCommand WindowCascade WindowTile WordHelp
syntax keyword krsEnvironmentCommand WriteBlock ZoomWindow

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
