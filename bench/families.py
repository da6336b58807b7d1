#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures kora and the filters on families of inputs, under callgrind.

families.py scripts KORA SIZES...     every script family at each size in
                                      bytes: instructions beyond kora's
                                      start-up, per byte and per error
families.py filters BUILD BYTES       the filter families, BYTES of each
                                      sample (repeated) through each filter:
                                      instructions per byte
families.py worst KORA TRIALS [SEED]  the worst-case search: random and
                                      mutated 4 KiB scripts, the costliest
                                      per byte kept, TRIALS compiles

Each prints a table and then lines "worst NAME VALUE" that bench/run
reads. Callgrind's counts repeat from run to run; at most four run at once.
"""
import os
import random
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_output  # noqa: E402
import gen_scripts  # noqa: E402

JOBS = 4
SCRIPT_LIMIT = 1000      # instructions per byte, every error family
ERROR_LIMIT = 1500       # instructions per reported error
REALISTIC_LIMIT = 55     # instructions per byte, every realistic family
RECORD_LIMIT = 4.0       # filter instructions per byte, typical records
BLANK_LIMIT = 2.0        # filter instructions per byte, only line ends, tabs or controls


def instructions(argv, stdin=None):
    """The instructions callgrind counts for one run of argv."""
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                         stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    found = re.search(rb"Collected : (\d+)", run.stderr)
    if found is None:
        raise SystemExit("families.py: no count from callgrind for %s" % argv)
    return int(found.group(1))


def reported_errors(kora, path, out):
    # The summary line starts with the count of errors ("No errors" is 0);
    # a compile that stops at the parse stack's limit reports one.
    text = subprocess.run([kora, path, out], stdout=subprocess.PIPE).stdout.decode("latin-1")
    for line in reversed(text.splitlines()):
        m = re.match(r"(\d+) (Fatal )?Errors?,", line)
        if m:
            return int(m.group(1))
        if line.startswith("No errors"):
            return 0
    return 1


def write(path, text):
    with open(path, "wb") as f:
        f.write(text.encode("latin-1") if isinstance(text, str) else text)


def verdict(ok):
    return "met" if ok else "NOT MET"


def scripts(kora, sizes, work):
    start = instructions([kora])
    jobs = []
    for name in gen_scripts.family_names():
        realistic = name.startswith("realistic-")
        for size in ([max(sizes)] if realistic else sizes):
            path = os.path.join(work, "%s-%d.krs" % (name, size))
            write(path, gen_scripts.family(name, size))
            jobs.append((name, size, path))

    def measure(job):
        name, size, path = job
        out = path + ".krb"
        n = instructions([kora, path, out]) - start
        return name, size, n, reported_errors(kora, path, out)

    with ThreadPoolExecutor(JOBS) as pool:
        results = list(pool.map(measure, jobs))
    # Per error: what each further error costs, between the family's
    # smallest and largest sizes, so that a compile's fixed work (the
    # built-in names, the file) is not counted as the errors'.
    ends = {}
    for name, size, n, errors in results:
        low, high = ends.get(name, ((size, n, errors), (size, n, errors)))
        ends[name] = (min(low, (size, n, errors)), max(high, (size, n, errors)))
    print("%-34s %7s %12s %8s %10s %10s  %s" % ("family", "bytes", "instructions", "errors",
                                               "per byte", "per error", "verdict"))
    worst = {}
    for name, size, n, errors in results:
        per_byte = n / size
        realistic = name.startswith("realistic-")
        (_, n0, e0), (s1, n1, e1) = ends[name]
        marginal = (n1 - n0) / (e1 - e0) if e1 > e0 + 10 else 0
        per_error = "-"
        if realistic:
            ok = errors == 0 and per_byte <= REALISTIC_LIMIT
            kind = "realistic"
        else:
            ok = per_byte <= SCRIPT_LIMIT
            if size == s1:
                per_error = "%.0f" % marginal if marginal else "-"
                ok = ok and marginal <= ERROR_LIMIT
            kind = "error"
        print("%-34s %7d %12d %8d %10.1f %10s  %s" % (name, size, n, errors, per_byte,
                                                      per_error, verdict(ok)))
        key = kind + "-per-byte"
        if key not in worst or per_byte > worst[key][1]:
            worst[key] = ("%s@%d" % (name, size), per_byte)
        if not realistic and size == s1 and ("error-per-error" not in worst or
                                             marginal > worst["error-per-error"][1]):
            worst["error-per-error"] = (name, marginal)
    for key, (name, value) in sorted(worst.items()):
        print("worst %s %s %.1f" % (key, name, value))
    chart = os.environ.get("KORA_FAMILY_CHART")
    if chart:
        # One block a family for the chart: KiB and instructions per byte.
        with open(chart, "w") as f:
            for name in gen_scripts.family_names():
                rows = [(size, n) for fam, size, n, _ in results if fam == name]
                if len(rows) > 1:
                    f.write('"%s"\n' % name[len("error-"):])
                    f.writelines("%g %.1f\n" % (size / 1024, n / size) for size, n in rows)
                    f.write("\n\n")


FILTERS = [("hrc", "hrcfilt"), ("rc", "prcfilt"), ("lib", "libfilt")]
MEANS = [20, 40, 80]


def filters(build, total, work):
    repeat = os.path.join(build, "bench", "bench_repeat")
    jobs = []
    for tool, program in FILTERS:
        for kind in ["mixed", "records"]:
            for mean in MEANS:
                for ends in ["lf", "crlf"]:
                    for controls in [0.0, 0.2]:
                        name = "%s-%d-%s%s" % (kind, mean, ends,
                                               "-controls" if controls else "")
                        data = gen_output.family(tool, kind, mean, ends, controls)
                        jobs.append((program, name, data, True))
        for kind in ["lf", "cr", "crlf", "tabs", "controls"]:
            jobs.append((program, "only-" + kind, gen_output.blank(kind), False))

    def measure(job):
        program, name, data, records = job
        sample = os.path.join(work, "%s-%s.txt" % (program, name))
        write(sample, data)
        stretched = sample + ".long"
        with open(stretched, "wb") as f:
            subprocess.run([repeat, sample, str(total)], stdout=f, check=True)
        with open(stretched, "rb") as f:
            n = instructions([os.path.join(build, "filters", program)], stdin=f)
        os.unlink(stretched)
        mean = len(data) / max(1, data.count(b"\n") + data.count(b"\r") - data.count(b"\r\n"))
        return program, name, mean, n / total, records

    with ThreadPoolExecutor(JOBS) as pool:
        results = list(pool.map(measure, jobs))
    print("%-8s %-26s %10s %10s %8s  %s" % ("filter", "family", "mean line", "per byte",
                                            "target", "verdict"))
    worst = {}
    for program, name, mean, per_byte, records in results:
        limit = RECORD_LIMIT if records else BLANK_LIMIT
        print("%-8s %-26s %10.1f %10.2f %8s  %s" % (program, name, mean, per_byte,
                                                    "<= %g" % limit,
                                                    verdict(per_byte <= limit)))
        key = "filter-records" if records else "filter-blank"
        if key not in worst or per_byte > worst[key][1]:
            worst[key] = ("%s:%s" % (program, name), per_byte)
    for key, (name, value) in sorted(worst.items()):
        print("worst %s %s %.2f" % (key, name, value))


CASE = 4096


def mutate(rnd, text):
    """One change to a script: a span replaced by, or given, a piece of
    another family's script, a span doubled, or bytes put in."""
    pieces = list(gen_scripts.ERROR_FAMILIES)
    at = rnd.randrange(len(text))
    span = rnd.randint(1, 64)
    r = rnd.random()
    if r < 0.4:
        piece = gen_scripts.ERROR_FAMILIES[rnd.choice(pieces)](rnd.randint(1, 96), rnd)
        text = text[:at] + piece + text[at + (span if r < 0.2 else 0):]
    elif r < 0.7:
        text = text[:at] + text[at:at + span] * 2 + text[at + span:]
    else:
        text = text[:at] + "".join(gen_scripts.soup_token(rnd) for _ in range(3)) + text[at:]
    return (text * (CASE // max(1, len(text)) + 1))[:CASE]


def worst(kora, trials, seed, work):
    rnd = random.Random(seed)
    start = instructions([kora])
    found = []  # (per byte, how it was made, text)

    def fresh():
        r = rnd.random()
        if r < 0.6:
            name = rnd.choice(list(gen_scripts.ERROR_FAMILIES))
            return "error-" + name, gen_scripts.ERROR_FAMILIES[name](CASE, rnd)
        if r < 0.8:
            return "soup", "".join(gen_scripts.soup_token(rnd) + rnd.choice(["", " "])
                                   for _ in range(CASE))[:CASE]
        return "bytes", "".join(chr(rnd.randint(1, 127)) for _ in range(CASE))

    def cost(item):
        n, (origin, text) = item
        path = os.path.join(work, "case%d.krs" % n)
        write(path, text)
        ir = instructions([kora, path, path + ".krb"]) - start
        return ir / len(text), origin, text

    done = 0
    while done < trials:
        batch = []
        for _ in range(min(JOBS * 2, trials - done)):
            if found and rnd.random() < 0.6:
                # Mutate one of the costliest so far.
                _, origin, text = rnd.choice(found[:4])
                tag = origin if origin.endswith("+mutated") else origin + "+mutated"
                batch.append((tag, mutate(rnd, text)))
            else:
                batch.append(fresh())
        with ThreadPoolExecutor(JOBS) as pool:
            found += list(pool.map(cost, enumerate(batch, done)))
        done += len(batch)
        found.sort(key=lambda f: -f[0])
        del found[8:]
    per_byte, origin, text = found[0]
    keep = os.environ.get("KORA_WORST_CASE")
    if keep:
        write(keep, text)
    print("worst-case search: %d scripts of %d bytes, seed %d" % (trials, CASE, seed))
    for f in found[:5]:
        print("  %10.1f per byte  %s" % (f[0], f[1]))
    print("worst search %s %.1f" % (origin, per_byte))


def main():
    what = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        if what == "scripts":
            scripts(sys.argv[2], [int(s) for s in sys.argv[3:]], work)
        elif what == "filters":
            filters(sys.argv[2], int(sys.argv[3]), work)
        elif what == "worst":
            worst(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) > 4 else 1,
                  work)
        else:
            raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
