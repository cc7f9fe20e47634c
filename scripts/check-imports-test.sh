#!/usr/bin/env bash
# Shows that check-imports.sh fails where it must, on a real program and doctored export lists:
# a name missing from a list, a DLL without a list, a header that asks for Vista.
#   check-imports-test.sh ARCH PROGRAM.exe
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: check-imports-test.sh i686|x86_64 PROGRAM.exe}
program=${2:?usage: check-imports-test.sh i686|x86_64 PROGRAM.exe}
lists=${STORMCREST_XP_EXPORTS:-$(pwd)/scripts/xp-exports}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# expect_failure WHAT LISTS PROGRAM TEXT: the check must fail and print TEXT.
expect_failure() {
  local output status=0
  output=$(STORMCREST_XP_EXPORTS=$2 bash scripts/check-imports.sh "$arch" "$3" 2>&1) || status=$?
  if ((status == 0)) || ! grep -qF -- "$4" <<<"$output"; then
    echo "check-imports-test: $1: expected a failure naming '$4', got (status $status):"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "check-imports-test: $1: fails as it should ($(grep -F -- "$4" <<<"$output" | head -1))"
  fi
}

# The first function the program takes from KERNEL32, struck from a copy of the lists.
objdump=$([[ $arch == i686 ]] && echo i686-w64-mingw32-objdump || echo x86_64-w64-mingw32-objdump)
name=$("$objdump" -p "$program" | awk '
  /DLL Name:/ { dll = toupper($3); next }
  dll == "KERNEL32.DLL" && /^\t[0-9a-f]+\t/ && NF >= 3 && name == "" { name = $3 }
  END { print name }')
[[ -n $name ]] || { echo "check-imports-test: $program imports nothing from KERNEL32" >&2; exit 1; }
mkdir "$work/struck"
cp "$lists"/*.txt "$work/struck/"
for list in "$work"/struck/kernel32*.txt; do
  grep -vxF -- "$name" "$list" >"$list.new" || true
  mv "$list.new" "$list"
done
expect_failure "a name missing from the list" "$work/struck" "$program" "KERNEL32.dll!$name"

mkdir "$work/no-msvcrt"
cp "$lists"/*.txt "$work/no-msvcrt/"
rm -f "$work"/no-msvcrt/msvcrt*.txt
expect_failure "a DLL with no list" "$work/no-msvcrt" "$program" "msvcrt.dll has no export list"

# The same program with a header asking for Windows 6.0 (Vista): the OS version (major, minor)
# and the subsystem version lie 40 and 48 bytes into the optional header.
cp "$program" "$work/vista.exe"
python3 - "$work/vista.exe" <<'EOF'
import struct, sys
with open(sys.argv[1], "r+b") as exe:
    exe.seek(0x3C)
    optional_header = struct.unpack("<I", exe.read(4))[0] + 24
    for offset in (40, 48):
        exe.seek(optional_header + offset)
        exe.write(struct.pack("<HH", 6, 0))
EOF
expect_failure "a header for Vista" "$lists" "$work/vista.exe" "asks for OS version 6.0"

((failures == 0)) || exit 1
echo "check-imports-test: the check catches all three ($arch)"
