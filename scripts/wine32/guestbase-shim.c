/* Preloaded into the native x86_64 wineserver that serves the stage's i386 Wine processes, which
 * run under qemu-user. qemu maps the guest's address A at host address A + its guest base (0x1000
 * with the kernel's vm.mmap_min_addr of 4096; qemu cannot be told 0). The server reads and writes
 * a process's memory (ReadProcessMemory, WriteProcessMemory) at the Windows address, through
 * ptrace PEEK/POKE or /proc/PID/mem: this moves those addresses by the guest base.
 * STORMCREST_QEMU_GUEST_BASE overrides the base, for a qemu that picks another.
 *
 * The WOW64 stage's server serves native x86_64 processes too, whose addresses are the host's:
 * only a process run by qemu (its /proc/PID/exe names the binfmt_misc interpreter) is moved, and
 * only its reads are held to its mappings; a native one is served as plain wine64 serves it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <unistd.h>

static unsigned long configured_base(void) {
  static long base = -1;
  if (base < 0) {
    const char* text = getenv("STORMCREST_QEMU_GUEST_BASE");
    base = text ? (long)strtoul(text, NULL, 0) : 0x1000;
  }
  return (unsigned long)base;
}

/* Whether qemu runs the process. A process whose exe cannot be told is taken as emulated, as the
 * 32-bit stage, where every process is, always took it. */
static int emulated(int pid) {
  char link[64], target[512];
  snprintf(link, sizeof link, "/proc/%d/exe", pid);
  ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0)
    return 1;
  target[length] = 0;
  const char* name = strrchr(target, '/');
  return strncmp(name ? name + 1 : target, "qemu-", 5) == 0;
}

/* How many bytes from start on the host lie in readable mappings. qemu reserves the guest's whole
 * address space up front, PROT_NONE where the guest has mapped nothing, and /proc/PID/mem reads
 * such pages as zeros: a read of memory the guest never mapped must fail, as on Windows. */
static size_t readable_from(const char* maps_path, unsigned long start, size_t count) {
  FILE* maps = fopen(maps_path, "r");
  if (!maps)
    return count; /* no way to tell: as before */
  unsigned long reached = start, end = start + count, low, high;
  char permissions[8];
  char line[512];
  while (reached < end && fgets(line, sizeof line, maps)) {
    if (sscanf(line, "%lx-%lx %7s", &low, &high, permissions) != 3)
      continue;
    if (high <= reached)
      continue;
    if (low > reached || permissions[0] != 'r')
      break;
    reached = high;
  }
  fclose(maps);
  return reached >= end ? count : reached - start;
}

long ptrace(enum __ptrace_request request, ...) {
  static long (*real_ptrace)(enum __ptrace_request, pid_t, void*, void*);
  if (!real_ptrace)
    real_ptrace = dlsym(RTLD_NEXT, "ptrace");
  va_list args;
  va_start(args, request);
  pid_t pid = va_arg(args, pid_t);
  char* address = va_arg(args, void*);
  void* data = va_arg(args, void*);
  va_end(args);
  switch (request) {
    case PTRACE_PEEKTEXT:
    case PTRACE_PEEKDATA: {
      /* The server falls back on peeking when /proc/PID/mem fails: the same rule holds. */
      if (!emulated((int)pid))
        break;
      address += configured_base();
      char maps[64];
      snprintf(maps, sizeof maps, "/proc/%d/maps", (int)pid);
      if (readable_from(maps, (unsigned long)address, sizeof(long)) < sizeof(long)) {
        errno = EIO;
        return -1;
      }
      break;
    }
    case PTRACE_POKETEXT:
    case PTRACE_POKEDATA:
      if (emulated((int)pid))
        address += configured_base();
      break;
    default:
      break;
  }
  return real_ptrace(request, pid, address, data);
}

/* Whether fd is some process's /proc/PID/mem; if so, its maps file's path goes to maps. */
static int is_process_memory(int fd, char* maps, size_t size) {
  char link[64], target[256];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 4)
    return 0;
  target[length] = 0;
  if (strncmp(target, "/proc/", 6) != 0 || strcmp(target + length - 4, "/mem") != 0)
    return 0;
  snprintf(maps, size, "%.*smaps", (int)(length - 3), target);
  return 1;
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  static ssize_t (*real_pread)(int, void*, size_t, off_t);
  if (!real_pread)
    real_pread = dlsym(RTLD_NEXT, "pread64");
  char maps[300];
  if (is_process_memory(fd, maps, sizeof maps) && emulated(atoi(maps + 6))) {
    offset += configured_base();
    size_t readable = readable_from(maps, (unsigned long)offset, count);
    if (readable == 0) {
      errno = EIO;
      return -1;
    }
    count = readable;
  }
  return real_pread(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  static ssize_t (*real_pwrite)(int, const void*, size_t, off_t);
  if (!real_pwrite)
    real_pwrite = dlsym(RTLD_NEXT, "pwrite64");
  char maps[300];
  if (is_process_memory(fd, maps, sizeof maps) && emulated(atoi(maps + 6)))
    offset += configured_base();
  return real_pwrite(fd, buffer, count, offset);
}

/* On x86_64 off_t is 64 bits: the plain names are the same calls. */
ssize_t pread(int fd, void* buffer, size_t count, off_t offset) __attribute__((alias("pread64")));
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
    __attribute__((alias("pwrite64")));
