/*
 * Finds an external verifier program and has it judge one run proof in a child process. The caller
 * passes the path from FindVerifier to CheckWithVerifier, which sends the proof to the child's
 * standard input and reads one line of JSON from its standard output. That line and the exit
 * status together decide the RunCheckResult. Whatever keeps the child from giving a usable verdict
 * becomes Unavailable, which says nothing against the run itself. Nothing is kept between calls,
 * and an Emscripten build compiles none of this.
 */
#include "app/VerifierProcess.h"

#ifndef __EMSCRIPTEN__

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/JsonInput.h"

extern char** environ;

using platform::RunCheckResult;

// A non-empty PLIMBO_VERIFIER wins and is returned unchecked, so a wrong path shows only when the
// spawn or the verdict fails. An empty result means none was found, and CheckWithVerifier accepts
// it.
std::string FindVerifier() {
  if (const char* named = std::getenv("PLIMBO_VERIFIER"); named && *named) return named;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  for (const auto& candidate : {self.parent_path() / "plimbo-verify", self.parent_path() / "src" / "verify" / "plimbo-verify"}) {
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

namespace {

RunCheckResult Unavailable(std::string why) {
  RunCheckResult r;
  r.outcome = RunCheckResult::Outcome::Unavailable;
  r.reason = std::move(why);
  return r;
}

// Closes what it holds when it goes.
struct Fd {
  // -1 means nothing is held. Close() puts it back so that the destructor cannot close a number
  // the system has since given to another file.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

}  // namespace

RunCheckResult CheckWithVerifier(const std::string& program, const std::string& assets, const std::string& proof, int seconds) {
  if (program.empty()) return Unavailable("no run verifier is installed beside the game");
  int in[2], out[2];
  // Close-on-exec keeps the pipes' original descriptors out of the child, which gets only the
  // copies made by adddup2. If it inherited the write end of its own input, it would never see
  // that input end.
  if (::pipe2(in, O_CLOEXEC) != 0) return Unavailable("no pipe to the verifier");
  Fd inRead{in[0]}, inWrite{in[1]};
  if (::pipe2(out, O_CLOEXEC) != 0) return Unavailable("no pipe from the verifier");
  Fd outRead{out[0]}, outWrite{out[1]};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inRead.fd, 0);
  posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string cpu = std::to_string(seconds);
  std::vector<const char*> argv = {program.c_str(), "--assets", assets.c_str(), "--cpu-seconds", cpu.c_str(), "-", nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return Unavailable("the verifier " + program + " does not start");
  // The parent must drop the child's ends: while it held outWrite, the read below would never
  // report end of file.
  inRead.Close();
  outWrite.Close();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::size_t written = 0;
  std::string answer;
  bool timedOut = false;
  ::fcntl(inWrite.fd, F_SETFL, O_NONBLOCK);
  // A pipe holds less than a long proof: write and read as each end is ready, so that neither
  // side ever waits on the other.
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd fds[2] = {{outRead.fd, POLLIN, 0}, {inWrite.fd, POLLOUT, 0}};
    const nfds_t n = inWrite.fd >= 0 ? 2 : 1;
    if (::poll(fds, n, static_cast<int>(left)) < 0) continue;
    if (n == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t w = (fds[1].revents & POLLOUT) ? ::write(inWrite.fd, proof.data() + written, proof.size() - written) : -1;
      if (w > 0) written += static_cast<std::size_t>(w);
      // Closing the pipe tells the child the proof is complete. A failed write also ends the
      // sending, but the loop goes on reading, since a verdict may still come.
      if (w <= 0 || written == proof.size()) inWrite.Close();
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[4096];
      const ssize_t r = ::read(outRead.fd, buf, sizeof buf);
      if (r <= 0) break;
      // Past the cap, output is still read but dropped, so a talkative child does not block on a
      // full pipe. The size is tested before appending, so the answer can reach 65535 + 4096
      // bytes.
      if (answer.size() < 65536) answer.append(buf, static_cast<std::size_t>(r));
    }
  }
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) return Unavailable("the check took longer than " + std::to_string(seconds) + " s");
  if (!WIFEXITED(status)) return Unavailable("the verifier stopped before its verdict");
  const auto line = answer.find('\n');
  nlohmann::json verdict;
  try {
    verdict = platform::ParseJson(std::string_view(answer).substr(0, line), "the verifier's verdict");
  } catch (const platform::JsonInputError&) {
    // Read below as no verdict, with the verifier's status.
  }
  const int code = WEXITSTATUS(status);
  if (!verdict.is_object() || !verdict.contains("ok") || !verdict["ok"].is_boolean()) {
    return Unavailable("the verifier gave no verdict (status " + std::to_string(code) + ")");
  }
  RunCheckResult result;
  if (code == 0 && verdict["ok"].get<bool>() && verdict.contains("score") && verdict["score"].is_number()) {
    result.outcome = RunCheckResult::Outcome::Proven;
    result.score = verdict["score"].get<double>();
    return result;
  }
  if (code != 1 || !verdict.contains("reason") || !verdict["reason"].is_string()) {
    return Unavailable("the verifier failed (status " + std::to_string(code) + ")");
  }
  result.reason = verdict["reason"].get<std::string>();
  // The wording matters here: a reason with this prefix gives UnknownVersion, any other gives
  // Refused, so the verifier's message and this text must change together.
  result.outcome = result.reason.starts_with("made by another version") ? RunCheckResult::Outcome::UnknownVersion
                                                                         : RunCheckResult::Outcome::Refused;
  return result;
}

#endif  // a page starts no processes
