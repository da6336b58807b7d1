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
gen_scripts.py families         the names of the families, one a line.
gen_scripts.py family NAME FILE BYTES
                                a script of one family, exactly BYTES long:
                                realistic-SHAPE-lf and -crlf, the keymap with
                                other comment, string and macro shares, line
                                widths and binding densities (each compiles
                                without errors), and error-KIND, one kind of
                                syntax or lexical error after another.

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
    """The realistic keymap. The keyword arguments make the families: the
    share of the bytes in comments, the chance that a command is a string
    insertion, the share of the rest in macros rather than comments, the
    width the comments and macro bodies are wrapped to, and how densely
    the bindings come (1 keeps pace with the code area)."""

    def __init__(self, size=SIZE, comments=None, strings=0.40, macros=None, width=None,
                 density=1.0, seed=1994):
        self.total = size
        self.rnd = random.Random(seed)
        self.comments = comments
        self.strings = strings
        self.macro_share = macros
        self.width = width
        self.density = density
        self.comment_bytes = 0
        self.macro_bytes = 0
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
        if r < self.strings:
            text = self.rnd.choice(TEXTS)
            return 'InsertText("%s")' % text, call_size("InsertText", text)
        if r < self.strings + 0.08:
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
        if name[:-1] == "GotoWindow":
            name = "GotoWindow0" + name[-1]  # GotoWindow1 to 9 are commands
        parts, size = self.body(self.rnd.randint(2, 6), allow_macros=True)
        if size > 120 or self.store + size > STORE_BUDGET:
            parts, size = self.body(2, allow_macros=False)
        self.store += size + 1
        before = self.size
        self.emit("MACRO %s\n%sEND;\n\n" % (name, self.wrap("  ", parts, "; ", ";")))
        self.macro_bytes += self.size - before
        self.macros.append((name, size))

    def wrap(self, lead, parts, gap, last):
        # One line, or lines of about `width` bytes where one is given.
        if self.width is None:
            return lead + gap.join(parts) + last + "\n"
        lines, line = [], lead
        for n, part in enumerate(parts):
            piece = part + (last if n == len(parts) - 1 else gap.rstrip())
            if len(line) > len(lead) and len(line) + len(piece) > self.width:
                lines.append(line.rstrip())
                line = lead
            line += piece + " "
        lines.append(line.rstrip())
        return "\n".join(lines) + "\n"

    def comment(self):
        before = self.size
        noun = self.rnd.choice(NOUNS)
        words = [self.rnd.choice(VERBS + NOUNS).lower() for _ in range(8)]
        if self.width is None:
            self.emit("/* %s: %s */\n" % (noun, " ".join(words)))
        else:
            words += [self.rnd.choice(VERBS + NOUNS).lower() for _ in range(self.width // 3)]
            self.emit("/*\n%s */\n" % self.wrap(" * ", words, " ", ""))
        self.comment_bytes += self.size - before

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
            behind = self.code / CODE_BUDGET < self.density * self.size / self.total
            if room and behind and self.main_keys:
                if r < 0.15 and self.tables < 90:
                    room = self.prefix_group(self.main_keys.pop())
                else:
                    room = self.binding(self.main_keys.pop())
            elif self.comments is not None:
                if self.comment_bytes < self.comments * self.size or self.store > STORE_BUDGET:
                    self.comment()
                else:
                    self.macro()
            elif self.macro_share is not None:
                if self.macro_bytes < self.macro_share * self.size and self.store <= STORE_BUDGET:
                    self.macro()
                else:
                    self.comment()
            elif r < 0.25 or self.store > STORE_BUDGET:
                self.comment()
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


def realistic_family(size=SIZE, crlf=False, seed=1994, **shape):
    # With CR LF line ends the keymap is made shorter by its line count, so
    # that it still fills exactly `size` bytes.
    if not crlf:
        return Realistic(size, seed=seed, **shape).run()
    inner = size - size // 20
    while True:
        text = Realistic(inner, seed=seed, **shape).run().replace("\n", "\r\n")
        if len(text) <= size:
            # Longer dashes in the closing comment make up the rest.
            return text[:-4] + "-" * (size - len(text)) + text[-4:]
        inner -= len(text) - size


# The shapes of realistic keymap; each is measured with LF and CR LF ends.
REALISTIC_SHAPES = {
    "plain": {},
    "comments-0": {"comments": 0.0},
    "comments-30": {"comments": 0.30},
    "comments-60": {"comments": 0.60},
    "strings-10": {"strings": 0.10},
    "strings-70": {"strings": 0.70},
    "macros-90": {"macros": 0.90},
    "lines-40": {"width": 40},
    "lines-120": {"width": 120},
    "sparse-bindings": {"density": 0.5},
}

OPERATORS = "+-*/%|!^&<=>:.@\\"
PUNCTUATORS = "([{}]);,?"
KEYWORDS = ["SCRIPT", "END", "CTRL", "ALT", "SHIFT", "BEGIN", "MACRO"]


def soup_token(rnd):
    r = rnd.random()
    if r < 0.15:
        return rnd.choice(KEYWORDS)
    if r < 0.30:
        return rnd.choice(COMMANDS + list(LETTERS) + NAMED)
    if r < 0.45:
        return rnd.choice(OPERATORS)
    if r < 0.60:
        return rnd.choice(PUNCTUATORS)
    if r < 0.68:
        return str(rnd.randint(0, 70000))
    if r < 0.76:
        return rnd.choice(["''", "'x'", '"ab"', "'\\n'"])
    if r < 0.84:
        return rnd.choice(MODS[1:])
    if r < 0.90:
        return "\n"
    return rnd.choice(["#", "$", "~", "`", "\x01", "\x80", "12ab", "/* c */"])


def filled(head, size, unit, rnd):
    # `head`, then units until `size` bytes, cut to exactly that.
    parts, n = [head], len(head)
    while n < size:
        part = unit(rnd)
        parts.append(part)
        n += len(part)
    return "".join(parts)[:size]


def deep(depth, then):
    # A binding opened `depth` blocks deep (the parse stack holds about 198
    # entries), then errors of one kind.
    return lambda size, rnd: filled("a: " + "BEGIN " * depth, size, then, rnd)


def plus_run(rnd):
    return "+"


def soup(rnd):
    return soup_token(rnd) + rnd.choice(["", " ", " ", "\n"])


# The error families: maker(size, rnd) -> text of exactly `size` bytes.
ERROR_FAMILIES = {
    "ctrl-strings": lambda size, rnd: filled("CTRL-", size, lambda r: "''", rnd),
    "openers": lambda size, rnd: filled("a: ", size, lambda r: r.choice(
        ["BEGIN ", "(", "[", "{", "MACRO m ", "InsertText(", "BEGIN a: "]), rnd),
    "closers": lambda size, rnd: filled("", size, lambda r: r.choice(
        ["END; ", ")", "]", "}", "END ", ";", ") END"]), rnd),
    "plus-run": lambda size, rnd: filled("a: ", size, plus_run, rnd),
    # Without "/", which would open comments, and "=", which is no operator
    # and makes the rest of the run one unknown one.
    "operator-chars": lambda size, rnd: filled("a: ", size, lambda r: r.choice(
        OPERATORS.replace("/", "").replace("=", "")), rnd),
    "operators-spaced": lambda size, rnd: filled("a: ", size,
                                                 lambda r: r.choice(OPERATORS) + " ", rnd),
    "keyword-as-name": lambda size, rnd: filled("", size, lambda r: r.choice(
        ["MACRO END ", "MACRO BEGIN ", "MACRO SCRIPT ", "SCRIPT MACRO; ", "CTRL-MACRO: ",
         "a: END; ", "MACRO CTRL ", "ALT: SHIFT; ", "BEGIN: END; ", "a: SCRIPT; "]), rnd),
    "string-runs": lambda size, rnd: filled("", size, lambda r: r.choice(
        ["'x' ", '"ab" ', "a: 'x' 'y'; ", "'' ", "MACRO 'm' ", "CTRL-'a' ", "'x''y'"]), rnd),
    "lexical": lambda size, rnd: filled("", size, lambda r: r.choice(
        ["#", "$", "~", "`", "\x01", "\x80\xff", "12ab ", "0x1g ", "'abc\n", "\x1f",
         "a: 'open\n", "9" * 12 + " "]), rnd),
    "deep-100-plus": deep(100, plus_run),
    "deep-185-plus": deep(185, plus_run),
    "deep-192-plus": deep(192, plus_run),
    "deep-194-overflow": deep(194, plus_run),
    "deep-185-soup": deep(185, soup),
    "token-soup": lambda size, rnd: filled("", size, soup, rnd),
}


def family_names():
    names = []
    for shape in REALISTIC_SHAPES:
        names += ["realistic-%s-lf" % shape, "realistic-%s-crlf" % shape]
    return names + ["error-" + name for name in ERROR_FAMILIES]


def family(name, size, seed=1):
    """The script of family `name`, `size` bytes long."""
    if name.startswith("realistic-"):
        shape, ends = name[len("realistic-"):].rsplit("-", 1)
        return realistic_family(size, crlf=ends == "crlf", **REALISTIC_SHAPES[shape])
    return ERROR_FAMILIES[name[len("error-"):]](size, random.Random(seed))


def main():
    kind, path = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None
    if kind == "families":
        print("\n".join(family_names()))
        return
    if kind == "family":
        name, path, size = sys.argv[2], sys.argv[3], int(sys.argv[4])
        text = family(name, size)
        assert len(text) == size, (name, len(text))
    elif kind == "realistic":
        size = int(sys.argv[3]) if len(sys.argv) > 3 else SIZE
        text = Realistic(size).run()
        assert len(text) == size, len(text)
    elif kind == "errors":
        text = adversarial(int(sys.argv[3]))
    else:
        text = adversarial()
        assert len(text) == SIZE, len(text)
    with open(path, "w", newline="\n", encoding="latin-1") as f:
        f.write(text)


if __name__ == "__main__":
    main()
