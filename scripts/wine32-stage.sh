#!/usr/bin/env bash
# The 32-bit Windows the i686 programs run on here: Debian's 32-bit-only Wine in an i386 Debian
# root, its i386 code run by qemu-user (this kernel runs none itself). Made once under the build
# tree, reused after; each step leaves a mark when done, so a run cut short starts again at the
# step it was in.
#
#   scripts/wine32-stage.sh setup           make the stage, or reuse it; prints each step's time
#   scripts/wine32-stage.sh up [DIR...]     setup, then mount what the chroot needs and start one
#                                           Wine session that lasts until down; each DIR (a build
#                                           tree) is seen inside at the same path
#   scripts/wine32-stage.sh run PROGRAM.exe [ARGS...]
#                                           runs it in that session, from the current folder (the
#                                           i686 toolchain's emulator for the tests)
#   scripts/wine32-stage.sh down            ends the session and unmounts all that up mounted
#   scripts/wine32-stage.sh check           whether this machine can hold the stage, and why not
#   scripts/wine32-stage.sh packages        fetches the i386 packages alone (the WOW64 stage's)
#
#   scripts/wine32-stage.sh --wow64 setup|up|run|down
#                                           the same for the WOW64 stage: the x86_64 programs
#                                           beside the i686 ones in one Wine session, as on 64-bit
#                                           Windows (below)
#
# Run as root (chroot, mount, binfmt_misc). STORMCREST_WINE32_STAGE: the stage's
# folder (build/wine32-stage); STORMCREST_WOW64_STAGE: the WOW64 stage's (build/wow64-stage).
#
# The WOW64 stage: a root of its own, unpacked from the 32-bit stage's packages, with the host's
# native wine64 loader beside their i386 Wine and the host's x86_64 libraries mounted read-only,
# as Debian's multiarch Wine lays them out; its prefix is 64-bit (a syswow64 from the i386
# packages), made by the native wineboot. x86_64 programs run natively, i686 ones under qemu, one
# native server serving both (the shim moves only the emulated processes' memory).
#
# Two faults of Wine under qemu-user 7.2, and what this does about them:
# - qemu ignores MAP_FIXED_NOREPLACE, and Wine's reservation of the address space then takes a
#   minute of CPU at every start. A guest of 2 GiB + 16 MiB (QEMU_RESERVED_VA) starts one in a few
#   seconds; 2 GiB alone is too small for Wine's shared user data.
# - qemu has no ptrace, so an emulated wineserver fails every ReadProcessMemory. The server is the
#   host's native wineserver64 instead (the same Wine version), its loader and libc copied in, with
#   scripts/wine32/guestbase-shim.c preloaded to move its memory reads by qemu's guest base.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
i386_stage=${STORMCREST_WINE32_STAGE:-$root_dir/build/wine32-stage}
# The i386 packages, fetched once for both stages.
archives=$i386_stage/apt/archives
kind=i386
self=(bash "$0")
if [[ ${1:-} == --wow64 ]]; then
  kind=wow64
  self+=(--wow64)
  shift
fi
if [[ $kind == wow64 ]]; then
  stage=${STORMCREST_WOW64_STAGE:-$root_dir/build/wow64-stage}
  # The x86_64 loader runs the x86_64 programs and starts the i686 ones through the i386 loader.
  loader=/usr/lib/wine/wine64
else
  stage=$i386_stage
  loader=/usr/lib/wine/wine
fi
chroot_dir=$stage/root
suite=bookworm

say() { echo "${kind/i386/wine32} stage: $*" >&2; }
die() { say "$*"; exit 1; }

# Runs "$@" inside the chroot with the stage's Wine environment, in folder $in (default /).
in=/
in_chroot() {
  chroot "$chroot_dir" /usr/bin/env -i -C "$in" PATH=/usr/local/bin:/usr/bin:/bin HOME=/root \
    USER=root LC_ALL=C.UTF-8 WINEPREFIX=/root/.wine WINEDEBUG=-all \
    WINESERVER=/usr/local/bin/stormcrest-wineserver QEMU_RESERVED_VA=0x81000000 \
    WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' \
    "${passed_env[@]}" "$@" 9>&-
}
passed_env=()

