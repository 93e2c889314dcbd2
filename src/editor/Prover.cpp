/*
 * Proves a stage in the background by starting the program again as child processes and reading
 * the JSON line each one prints. Submit leaves a stage and its revision in a single slot under
 * mutex_; the worker in Work takes it out and hands it to ProveNow, which builds a folder of links
 * with MakeOverlay, runs the passability search and then the climbs through Run, and reports its
 * ProofStatus along the way. A changed pendingRevision_ cancels the running proof and keeps its
 * late reports out of status_.
 */
#include "editor/Prover.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "editor/StageFiles.h"
#include "platform/core/JsonInput.h"

extern char** environ;

namespace editor {
namespace {

namespace fs = std::filesystem;

// A climb is two stage groups, 40 units; one physics step a frame, so that the bot decides before
// every step, and 30 s of play, more than twice what two groups take.
constexpr float kClimbHeight = 40;
// 1500 frames at the --dt of 0.02 passed below make the 30 s.
const char* const kClimbFrames = "1500";

// `ran` means the child ended by itself, whatever its exit code; it stays false for a failed
// start, a cancel or a death by signal.
struct Output {
  bool ran = false;
  bool cancelled = false;
  std::string text;
};

// Runs `args` (no shell) and collects its standard output; kills it when `cancelled` says so.
Output Run(const std::vector<std::string>& args, const std::function<bool()>& cancelled) {
  Output out;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 leaves close-on-exec off on descriptor 1, so the child keeps its standard output while
  // O_CLOEXEC closes both pipe ends there.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does no PATH search, so args[0] has to be a path.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return out;
  }
  char buffer[4096];
  for (;;) {
    // Asked before every wait, and poll gives up after 50 ms, so even a silent child does not hold
    // up a cancel for long.
    if (cancelled && cancelled()) {
      ::kill(pid, SIGKILL);
      out.cancelled = true;
      break;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    // End of file comes only when nobody holds the write end any more, which is why the parent
    // closed its own right after the spawn.
    if (n <= 0) break;
    out.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  // Waited for after a kill as well, or the child would stay behind as a zombie.
  int status = 0;
  ::waitpid(pid, &status, 0);
  out.ran = !out.cancelled && WIFEXITED(status);
  return out;
}

// Takes the last line that starts with '{', so log lines around the summary do no harm. Text that
// cannot be parsed gives a discarded value, for which is_object() is false; callers test that
// first.
nlohmann::json LastJsonLine(const std::string& text) {
  std::istringstream lines(text);
  std::string line, last;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.front() == '{') last = line;
  }
  try {
    return platform::ParseJson(last, "the game's summary");
  } catch (const std::runtime_error&) {
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
}

}  // namespace

// Every entry but the edited stage is a link to the original.
std::string MakeOverlay(const std::string& assets, const Stage& stage, const std::string& root) {
  // Absolute, because a relative link target would be resolved from the link's own folder under
  // `root`.
  const fs::path from = fs::absolute(assets);
  const fs::path folder = fs::path(StageFolder(assets)).lexically_relative(assets);
  fs::path source = from, target = fs::path(root) / "assets";
  fs::create_directories(target);
  std::vector<fs::path> parts(folder.begin(), folder.end());
  // Walks down to the stage folder, making each folder on the way a real one and linking its other
  // entries. For a stage folder Data/Stages: depth 0 links all of assets but Data, depth 1 all of
  // Data but Stages, depth 2 all stages but the edited one.
  for (std::size_t depth = 0; depth <= parts.size(); ++depth) {
    const bool last = depth == parts.size();
    for (const auto& entry : fs::directory_iterator(source)) {
      const fs::path name = entry.path().filename();
      if (!last && name == parts[depth]) continue;
      // Must not be linked: the write below would follow the link and overwrite the stage in
      // `assets`.
      if (last && name == stage.name + ".json") continue;
      fs::create_symlink(entry.path(), target / name);
    }
    if (last) break;
    source /= parts[depth];
    target /= parts[depth];
    fs::create_directory(target);
  }
  std::ofstream(target / (stage.name + ".json"), std::ios::binary) << ToJsonText(stage);
  return (fs::path(root) / "assets").string();
}

namespace {

std::string Fixed(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

}  // namespace

// The first case that applies wins, so an impassable stage hides its climbs. With 5 pairs, 3
// climbed and 1 failed it reads "passable; the bot climbs 2 of 3 (of 5) courses; fails ...".
std::string ProofStatus::Summary() const {
  if (revision == 0) return "";
  if (!error.empty()) return "cannot prove: " + error;
  if (!searched) return "searching for a way through...";
  if (!passable) return "impassable: every path fails by height " + Fixed(failHeight);
  std::string s = "passable; the bot climbs " + std::to_string(climbed - static_cast<int>(failedPairs.size())) + " of " +
                  std::to_string(climbed) + (finished ? "" : " (of " + std::to_string(pairs) + ")") + " courses";
  if (!failedPairs.empty()) s += "; fails " + failedPairs.front() + (failedPairs.size() > 1 ? ", ..." : "");
  return s;
}

std::string SelfProgram() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? "plimbo" : self.string();
}

// Each way out tells `progress` first, except a cancel, which returns silently with `finished`
// still false.
ProofStatus Prover::ProveNow(const ProverSettings& settings, const Stage& stage, std::uint64_t revision,
                             const std::function<bool()>& cancelled,
                             const std::function<void(const ProofStatus&)>& progress) {
  ProofStatus s;
  s.revision = revision;
  auto tell = [&] {
    if (progress) progress(s);
  };
  std::string root = (fs::temp_directory_path() / "plimbo-editor-XXXXXX").string();
  if (!::mkdtemp(root.data())) {
    s.error = "no temporary folder";
    s.finished = true;
    tell();
    return s;
  }
  // Removes the folder on every return. remove_all deletes links without following them, so the
  // assets they point to stay.
  struct Cleanup {
    std::string root;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(root, ignored);
    }
  } cleanup{root};
  // The overlay's file name and the --course argument both need a name.
  const Stage named = [&] {
    Stage copy = stage;
    if (copy.name.empty()) copy.name = "Untitled";
    return copy;
  }();
  std::string overlay;
  try {
    overlay = MakeOverlay(settings.assets, named, root);
  } catch (const std::exception& e) {
    s.error = e.what();
    s.finished = true;
    tell();
    return s;
  }
  const Output search = Run({settings.program, "--editor-check", StageFile(overlay, named.name), "--assets", overlay},
                            cancelled);
  if (search.cancelled) return s;
  const nlohmann::json found = LastJsonLine(search.text);
  if (!search.ran || !found.is_object() || !found.contains("passable")) {
    s.error = "the passability search did not answer";
    s.finished = true;
    tell();
    return s;
  }
  // An impassable answer does not end the proof; the climbs still run.
  s.searched = true;
  s.passable = found["passable"].get<bool>();
  s.failHeight = found.value("failHeight", 0.0f);
  tell();
  std::vector<std::string> before;
  for (const std::string& name : StageNames(overlay)) {
    try {
      const int level = LoadStage(overlay, name).level;
      // For a stage of level 3 this takes the stages of levels 2 and 3, the edited one included,
      // since the overlay lists it too.
      if (level == named.level || level == named.level - 1) before.push_back(name);
    } catch (const std::exception&) {
      // A stage the course leaves out is no course the player meets.
    }
  }
  s.pairs = static_cast<int>(before.size());
  tell();
  const std::string data = root + "/data";
  fs::create_directories(data);
  for (const std::string& first : before) {
    const Output climb = Run({settings.program, "--headless", "--autoplay", "--dt", "0.02", "--frames", kClimbFrames,
                              "--until-game-over", "--seed", "1", "--lang", "en", "--mute", "--assets", overlay,
                              "--data-dir", data, "--course", first + "," + named.name},
                             cancelled);
    if (climb.cancelled) return s;
    const nlohmann::json summary = LastJsonLine(climb.text);
    // Counted before the verdict, so that a failed pair is part of `climbed` and Summary can
    // subtract the failures.
    ++s.climbed;
    const std::string pair = first + " -> " + named.name;
    if (!summary.is_object() || !summary.contains("maxHeight")) {
      s.failedPairs.push_back(pair + ": no summary");
    } else {
      const float height = summary["maxHeight"].get<float>();
      // A game over fails the pair at any height; without one, the bot has to reach 40 or more.
      if (summary.value("gameOvers", 0) > 0) s.failedPairs.push_back(pair + ": died at " + Fixed(height));
      else if (height < kClimbHeight) s.failedPairs.push_back(pair + ": stalled at " + Fixed(height));
    }
    tell();
  }
  s.finished = true;
  tell();
  return s;
}

