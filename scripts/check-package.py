#!/usr/bin/env python3
"""Checks what scripts/package.sh made, as a user who downloads it would get it:

- SHA256SUMS names exactly the two zips of this version, and `sha256sum -c` accepts it;
- each zip holds one folder with stormcrest.exe, stormcrest-probe.exe, guide.html, its picture
  screenshot.png, NOTICES.txt and LICENSE.txt,
  nothing else, every entry with one fixed time and plain attributes (a build at another time
  gives the same bytes);
- guide.html and screenshot.png are the committed docs/guide.html and docs/screenshot.png, and
  the guide links its picture by that name;
- the exes are for the zip's processor (the program a GUI one, the probe a console one), with no
  link time and no build path in them, importing only the system's DLLs, and every import is
  there on Windows XP / Server 2003 (scripts/check-imports.sh);
- NOTICES.txt carries the mingw-w64 runtime's and the GCC runtime's notices; LICENSE.txt is the
  committed LICENSE, with CR LF line ends;
- the guide's list of the zip's files (its "What is in the zip" table) is the zip's list, and the
  guide says the program is free software under the MIT licence;
- one copyright holder: LICENSE's, the guide's and each exe's version resource (LegalCopyright).

  check-package.py [DIST]      (DIST: dist unless given)
"""
import pathlib
import re
import subprocess
import sys
import tempfile
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
ARCHES = {"win64": ("x86_64-w64-mingw32-objdump", "pei-x86-64", "x86_64"),
          "win32": ("i686-w64-mingw32-objdump", "pei-i386", "i686")}
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}
MEMBERS = ["stormcrest.exe", "stormcrest-probe.exe", "guide.html", "screenshot.png", "NOTICES.txt",
           "LICENSE.txt"]
# Windows subsystem of each exe: 2 a GUI program, 3 a console one.
SUBSYSTEMS = {"stormcrest.exe": 2, "stormcrest-probe.exe": 3}


def version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"^project\(Stormcrest2 VERSION ([0-9.]+)[ )]", text, re.M).group(1)


def check_exe(arch, member, data, problems):
    objdump, format_name, cpu = ARCHES[arch]
    what = f"{arch}: {member}"
    with tempfile.TemporaryDirectory() as work:
        exe = pathlib.Path(work) / member
        exe.write_bytes(data)
        header = subprocess.run([objdump, "-p", "-f", str(exe)], capture_output=True, text=True,
                                check=True).stdout
        xp = subprocess.run(["bash", str(ROOT / "scripts" / "check-imports.sh"), cpu, str(exe)],
                            capture_output=True, text=True, check=False)
        if xp.returncode != 0:
            problems.append(f"{what}: check-imports.sh: {(xp.stdout + xp.stderr).strip()}")
    if f"file format {format_name}" not in header:
        problems.append(f"{what} is not {format_name}")
    if not re.search(r"^Time/Date\s+Thu Jan  1 00:00:00 1970$", header, re.M):
        problems.append(f"{what} carries its link time")
    if not re.search(rf"^Subsystem\s+0000000{SUBSYSTEMS[member]}\s", header, re.M):
        problems.append(f"{what}: not the subsystem {SUBSYSTEMS[member]}")
    dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", header)}
    if not dlls or dlls - SYSTEM_DLLS:
        problems.append(f"{what} imports {sorted(dlls - SYSTEM_DLLS)} beyond {sorted(SYSTEM_DLLS)}")
    for path in {str(ROOT), "/build/package-", "/usr/lib/gcc", "/usr/share/mingw"}:
        if path.encode() in data:
            problems.append(f"{what} holds the build path {path}")
    return dlls


def guide_members(guide):
    """The file names in the guide's "What is in the zip" table, in its order."""
    section = guide.split('<h2 id="notices">', 1)[-1].split("</table>", 1)[0]
    return re.findall(r"<tr><td><code>([^<]+)</code></td>", section)


def legal_copyright(exe):
    """The LegalCopyright string of an exe's version resource (UTF-16 in the resource)."""
    key = "LegalCopyright".encode("utf-16-le")
    at = exe.find(key)
    if at < 0:
        return None
    at += len(key)
    while exe[at:at + 2] == b"\0\0":  # the key's end and the padding to 4 bytes
        at += 2
    end = at
    while exe[end:end + 2] != b"\0\0":
        end += 2
    return exe[at:end].decode("utf-16-le")