# Every mount point at or under the chroot, deepest first.
stage_mounts() {
  awk -v root="$chroot_dir" '$5 == root || index($5, root "/") == 1 { print $5 }' \
    /proc/self/mountinfo | sort -r
}

unmount_all() {
  local point
  for point in $(stage_mounts); do
    umount "$point" 2>/dev/null || umount -l "$point"
  done
  [[ -z $(stage_mounts) ]] || die "still mounted under $chroot_dir: $(stage_mounts | tr '\n' ' ')"
}

mount_once() {  # mount_once POINT MOUNT-ARGS...
  local point=$1
  shift
  mountpoint -q "$point" || mount "$@" "$point"
}

mount_system() {
  mount_once "$chroot_dir/proc" -t proc proc
  # /dev without its submounts, and a /dev/shm of the stage's own: nothing the chroot does there
  # reaches the host's.
  mount_once "$chroot_dir/dev" --bind /dev
  mount_once "$chroot_dir/dev/shm" -t tmpfs -o mode=1777 tmpfs
  mount_once "$chroot_dir/sys" --bind /sys
  # The WOW64 stage's x86_64 side: the host's own libraries (wine64's among them), read only.
  if [[ $kind == wow64 ]] && ! mountpoint -q "$chroot_dir/usr/lib/x86_64-linux-gnu"; then
    mount --bind /usr/lib/x86_64-linux-gnu "$chroot_dir/usr/lib/x86_64-linux-gnu"
    mount -o remount,bind,ro "$chroot_dir/usr/lib/x86_64-linux-gnu"
  fi
}

# Times a step: timed NAME SECONDS FUNCTION [ARGS...] (SECONDS bounds it).
timed() {
  local name=$1 bound=$2 started=$SECONDS
  shift 2
  say "$name..."
  if ! timeout --kill-after=10 "$bound" "${self[@]}" _do "$@"; then
    die "$name failed or took longer than $bound s"
  fi
  say "$name: $((SECONDS - started)) s"
  echo "$name $((SECONDS - started)) s" >>"$stage/times.log"
}

