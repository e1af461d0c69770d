#!/usr/bin/env python3
"""Writes a corpus of W358 report files for the benchmarks.

    gen_corpus.py <dir> <nfiles> [--seed S] [--variant V] [--broken F] [--changed F]
                  [--one-file NAME [--max-bytes N]]

Every file holds one to five reports of about 30 visual checks and 70 test phases, named
from the test catalogue of resources/create_tables.sql. The files lie in subfolders by
machine and month, mostly in the local 8-bit encoding with CR LF line ends, a few in
UTF-16 with a byte-order mark. A fraction of the files is broken (a report that the
parser rejects, or a phase code missing from the catalogue) and a few repeat a report of
another file.

The content of a file depends only on the seed, its number and the variant, not on
nfiles. Variant 0 is the original corpus; variant V > 0 writes the same files, of which a
fraction (--changed) differs: new results in a report, or a report appended to the file.
Writing variant 1 over variant 0 thus gives a pipeline changed and unchanged files.
With --one-file, the same reports go one after another into the one file NAME below dir,
all in the local 8-bit encoding with CR LF line ends, as a simulator's log that gathers
many runs; --max-bytes ends it before the file would grow past N bytes (whole files'
reports only), so that it stays within the largest file that the program reads.
Prints one summary line: files, reports, result rows, broken, duplicate and changed files.
"""

import argparse
import datetime
import os
import random
import re
import sys

STARS = "*" * 58
SQL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "create_tables.sql")


def catalogue():
    """(visual check sentences, [(phase code, title)]) from the schema script."""
    with open(SQL, encoding="utf-8") as f:
        text = f.read()
    rows = re.findall(r"\((\d+),'((?:[^']|'')*)','((?:[^']|'')*)'\)", text)
    visual = [name for ident, name, _ in rows if int(ident) <= 30]
    phases = [(name, title) for ident, name, title in rows if int(ident) > 30]
    if len(visual) != 30 or len(phases) != 70:
        sys.exit("unexpected catalogue in " + SQL)
    return visual, phases


VISUAL, PHASES = catalogue()
OPERATORS = ["Anna Rossi", "Marco Bianchi", "Luca Verdi", "Giulia Neri", "Paolo Ferri", ""]
VERSIONS = ["3.2.1", "3.2.2", "3.3.0"]
BASE = datetime.datetime(2023, 1, 2, 6, 0, 0)


def us_date(when):
    hour = when.hour % 12 or 12
    marker = "PM" if when.hour >= 12 else "AM"
    return f"{when.month}/{when.day}/{when.year} {hour}:{when.minute:02d}:{when.second:02d} {marker}"


def phase_result(rng):
    roll = rng.random()
    if roll < 0.03:
        return "FAIL"
    if roll < 0.25:
        return f"PASS {rng.uniform(0.5, 20):.2f} bar"
    return "PASS"


def report_lines(rng, machine, when, serial, broken=None):
    checks = [c for c in VISUAL if rng.random() > 0.05]
    phases = [p for p in PHASES if rng.random() > 0.04]
    visual = [(c, "OK" if rng.random() > 0.02 else "NOT OK") for c in checks]
    steps = [(code, title, phase_result(rng)) for code, title in phases]
    failed = any(r == "NOT OK" for _, r in visual) or any(r == "FAIL" for _, _, r in steps)
    operator = rng.choice(OPERATORS)
    lines = [STARS, f"* {machine} - Part number: {rng.choice(['0501234', '0501240', '0509871', '00123'])}",
             f"Date and time: {us_date(when)}",
             f"Simulator serial number: {int(machine[-2:]) + 400:05d}",
             f"W358 software version: {rng.choice(VERSIONS)}",
             f"Serial number: {serial}"]
    if operator:
        lines.append(f"Name of operator: {operator}")
    lines.append("VISUAL RESULTS")
    lines += [f"- {name}: {result}" for name, result in visual]
    lines += [STARS, "STEPS"]
    lines += [f"{code} - {title}: {result}" for code, title, result in steps]
    lines.append(f"{STARS} {'NEGATIVE' if failed else 'POSITIVE'} RESULT")
    if broken == "missing date":
        lines = [l for l in lines if not l.startswith("Date and time:")]
    elif broken == "unknown phase":
        lines.insert(-1, "26A - Calibration (7-10 bar point) and leak test: PASS")
    return lines


