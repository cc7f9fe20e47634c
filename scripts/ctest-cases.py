#!/usr/bin/env python3
"""Lists the GoogleTest cases each ctest test ran, from ctest's LastTest.log.

Where each test executable runs whole in one process (the 32-bit Wine stage), ctest shows one
line per executable; this shows each case as it ended, a skipped case with its reason, and a
count per executable. Usage: ctest-cases.py BUILD/Testing/Temporary/LastTest.log
"""
import re
import sys

TEST = re.compile(r"^\d+/\d+ Test: (\S+)")
ENDED = re.compile(r"^\[ +(OK|SKIPPED|FAILED) +\] (\S+\.\S+)(?: \((\d+) ms\))?")
SKIP_REASON = re.compile(r": Skipped$")


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: ctest-cases.py LastTest.log", file=sys.stderr)
        return 2
    try:
        with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
            lines = log.read().splitlines()
    except OSError as error:
        print(f"ctest-cases: {error}", file=sys.stderr)
        return 1
    suite = None
    counts: dict[str, dict[str, int]] = {}
    reason = ""
    index = 0
    while index < len(lines):
        line = lines[index]
        index += 1
        started = TEST.match(line)
        if started:
            suite = started.group(1)
            counts[suite] = {"OK": 0, "SKIPPED": 0, "FAILED": 0}
            print(f"{suite}:")
            continue
        if suite is None:
            continue
        if SKIP_REASON.search(line) and index < len(lines):
            reason = lines[index].strip()
            continue
        ended = ENDED.match(line)
        # The summary at the end lists failed and skipped cases again, without a time.
        if not ended or ended.group(3) is None:
            continue
        outcome, case, millis = ended.groups()
        counts[suite][outcome] += 1
        word = {"OK": "ok", "SKIPPED": "skipped", "FAILED": "FAILED"}[outcome]
        note = f": {reason}" if outcome == "SKIPPED" and reason else ""
        print(f"  {word:7} {case} ({millis} ms){note}")
        reason = ""
    for suite, count in counts.items():
        print(f"{suite}: {count['OK']} passed, {count['SKIPPED']} skipped, "
              f"{count['FAILED']} failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