def holders(guide, problems):
    """LICENSE's copyright holder, and a problem for the guide if it names another."""
    licence = (ROOT / "LICENSE").read_text(encoding="utf-8")
    found = re.search(r"^Copyright \(c\) (\d{4}) (.+)$", licence, re.M)
    if not found:
        problems.append("LICENSE: no \"Copyright (c) YEAR HOLDER\" line")
        return None
    holder = f"Copyright © {found.group(1)} {found.group(2)}"
    if holder not in guide:
        problems.append(f"guide.html does not say {holder!r}")
    for said in set(re.findall(r"Copyright ©? ?(?:\(c\) )?\d{4} ([^<.\n]+)", guide)):
        if said != found.group(2):
            problems.append(f"guide.html names the holder {said!r}, LICENSE {found.group(2)!r}")
    if "free software under the MIT licence" not in guide:
        problems.append("guide.html does not say it is free software under the MIT licence")
    return holder


def main():
    dist = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "dist").resolve()
    release = version()
    names = {arch: f"stormcrest-{release}-{arch}" for arch in ARCHES}
    problems = []

    sums = (dist / "SHA256SUMS").read_text(encoding="utf-8").splitlines()
    listed = sorted(line.split(None, 1)[1].lstrip("*") for line in sums if line.strip())
    if listed != sorted(f"{name}.zip" for name in names.values()):
        problems.append(f"SHA256SUMS lists {listed}")
    check = subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=dist,
                           capture_output=True, text=True, check=False)
    print(check.stdout.rstrip())
    if check.returncode != 0:
        problems.append("sha256sum -c: " + check.stderr.strip())

    guide = (ROOT / "docs" / "guide.html").read_bytes()
    guide_text = guide.decode("utf-8")
    if guide_members(guide_text) != MEMBERS:
        problems.append(f"the guide lists {guide_members(guide_text)} as the zip's files, "
                        f"the zip holds {MEMBERS}")
    holder = holders(guide_text, problems)
    for arch, name in names.items():
        with zipfile.ZipFile(dist / f"{name}.zip") as archive:
            if archive.testzip() is not None:
                problems.append(f"{name}.zip: a damaged entry")
            entries = archive.infolist()
            found = [entry.filename for entry in entries]
            if found != [f"{name}/{member}" for member in MEMBERS]:
                problems.append(f"{name}.zip holds {found}")
                continue
            if len({entry.date_time for entry in entries}) != 1:
                problems.append(f"{name}.zip: entries of different times")
            for entry in entries:
                if (entry.create_system, entry.external_attr) != (0, 0x20):
                    problems.append(f"{entry.filename}: attributes {entry.create_system}, "
                                    f"{entry.external_attr:#x}")
            files = {member: archive.read(f"{name}/{member}") for member in MEMBERS}
        if files["guide.html"] != guide:
            problems.append(f"{name}.zip: guide.html is not docs/guide.html")
        if files["screenshot.png"] != (ROOT / "docs" / "screenshot.png").read_bytes():
            problems.append(f"{name}.zip: screenshot.png is not docs/screenshot.png")
        if b'src="screenshot.png"' not in files["guide.html"]:
            problems.append(f"{name}.zip: guide.html does not link screenshot.png")
        notices = files["NOTICES.txt"].decode("utf-8-sig")
        for needed in ("mingw-w64", "GCC RUNTIME LIBRARY EXCEPTION", "Linked in:"):
            if needed not in notices:
                problems.append(f"{name}.zip: NOTICES.txt lacks {needed!r}")
        if "\n" in notices.replace("\r\n", ""):
            problems.append(f"{name}.zip: NOTICES.txt has bare line feeds (Notepad on XP)")
        licence = files["LICENSE.txt"].decode("utf-8-sig")
        if licence.replace("\r\n", "\n") != (ROOT / "LICENSE").read_text(encoding="utf-8"):
            problems.append(f"{name}.zip: LICENSE.txt is not the committed LICENSE")
        if "\n" in licence.replace("\r\n", ""):
            problems.append(f"{name}.zip: LICENSE.txt has bare line feeds (Notepad on XP)")
        dlls = set()
        for member in SUBSYSTEMS:
            dlls |= check_exe(arch, member, files[member], problems)
            said = legal_copyright(files[member])
            if holder and said != holder:
                problems.append(f"{arch}: {member} says {said!r}, LICENSE {holder!r}")
        date = "-".join(f"{part:02d}" for part in entries[0].date_time[:3])
        print(f"{name}.zip: {', '.join(f'{m} {len(files[m])} B' for m in MEMBERS)}; dated {date}; "
              f"imports {' '.join(sorted(dlls))}")

    for problem in problems:
        print("FAIL", problem)
    print(f"check-package: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
