#!/usr/bin/env python3
"""Holds the source folders to one-way floors.

Reads every source's `#include "..."` and `#include <windows.h>` lines and fails, naming file, line
and include, when
  - a folder includes another folder on its own floor or above it,
  - folders include one another in a cycle,
  - <windows.h> comes in outside the Win32 folders, directly or through a header of ours,
  - a folder holding sources has no floor (a new folder must be given one below),
  - a folder sits inside the folder of a floor above its own (the tree must read top to bottom).

  check-layers.py [ROOT]      checks the tree (the repository by default)
  check-layers.py --self-test shows the check failing on made-up trees
"""
import os
import re
import sys
import tempfile

# The team's plan, top floor first. A folder may include its own files and those of folders on
# lower floors; folders sharing a floor include none of each other.
FLOORS = [
    # Tests and benchmarks, on everything below.
    ["tests/client", "tests/faults", "tests/fuzz", "tests/practice", "tests/probe",
     "tests/release", "tests/sim", "tests/text", "tests/win32", "tests/win32_practice",
     "tests/wine_e2e", "bench/win32"],
    # What several of them share.
    ["tests/contract", "tests/program", "tests/win32_support", "bench"],
    # The tests' own helpers: the message-sequence check, the hand-built client.
    ["tests/support"],
    # The stand-in's Win32 host.
    ["practice/win32"],
    # The exes' wiring, and the stand-in with the practice room, which runs the program.
    ["app/main", "probe/main", "practice"],
    # The program: the main window, its texts, what it opens.
    ["app"],
    # The windows and the chat commands.
    ["commands", "idle", "link"],
    # What the windows share (designs, named controls, Pause, FormDrag), and the client probe.
    ["forms", "probe"],
    # Client automation.
    ["client"],
    # The seam's two implementations.
    ["platform/sim", "platform/win32"],
    # The seam.
    ["platform"],
    # Host tools the scripts build, on nothing of ours (the 32-bit Wine stage's server shim).
    ["scripts/wine32"],
]

# Sub-folders that belong to a folder above them (with everything under them).
PARTS = {
    "platform/win32/artwork": "platform/win32",
    "platform/win32/resources": "platform/win32",
    "tests/win32_support/gtest_custom": "tests/win32_support",
}

# The only folders that may see <windows.h>: the seam's and the stand-in's Win32 side, the exes'
# wiring, and the benchmarks and tests that run only on Windows (tests/release reads the shipped
# exes' version resource).
WIN32_FOLDERS = {
    "platform/win32", "practice/win32", "app/main", "probe/main", "bench/win32", "tests/win32",
    "tests/win32_practice", "tests/win32_support", "tests/wine_e2e", "tests/release",
}

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".rc", ".rc.in")
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
WINDOWS_INCLUDE = re.compile(r"^\s*#\s*include\s*[<\"]windows\.h[>\"]", re.IGNORECASE)


def floor_of(folder):
    for height, folders in enumerate(reversed(FLOORS)):
        if folder in folders:
            return height
    return None


def folder_of(path):
    """The folder a file counts in: its own, or the one a part belongs to."""
    folder = os.path.dirname(path)
    for part, owner in PARTS.items():
        if folder == part or folder.startswith(part + "/"):
            return owner
    return folder


