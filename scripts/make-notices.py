#!/usr/bin/env python3
"""Writes NOTICES.txt for the exes of one package: the licence notices of the runtime libraries
the linker really put into them, as their link maps show them.

  make-notices.py --map LINK.map --arch x86_64|i686 --version X.Y.Z --output NOTICES.txt

The file is written for Notepad on every Windows from XP on: UTF-8 with a byte-order mark, and
CR LF line ends.

The texts come from the installed toolchain's own copyright files (Debian's machine-readable
format), so they are those of the libraries that were linked. -static links the mingw-w64
runtime, and libstdc++ and libgcc (GCC Runtime Library Exception); winpthreads only with the
posix thread model.
"""
import argparse
import pathlib
import re
import sys

DOC = pathlib.Path("/usr/share/doc")
GCC_COPYRIGHT = DOC / "gcc-mingw-w64-base" / "copyright"
MINGW_COPYRIGHT = {"x86_64": DOC / "mingw-w64-x86-64-dev" / "copyright",
                   "i686": DOC / "mingw-w64-i686-dev" / "copyright"}

MINGW_RUNTIME = {"crt2.o", "crt1.o", "libmingw32.a", "libmingwex.a", "libmoldname.a"}
GCC_RUNTIME = {"crtbegin.o", "crtend.o", "libgcc.a", "libgcc_eh.a", "libstdc++.a", "libsupc++.a"}
WINPTHREADS = {"libwinpthread.a"}


def linked_inputs(map_text):
    """The archives that gave members to the link, and the object files it loaded."""
    names = set()
    # GNU ld's map opens with the archive members it took, up to its next heading.
    section = ""
    if map_text.startswith("Archive member"):
        section = re.split(r"^(?:Allocating common symbols|Discarded input sections|"
                           r"Memory Configuration)", map_text, maxsplit=1, flags=re.M)[0]
    for match in re.finditer(r"^(\S+\.a)\(", section, re.M):
        names.add(pathlib.PurePath(match.group(1)).name)
    for match in re.finditer(r"^LOAD (\S+\.o)$", map_text, re.M):
        names.add(pathlib.PurePath(match.group(1)).name)
    return names


def stanzas(path):
    """The paragraphs of a machine-readable copyright file, each as (fields, text)."""
    result = []
    for block in re.split(r"\n\s*\n(?=\S)", path.read_text(encoding="utf-8")):
        fields, last = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and last:
                fields[last] += "\n" + line
            elif ":" in line:
                last, value = line.split(":", 1)
                fields[last] = value.strip()
        result.append((fields, block.strip()))
    return result


def mingw_notices(path, wanted):
    """The paragraphs for the files that wanted() picks, then the licence texts they name."""
    paragraphs = stanzas(path)
    chosen, licences = [], set()
    for fields, text in paragraphs:
        files = fields.get("Files", "").split()
        if files and any(wanted(name) for name in files):
            chosen.append(text)
            licences.update(re.split(r"\s+and\s+|\s+or\s+", fields["License"].split("\n")[0]))
    for fields, text in paragraphs:
        if "Files" not in fields and fields.get("License", "").split("\n")[0] in licences:
            if "\n" in fields["License"]:  # a licence with its text
                chosen.append(text)
    return "\n\n".join(chosen)


def runtime_exception():
    text = GCC_COPYRIGHT.read_text(encoding="utf-8")
    start = text.index("GCC RUNTIME LIBRARY EXCEPTION")
    end = text.index("2. No Weakening of GCC Copyleft.", start)
    end = text.index("\n\n\n", end)
    return text[start:end].strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--map", required=True, action="append",
                        help="the link map of one exe in the zip (once per exe)")
    parser.add_argument("--arch", required=True, choices=sorted(MINGW_COPYRIGHT))
    parser.add_argument("--version", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    linked = set()
    for map_path in args.map:
        inputs = linked_inputs(pathlib.Path(map_path).read_text(encoding="utf-8", errors="replace"))
        if not inputs & MINGW_RUNTIME:
            sys.exit(f"make-notices: {map_path} shows no mingw-w64 runtime: not a link map?")
        linked |= inputs
    rule = "=" * 78
    parts = [
        f"Stormcrest\u00b2 {args.version} ({args.arch}): notices\n\n"
        "The runtime libraries below are linked into the program (no DLL of theirs is needed).\n"
        "Their licences ask that these notices go with it.\n\n"
        "Linked in: " + ", ".join(sorted(linked & (MINGW_RUNTIME | GCC_RUNTIME | WINPTHREADS)))]

    def crt(name):
        return name == "*" or (name.startswith("mingw-w64-crt/")
                               and not name.startswith("mingw-w64-crt/profile/"))
    parts.append("The mingw-w64 runtime (start-up code, libmingw32, libmingwex)\n\n"
                 + mingw_notices(MINGW_COPYRIGHT[args.arch], crt))
    if linked & WINPTHREADS:
        def winpthreads(name):
            return (name.startswith("mingw-w64-libraries/winpthreads/")
                    and "/tests_pthread/" not in name)
        parts.append("winpthreads (the POSIX threads library of mingw-w64)\n\n"
                     + mingw_notices(MINGW_COPYRIGHT[args.arch], winpthreads))
    if linked & GCC_RUNTIME:
        parts.append(
            "The GCC runtime libraries (libstdc++, libgcc)\n\n"
            "Copyright (C) Free Software Foundation, Inc. Licensed under the GNU General Public\n"
            "License, version 3 or later, with the GCC Runtime Library Exception, version 3.1,\n"
            "which lets a program compiled with GCC carry these libraries under the program's\n"
            "own terms:\n\n" + runtime_exception())
    text = ("\n\n" + rule + "\n\n").join(parts) + "\n"
    pathlib.Path(args.output).write_bytes(text.replace("\n", "\r\n").encode("utf-8-sig"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
