#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the benchmark scripts for kora.

gen_scripts.py realistic FILE [BYTES]  a large keymap in the style of the
                                example one: macros, key assignments, prefix
                                keys with "^" and "@" forms, strings, numbers,
                                comments; exactly BYTES long (65520 when not
                                given). It compiles without errors.
gen_scripts.py adversarial FILE one syntax error after another, each where
                                most terminals are worth trying; 65520 bytes.
gen_scripts.py errors FILE N    the adversarial pattern with exactly N errors.

The output is the same on every run (a fixed random seed).
"""
import random
import sys

SIZE = 65520
# The configuration file's code area holds 16384 bytes; keep well inside.
CODE_BUDGET = 15000
# Every code sequence, macro bodies too, shares one 65535-byte buffer.
STORE_BUDGET = 50000

COMMANDS = """CursorUp CursorDown CursorLeft CursorRight WordLeft WordRight
PageUp PageDown LeftOfLine RightOfLine HomeCursor EndCursor TopOfScreen
BottomOfScreen ScrollScreenUp ScrollScreenDown SetBlockBeg SetBlockEnd
CopyBlock MoveBlock DeleteBlock HideBlock ToggleHideBlock IndentBlock
OutdentBlock LowerCaseBlock UpperCaseBlock DeleteLine DeleteChar DeleteWord
DeleteToEOL DeleteBlankLines BackspaceDelete FirstNonBlank SetPrevPos
SwapPrevPos MoveToPrevPos SetTempPos MoveToTempPos SmartTab ToggleCase UnDo
ReDo MatchPairForward MatchPairBackward CenterLineInWindow PaintScreen
SaveFile SaveAll SaveFileAs OpenFile CloseWindow NextWindow PrevWindow
CompileFile MakeProject RunProgram NextError PrevError ClipCopy ClipCut
ClipPaste ClipShow Replace RepeatSearch RepeatReplace ReverseSearch
IncrementalSearch ToggleInsert ToggleAutoIndent ToggleRegExp
ToggleCaseSensitive ZoomWindow WindowTile WindowCascade WindowList Help
HelpIndex WordHelp Quit FileMenu EditMenu SearchMenu RunMenu CompileMenu
DebugMenu ProjectMenu OptionsMenu WindowMenu HelpMenu Step Trace
ToggleBreakpoint AddWatch Inspect ViewCallStack ViewUserScreen
RecordKeyMacro PlaybackKeyMacro TabifyRegion UntabifyRegion""".split()
PARAM_COMMANDS = ["SetMark", "MoveToMark", "GoToLine", "ChangeDirectory"]
TEXTS = ["\\n", "/* ", " */", "if () {\\n\\t\\n}", "#include <", "return 0;",
         "printf(\\\"%d\\\\n\\\", x);", "\\tcase \\101:\\n\\t\\tbreak;", "// ",
         "for (;;) {\\n}", "else {\\n\\t", "\\x7d", "TODO: ", "static ",
         "const char *", "while () {\\n\\t\\n}", "#define ", "struct {\\n};"]
VERBS = "Mark Copy Move Open Close Save Swap Join Split Find Fill Trim Wrap Goto Show Drop".split()
NOUNS = "Line Word Block Page Para Window File Mark Tab Text Case Brace Note Span".split()
LETTERS = "abcdefghijklmnopqrstuvwxyz"
NAMED = "home end pgup pgdn lfar rgar upar dnar ins del enter bksp tab star minus plus prtsc".split()
MODS = ["", "CTRL-", "ALT-", "SHIFT-", "CTRL-SHIFT-", "ALT-SHIFT-", "CTRL-ALT-", "CTRL-ALT-SHIFT-"]


def call_size(name, param=None):
    # count byte, name item, the name and its zero, call end; a parameter
    # adds its item and one more call end
    size = len(name) + 4
    if param is not None:
        size += len(param) + 4
    return size


class Realistic:
    def __init__(self, size=SIZE):
        self.total = size
        self.rnd = random.Random(1994)
        self.out = []
        self.size = 0
        self.code = 0
        self.store = 0        # every code sequence, macros included
        self.macros = []      # (name, code size)
        self.main_keys = [m + k for m in MODS
                          for k in list(LETTERS) + list("0123456789") + NAMED +
                          ["F%d" % n for n in range(1, 13)]]
        self.rnd.shuffle(self.main_keys)
        self.tables = 0

    def emit(self, text):
        self.out.append(text)
        self.size += len(text)

    def command(self, allow_macros):
        r = self.rnd.random()
        if allow_macros and self.macros and r < 0.25:
            name, size = self.rnd.choice(self.macros[-40:])
            return name, size
        if r < 0.40:
            text = self.rnd.choice(TEXTS)
            return 'InsertText("%s")' % text, call_size("InsertText", text)
        if r < 0.48:
            name = self.rnd.choice(PARAM_COMMANDS)
            n = str(self.rnd.randint(0, 99))
            return "%s(%s)" % (name, n), call_size(name, n)
        name = self.rnd.choice(COMMANDS)
        return name, call_size(name)

    def body(self, count, allow_macros):
        parts, size = [], 0
        for _ in range(count):
            text, n = self.command(allow_macros)
            parts.append(text)
            size += n
        return parts, size

    def macro(self):
        name = "%s%s%d" % (self.rnd.choice(VERBS), self.rnd.choice(NOUNS), len(self.macros))
        parts, size = self.body(self.rnd.randint(2, 6), allow_macros=True)
        if size > 120 or self.store + size > STORE_BUDGET:
            parts, size = self.body(2, allow_macros=False)
        self.store += size + 1
        self.emit("MACRO %s\n  %s;\nEND;\n\n" % (name, "; ".join(parts)))
        self.macros.append((name, size))

    def binding(self, keys):
        if self.rnd.random() < 0.2:
            parts, size = self.body(self.rnd.randint(2, 3), allow_macros=True)
            rhs = "BEGIN %s END" % "; ".join(parts)
        else:
            rhs, size = self.command(allow_macros=True)
        if self.code + size + 1 > CODE_BUDGET:
            return False
        self.code += size + 1
        self.store += size + 1
        self.emit("%-14s: %s;\n" % (keys, rhs))
        return True

    def prefix_group(self, prefix):
        # A sub-table: letters in plain, "^" and "@" forms, digits, F-keys.
        self.tables += 1
        self.emit("\n/* ---- %s prefix ---- */\n" % prefix)
        seconds = []
        for letter in self.rnd.sample(LETTERS, 6):
            seconds.append(self.rnd.choice(["^", "@", "", "CTRL-"]) + letter)
        seconds += self.rnd.sample("0123456789", 2) + ["F%d" % n for n in self.rnd.sample(range(1, 13), 2)]
        for second in seconds:
            if not self.binding("%s + %s" % (prefix, second)):
                return False
        return True

    def run(self):
        self.emit("/*\n * bench.krs - a large keymap: every editor command somewhere,\n"
                  " * a library of macros, and prefix keys in the style of the\n"
                  " * classic editors.\n */\nSCRIPT bench;\n\n")
        # Bindings keep pace with the text, so the code area fills as the
        # script does; macros and comments take the rest.
        room = True
        while self.size < self.total - 600:
            r = self.rnd.random()
            behind = self.code / CODE_BUDGET < self.size / self.total
            if room and behind and self.main_keys:
                if r < 0.15 and self.tables < 90:
                    room = self.prefix_group(self.main_keys.pop())
                else:
                    room = self.binding(self.main_keys.pop())
            elif r < 0.25 or self.store > STORE_BUDGET:
                self.emit("/* %s: %s */\n" % (self.rnd.choice(NOUNS),
                          " ".join(self.rnd.choice(VERBS + NOUNS).lower() for _ in range(8))))
            else:
                self.macro()
        text = "".join(self.out)
        pad = self.total - len(text)
        assert pad >= 4
        return text + "/*" + "-" * (pad - 5) + "*/\n"


def adversarial(errors=None):
    # After a modifier the parser wants a key, and some forty terminals can
    # be one; an empty string is none of them. So every two bytes are one
    # error, and every error tries every key terminal, as an insertion and
    # as a replacement, before the deletion wins. Of the patterns tried
    # (misplaced END, BEGIN and MACRO, unclosed parameters, stray operators,
    # numbers and strings after each kind of prefix) this one costs the
    # repair the most per byte.
    if errors is not None:
        return "CTRL-" + "''" * errors + "\n"
    text = "CTRL-"
    while len(text) + 2 <= SIZE:
        text += "''"
    return text + " " * (SIZE - len(text))


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "realistic":
        size = int(sys.argv[3]) if len(sys.argv) > 3 else SIZE
        text = Realistic(size).run()
        assert len(text) == size, len(text)
    elif kind == "errors":
        text = adversarial(int(sys.argv[3]))
    else:
        text = adversarial()
        assert len(text) == SIZE, len(text)
    with open(path, "w", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
