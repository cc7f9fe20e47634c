#!/usr/bin/env python3
"""Writes a zip whose bytes depend only on the files put in it and on SOURCE_DATE_EPOCH.

  make-zip.py OUT.zip FOLDER [text:]FILE[=NAME]...

Every file goes into FOLDER/ inside the zip, under NAME (else its own name), in the order given,
with the time SOURCE_DATE_EPOCH names (UTC; 1980 at the earliest, as zip allows), DOS
attributes of an ordinary file, and the same compression every time. A file given as text:FILE
is UTF-8 text and goes in as Notepad on XP reads it: CR LF line ends and UTF-8's byte order mark.
"""
import os
import pathlib
import sys
import time
import zipfile

ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC, the earliest time a zip entry can hold


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    output, folder, files = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3:]
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch is None:
        sys.exit("make-zip: SOURCE_DATE_EPOCH is not set")
    stamp = time.gmtime(max(int(epoch), ZIP_EPOCH))[:6]
    temporary = output.with_suffix(".zip.part")
    with zipfile.ZipFile(temporary, "w") as archive:
        for argument in files:
            path, _, name = argument.partition("=")
            text = path.startswith("text:")
            path = path.removeprefix("text:")
            data = pathlib.Path(path).read_bytes()
            if text:
                data = data.decode("utf-8").replace("\r\n", "\n").replace("\n", "\r\n")
                data = data.encode("utf-8-sig")
            entry = zipfile.ZipInfo(f"{folder}/{name or pathlib.Path(path).name}", stamp)
            entry.create_system = 0  # MS-DOS: attributes as Windows reads them
            entry.external_attr = 0x20  # FILE_ATTRIBUTE_ARCHIVE, nothing else
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, data, compresslevel=9)
    temporary.replace(output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
