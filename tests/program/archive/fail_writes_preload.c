// Preloaded into the program by the real runs, this makes a disk fail under it: once the file named by
// COFRIX_FAIL_WRITES_WHEN exists, every write and sync of a file whose path starts with COFRIX_FAIL_WRITES_OF
// (the archive and its journal) fails with EIO, as a failing disk fails them. Reads and every other file are
// left alone.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static int Failing(int fd) {
  const char* when = getenv("COFRIX_FAIL_WRITES_WHEN");
  const char* of = getenv("COFRIX_FAIL_WRITES_OF");
  if (!when || !of || !*of || access(when, F_OK) != 0) return 0;
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = 0;
  if (strncmp(path, of, strlen(of)) != 0) return 0;
  errno = EIO;
  return 1;
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* data, size_t size) { return Failing(fd) ? -1 : NEXT(write)(fd, data, size); }
ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
  return Failing(fd) ? -1 : NEXT(pwrite)(fd, data, size, at);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) {
  return Failing(fd) ? -1 : NEXT(pwrite64)(fd, data, size, at);
}
ssize_t writev(int fd, const struct iovec* parts, int count) {
  return Failing(fd) ? -1 : NEXT(writev)(fd, parts, count);
}
ssize_t pwritev(int fd, const struct iovec* parts, int count, off_t at) {
  return Failing(fd) ? -1 : NEXT(pwritev)(fd, parts, count, at);
}
int fsync(int fd) { return Failing(fd) ? -1 : NEXT(fsync)(fd); }
int fdatasync(int fd) { return Failing(fd) ? -1 : NEXT(fdatasync)(fd); }
