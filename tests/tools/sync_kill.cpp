// Preloaded into the game by the kill-point test: counts the syncs of the files whose path holds
// PLIMBO_SYNC_MATCH and kills the process with SIGKILL at the one numbered PLIMBO_KILL_AT_SYNC
// (from 1), before it reaches the disk, as a crash or a power cut at that instant would. Each sync
// seen is appended as one line to PLIMBO_SYNC_LOG, so that a run without a kill tells how many
// points there are.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int seen = 0;

int Matches(int fd) {
  const char* match = getenv("PLIMBO_SYNC_MATCH");
  if (!match || !*match) return 0;
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  return std::strstr(path, match) != nullptr;
}

void Count(int fd) {
  if (!Matches(fd)) return;
  ++seen;
  const char* log = getenv("PLIMBO_SYNC_LOG");
  if (log && *log) {
    const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (out >= 0) {
      char line[32];
      const int len = snprintf(line, sizeof line, "%d\n", seen);
      [[maybe_unused]] const ssize_t written = write(out, line, static_cast<size_t>(len));
      close(out);
    }
  }
  const char* at = getenv("PLIMBO_KILL_AT_SYNC");
  if (at && std::atoi(at) == seen) kill(getpid(), SIGKILL);
}
}  // namespace

extern "C" {

int fsync(int fd) {
  using Sync = int (*)(int);
  static Sync real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
  Count(fd);
  return real(fd);
}

int fdatasync(int fd) {
  using Sync = int (*)(int);
  static Sync real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fdatasync"));
  Count(fd);
  return real(fd);
}
}
