/*
 * Finds the pictures folder, saves files under names not yet taken, and runs other programs
 * through POSIX calls. Programs are started without a shell, either left running for
 * ReapEndedPrograms to collect later, or run to their end for one line of output. The pictures
 * folder search uses the latter to ask xdg-user-dir. Failures come back as return values, with a
 * text where the caller passes a string for it.
 */
#include "platform/services/DesktopFiles.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace platform {
namespace {

// The pointers lead into the strings of `args`, which must outlive the result and stay unchanged;
// the closing null marks the end for the spawn call.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes, so the loop goes on with the rest: 10 bytes with 4
    // written leaves 6 for the next round.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string UserPicturesFolder() {
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (auto answer = ProgramOutputLine({"xdg-user-dir", "PICTURES"}); answer && answer->starts_with("/")) {
    std::error_code ignored;
    // Compares the folders themselves, not their spelling, so a trailing slash or a link to home
    // still counts as home. An error, such as a folder that does not exist, gives false and the
    // answer is kept.
    const bool isHome = home && std::filesystem::equivalent(*answer, home, ignored);
    if (!isHome) return *answer;
  }
  if (home && *home) return std::string(home) + "/Pictures";
  return {};
}

std::optional<std::string> WriteNewFile(const std::string& folder, const std::string& stem, const std::string& extension,
                                        std::string_view bytes, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the folder " + folder + ": " + ec.message();
    return std::nullopt;
  }
  for (int n = 1; n < 1000; ++n) {
    const std::string path = folder + "/" + stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
    // O_EXCL makes taking the name and creating the file one step: no other writer can slip in.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Only a taken name leads to the next one: "a.png", then "a-2.png", up to "a-999.png". Other
    // errors end the search, since another name would not help.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = "cannot create " + path + ": " + std::strerror(errno);
      return std::nullopt;
    }
    const bool ok = WriteAll(fd, bytes);
    // Saved because close may overwrite errno, and the message should give the reason the write
    // failed.
    const int savedErrno = errno;
    // Close runs even after a failed write, so the descriptor is not leaked, and its own failure
    // counts too, as some file systems report a lost write only then.
    if (::close(fd) != 0 || !ok) {
      error = "cannot write " + path + ": " + std::strerror(ok ? errno : savedErrno);
      ::unlink(path.c_str());
      return std::nullopt;
    }
    return path;
  }
  error = "every name like " + folder + "/" + stem + extension + " is taken";
  return std::nullopt;
}

int StartProgram(const std::vector<std::string>& args, std::string& error) {
#ifdef PLIMBO_NO_PROGRAMS
  error = "this build cannot start programs" + (args.empty() ? std::string() : " (" + args[0] + ")");
  return -1;
#endif
  if (args.empty()) {
    error = "no program";
    return -1;
  }
  std::vector<char*> argv = Argv(args);
  pid_t pid = -1;
  // The spawn call returns its error number rather than setting errno, so the message is made from
  // `rc`.
  const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    error = "cannot start " + args[0] + ": " + std::strerror(rc);
    return -1;
  }
  return pid;
}

std::optional<std::string> ProgramOutputLine(const std::vector<std::string>& args) {
#ifdef PLIMBO_NO_PROGRAMS
  (void)args;
  return std::nullopt;
#endif
  int fds[2];
  // Close-on-exec keeps the pipe's own two descriptors out of the started program; the copy made
  // on its standard output stays open there.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = Argv(args);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  // The parent's write end has to be closed before reading, or the read below would never see the
  // end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[512];
    for (;;) {
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // Everything is read, though only the first line is kept, so that the program cannot block
      // on a full pipe while waitpid waits for it.
      out.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fds[0]);
  if (rc != 0) return std::nullopt;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  // Without a newline, find gives npos and the whole output stays. An empty first line counts as
  // no answer.
  out = out.substr(0, out.find('\n'));
  if (out.empty()) return std::nullopt;
  return out;
}

void ReapEndedPrograms(std::vector<int>& children, const std::function<void(int pid, bool ok)>& ended) {
  std::erase_if(children, [&ended](int pid) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // Zero means still running, so the child stays in the list. An error (-1) removes it as well,
    // reported as not ok because `done` differs from `pid`.
    if (done == 0) return false;
    if (ended) ended(pid, done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return true;
  });
}

}  // namespace platform
