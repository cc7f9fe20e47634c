#!/usr/bin/env bash
# Installs what building and testing need (apt), on a machine that has nothing. Quick when all is
# there. As root it installs; otherwise through sudo, or it prints the one line to run as root.
# The practice room alone (scripts/run.sh) needs none of this beyond CMake and a C++ compiler.
set -euo pipefail
packages=(cmake make g++ clang clang-format googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32 binutils-mingw-w64-x86-64
  binutils-mingw-w64-i686 wine wine64 libclang-rt-14-dev xvfb xauth imagemagick fonts-liberation2
  python3 chromium)
if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "install-deps.sh: no apt here; install these (Debian names) with your system's tools:" >&2
  echo "  ${packages[*]}" >&2
  exit 1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
install="apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ${missing[*]}"
if ((EUID == 0)); then
  echo "installing: ${missing[*]}"
  bash -c "$install"
elif command -v sudo >/dev/null; then
  echo "installing through sudo: ${missing[*]}"
  sudo bash -c "$install"
else
  echo "install-deps.sh: missing ${missing[*]}; run this as root, then again:" >&2
  echo "  $install" >&2
  exit 1
fi