host_packages() {
  local missing=() package
  for package in qemu-user-static gcc libc6-dev wine64; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
      missing+=("$package")
  done
  if ((${#missing[@]})); then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Debian's qemu-user-static registers no i386 handler on amd64. Flag F: the kernel opens qemu when
# the handler is registered, so it runs inside the chroot too. Lost at every reboot: checked at
# every run.
register_i386() {
  local handler=/proc/sys/fs/binfmt_misc/qemu-i386
  mountpoint -q /proc/sys/fs/binfmt_misc || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  if [[ -e $handler ]] && ! grep -q '^flags:.*F' "$handler"; then
    echo -1 >"$handler"
  fi
  [[ -e $handler ]] ||
    echo ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
      >/proc/sys/fs/binfmt_misc/register
}

# The host's Debian mirrors, as its apt knows them (deb822 or one-line lists).
mirror() {
  local uri
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '/^URIs:/ { print $2 }' |
    grep -v security | head -1) || true
  [[ -n $uri ]] || uri=$(cat /etc/apt/sources.list 2>/dev/null | awk '/^deb / { print $2 }' |
    grep -v security | head -1) || true
  echo "${uri:-http://deb.debian.org/debian}"
}

# The i386 packages Wine needs, fetched by the host's own apt with a state of the stage's own (an
# empty dpkg status, i386 alone), so the host's apt and dpkg settings stay as they were.
apt_options() {
  local apt=$stage/apt
  printf '%s\n' -o "Dir::State=$apt" -o "Dir::State::Lists=$apt/lists" \
    -o "Dir::State::status=$apt/status" -o "Dir::Cache=$apt/cache" \
    -o "Dir::Cache::archives=$apt/archives" -o "Dir::Etc::SourceList=$apt/sources.list" \
    -o "Dir::Etc::SourceParts=$apt/sources.list.d" -o "Dir::Etc::Preferences=$apt/preferences" \
    -o "Dir::Etc::PreferencesParts=$apt/preferences.d" -o APT::Architecture=i386 \
    -o APT::Architectures=i386 -o Debug::NoLocking=1 -o Acquire::Languages=none \
    -o APT::Install-Recommends=false
}

fetch_packages() {
  local apt=$stage/apt main options
  main=$(mirror)
  rm -rf "$apt"
  mkdir -p "$apt/lists/partial" "$apt/cache" "$apt/archives/partial" "$apt/sources.list.d" \
    "$apt/preferences.d"
  : >"$apt/status"
  printf 'deb %s %s main\ndeb %s %s-updates main\ndeb %s-security %s-security main\n' \
    "$main" "$suite" "$main" "$suite" "${main%/debian}/debian" "$suite" >"$apt/sources.list"
  mapfile -t options < <(apt_options)
  apt-get "${options[@]}" update -qq
  # wine32's closure, and what the stage runs besides: env, the server's sh, ldconfig.
  apt-get "${options[@]}" install -y -qq --download-only wine32 libc6 libc-bin coreutils dash \
    >"$stage/apt.log"
}

# Unpacked as files, no package scripts run (under emulation they were most of the setup's time);
# the dynamic linker's cache made by the host's ldconfig, which reads the root's own settings.
make_root() {
  local package
  unmount_all
  rm -rf --one-file-system "$chroot_dir"
  mkdir -p "$chroot_dir"/{proc,dev,sys,tmp,root,etc} "$chroot_dir/usr/local/bin"
  chmod 1777 "$chroot_dir/tmp"
  for package in "$archives"/*.deb; do
    dpkg-deb -x "$package" "$chroot_dir"
  done
  printf 'root:x:0:0:root:/root:/bin/sh\n' >"$chroot_dir/etc/passwd"
  printf 'root:x:0:\n' >"$chroot_dir/etc/group"
  ldconfig -r "$chroot_dir"
  # The one package script Wine needs: libwine's makes its zlib1.dll from the mingw build.
  mkdir -p "$chroot_dir/tmp/libwine"
  dpkg-deb -e "$archives"/libwine_*.deb "$chroot_dir/tmp/libwine"
  in_chroot /bin/sh /tmp/libwine/postinst configure
  rm -rf "$chroot_dir/tmp/libwine"
  [[ -x $chroot_dir/usr/lib/wine/wine ]] || die "no /usr/lib/wine/wine in the unpacked root"
  dpkg-deb -f "$archives"/wine32_*.deb Version >"$stage/wine32.version"
}

# The host's wineserver64, with what it loads, and the shim; WINESERVER names the wrapper.
install_server() {
  local host_version stage_version
  host_version=$(dpkg-query -W -f='${Version}' wine64)
  stage_version=$(cat "$stage/wine32.version")
  [[ $host_version == "$stage_version" ]] ||
    die "the host's wine64 is $host_version, the stage's wine32 $stage_version: their servers differ"
  mkdir -p "$chroot_dir/lib64" "$chroot_dir/usr/lib/x86_64-linux-gnu" "$chroot_dir/usr/local/lib"
  cp -L /lib64/ld-linux-x86-64.so.2 "$chroot_dir/lib64/"
  if [[ $kind == wow64 ]]; then
    # Its libraries are mounted at up; the loader goes beside the i386 one, where that looks.
    cp /usr/lib/wine/wine64 "$chroot_dir/usr/lib/wine/wine64"
  else
    cp -L /lib/x86_64-linux-gnu/libc.so.6 "$chroot_dir/usr/lib/x86_64-linux-gnu/"
  fi
  cp /usr/lib/wine/wineserver64 "$chroot_dir/usr/local/lib/wineserver64"
  gcc -O2 -Wall -Wextra -Werror -shared -fPIC -o "$chroot_dir/usr/local/lib/guestbase-shim.so" \
    "$root_dir/scripts/wine32/guestbase-shim.c"
  cat >"$chroot_dir/usr/local/bin/stormcrest-wineserver" <<'EOF'
#!/bin/sh
# The host's native wineserver, its memory reads moved by qemu's guest base.
LD_PRELOAD=/usr/local/lib/guestbase-shim.so exec /usr/local/lib/wineserver64 "$@"
EOF
  chmod +x "$chroot_dir/usr/local/bin/stormcrest-wineserver"
  # A loader starts the server beside it first (Debian's script there takes wineserver64 where
  # there is one), WINESERVER only when that fails: in the WOW64 stage, with an x86_64 loader
  # there, a server started by any program must be this one.
  [[ $kind == i386 ]] ||
    ln -sf /usr/local/bin/stormcrest-wineserver "$chroot_dir/usr/lib/wine/wineserver64"
}

make_prefix() {
  local prefix=$chroot_dir/root/.wine
  mount_system
  # A server left by a run cut short would serve the new prefix from the old one's state.
  in_chroot stormcrest-wineserver -k 2>/dev/null || true
  rm -rf --one-file-system "$prefix" && mkdir -p "$prefix"
  if [[ $kind == wow64 ]]; then
    # The native wineboot makes a 64-bit prefix; its 32-bit part is run by the i386 Wine.
    in_chroot "$loader" wineboot --init >"$stage/wineboot.log" 2>&1
    in_chroot stormcrest-wineserver -w
    grep -q '^#arch=win64' "$prefix/system.reg" || die "the prefix was not made 64-bit"
    [[ -f $prefix/drive_c/windows/syswow64/kernel32.dll ]] ||
      die "the prefix has no 32-bit side (syswow64)"
  else
    # A 64-bit server makes a new prefix 64-bit unless it is already marked 32-bit.
    printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n' \
      >"$prefix/system.reg"
    in_chroot "$loader" wineboot --init >"$stage/wineboot.log" 2>&1
    in_chroot stormcrest-wineserver -w
    grep -q '^#arch=win32' "$prefix/system.reg" || die "the prefix was made 64-bit"
  fi
  # As for wine64 (scripts/wine-run.sh): the null graphics driver, so that windows exist and
  # messages flow without a display, and no debugger, which can hang without one.
  grep -q '^"Debugger"="winedbg --auto %ld %ld"$' "$prefix/system.reg" ||
    die "no AeDebug debugger entry to turn off in the new prefix"
  sed -i 's|^"Debugger"="winedbg --auto %ld %ld"$|"Debugger"="false"|' "$prefix/system.reg"
  printf '\n[Software\\\\Wine\\\\Drivers] 1797213510\n"Graphics"="null"\n' >>"$prefix/user.reg"
}

# Each step once; its mark says it is done.
step() {  # step NAME SECONDS FUNCTION
  [[ -f $stage/done-$1 ]] && return
  timed "$@"
  touch "$stage/done-$1"
}

# The i386 packages, under the 32-bit stage's lock (the WOW64 stage asks for them too).
packages() {
  timed "host packages" 900 host_packages
  register_i386
  [[ -f $stage/done-packages ]] || rm -f "$stage"/done-*
  step packages 1200 fetch_packages
}

# The stage made, its mounts left to the caller.
prepare() {
  local started=$SECONDS
  mkdir -p "$stage"
  if [[ $kind == wow64 ]]; then
    # Fetched under the 32-bit stage's lock, which its own setup holds for minutes: taken only
    # when they are not there yet.
    if [[ -f $i386_stage/done-packages ]]; then
      timed "host packages" 900 host_packages
      register_i386
    else
      bash "$0" packages || die "no i386 packages"
    fi
    # A root unpacked from packages fetched since is made again.
    [[ $i386_stage/done-packages -nt $stage/done-root ]] && rm -f "$stage"/done-*
  else
    packages
  fi
  # A later step's mark holds only on what the earlier ones made.
  [[ -f $stage/done-root ]] || rm -f "$stage"/done-prefix
  step root 600 make_root
  # Cheap, and follows the host's wineserver64 if it changes.
  timed server 300 install_server
  step prefix 1800 make_prefix
  say "ready in $((SECONDS - started)) s"
}

setup() {
  prepare
  # What the steps mounted, unless a session runs there.
  [[ -f $stage/session ]] || unmount_all
}

up() {
  local dir
  prepare
  touch "$stage/session"
  mount_system
  for dir in "$@"; do
    dir=$(cd "$dir" && pwd)
    mkdir -p "$chroot_dir$dir"
    mount_once "$chroot_dir$dir" --bind "$dir"
  done
  # One session for the whole run: a cold one starts Wine's services first (half a minute here).
  timed "session start" 600 start_session
}

# The server runs in the foreground of a session of its own (setsid), so that nothing that ends
# the command that started it ends it too; down ends it. Neither it nor Wine's own background
# processes may hold the caller's output open.
serve() {
  in_chroot stormcrest-wineserver -f -p </dev/null >>"$stage/wineserver.log" 2>&1
}

# A session's first program starts Wine's services, some of which qemu sometimes kills at start;
# a session left waiting for one is ended and started again.
start_session() {
  local attempt
  for attempt in 1 2 3; do
    setsid "${self[@]}" _do serve 9>&- </dev/null >/dev/null 2>&1 &
    if timeout 180 "${self[@]}" _do in_chroot "$loader" cmd /c exit \
      </dev/null >/dev/null 2>&1; then
      return
    fi
    say "session start, attempt $attempt: no answer; starting it again"
    in_chroot stormcrest-wineserver -k 2>/dev/null || true
    sleep 2
  done
  return 1
}

down() {
  if [[ -x $chroot_dir/usr/local/bin/stormcrest-wineserver ]] && mountpoint -q "$chroot_dir/proc"
  then
    timeout 60 chroot "$chroot_dir" /usr/bin/env -i WINEPREFIX=/root/.wine \
      /usr/local/bin/stormcrest-wineserver -k 2>/dev/null || true
  fi
  unmount_all
  rm -f "$stage/session"
}

# As scripts/wine-run.sh: output through files followed as they grow (Wine's background processes
# inherit it and outlive the program), CR LF made LF. The tests' own settings pass inside.
run() {
  local program=${1:?usage: wine32-stage.sh run PROGRAM.exe [ARGS...]} output errors status name
  shift
  mountpoint -q "$chroot_dir/proc" ||
    die "not up: run scripts/wine32-stage.sh ${self[2]:-}${self[2]:+ }up BUILD-DIR first"
  program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
  [[ -e $chroot_dir$program ]] || die "$program is not seen inside: give its build tree to up"
  for name in $(compgen -e); do
    [[ $name == STORMCREST_* || $name == GTEST_* ]] && passed_env+=("$name=${!name}")
  done
  in=$(pwd)
  output=$(mktemp)
  errors=$(mktemp)
  trap 'rm -f "$output" "$errors"' EXIT
  in_chroot "$loader" "$program" "$@" >"$output" 2>"$errors" &
  program=$!
  tail -s 0.1 -n +1 -f --pid="$program" "$output" | tr -d '\r' &
  tail -s 0.1 -n +1 -f --pid="$program" "$errors" | tr -d '\r' >&2 &
  set +e
  wait "$program"
  status=$?
  wait
  exit "$status"
}

# Whether this machine can hold the stage at all: root, and a kernel that runs i386 code through
# qemu (binfmt_misc). Says why not.
check() {
  [[ $(id -u) == 0 ]] || { say "cannot run here: not root (chroot, mount, binfmt_misc)"; return 1; }
  [[ -x /usr/bin/qemu-i386-static ]] || host_packages >/dev/null ||
    { say "cannot run here: qemu-user-static cannot be installed"; return 1; }
  ( register_i386 ) 2>/dev/null ||
    { say "cannot run here: this kernel takes no binfmt_misc handler for i386"; return 1; }
}

main() {
  local command=${1:-}
  shift || true
  case $command in
    setup | up | down | packages)
      [[ $(id -u) == 0 ]] || die "run as root"
      [[ $command != packages || $kind == i386 ]] || die "packages belong to the 32-bit stage"
      mkdir -p "$stage"
      exec 9>"$stage/.lock"
      flock 9
      "$command" "$@"
      ;;
    check) check ;;
    run) run "$@" ;;
    _do) "$@" ;;  # one step of the above, under a time bound
    *)
      die "usage: wine32-stage.sh [--wow64] setup | up [DIR...] | run PROGRAM.exe [ARGS...] |" \
        "down | check | packages"
      ;;
  esac
}

# Parsed whole before it runs: an edit of this file during a long setup cannot derail it.
main "$@"; exit