def sources(root):
    for directory, subdirectories, files in os.walk(root):
        relative = os.path.relpath(directory, root)
        subdirectories[:] = sorted(
            d for d in subdirectories
            if not d.startswith(".") and not (relative == "." and d.startswith("build"))
            and not os.path.exists(os.path.join(directory, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(relative, name))


def read_includes(root, path):
    """(line number, include as written, included file relative to root or None, is windows.h)."""
    found = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            if WINDOWS_INCLUDE.match(line):
                found.append((number, "<windows.h>", None, True))
                continue
            match = QUOTED_INCLUDE.match(line)
            if not match:
                continue
            written = match.group(1)
            # As the compiler looks: beside the file, then from the repository's root.
            for candidate in (os.path.join(os.path.dirname(path), written), written):
                candidate = os.path.normpath(candidate)
                if os.path.isfile(os.path.join(root, candidate)):
                    found.append((number, '"' + written + '"', candidate, False))
                    break
            # Not in the tree: a generated or third-party header, no floor's business.
    return found


def find_cycles(edges):
    """Strongly connected groups of more than one folder (Tarjan)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return groups


def check(root):
    """Every fault found, one line each."""
    faults = []
    files = list(sources(root))
    includes = {path: read_includes(root, path) for path in files}

    unknown = sorted({folder_of(path) for path in files if floor_of(folder_of(path)) is None})
    for folder in unknown:
        faults.append(f"{folder}/: a source folder without a floor; give it one in "
                      "scripts/check-layers.py")

    # A folder inside another reads as part of it: it may sit on a higher floor, never a lower one.
    for folder in sorted({folder_of(path) for path in files}):
        here = floor_of(folder)
        parent = os.path.dirname(folder)
        while parent and here is not None:
            there = floor_of(parent)
            if there is not None and there > here:
                faults.append(f"{folder}/: sits inside {parent}/, a floor above its own; move it "
                              "to a folder of its own")
                break
            parent = os.path.dirname(parent)

    # Files that bring in <windows.h>, themselves or through a header of ours.
    brings_windows = {path for path, found in includes.items() if any(w for *_, w in found)}
    grew = True
    while grew:
        grew = False
        for path, found in includes.items():
            if path not in brings_windows and any(t in brings_windows for _, _, t, _ in found):
                brings_windows.add(path)
                grew = True

    edges = {}  # folder -> {folder: first (file, line, include)}
    for path in files:
        folder = folder_of(path)
        for number, written, target, is_windows in includes[path]:
            where = f"{path}:{number}: {'#include ' + written}"
            if folder not in WIN32_FOLDERS:
                if is_windows:
                    faults.append(f"{where}: <windows.h> outside the Win32 folders")
                    continue
                if target in brings_windows:
                    faults.append(f"{where}: brings in <windows.h> outside the Win32 folders")
            if target is None:
                continue
            to = folder_of(target)
            if to == folder:
                continue
            edges.setdefault(folder, {}).setdefault(to, where)
            here, there = floor_of(folder), floor_of(to)
            if here is None or there is None:
                continue
            if there > here:
                faults.append(f"{where}: {folder}/ includes {to}/, a floor above its own")
            elif there == here:
                faults.append(f"{where}: {folder}/ includes {to}/, on its own floor")

    for group in find_cycles({f: set(t) for f, t in edges.items()}):
        members = set(group)
        links = [edges[f][t] for f in group for t in sorted(edges[f]) if t in members]
        faults.append("folders include one another: " + " <-> ".join(group) + "\n    " +
                      "\n    ".join(links))
    return faults


def self_test():
    """Made-up trees, each with one fault the check must name; and one without."""
    cases = [
        ("a clean tree", {
            "platform/desktop.h": "",
            "client/chat.h": '#include "platform/desktop.h"\n',
            "platform/win32/windows_api.h": "#include <windows.h>\n",
            "app/main/main.cpp": '#include "platform/win32/windows_api.h"\n',
            "platform/win32/resources/x.rc": '#include "platform/win32/windows_api.h"\n',
        }, None),
        ("an upward include", {
            "app/program.h": "",
            "client/chat.cpp": '#include <string>\n#include "app/program.h"\n',
        }, 'client/chat.cpp:2: #include "app/program.h": client/ includes app/, a floor above'),
        ("two folders of one floor", {
            "idle/idle_window.h": "",
            "link/link_window.cpp": '#include "idle/idle_window.h"\n',
        }, "link/ includes idle/, on its own floor"),
        ("a cycle", {
            "idle/a.h": '#include "link/b.h"\n',
            "link/b.h": '#include "idle/a.h"\n',
        }, "folders include one another: idle <-> link"),
        ("a stray <windows.h>", {
            "client/window_locators.cpp": "#include <Windows.h>\n",
        }, "client/window_locators.cpp:1: #include <windows.h>: <windows.h> outside the Win32 folders"),
        ("<windows.h> through a header", {
            "platform/win32/windows_api.h": "#include <windows.h>\n",
            "platform/win32/handles.h": '#include "windows_api.h"\n',
            "app/program.cpp": '#include "platform/win32/handles.h"\n',
        }, 'app/program.cpp:1: #include "platform/win32/handles.h": brings in <windows.h>'),
        ("a lower floor inside a higher one", {
            "app/program.cpp": '#include "app/forms/pause.h"\n',
            "app/forms/pause.h": "",
        }, "app/forms/: sits inside app/, a floor above its own", ("app/forms", "forms")),
        ("an unknown folder", {
            "widgets/button.cpp": "",
        }, "widgets/: a source folder without a floor"),
    ]
    failures = 0
    for name, tree, expected, *placed in cases:
        # A case may place a made-up folder on the floor of a real one.
        added = [(folder, next(f for f in FLOORS if beside in f)) for folder, beside in placed]
        for folder, floor in added:
            floor.append(folder)
        with tempfile.TemporaryDirectory() as root:
            for path, text in tree.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as file:
                    file.write(text)
            faults = check(root)
        for folder, floor in added:
            floor.remove(folder)
        if expected is None:
            ok = not faults
        else:
            ok = any(expected in fault for fault in faults)
        if ok:
            print(f"check-layers self-test: {name}: "
                  f"{'passes' if expected is None else 'fails as it should'}")
        else:
            failures += 1
            print(f"check-layers self-test: {name}: expected "
                  f"{'no fault' if expected is None else repr(expected)}, got:")
            for fault in faults or ["(no fault)"]:
                print("    " + fault)
    return failures == 0


def main(arguments):
    if arguments == ["--self-test"]:
        return 0 if self_test() else 1
    if len(arguments) > 1 or (arguments and arguments[0].startswith("-")):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = arguments[0] if arguments else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} fault(s); the floors are at the top of "
              "scripts/check-layers.py")
        return 1
    print("check-layers: every include goes down a floor")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
