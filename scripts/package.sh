#!/usr/bin/env bash
# Builds the release from the source alone:
#   dist/stormcrest-VERSION-win64.zip   64-bit Windows
#   dist/stormcrest-VERSION-win32.zip   any Windows from XP SP3 on (i686)
#   dist/SHA256SUMS
# Each zip holds one folder, stormcrest-VERSION-ARCH/, with stormcrest.exe, stormcrest-probe.exe
# (what the program sees of a client), guide.html (the user's guide, docs/guide.html) with its
# picture screenshot.png, and NOTICES.txt (the licences of the runtime linked into the exes, taken from their link maps).
# VERSION is CMake's project(VERSION).
#
# The same source gives the same bytes: the exes carry no link time and no build path (see the
# top-level CMakeLists.txt), and the zips' times come from SOURCE_DATE_EPOCH, by default the time
# of the last commit.
#
# Usage: scripts/package.sh [--clean] [--build-root DIR] [--dist DIR] [--preset-trees]
#        scripts/package.sh --check-reproducible
#   --clean               start the build trees afresh (DIR/package-win64, DIR/package-win32;
#                         DIR is build unless given)
#   --preset-trees        take the exes from the win64 and win32 presets' trees (build/win64,
#                         build/win32) instead: the same exes (the tests and benchmarks beside
#                         them change none of their flags), built there once for the tests
#   --check-reproducible  package twice from clean trees at two different paths and compare the
#                         bytes; leaves the first result in dist/
set -euo pipefail
cd "$(dirname "$0")/.."

clean=0 build_root=build dist=dist preset_trees=0
while (($#)); do
  case $1 in
    --clean) clean=1 ;;
    --build-root) build_root=${2:?--build-root wants a folder}; shift ;;
    --dist) dist=${2:?--dist wants a folder}; shift ;;
    --preset-trees) preset_trees=1 ;;
    --check-reproducible)
      started=$SECONDS
      # One time for both, even if a commit lands between them.
      SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
      export SOURCE_DATE_EPOCH
      again=$(mktemp -d)
      trap 'rm -rf "$again"' EXIT
      bash "$0" --clean
      bash "$0" --clean --build-root build/package-again --dist "$again"
      echo "reproducibility: two clean builds, in build/package-* and build/package-again/package-*:"
      status=0
      for file in dist/SHA256SUMS dist/stormcrest-*-win64.zip dist/stormcrest-*-win32.zip; do
        if cmp "$file" "$again/$(basename "$file")"; then
          echo "  $(basename "$file"): identical ($(stat -c %s "$file") bytes)"
        else
          status=1
        fi
      done
      echo "both builds: $((SECONDS - started)) s"
      exit $status
      ;;
    *) echo "package.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

started=$SECONDS
version=$(sed -n 's/^project(Stormcrest2 VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "package.sh: no project(Stormcrest2 VERSION ...) in CMakeLists.txt" >&2; exit 1; }
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
    { echo "package.sh: not a git checkout: set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH

mkdir -p "$dist"
rm -f "$dist"/stormcrest-*-win64.zip "$dist"/stormcrest-*-win32.zip "$dist/SHA256SUMS"
zips=()
for arch in win64 win32; do
  build=$build_root/package-$arch configure=(-DSTORMCREST_TESTS=OFF -DSTORMCREST_BENCH=OFF)
  ((preset_trees)) && build=build/$arch configure=()
  ((clean)) && rm -rf "$build"
  log=$(mktemp)
  # Tests off in a tree of its own: the release is the exes alone.
  if ! { cmake --preset "$arch" -B "$build" "${configure[@]}" &&
         cmake --build "$build" -j2 --target stormcrest stormcrest-probe; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  case $arch in win64) cpu=x86_64 ;; win32) cpu=i686 ;; esac
  staging=$build/staging
  rm -rf "$staging" && mkdir -p "$staging"
  python3 scripts/make-notices.py --map "$build/app/main/link.map" \
    --map "$build/probe/main/link.map" --arch "$cpu" --version "$version" \
    --output "$staging/NOTICES.txt"
  name=stormcrest-$version-$arch
  python3 scripts/make-zip.py "$dist/$name.zip" "$name" "$build/app/main/stormcrest.exe" \
    "$build/probe/main/stormcrest-probe.exe" docs/guide.html docs/screenshot.png \
    "$staging/NOTICES.txt" text:LICENSE=LICENSE.txt
  zips+=("$name.zip")
done
(cd "$dist" && sha256sum "${zips[@]}" >SHA256SUMS)

for zip in "${zips[@]}"; do
  echo "$dist/$zip:"
  python3 -m zipfile -l "$dist/$zip" | sed 's/^/  /'
done
echo "$dist/SHA256SUMS:"
sed 's/^/  /' "$dist/SHA256SUMS"
echo "package.sh: version $version, SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH, $((SECONDS - started)) s"