def file_content(seed, number, variant, broken_share, changed_share):
    rng = random.Random(f"{seed}/{number}")
    machine = f"W358-LINE-{rng.randint(1, 12):02d}"
    start = BASE + datetime.timedelta(minutes=37 * number, seconds=rng.randint(0, 59))
    count = rng.randint(1, 5)
    broken = rng.random() < broken_share
    broken_at = rng.randrange(count) if broken else -1
    kind = rng.choice(["missing date", "unknown phase"])
    duplicate_of = number - 1 if number > 0 and rng.random() < 0.01 else None
    changed = variant > 0 and random.Random(f"{seed}/{number}/v{variant}").random() < changed_share
    append = changed and random.Random(f"{seed}/{number}/v{variant}/a").random() < 0.5

    lines = []
    for k in range(count):
        when = start + datetime.timedelta(minutes=7 * k)
        report_rng = random.Random(f"{seed}/{number}/{k}" + (f"/v{variant}" if changed and not append else ""))
        lines += report_lines(report_rng, machine, when, 2300000000 + number * 10 + k,
                              kind if k == broken_at else None)
    if append:
        when = start + datetime.timedelta(minutes=7 * count)
        lines += report_lines(random.Random(f"{seed}/{number}/{count}"), machine, when, 2300000000 + number * 10 + count)
        count += 1
    if duplicate_of is not None:
        # Repeats the first report of the previous file at the end of this one.
        prev = random.Random(f"{seed}/{duplicate_of}")
        prev_machine = f"W358-LINE-{prev.randint(1, 12):02d}"
        prev_start = BASE + datetime.timedelta(minutes=37 * duplicate_of, seconds=prev.randint(0, 59))
        lines += report_lines(random.Random(f"{seed}/{duplicate_of}/0"), prev_machine, prev_start,
                              2300000000 + duplicate_of * 10)
        count += 1
    folder = os.path.join(machine, start.strftime("%Y-%m"))
    utf16 = rng.random() < 0.02
    return folder, lines, utf16, count, broken, duplicate_of is not None, changed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir")
    parser.add_argument("nfiles", type=int)
    parser.add_argument("--seed", type=int, default=358)
    parser.add_argument("--variant", type=int, default=0)
    parser.add_argument("--broken", type=float, default=0.03)
    parser.add_argument("--changed", type=float, default=0.10)
    parser.add_argument("--one-file", metavar="NAME")
    parser.add_argument("--max-bytes", type=int, default=0)
    args = parser.parse_args()

    totals = dict(files=0, reports=0, results=0, broken=0, duplicates=0, changed=0)
    one_file = None
    if args.one_file:
        os.makedirs(args.dir, exist_ok=True)
        one_file = open(os.path.join(args.dir, args.one_file), "wb")
    written = 0
    for number in range(args.nfiles):
        folder, lines, utf16, count, broken, duplicate, changed = file_content(
            args.seed, number, args.variant, args.broken, args.changed)
        text = "\r\n".join(lines) + "\r\n"
        if one_file:
            data = text.encode("latin-1")
            if args.max_bytes and written + len(data) > args.max_bytes:
                break
            one_file.write(data)
            written += len(data)
        else:
            target = os.path.join(args.dir, folder)
            os.makedirs(target, exist_ok=True)
            data = ("\ufeff" + text).encode("utf-16-le") if utf16 else text.encode("latin-1")
            with open(os.path.join(target, f"report_{number:06d}.txt"), "wb") as f:
                f.write(data)
        totals["files"] += 1
        totals["reports"] += count
        totals["results"] += sum(1 for l in lines if l.startswith("- ") or re.match(r"^\w+ - ", l))
        totals["broken"] += broken
        totals["duplicates"] += duplicate
        totals["changed"] += changed
    if one_file:
        one_file.close()
        totals["bytes"] = written
    print(" ".join(f"{k}={v}" for k, v in totals.items()))


if __name__ == "__main__":
    main()
