#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""gen_output.py TOOL FILE: a 64 KiB sample of what one tool prints while
it works through a large build: messages the filter turns into records mixed
with banners, progress lines and blank lines that it drops, with CR LF line
ends now and then. TOOL is hrc, rc or lib. bench_repeat stretches the sample
to any length. The output is the same on every run (a fixed random seed)."""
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


def main():
    tool, path = sys.argv[1], sys.argv[2]
    make = {"hrc": hrc, "rc": rc, "lib": lib}[tool]
    rnd = random.Random(2025)
    out = bytearray()
    while True:
        line = (make(rnd) + ("\r\n" if rnd.random() < 0.3 else "\n")).encode()
        if len(out) + len(line) > SAMPLE:
            break
        out += line
    out += b"\n" * (SAMPLE - len(out))
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
