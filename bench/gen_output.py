#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""gen_output.py TOOL FILE: a 64 KiB sample of what one tool prints while
it works through a large build: messages the filter turns into records mixed
with banners, progress lines and blank lines that it drops, with CR LF line
ends now and then. TOOL is hrc, rc or lib. bench_repeat stretches the sample
to any length. The output is the same on every run (a fixed random seed).

gen_output.py family TOOL FILE KIND MEAN ENDS [CONTROLS]: a 64 KiB sample of
one family. KIND is "mixed" (as above: records and lines dropped) or
"records" (only lines that become records); MEAN the mean line length in
bytes, each line's length drawn from half to one and a half times it; ENDS
"lf", "crlf" or "mixed" (three lines in ten CR LF); CONTROLS the share of
lines with a tab or another control byte inside (0 when not given).

gen_output.py blank FILE KIND: 64 KiB of nothing but one kind of byte that
yields no record: "lf", "cr", "crlf", "tabs" or "controls" (every control
byte but the line ends, byte 0 and the end-of-text byte 26)."""
import random
import sys

SAMPLE = 65536
FILES = ["dialog.rc", "menu.rc", "strings.rc", "icons\\app.rc", "res/about.rc",
         "C:\\KIT\\SRC\\MAIN.RC", "toolbar.rc", "version.rc"]
TEXTS = ["Invalid control class", "Undefined keyword", "Duplicate resource ID 1043",
         "Expected a string constant", "Unexpected end of file in DIALOG",
         "Bitmap file not found: logo.bmp", "Identifier too long; truncated",
         "Font size out of range", "Missing BEGIN", "Accelerator key is not valid"]


def hrc(rnd):
    r = rnd.random()
    f, t = rnd.choice(FILES), rnd.choice(TEXTS)
    if r < 0.35:
        return "%s %s %d: %s" % (rnd.choice(["Error", "Warning", "Fatal"]), f, rnd.randint(1, 9999), t)
    if r < 0.45:
        return rnd.choice(["Error: cannot open %s" % f, "Illegal option -%s" % rnd.choice("qxzk")])
    if r < 0.50:
        return "Syntax: hrc [-r] [-i path] file"
    return rnd.choice(["HRC Version 2.01  Copyright (c) The Kit Authors",
                       "Compiling %s..." % f, "Writing %s" % f.replace("rc", "res"),
                       "", "    %d lines, %d resources" % (rnd.randint(1, 9999), rnd.randint(1, 99)),
                       "Reading %s: ok, -- done" % f])


def rc(rnd):
    r = rnd.random()
    f, t = rnd.choice(FILES), rnd.choice(TEXTS)
    if r < 0.40:
        return "%s(%d) : error RC%d : %s" % (f, rnd.randint(1, 9999), rnd.randint(1000, 2999), t)
    if r < 0.50:
        return "%s(%d) RC: warning : %s" % (f, rnd.randint(1, 9999), t)
    return rnd.choice(["Resource Compiler Version 2.0", "Copyright (c) The Kit Authors",
                       "Reading binary resources (%s)" % f, "", "Writing resources to app.exe",
                       "Binding resources (done)", "  %s" % t])


def lib(rnd):
    r = rnd.random()
    t = rnd.choice(TEXTS)
    d = rnd.choice(["kernel.def", "gui.def", "net\\sock.def", "C:\\KIT\\LIB\\DOS.DEF"])
    if r < 0.25:
        return "Warning %s: %s" % (d, t)
    if r < 0.45:
        return "Error %s: %s" % (d, t)
    if r < 0.50:
        return "DOS-reported error %d: File not found" % rnd.randint(1, 99)
    return rnd.choice(["Import Library Builder Version 1.3", "Processing %s" % d,
                       "  EXPORT %s @%d" % (t.split()[0].upper(), rnd.randint(1, 999)), "",
                       "Library written: %s" % d.replace("def", "lib"), "Warnings: 0"])


WORDS = ("invalid control class undefined keyword duplicate resource expected string "
         "constant unexpected end of file dialog bitmap not found identifier too long "
         "truncated font size out of range missing accelerator key is valid").split()
CONTROLS = [c for c in range(1, 32) if c not in (10, 13, 26)] + [127]


def words(rnd, length):
    out = rnd.choice(WORDS).capitalize()
    while len(out) < length:
        out += " " + rnd.choice(WORDS)
    return out[:max(length, 1)]


def shaped(tool, rnd, kind, mean):
    # One line of about the drawn length: its head as the tool writes it,
    # then words to fill it.
    want = rnd.randint(max(1, mean // 2), max(1, mean * 3 // 2))
    f = rnd.choice(FILES)
    r = rnd.random()
    if kind == "mixed" and r < 0.4:
        head = rnd.choice({"hrc": ["Compiling %s... " % f, "    ", "HRC Version 2.01 "],
                           "rc": ["Reading binary resources (%s) " % f, "  ", "Binding "],
                           "lib": ["Processing %s " % f, "  EXPORT ", "Library written: "]}[tool])
    elif tool == "hrc":
        head = rnd.choice(["Error %s %d: " % (f, rnd.randint(1, 9999)),
                           "Warning %s %d: " % (f, rnd.randint(1, 999)), "Error: "])
    elif tool == "rc":
        head = rnd.choice(["%s(%d) : error RC%d : " % (f, rnd.randint(1, 9999),
                                                      rnd.randint(1000, 2999)),
                           "%s(%d) RC: warning : " % (f, rnd.randint(1, 99))])
    else:
        d = rnd.choice(["kernel.def", "gui.def", "C:\\KIT\\LIB\\DOS.DEF"])
        head = rnd.choice(["Warning %s: " % d, "Error %s: " % d,
                           "DOS-reported error %d: " % rnd.randint(1, 99)])
    return head + words(rnd, want - len(head))


def family(tool, kind, mean, ends, controls):
    rnd = random.Random(2025)
    out = bytearray()
    while True:
        line = shaped(tool, rnd, kind, mean)
        if rnd.random() < controls:
            at = rnd.randint(0, len(line))
            c = "\t" if rnd.random() < 0.5 else chr(rnd.choice(CONTROLS))
            line = line[:at] + c + line[at:]
        crlf = ends == "crlf" or (ends == "mixed" and rnd.random() < 0.3)
        line = (line + ("\r\n" if crlf else "\n")).encode("latin-1")
        if len(out) + len(line) > SAMPLE:
            break
        out += line
    return bytes(out + b"\n" * (SAMPLE - len(out)))


def blank(kind):
    if kind == "controls":
        rnd = random.Random(2025)
        return bytes(rnd.choice(CONTROLS) for _ in range(SAMPLE))
    unit = {"lf": b"\n", "cr": b"\r", "crlf": b"\r\n", "tabs": b"\t"}[kind]
    return unit * (SAMPLE // len(unit))


def main():
    if sys.argv[1] == "family":
        tool, path, kind, mean, ends = sys.argv[2:7]
        controls = float(sys.argv[7]) if len(sys.argv) > 7 else 0.0
        data = family(tool, kind, int(mean), ends, controls)
    elif sys.argv[1] == "blank":
        path = sys.argv[2]
        data = blank(sys.argv[3])
    else:
        tool, path = sys.argv[1], sys.argv[2]
        make = {"hrc": hrc, "rc": rc, "lib": lib}[tool]
        rnd = random.Random(2025)
        out = bytearray()
        while True:
            line = (make(rnd) + ("\r\n" if rnd.random() < 0.3 else "\n")).encode()
            if len(out) + len(line) > SAMPLE:
                break
            out += line
        data = bytes(out + b"\n" * (SAMPLE - len(out)))
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
