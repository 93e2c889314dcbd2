#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Harness.h"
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

  const RunRecord kept = RunRecord::Load(folder.File("recorded/last-run.json"));
  EXPECT_EQ(kept.ToJson(), RunRecord::Load(record.recordFile).ToJson()) << "the last session is kept as well";

  Options replay = Headless(folder, "replayed");
  replay.replayFile = record.recordFile;
  const Session again = RunSession(replay);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.summary, original.summary);
  EXPECT_EQ(again.stateLines, original.stateLines);
  EXPECT_TRUE(HasLine(again, "replay: the same run as recorded"));
  EXPECT_FALSE(std::filesystem::exists(folder.File("replayed/last-run.json"))) << "a replay records nothing";
}

TEST(Replay, AnotherProgramOrAssetsIsSaidAndBrokenRecordsAreRefused) {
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

  struct Broken {
    const char* name;
    std::string text;
    const char* says;
  };
  nlohmann::json noInputs = j;
  noInputs.erase("inputs");
  nlohmann::json badTime = j;
  badTime["inputs"][0]["t"] = -1;
  nlohmann::json badFormat = j;
  badFormat["format"] = 99;
  const Broken cases[] = {
      {"notjson.json", "{\"format\": 1, ", "is not JSON"},
      {"noinputs.json", noInputs.dump(), "a field is missing"},
      {"badtime.json", badTime.dump(), "an input of no known kind or time"},
      {"format.json", badFormat.dump(), "not a replay of format 1"},
      {"absent.json", "", "cannot read the replay"},
  };
  for (const Broken& c : cases) {
    if (!c.text.empty()) folder.Write(c.name, c.text);
    replay.replayFile = folder.File(c.name);
    const Session s = RunSession(replay);
    EXPECT_EQ(s.status, 2) << c.name;
    EXPECT_TRUE(s.summary.empty()) << c.name;
    EXPECT_TRUE(HasLine(s, c.says)) << c.name;
  }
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
