#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Harness.h"
#include "platform/core/Time.h"
#include "platform/services/SqliteStore.h"
#include "proof/RunProof.h"
#include "save/RunProofStore.h"
#include "app/App.h"
#include "app/Replay.h"

namespace {

struct Session {
  int status = 0;
  std::string summary;                  // the JSON line on standard output
  std::vector<std::string> stateLines;  // the driver's state changes, as logged
  std::vector<std::string> lines;
};

Session RunSession(const Options& options) {
  LogCapture log;
  testing::internal::CaptureStdout();
  Session s;
  s.status = RunGame(options);
  s.summary = testing::internal::GetCapturedStdout();
  s.lines = log.lines;
  for (const std::string& line : log.lines) {
    for (const char* state : {"Start", "Play", "GameOver", "Pause", "Revive"}) {
      if (line == state) s.stateLines.push_back(line);
    }
  }
  return s;
}

Options Headless(const TempFolder& folder, const char* data) {
  Options o;
  o.headless = true;
  o.dataDir = folder.File(data);
  o.lang = "en";
  return o;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool HasLine(const Session& s, const std::string& part) {
  for (const std::string& line : s.lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// An autoplayed session whose first run ends early: the sample video is watched to the end, the
// revived run ends again and the game starts over.
TEST(Replay, ARecordedSessionWithARevivePlaysBackToTheSameStatesAndSummary) {
  TempFolder folder;
  Options record = Headless(folder, "recorded");
  record.autoplay = true;
  // As late and as uneven as a person, so that it dies on its way.
  record.botReaction = 0.12;
  record.botNoise = 0.02;
  record.seed = 3;
  record.frames = 2500;
  record.adSeconds = 1;
  record.recordFile = folder.File("run.json");
  const Session original = RunSession(record);
  ASSERT_EQ(original.status, 0);
  const auto summary = nlohmann::json::parse(original.summary);
  ASSERT_GE(summary["revives"].get<int>(), 1) << original.summary;
  ASSERT_GE(summary["gameOvers"].get<int>(), 2);

  EXPECT_EQ(Slurp(folder.File("recorded/last-run.json")), Slurp(record.recordFile)) << "the last session is kept as well";

  Options replay = Headless(folder, "replayed");
  replay.replayFile = record.recordFile;
  const Session again = RunSession(replay);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.summary, original.summary);
  EXPECT_EQ(again.stateLines, original.stateLines);
  EXPECT_TRUE(HasLine(again, "replay: the same run as recorded"));
  EXPECT_FALSE(std::filesystem::exists(folder.File("replayed/last-run.json"))) << "a replay records nothing";
}

TEST(Replay, AnotherProgramOrAssetsIsSaid) {
  TempFolder folder;
  Options record = Headless(folder, "recorded");
  record.seed = 4;
  record.frames = 200;
  record.taps = {0.5, 0.9, 1.3};
  record.recordFile = folder.File("run.json");
  ASSERT_EQ(RunSession(record).status, 0);
  nlohmann::json j = nlohmann::json::parse(std::ifstream(record.recordFile));

  j["assets"] = "0000000000000000";
  j["program"] = "an-older-build";
  folder.Write("other.json", j.dump());
  Options replay = Headless(folder, "replayed");
  replay.replayFile = folder.File("other.json");
  const Session other = RunSession(replay);
  EXPECT_EQ(other.status, 0);
  EXPECT_TRUE(HasLine(other, "warning: replay: recorded with assets 0000000000000000, these are "));
  EXPECT_TRUE(HasLine(other, "warning: replay: recorded with program an-older-build, this is "));
  EXPECT_TRUE(HasLine(other, "replay: the same run as recorded")) << "the taps are all the same";
}

// Files the program wrote before its records were streamed (one JSON tree, keys in name order,
// floats widened to doubles) still load, and play the same run.
TEST(Replay, RecordsOfAnOlderBuildPlayTheSameRun) {
  const std::filesystem::path corpus = std::filesystem::path(PLIMBO_ASSETS_DIR) / "../tests/fuzz/corpus/replay_file";
  int played = 0;
  for (const char* name : {"older-build-taps.json", "older-build-bot-revive.json", "older-build-saved-scores.json"}) {
    TempFolder folder;
    Options replay = Headless(folder, "replayed");
    replay.replayFile = (corpus / name).string();
    const Session s = RunSession(replay);
    EXPECT_EQ(s.status, 0) << name;
    EXPECT_TRUE(HasLine(s, "replay: the same run as recorded")) << name;
    ++played;
  }
  EXPECT_EQ(played, 3);
}

// A hostile replay, each field wrong in turn: status 2, one error line that names the file and
// the problem, and nothing played. Runs under the sanitizers too, where a number converted out
// of its type's range or a stack overflow stops the test.
struct Hostile {
  const char* name;
  std::function<std::string(nlohmann::json)> text;  // from a valid record
  std::string says;
};

void PrintTo(const Hostile& c, std::ostream* out) { *out << c.name; }

class HostileReplay : public ::testing::TestWithParam<Hostile> {
 protected:
  static void SetUpTestSuite() {
    TempFolder folder;
    Options record = Headless(folder, "recorded");
    record.seed = 6;
    record.frames = 120;
    record.taps = {0.3, 0.6};
    record.recordFile = folder.File("run.json");
    ASSERT_EQ(RunSession(record).status, 0);
    base_ = nlohmann::json::parse(std::ifstream(record.recordFile));
  }
  static nlohmann::json base_;
};
nlohmann::json HostileReplay::base_;

// Sets one field and returns the record's text.
std::function<std::string(nlohmann::json)> With(std::string pointer, nlohmann::json value) {
  return [pointer, value](nlohmann::json j) {
    j[nlohmann::json::json_pointer(pointer)] = value;
    return j.dump();
  };
}
// The record with one field's value replaced by raw text.
std::function<std::string(nlohmann::json)> WithText(std::string pointer, std::string raw) {
  return [pointer, raw](nlohmann::json j) {
    j[nlohmann::json::json_pointer(pointer)] = "@@here@@";
    std::string text = j.dump();
    text.replace(text.find("\"@@here@@\""), 10, raw);
    return text;
  };
}
std::string Nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }
nlohmann::json Input(nlohmann::json fields) {
  nlohmann::json input = {{"t", 0.5}, {"kind", "down"}, {"x", 0.5}, {"y", 0.5}};
  input.update(fields);
  return input;
}

TEST_P(HostileReplay, IsOneErrorLineAndStatusTwo) {
  const Hostile& c = GetParam();
  TempFolder folder;
  const std::string file = folder.File("hostile.json");
  if (c.text) folder.Write("hostile.json", c.text(base_));
  Options replay = Headless(folder, "replayed");
  replay.replayFile = file;
  const Session s = RunSession(replay);
  EXPECT_EQ(s.status, 2);
  EXPECT_TRUE(s.summary.empty()) << "nothing is played";
  ASSERT_EQ(s.lines.size(), 1u) << (s.lines.empty() ? "no line" : s.lines.back());
  const std::string& line = s.lines[0];
  EXPECT_EQ(line.rfind("error: ", 0), 0u) << line;
  EXPECT_NE(line.find(file), std::string::npos) << line;
  EXPECT_NE(line.find(c.says), std::string::npos) << line;
  EXPECT_LT(line.size(), 400u) << "a bad value is named, not repeated";
}

const Hostile kHostile[] = {
    {"SavedEntryOfTheWrongType", With("/savedAtStart/HighScore", {{"int", "12"}}), "savedAtStart.HighScore: not {\"int\""},
    {"SavedEntryBeyondLongLong", With("/savedAtStart/HighScore", {{"int", 18446744073709551615ull}}), "savedAtStart.HighScore"},
    {"SavedEntryBeyondDouble", WithText("/savedAtStart/HighScore", R"({"float": 1e400})"), "number overflow"},
    {"SavedEntryTheGameDoesNotKeep", With("/savedAtStart/Coins", {{"int", 1}}), "savedAtStart.Coins: not an entry the game saves"},
    {"SavedScoresNotAnObject", With("/savedAtStart", nlohmann::json::array({1})), "savedAtStart: not an object"},
    {"FormatOfAnotherVersion", With("/format", 99), "not a replay of format 1"},
    {"FormatAsText", With("/format", "1"), "not a replay of format 1"},
    {"ProgramNotAText", With("/program", 7), "program: not a text"},
    {"SeedBelowZero", With("/seed", -1), "seed: not a whole number from 0 to 18446744073709551615"},
    {"SeedNotWhole", With("/seed", 1.5), "seed: not a whole number"},
    {"FramesBeyondLong", With("/frames", 1e300), "frames: not a whole number from 0 to 10000000"},
    {"FramesOfAnIdleDay", With("/frames", 60 * 60 * 60 * 24), "frames: 5184000, more than its inputs allow"},
    {"FramesBelowZero", With("/frames", -1), "frames: not a whole number"},
    {"SecondsOutOfRange", With("/seconds", 1e300), "seconds: not a number of seconds from 0 to 10000000"},
    {"SecondsAnArray", With("/seconds", nlohmann::json::array()), "seconds: not a number"},
    {"LanguageUnknown", With("/lang", "fr"), "lang: not \"ja\", \"en\" or empty"},
    {"CourseNotAnArray", With("/course", "L1_Drift"), "course: not an array"},
    {"CourseNameNotAText", With("/course", {5}), "course[0]: not a stage name"},
    {"FrameTimeOfNothing", With("/frameSeconds", {0}), "frameSeconds[0]: not a number of seconds from 0.0001 to 1"},
    {"FrameTimeTooLong", With("/frameSeconds", {0.01, 2}), "frameSeconds[1]"},
    {"UntilGameOverNotABool", With("/untilGameOver", "yes"), "untilGameOver: not true or false"},
    {"VideoNotAnObject", With("/video", 5), "video: not an object"},
    {"VideoSecondsBeyondFloat", With("/video/seconds", 1e300), "video.seconds: not a number of seconds from 0 to 600"},
    {"VideoSecondsBelowZero", With("/video/seconds", -1), "video.seconds"},
    {"VideoFlagNotABool", With("/video/instant", 1), "video.instant: not true or false"},
    {"InputsNotAnArray", With("/inputs", nlohmann::json::object()), "inputs: not an array"},
    {"InputNotAnObject", With("/inputs/0", 3), "inputs[0]: not an input"},
    {"InputTimeBeyondFloat", With("/inputs/1/t", 1e39), "inputs[1].t: not a number of seconds from 0 to 10000000"},
    {"InputTimeBelowZero", With("/inputs/0/t", -1), "inputs[0].t"},
    {"InputTimeAsText", With("/inputs/0/t", "0.5"), "inputs[0].t"},
    {"InputWithoutTime", With("/inputs/0", {{"kind", "down"}}), "inputs[0]: no time"},
    {"InputOfNoKnownKind", With("/inputs/0/kind", "jump"), "inputs[0].kind: not one of down, up,"},
    {"PositionBeyondFloat", With("/inputs/0/x", 1e39), "inputs[0].x: not a number from -100 to 100"},
    {"PositionNotANumber", With("/inputs/0/y", "a"), "inputs[0].y"},
    {"PointerBeyondInt", With("/inputs/0", Input({{"pointer", 2147483648ll}})), "inputs[0].pointer: not a whole number from 0 to 65535"},
    {"PointerBelowZero", With("/inputs/0", Input({{"pointer", -1}})), "inputs[0].pointer"},
    {"KeyBeyondInt", With("/inputs/0", Input({{"kind", "key"}, {"key", 2147483648ll}})), "inputs[0].key: not a whole number from 0 to 17"},
    {"KeyPastTheLast", With("/inputs/0", Input({{"kind", "key"}, {"key", 18}})), "inputs[0].key"},
    {"ModifierNotABool", With("/inputs/0", Input({{"kind", "key"}, {"alt", 1}})), "inputs[0].alt: not true or false"},
    {"WheelBeyondFloat", With("/inputs/0", Input({{"kind", "wheel"}, {"wheel", 1e39}})), "inputs[0].wheel"},
    {"StepBeyondLong", With("/states/0/step", 9223372036854775808ull), "states[0].step: not a whole number from 0 to 9223372036854775807"},
    {"StepNotWhole", With("/states/0/step", 1e19), "states[0].step"},
    {"StateNotAText", With("/states/0/state", 5), "states[0].state: not a text"},
    {"StateWithoutStep", With("/states/0", {{"state", "Play"}}), "states[0]: no \"step\""},
    {"SummaryNestedDeep", WithText("/summary", Nested(100000)), "nested deeper than 32 levels"},
    {"UnknownFieldNestedDeep", WithText("/extra", Nested(100000)), "extra"},
    {"SummaryOfTooManyValues", With("/summary", std::vector<int>(5000, 1)), "more than 4096 values"},
    // Stopped as the file is read, at 6,144 bytes as written, before the parser holds it all.
    {"HugeProgramText", With("/program", std::string(2 << 20, 'p')), "a text longer than 6144 bytes as written"},
    {"HugeNumber", WithText("/seconds", std::string(2 << 20, '1')), "a number longer than 6144 characters"},
    {"HugeInputText", With("/inputs/0", Input({{"kind", "text"}, {"text", std::string(5000, 't')}})), "inputs[0].text: a text of 5000 bytes"},
    {"HugeKey", With("/" + std::string(3000, 'k'), 1), "a key of 3000 bytes"},
    {"MissingInputs", [](nlohmann::json j) { j.erase("inputs"); return j.dump(); }, "a field is missing: \"inputs\""},
    {"TopLevelArray", [](nlohmann::json j) { return "[" + j.dump() + "]"; }, "not a JSON object"},
    {"CutShort", [](nlohmann::json j) { return j.dump().substr(0, 40); }, "is not JSON"},
    {"TrailingText", [](nlohmann::json j) { return j.dump() + " {}"; }, "is not JSON"},
    {"BrokenUtf8", [](nlohmann::json j) { std::string t = j.dump(); return t.replace(t.find("\"en\""), 4, "\"\xff\xfe\""); }, "is not JSON"},
    {"Absent", nullptr, "cannot read the replay"},
};
INSTANTIATE_TEST_SUITE_P(Fields, HostileReplay, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// Over 64 MiB a file is refused before it is read; a stream that cannot say its size first (a
// pipe, as from `--replay <(…)`) is read no further than that.
TEST(Replay, OverSixtyFourMebibytesIsRefused) {
  TempFolder folder;
  const std::string file = folder.File("big.json");
  folder.Write("big.json", "{");
  std::filesystem::resize_file(file, (std::uintmax_t{64} << 20) + 1);
  Options replay = Headless(folder, "replayed");
  replay.replayFile = file;
  const Session s = RunSession(replay);
  EXPECT_EQ(s.status, 2);
  ASSERT_EQ(s.lines.size(), 1u);
  EXPECT_EQ(s.lines[0], "error: the replay " + file + " is larger than 64 MiB (67108865 bytes)");

  const std::string pipe = folder.File("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The reader stops early: the writer then meets a closed pipe, which must not end the test.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  std::thread writer([&] {
    const int fd = open(pipe.c_str(), O_WRONLY);
    // An object that opens and then never ends: only the cap stops the reading.
    std::string chunk = "{" + std::string(1 << 16, ' ');
    for (ssize_t n = 0; fd >= 0 && written < (std::size_t{80} << 20) && (n = write(fd, chunk.data(), chunk.size())) > 0;) {
      written += static_cast<std::size_t>(n);
      chunk[0] = ' ';
    }
    if (fd >= 0) close(fd);
  });
  std::string error;
  try {
    RunRecord::Load(pipe);
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  writer.join();
  std::signal(SIGPIPE, previous);
  EXPECT_EQ(error, "the replay " + pipe + " is larger than 64 MiB");
}

// A replay's frames cost a headless replay whether anything happens in them or not: no more than
// reach its last input at its shortest frame time (a window's recording, with none, at 1 ms),
// then 216,000 with nothing done, and 10^7 at most in all. Frame times of powers of two keep the
// sums exact.
struct FramesCase {
  const char* name;
  std::vector<float> frameSeconds;
  std::vector<double> inputTimes;
  long allowed;
};

TEST(Replay, FramesReachNoFurtherThanTheInputsAndAnHourIdle) {
  const FramesCase cases[] = {
      {"no input", {1.0f / 64}, {}, 216'000},
      {"an input at 1 s, 64 frames a second", {1.0f / 64}, {0.5, 1.0}, 216'064},
      {"inputs out of order", {1.0f / 64}, {1.0, 0.5}, 216'064},
      {"frame times in turn: the shortest counts", {1.0f / 32, 1.0f / 128}, {1.0}, 216'128},
      {"a window's recording", {}, {2.0}, 218'000},
      {"never beyond ten million", {1.0f / 8192}, {10'000.0}, 10'000'000},
  };
  for (const FramesCase& c : cases) {
    RunRecord r;
    r.program = "test";
    r.frameSeconds = c.frameSeconds;
    for (double t : c.inputTimes) {
      platform::InputEvent e;
      e.time = t;
      r.AddInput(e);
    }
    for (const long frames : {c.allowed, c.allowed + 1}) {
      r.frames = frames;
      std::ostringstream text;
      r.Write(text);
      if (frames == c.allowed) {
        EXPECT_NO_THROW(RunRecord::Parse(text.str())) << c.name;
        continue;
      }
      try {
        RunRecord::Parse(text.str());
        ADD_FAILURE() << c.name << ": " << frames << " frames load";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("frames: "), std::string::npos) << c.name << ": " << e.what();
      }
    }
  }
}

// A text is bounded as the file spells it, before the parser holds it: at 6,144 bytes, room for
// 1,024 bytes written all as six-byte escapes, which still load.
TEST(Replay, ATextIsCutWhereItStandsJustPastAWholeTextOfEscapes) {
  for (const std::size_t bytes : {std::size_t{1024}, std::size_t{1025}}) {
    RunRecord r;
    r.program = std::string(bytes, '\x01');
    std::ostringstream text;
    r.Write(text);
    ASSERT_NE(text.str().find("\\u0001"), std::string::npos);
    if (bytes == 1024) {
      EXPECT_EQ(RunRecord::Parse(text.str()).program, r.program);
      continue;
    }
    try {
      RunRecord::Parse(text.str());
      ADD_FAILURE() << bytes << " bytes load";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("a text longer than 6144 bytes as written"), std::string::npos) << e.what();
    }
  }
}

TEST(Replay, RecordingOntoAFolderSaysSoAndClaimsNothing) {
  TempFolder folder;
  std::filesystem::create_directories(folder.File("out"));
  Options record = Headless(folder, "data");
  record.frames = 30;
  record.recordFile = folder.File("out");
  const Session s = RunSession(record);
  EXPECT_EQ(s.status, 1);
  int errors = 0;
  for (const std::string& line : s.lines) errors += line.rfind("error: ", 0) == 0;
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(HasLine(s, "error: cannot write the replay " + record.recordFile + ": ")) << s.lines.back();
  EXPECT_TRUE(std::filesystem::is_directory(record.recordFile));
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path() << " left behind";
  }
  EXPECT_TRUE(std::filesystem::exists(folder.File("data/last-run.json"))) << "the data folder's copy is still kept";
}

// A session's record is written beside the last one and then put in its place: a writer killed
// part way through (here by the file size limit, as by a crash or a full quota) leaves the last
// session's record whole.
TEST(Replay, AWriterKilledPartWayLeavesTheLastRecordWhole) {
  TempFolder folder;
  const std::string path = folder.File("last-run.json");
  RunRecord before;
  before.seed = 1;
  ASSERT_TRUE(before.Save(path));
  const std::string kept = Slurp(path);
  ASSERT_LT(kept.size(), 4096u);

  RunRecord longer;
  longer.seed = 2;
  for (int i = 0; i < 5000; ++i) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::PointerDown;
    e.time = i * 0.01;
    longer.AddInput(e);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
    longer.Save(path);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the writer was not stopped part way";
  EXPECT_EQ(Slurp(path), kept);
  EXPECT_EQ(RunRecord::Load(path).seed, 1u);
}

// Watching in a window: the viewer's own input plays nothing, a few keys and the pill skip, and
// what the record plays back goes through untouched.
TEST(Replay, TheViewersInputIsHeldBackAndOnlyTheSkipControlsAct) {
  EngineHarness h;
  bool skip = false;
  ReplayControls controls;
  controls.Attach(h.engine, skip);
  std::vector<platform::InputEvent> through;
  h.engine.AddEventFilter([&](const platform::InputEvent& e) {
    through.push_back(e);
    return false;
  });
  struct Case {
    const char* name;
    platform::InputEvent event;
    bool skips, passes;
  };
  auto press = [](platform::Vec2 canvas, bool replayed) {
    platform::InputEvent e;
    e.position = {canvas.x / platform::kCanvasWidth, canvas.y / platform::kCanvasHeight};
    e.replayed = replayed;
    return e;
  };
  auto key = [](platform::Key k, bool replayed) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::KeyDown;
    e.key = k;
    e.replayed = replayed;
    return e;
  };
  platform::InputEvent quit;
  quit.kind = platform::InputEvent::Kind::Quit;
  const Case cases[] = {
      {"a tap on the game", press({540, 800}, false), false, false},
      {"a tap on the skip pill", press({200, 1680}, false), true, false},
      {"Space", key(platform::Key::Space, false), false, false},
      {"Escape", key(platform::Key::Escape, false), true, false},
      {"S", key(platform::Key::S, false), true, false},
      {"a recorded tap", press({200, 1680}, true), false, true},
      {"a recorded Escape", key(platform::Key::Escape, true), false, true},
      {"closing the window", quit, false, true},
  };
  for (const Case& c : cases) {
    skip = false;
    through.clear();
    h.engine.QueueInput(c.event);
    h.Frames(1);
    EXPECT_EQ(skip, c.skips) << c.name;
    EXPECT_EQ(through.size(), c.passes ? 1u : 0u) << c.name;
  }
}

namespace {

// Which frame dispatched which event: events carry their number as their pointer.
struct Dispatched {
  int frame, id;
  bool operator==(const Dispatched&) const = default;
};

struct DispatchLog {
  explicit DispatchLog(EngineHarness& h) : h_(h) {
    filter_ = h.engine.AddEventFilter([this](const platform::InputEvent& e) {
      seen.push_back({frame, e.pointer});
      return true;
    });
  }
  ~DispatchLog() { h_.engine.RemoveEventFilter(filter_); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ++frame;
      h_.engine.Iterate();
    }
  }
  std::vector<Dispatched> seen;
  int frame = 0;

 private:
  EngineHarness& h_;
  int filter_ = 0;
};

platform::InputEvent Numbered(int id, double time) {
  platform::InputEvent e;
  e.pointer = id;
  e.time = time;
  return e;
}

}  // namespace

// The queue's order, as the frame loop has always kept it: undated events join the next frame,
// dated ones wait for the frame their time falls in; within a frame, by time, and equal times
// (a late event counts as the frame's start, as an undated one does) in the order queued. At 60
// frames a second, frame 1 spans 0 to 0.0167 s and frame 2 to 0.0333 s.
TEST(ReplayInput, QueuedEventsKeepTheirFrameAndOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, double>> queued;  // id, time
    std::vector<Dispatched> expected;
  };
  std::vector<Case> cases = {
      {"undated, in the next frame in order", {{1, -1}, {2, -1}}, {{1, 1}, {1, 2}}},
      {"dated, in its own frame", {{1, 0.06}, {2, -1}}, {{1, 2}, {4, 1}}},
      {"equal times in the order queued", {{1, 0.03}, {2, 0.03}, {3, 0.03}}, {{2, 1}, {2, 2}, {2, 3}}},
      {"queued out of time order", {{1, 0.1}, {2, 0.03}}, {{2, 2}, {6, 1}}},
      {"by time within one frame", {{1, 0.028}, {2, 0.02}}, {{2, 2}, {2, 1}}},
      {"late and undated in the order queued", {{1, 0.0}, {2, -1}, {3, 0.0}}, {{1, 1}, {1, 2}, {1, 3}}},
      {"undated before dated of the same frame", {{1, 0.01}, {2, -1}}, {{1, 2}, {1, 1}}},
  };
  // Many in one frame, dated and undated in turn: sorted without losing the queueing order.
  Case& many = cases.emplace_back(Case{"forty in one frame, dated and undated in turn", {}, {}});
  for (int id = 1; id <= 40; ++id) many.queued.emplace_back(id, id % 2 ? 0.01 : -1);
  for (int id = 2; id <= 40; id += 2) many.expected.push_back({1, id});
  for (int id = 1; id <= 40; id += 2) many.expected.push_back({1, id});
  for (const Case& c : cases) {
    EngineHarness h;
    DispatchLog log(h);
    for (const auto& [id, time] : c.queued) h.engine.QueueInput(Numbered(id, time));
    log.Frames(8);
    EXPECT_EQ(log.seen, c.expected) << c.name;
  }
}

// A long session's inputs, queued at once or handed over by a replay: each frame dispatches
// exactly those dated within it, in their order. With the queue walked whole every frame this
// would take minutes (10^5 inputs, 60,000 frames); it is the per-frame share that keeps it short.
TEST(ReplayInput, AHundredThousandInputsEachPlayInTheirOwnFrame) {
  constexpr int kInputs = 100000;
  TempFolder folder;
  RunRecord record;
  record.program = "test";
  for (int i = 0; i < kInputs; ++i) {
    // Now and then two of a frame recorded out of time order, as events dated before their
    // frame's start can be.
    const double t = 0.01 * (i % 1000 == 1 ? i - 1.6 : i) + 0.003;
    record.AddInput(Numbered(i % 65536, t));
  }
  ASSERT_TRUE(record.Save(folder.File("long.json")));
  const RunRecord loaded = RunRecord::Load(folder.File("long.json"));
  ASSERT_EQ(loaded.inputs.size(), static_cast<std::size_t>(kInputs));

  for (const bool replayed : {false, true}) {
    EngineHarness h;
    std::vector<double> times;
    long wrongFrame = 0;
    h.engine.AddEventFilter([&](const platform::InputEvent& e) {
      const double end = platform::Time::unscaledTime(), start = end - platform::Time::unscaledDeltaTime();
      if (!(e.time > start - 1e-9 && e.time <= end + 1e-9)) ++wrongFrame;
      times.push_back(e.time);
      return true;
    });
    if (replayed) {
      QueueRecordedInput(h.engine, loaded);
    } else {
      for (std::size_t i = 0; i < loaded.inputs.size(); ++i) h.engine.QueueInput(loaded.Input(i));
    }
    h.Frames(60 * 1001);
    ASSERT_EQ(times.size(), static_cast<std::size_t>(kInputs)) << (replayed ? "replayed" : "queued");
    EXPECT_EQ(wrongFrame, 0) << (replayed ? "replayed" : "queued");
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << "the frame puts its own in time order";
    h.engine.SetInputSource({});
  }
}

// What a session keeps: every press, release, key, text, wheel turn and focus change, pointer
// moves only while their pointer is pressed (drags), and the mouse's last move before a wheel
// turn (it scrolls what lies under the mouse); each as it was, through the file and back.
TEST(ReplayInput, ARecordingKeepsWhatCanChangeARunAndReadsBackTheSame) {
  using Kind = platform::InputEvent::Kind;
  EngineHarness h;
  RunRecord record;
  std::vector<platform::InputEvent> sent;
  auto send = [&](Kind kind, float x, int pointer = 0) {
    platform::InputEvent e;
    e.kind = kind;
    e.position = {x, 0.25f};
    e.pointer = pointer;
    e.time = 0.001 * static_cast<double>(sent.size() + 1);
    sent.push_back(e);
    return e;
  };
  {
    RunRecorder recorder(h.engine, record);
    const platform::InputEvent script[] = {
        send(Kind::PointerMove, 0.1f),       // a hover, dropped
        send(Kind::PointerDown, 0.2f),       // kept
        send(Kind::PointerMove, 0.3f),       // a drag, kept
        send(Kind::PointerUp, 0.3f),         // kept
        send(Kind::PointerMove, 0.4f),       // a hover, superseded
        send(Kind::PointerMove, 0.5f),       // the hover under the wheel turn, kept
        send(Kind::Wheel, 0),                // kept
        send(Kind::PointerMove, 0.6f, 3),    // a finger not down, dropped
        send(Kind::PointerDown, 0.7f, 3),    // kept
        send(Kind::FocusLost, 0),            // kept: and the finger is no longer down
        send(Kind::PointerMove, 0.8f, 3),    // dropped
        send(Kind::TextInput, 0),            // kept
        send(Kind::KeyDown, 0),              // kept
        send(Kind::Quit, 0),                 // ends the session, never replayed
    };
    for (platform::InputEvent e : script) {
      if (e.kind == Kind::Wheel) e.wheel = -2.5f;
      if (e.kind == Kind::TextInput) e.text = "モビット \"1\"\\";
      if (e.kind == Kind::KeyDown) {
        e.key = platform::Key::Return;
        e.alt = true;
      }
      h.engine.QueueInput(e);
    }
    h.Frames(2);
  }
  const std::vector<int> keptAt = {1, 2, 3, 5, 6, 8, 9, 11, 12};
  std::ostringstream text;
  record.Write(text);
  const RunRecord back = RunRecord::Parse(text.str());
  ASSERT_EQ(record.inputs.size(), keptAt.size());
  ASSERT_EQ(back.inputs.size(), keptAt.size());
  for (std::size_t i = 0; i < keptAt.size(); ++i) {
    for (const RunRecord* r : {static_cast<const RunRecord*>(&record), &back}) {
      const platform::InputEvent e = r->Input(i);
      platform::InputEvent want = sent[static_cast<std::size_t>(keptAt[i])];
      if (want.kind == Kind::Wheel) want.wheel = -2.5f;
      EXPECT_EQ(e.kind, want.kind) << i;
      EXPECT_EQ(e.time, want.time) << i;
      if (e.kind == Kind::PointerDown || e.kind == Kind::PointerUp || e.kind == Kind::PointerMove) {
        EXPECT_EQ(e.position.x, want.position.x) << i;
        EXPECT_EQ(e.position.y, want.position.y) << i;
        EXPECT_EQ(e.pointer, want.pointer) << i;
      }
      if (e.kind == Kind::Wheel) {
        EXPECT_EQ(e.wheel, -2.5f);
      }
      if (e.kind == Kind::TextInput) {
        EXPECT_EQ(e.text, "モビット \"1\"\\");
      }
      if (e.kind == Kind::KeyDown) {
        EXPECT_EQ(e.key, platform::Key::Return);
        EXPECT_TRUE(e.alt);
        EXPECT_FALSE(e.shift);
      }
    }
  }
}

// A run from the board, watched as its own session: the Game scene on the proof comes to what
// the proof claims, and the player's saved data is as it was, with nothing written beside it.
TEST(WatchRun, TheRunPlaysToItsClaimAndTheSavedDataStaysAsItWas) {
  TempFolder folder;
  // Played by the built-in player with a person's timing, its proof kept as the program keeps it.
  Options play = Headless(folder, "player");
  play.autoplay = true;
  play.seed = 3;
  play.botReaction = 0.12;
  play.botNoise = 0.02;
  play.untilGameOver = true;
  play.proofFile = folder.File("run.json");
  ASSERT_EQ(RunSession(play).status, 0);
  const RunProof proof = RunProof::Parse(Slurp(play.proofFile));
  RunProof other = proof;
  other.simulation = "sim-0000000000000000";
  folder.Write("other.json", other.Write());
  const std::string data = folder.File("data");
  std::filesystem::create_directories(data);
  {
    auto store = platform::SqliteStore::Open(data + "/store.sqlite");
    store->SetFloat("HighScore", 3);
    store->SetInt("IsFirstPlay", 0);
    issued_seeds::Add(*store, {{"seed1", 1001}, {"seed2", 1002}}, 5);
  }
  Options o = Headless(folder, "data");
  o.watchRunFile = folder.File("run.json");
  const Session s = RunSession(o);
  ASSERT_EQ(s.status, 0) << (s.lines.empty() ? "" : s.lines.back());
  const nlohmann::json summary = nlohmann::json::parse(s.summary);
  EXPECT_EQ(summary["state"], "GameOver");
  EXPECT_EQ(summary["score"].get<float>(), proof.score);
  EXPECT_EQ(summary["maxHeight"].get<float>(), proof.maxHeight);
  EXPECT_FALSE(HasLine(s, "warning:")) << "it went as the proof says";
  {
    auto store = platform::SqliteStore::Open(data + "/store.sqlite");
    EXPECT_EQ(store->GetFloat("HighScore"), 3);
    EXPECT_FALSE(store->Has(run_proofs::kBestRunKey));
    EXPECT_EQ(issued_seeds::Load(*store).size(), 2u) << "no issued seed was taken";
  }
  for (const char* file : {"last-run.json", "analytics.jsonl", "ranking.sqlite"}) {
    EXPECT_FALSE(std::filesystem::exists(data + "/" + file)) << file;
  }

  o.watchRunFile = folder.File("other.json");
  const Session refused = RunSession(o);
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(HasLine(refused, "error: the run proof " + o.watchRunFile +
                                   ": it was played on another version of the game (sim-0000000000000000)"));
  EXPECT_TRUE(refused.summary.empty());
}

// The replay reader's depth limit is 32 levels, the record's own object among them: a summary
// nested to exactly that is read, one level more is refused.
TEST_F(HostileReplay, ASummaryNestedToTheDepthLimitIsReadOneLevelMoreIsNot) {
  const std::string atLimit = WithText("/summary", Nested(31))(base_);
  EXPECT_NO_THROW(RunRecord::Parse(atLimit));
  const std::string beyond = WithText("/summary", Nested(32))(base_);
  try {
    RunRecord::Parse(beyond);
    ADD_FAILURE() << "33 levels were read";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("nested deeper than 32 levels"), std::string::npos) << e.what();
  }
}
