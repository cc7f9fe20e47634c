/* Preloaded into the native x86_64 wineserver that serves the stage's i386 Wine processes, which
 * run under qemu-user. qemu maps the guest's address A at host address A + its guest base (0x1000
 * with the kernel's vm.mmap_min_addr of 4096; qemu cannot be told 0). The server reads and writes
 * a process's memory (ReadProcessMemory, WriteProcessMemory) at the Windows address, through
 * ptrace PEEK/POKE or /proc/PID/mem: this moves those addresses by the guest base.
 * STORMCREST_QEMU_GUEST_BASE overrides the base, for a qemu that picks another. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <unistd.h>

static unsigned long guest_base(void) {
  static long base = -1;
  if (base < 0) {
    const char* text = getenv("STORMCREST_QEMU_GUEST_BASE");
    base = text ? (long)strtoul(text, NULL, 0) : 0x1000;
  }
  return (unsigned long)base;
}

long ptrace(enum __ptrace_request request, ...) {
  static long (*real_ptrace)(enum __ptrace_request, pid_t, void*, void*);
  if (!real_ptrace) real_ptrace = dlsym(RTLD_NEXT, "ptrace");
  va_list args;
  va_start(args, request);
  pid_t pid = va_arg(args, pid_t);
  char* address = va_arg(args, void*);
  void* data = va_arg(args, void*);
  va_end(args);
  switch (request) {
    case PTRACE_PEEKTEXT:
    case PTRACE_PEEKDATA:
    case PTRACE_POKETEXT:
    case PTRACE_POKEDATA:
      address += guest_base();
      break;
    default:
      break;
  }
  return real_ptrace(request, pid, address, data);
}

/* Whether fd is some process's /proc/PID/mem. */
static int is_process_memory(int fd) {
  char link[64], target[256];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 4) return 0;
  target[length] = 0;
  return strncmp(target, "/proc/", 6) == 0 && strcmp(target + length - 4, "/mem") == 0;
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  static ssize_t (*real_pread)(int, void*, size_t, off_t);
  if (!real_pread) real_pread = dlsym(RTLD_NEXT, "pread64");
  if (is_process_memory(fd)) offset += guest_base();
  return real_pread(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  static ssize_t (*real_pwrite)(int, const void*, size_t, off_t);
  if (!real_pwrite) real_pwrite = dlsym(RTLD_NEXT, "pwrite64");
  if (is_process_memory(fd)) offset += guest_base();
  return real_pwrite(fd, buffer, count, offset);
}

/* On x86_64 off_t is 64 bits: the plain names are the same calls. */
ssize_t pread(int fd, void* buffer, size_t count, off_t offset) __attribute__((alias("pread64")));
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
    __attribute__((alias("pwrite64")));
