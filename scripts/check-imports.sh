#!/usr/bin/env bash
# Checks that Windows programs start on Windows XP SP3 / Server 2003: every function they import
# must be among the names that system's DLLs export, and the PE header must not ask for a newer
# system.
#   check-imports.sh ARCH PROGRAM.exe...     ARCH: i686 or x86_64
# The export lists are one name a line, DLL.txt for x86 and DLL.x86_64.txt where 64-bit differs;
# they are looked for in $STORMCREST_XP_EXPORTS, else in scripts/xp-exports.
# A DLL without a list fails the check: nothing is assumed to exist.
set -euo pipefail
cd "$(dirname "$0")/.."

arch=${1:?usage: check-imports.sh i686|x86_64 PROGRAM.exe...}
shift
(($#)) || { echo "usage: check-imports.sh i686|x86_64 PROGRAM.exe..." >&2; exit 2; }
case $arch in
  i686) objdump=i686-w64-mingw32-objdump; xp_version=5.1 ;;
  x86_64) objdump=x86_64-w64-mingw32-objdump; xp_version=5.2 ;;
  *) echo "check-imports: unknown architecture '$arch' (i686 or x86_64)" >&2; exit 2 ;;
esac
lists=${STORMCREST_XP_EXPORTS:-$(pwd)/scripts/xp-exports}
[[ -d $lists ]] || { echo "check-imports: no export lists at $lists" >&2; exit 2; }

# The list of one DLL for this architecture, or nothing when there is none.
list_of() {
  local base
  base=$(tr '[:upper:]' '[:lower:]' <<<"${1%.*}")
  if [[ $arch == x86_64 && -f $lists/$base.x86_64.txt ]]; then
    echo "$lists/$base.x86_64.txt"
  elif [[ -f $lists/$base.txt ]]; then
    echo "$lists/$base.txt"
  fi
}

# "DLL<tab>NAME" for every import, from the import table objdump interprets. An import by ordinal
# has no name to check and is reported as "#ORDINAL".
imports_of() {
  "$objdump" -p "$1" | awk '
    /^The Import Tables/ { on = 1; next }
    on && /^[A-Z]/ { on = 0 }
    on && /DLL Name:/ { dll = $3; next }
    on && dll != "" && /^\t[0-9a-f]+\t/ {
      if (NF >= 3) print dll "\t" $3; else print dll "\t#" $2
    }'
}

failed=0
for program in "$@"; do
  [[ -f $program ]] || { echo "check-imports: $program: no such file" >&2; failed=1; continue; }
  echo "$program ($arch):"

  # The loader of XP refuses a program whose header asks for a later system.
  header=$("$objdump" -p "$program")
  for field in OSystem Subsystem; do
    major=$(awk -v f="Major${field}Version" '$1 == f { print $2 }' <<<"$header")
    minor=$(awk -v f="Minor${field}Version" '$1 == f { print $2 }' <<<"$header")
    echo "  header: ${field/OSystem/OS} version $major.$minor"
    if ((major > ${xp_version%.*} || (major == ${xp_version%.*} && minor > ${xp_version#*.}))); then
      echo "FAIL $program: header asks for ${field/OSystem/OS} version $major.$minor (XP needs ≤ $xp_version)"
      failed=1
    fi
  done

  imports=$(imports_of "$program")
  if [[ -z $imports ]]; then
    echo "FAIL $program: no import table found"
    failed=1
    continue
  fi
  for dll in $(cut -f1 <<<"$imports" | sort -u); do
    names=$(awk -F'\t' -v d="$dll" '$1 == d { print $2 }' <<<"$imports" | sort -u)
    list=$(list_of "$dll")
    echo "  $dll ($(wc -l <<<"$names") names, list: $(basename "${list:-none}")):" $names
    if [[ -z $list ]]; then
      echo "FAIL $program: $dll has no export list; every import from it is unchecked"
      failed=1
      continue
    fi
    while read -r name; do
      grep -qxF -- "$name" "$list" || { echo "FAIL $program: $dll!$name is not exported there"; failed=1; }
    done <<<"$names"
  done
done

if ((failed)); then
  echo "check-imports: some programs would not start on Windows XP / Server 2003" >&2
  exit 1
fi
echo "check-imports: every import is exported by Windows XP / Server 2003 ($arch)"