// worker_ is the last member declared, so the mutex, the condition and the flags exist before Work
// starts using them.
Prover::Prover(ProverSettings settings) : settings_(std::move(settings)), worker_([this] { Work(); }) {}

// stop_ both wakes an idle worker and cancels a running proof, so the join does not wait for the
// remaining climbs.
Prover::~Prover() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

// A stage still waiting in the slot is replaced, not queued. The status is reset under the same
// lock, so a reader never sees the old verdict under the new revision.
void Prover::Submit(const Stage& stage, std::uint64_t revision) {
  {
    std::lock_guard lock(mutex_);
    pending_ = stage;
    pendingRevision_ = revision;
    hasPending_ = true;
    status_ = ProofStatus{};
    status_.revision = revision;
  }
  wake_.notify_all();
}

ProofStatus Prover::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void Prover::Work() {
  for (;;) {
    Stage stage;
    std::uint64_t revision = 0;
    {
      // Held only while the slot is emptied: both callbacks given to ProveNow lock mutex_
      // themselves and would deadlock otherwise.
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || hasPending_; });
      if (stop_) return;
      stage = std::move(pending_);
      revision = pendingRevision_;
      runningRevision_ = revision;
      hasPending_ = false;
    }
    // A newer change, or the window closing, ends this proof where it stands.
    auto cancelled = [this, revision] {
      std::lock_guard lock(mutex_);
      return stop_ || pendingRevision_ != revision;
    };
    ProveNow(settings_, stage, revision, cancelled, [this, revision](const ProofStatus& s) {
      std::lock_guard lock(mutex_);
      // Compared under the lock Submit takes, so a report that arrives after a newer Submit is
      // dropped.
      if (pendingRevision_ == revision) status_ = s;
    });
  }
}

}  // namespace editor
