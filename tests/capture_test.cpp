#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "GameHarness.h"
#include "platform/engine/CaptureWriter.h"

using namespace platform;

namespace {

// A whole PNG: its signature first and its closing IEND chunk last.
bool IsCompletePng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string signature = "\x89PNG\r\n\x1a\n";
  return bytes.size() > 20 && bytes.compare(0, signature.size(), signature) == 0 &&
         bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
}

// Runs frames until the callback has come, giving the worker a moment between them; nothing here
// asserts how long that takes.
void FramesUntil(EngineHarness& h, const bool& flag) {
  for (int n = 0; !flag && n < 5000; ++n) {
    h.Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

TEST(ScreenCapture, TheFileAppearsWholeAndTheCallbackFollowsOnTheMainThread) {
  TempFolder folder;
  GameHarness h;
  const std::string path = folder.File("screenshot.png");
  bool called = false, ok = false, existedAtCallback = false;
  std::thread::id thread;
  h.engine.RequestCapture(path, [&](bool result) {
    called = true;
    ok = result;
    thread = std::this_thread::get_id();
    existedAtCallback = IsCompletePng(path);
  });
  h.Frames(1);
  EXPECT_FALSE(called) << "the callback waits for the worker, at the earliest for the next frame";
  FramesUntil(h, called);
  ASSERT_TRUE(called);
  EXPECT_TRUE(ok);
  EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_TRUE(existedAtCallback) << "the file is complete when its callback runs";
  EXPECT_FALSE(std::filesystem::exists(CaptureWriter::TemporaryPath(path)));
}

TEST(ScreenCapture, CapturesToOnePathLandInOrderAndFailuresAreReported) {
  TempFolder folder;
  GameHarness h;
  std::vector<std::string> outcomes;
  const std::string path = folder.File("shot.png");
  for (const std::string& to : {path, folder.File("missing/folder/shot.png"), path}) {
    h.engine.RequestCapture(to, [&outcomes, to](bool ok) { outcomes.push_back((ok ? "ok " : "failed ") + to); });
  }
  h.Frames(1);
  h.engine.FinishCaptures();
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0], "ok " + path);
  EXPECT_EQ(outcomes[1], "failed " + folder.File("missing/folder/shot.png"));
  EXPECT_EQ(outcomes[2], "ok " + path);
  EXPECT_TRUE(h.log.Contains("cannot write the screen capture " + folder.File("missing/folder/shot.png")));
  EXPECT_TRUE(IsCompletePng(path));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";
}

TEST(ScreenCapture, AnEngineThatEndsWithACaptureUnderWayStillLeavesTheWholeFile) {
  TempFolder folder;
  const std::string path = folder.File("screenshot.png");
  {
    GameHarness h;
    h.engine.RequestCapture(path);
    h.Frames(1);
  }
  EXPECT_TRUE(IsCompletePng(path));
}

TEST(ScreenCapture, ABackendThatCannotDrawFailsEveryCaptureWithoutAFile) {
  TempFolder folder;
  HeadlessBackend blind;
  LogCapture log;
  Engine engine(blind);
  bool called = false, ok = true;
  engine.RequestCapture(folder.File("x.png"), [&](bool result) {
    called = true;
    ok = result;
  });
  engine.Iterate();
  EXPECT_TRUE(called);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(std::filesystem::exists(folder.File("x.png")));
  EXPECT_FALSE(std::filesystem::exists(CaptureWriter::TemporaryPath(folder.File("x.png"))));
}
