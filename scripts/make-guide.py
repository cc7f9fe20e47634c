#!/usr/bin/env python3
"""Writes docs/guide.html, the user's guide, from docs/guide.in.html.

Every example of what the room shows is played in the practice room (stormcrest-practice
--render html) when the guide is made, so the guide shows what the program really says. The
picture of the windows stands beside the guide (docs/, and the zip) and is linked by its name:
IE8, the newest browser on XP, takes data: URIs only up to 32 KB.

  make-guide.py --practice PATH [--check]

--check compares the result with the committed guide and fails, showing the difference, when
they differ (then run it without --check and commit the result).
"""
import argparse
import difflib
import hashlib
import html
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TEMPLATE = ROOT / "docs" / "guide.in.html"
GUIDE = ROOT / "docs" / "guide.html"
# Marker: the picture beside the guide (scripts/package.sh ships it beside guide.html).
PICTURES = {"SCREENSHOT": GUIDE.parent / "screenshot.png"}

# name: (practice script, first second shown, whether the client's events are shown). The
# practice room's user is Bob22, in a room with Bobby, jimbob and Rob.
EXAMPLES = {
    "load": ("0 ok\n3 end\n", 0, False),
    "x": ("0 ok\n5 say Bob22 .x bob\n11 end\n", 5, True),
    "unx": ("0 ok\n5 say Bob22 .x bob\n15 say Bob22 .unx bobby\n18 end\n", 15, True),
    "imx": ("0 ok\n5 say Bob22 .imx Rob\n6 end\n", 5, True),
    "imunx": ("0 ok\n5 say Bob22 .imunx Rob\n6 end\n", 5, True),
    "imsoff": ("0 ok\n5 say Bob22 .imsoff\n6 end\n", 5, True),
    "imson": ("0 ok\n5 say Bob22 .imson\n6 end\n", 5, True),
    "idle": (
        "0 ok\n5 click Form3.Label1\n6 choose Idler\n7 type Form2.Text1 lunch\n"
        "8 click Form2.Command1\n135 click Form2.Command2\n140 end\n",
        8,
        False,
    ),
    "link-once": (
        "0 ok\n5 click Form3.Label1\n6 choose Link sender\n7 type Form1.Text1 Stormcrest home\n"
        "8 type Form1.Text2 stormcrest.example/\n10 click Form1.Command4\n11 end\n",
        10,
        False,
    ),
    "link-auto": (
        "0 ok\n5 click Form3.Label1\n6 choose Link sender\n7 type Form1.Text1 Stormcrest home\n"
        "8 type Form1.Text2 stormcrest.example/\n10 click Form1.Command2\n"
        "135 click Form1.Command3\n136 end\n",
        10,
        False,
    ),
    "unload": ("0 ok\n5 click Form3.Label3\n9 end\n", 5, False),
}

ROOM_ENTRY = re.compile(r'^<div class="(line|event)"><span class="time">([0-9]+)\.([0-9]{3})</span>')
# The state the practice room prints when a run ends is not part of the room.
FINAL_STATE = re.compile(r'^<div class="event"><span class="time">[0-9.]+</span> \* (input|ignored):')


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"^project\(\S+ VERSION ([0-9]+\.[0-9]+\.[0-9]+)", text, re.M)
    if not match:
        sys.exit("make-guide: no project(... VERSION x.y.z) in CMakeLists.txt")
    return match.group(1)


def play(practice, name, script, since, with_events):
    run = subprocess.run(
        [practice, "--script", "-", "--render", "html"],
        input=script.encode(),
        capture_output=True,
        timeout=60,
        check=False,
    )
    if run.returncode != 0:
        sys.exit(f"make-guide: the practice room failed on example {name}: "
                 f"{run.stderr.decode(errors='replace')}")
    shown = []
    for entry in run.stdout.decode("utf-8").splitlines():
        match = ROOM_ENTRY.match(entry)
        if not match or FINAL_STATE.match(entry):
            continue
        kind, seconds = match.group(1), int(match.group(2))
        if seconds < since or (kind == "event" and not with_events):
            continue
        # Seconds since the program started, as m:ss.
        clock = f"{seconds // 60}:{seconds % 60:02d}"
        shown.append(ROOM_ENTRY.sub(
            lambda m: f'<div class="{m.group(1)}"><span class="time">{clock}</span>', entry))
    if not shown:
        sys.exit(f"make-guide: example {name} shows nothing")
    return f'<div class="room" id="room-{name}">\n' + "\n".join(shown) + "\n</div>"


def make(practice):
    page = TEMPLATE.read_text(encoding="utf-8")
    page = page.replace("@VERSION@", html.escape(project_version()))
    for marker, path in PICTURES.items():
        if not path.is_file():
            sys.exit(f"make-guide: no picture {path}")
        page = page.replace(f"@{marker}@", path.relative_to(GUIDE.parent).as_posix())

    def example(match):
        name = match.group(1)
        if name not in EXAMPLES:
            sys.exit(f"make-guide: the template asks for an unknown example {name}")
        return play(practice, name, *EXAMPLES[name])

    page = re.sub(r"<!-- room: ([a-z-]+) -->", example, page)
    leftover = re.search(r"@[A-Z]+@", page)
    if leftover:
        sys.exit(f"make-guide: nothing to put in for {leftover.group(0)}")
    return page


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--practice", required=True, help="the stormcrest-practice program")
    parser.add_argument("--check", action="store_true", help="compare with the committed guide")
    args = parser.parse_args()
    page = make(args.practice)
    if not args.check:
        GUIDE.write_text(page, encoding="utf-8", newline="\n")
        print(f"{GUIDE.relative_to(ROOT)}: {len(page.encode())} bytes")
        return 0
    committed = GUIDE.read_text(encoding="utf-8") if GUIDE.exists() else ""
    if committed == page:
        print("docs/guide.html is what the generator makes now")
        return 0
    # The picture's data would flood the difference: show where it differs, not the data.
    def lines(text):
        return [re.sub(r"base64,[A-Za-z0-9+/=]{80,}",
                       lambda m: "base64,(sha256 " + hashlib.sha256(m.group(0).encode()).hexdigest()
                       + ")", line) for line in text.splitlines()]
    sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(
        lines(committed), lines(page), "docs/guide.html (committed)", "docs/guide.html (made now)",
        lineterm=""))
    print("docs/guide.html is out of date: run scripts/make-guide.py --practice PATH and commit it")
    return 1


if __name__ == "__main__":
    sys.exit(main())
