/* A preload library for the command-line tests: what a file system or a user can do to the
   tool while it writes. PVX_FAULT=nolink makes link() fail as on a file system without hard
   links; PVX_FAULT=term or PVX_FAULT=int sends the process SIGTERM or SIGINT at its first
   fsync(), while the output is still a temporary file. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int fault(const char *name) {
  const char *wanted = getenv("PVX_FAULT");
  return wanted && strcmp(wanted, name) == 0;
}

int link(const char *from, const char *to) {
  if (fault("nolink")) {
    errno = EPERM;
    return -1;
  }
  int (*real)(const char *, const char *) = (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "link");
  return real(from, to);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags) {
  if (fault("nolink")) {
    errno = EPERM;
    return -1;
  }
  int (*real)(int, const char *, int, const char *, int) =
      (int (*)(int, const char *, int, const char *, int))dlsym(RTLD_NEXT, "linkat");
  return real(fromDir, from, toDir, to, flags);
}

int fsync(int fd) {
  if (fault("term")) kill(getpid(), SIGTERM);
  if (fault("int")) kill(getpid(), SIGINT);
  int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  return real(fd);
}
