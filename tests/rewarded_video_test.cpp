/*
 * Checks how RewardVideoManager turns the video service's events into log lines and into the two
 * actions handed to ShowVideo. The harness shortens the times, creates a manager and, through
 * Ready, loads a video; tests then show it, step frames and compare the actions that ran. A load
 * must have finished before a show can play anything.
 */
#include <gtest/gtest.h>

#include "Harness.h"
#include "online/RewardVideoManager.h"
#include "platform/services/RewardedVideo.h"

using namespace platform;

namespace {

// A manager over the stand-in facility, loading in 0.1 s and playing for 0.5 s.
struct VideoHarness : EngineHarness {
  // With frames of 0.05 s the load takes about 2 frames and the video about 10, so the waits of 4
  // and 13 leave some spare.
  VideoHarness() : EngineHarness(0.05f) {
    auto& settings = engine.services().rewardedVideo->settings();
    settings.loadSeconds = 0.1f;
    settings.videoSeconds = 0.5f;
    manager = &scene().CreateObject("RewardVideoManager").AddComponent<RewardVideoManager>();
    Frames(1);
  }
  void Ready() {
    manager->loadVideo();
    Frames(4);
    ASSERT_TRUE(manager->CheckVideo());
  }
  RewardedVideo& video() { return *engine.services().rewardedVideo; }
  // The scene owns the manager; the pointer is dead once its object is removed.
  RewardVideoManager* manager;
  std::vector<std::string> ran;
};

}  // namespace

TEST(RewardVideo, AVideoWatchedToTheEndRunsFinishThenFailedOnClose) {
  VideoHarness h;
  h.Ready();
  EXPECT_EQ(h.log.Count("Prepare Success : sample-rewarded"), 1);
  h.manager->ShowVideo([&] { h.ran.push_back("finish"); }, [&] { h.ran.push_back("failed"); });
  EXPECT_EQ(h.video().state(), RewardedVideo::State::Playing);
  // 9 frames are 0.45 s, just short of the 0.5 s video; 4 more reach 0.65 s.
  h.Frames(9);
  EXPECT_TRUE(h.ran.empty()) << "nothing before the end";
  h.Frames(4);
  // The failed action runs on closing even after a full watch, so it does not by itself mean that
  // the reward was missed.
  EXPECT_EQ(h.ran, (std::vector<std::string>{"finish", "failed"}));
  const std::vector<std::string> order = {"Pushed load", "Prepare Success : sample-rewarded", "Pushed show", "Show",
                                          "Finished Playing : sample-rewarded", "Failed Playing : sample-rewarded"};
  EXPECT_EQ(h.log.lines, order);
}

TEST(RewardVideo, ClosingEarlyOrFailingToPlayRunsOnlyTheFailedAction) {
  for (bool failPlay : {false, true}) {
    VideoHarness h;
    h.video().settings().failPlay = failPlay;
    h.Ready();
    h.manager->ShowVideo([&] { h.ran.push_back("finish"); }, [&] { h.ran.push_back("failed"); });
    h.Frames(2);
    if (!failPlay) {
      // The close control, top right of the reference canvas.
      h.Send(InputEvent::Kind::PointerDown, {900, 1740});
    }
    h.Frames(4);
    // A playback failure runs the failed action once and the close that follows runs it again, so
    // that action has to bear being called twice.
    const std::vector<std::string> expected = failPlay ? std::vector<std::string>{"failed", "failed"}
                                                       : std::vector<std::string>{"failed"};
    EXPECT_EQ(h.ran, expected) << (failPlay ? "failed playing, then close" : "closed early");
  }
}

TEST(RewardVideo, ShowingWithNothingReadyRunsNothingAndTheNextShowReplacesTheActions) {
  VideoHarness h;
  // These actions never run, not even when a later video plays, because the next ShowVideo
  // replaces them. The null failed action must also be tolerated when that video closes.
  h.manager->ShowVideo([&] { h.ran.push_back("old"); }, nullptr);
  EXPECT_EQ(h.log.Count("is not loaded"), 1);
  EXPECT_EQ(h.log.Count("Show"), 0);
  h.Ready();
  h.manager->ShowVideo([&] { h.ran.push_back("new"); }, nullptr);
  h.Frames(14);
  EXPECT_EQ(h.ran, (std::vector<std::string>{"new"}));
}

TEST(RewardVideo, AFailedLoadIsLoggedWithItsCode) {
  VideoHarness h;
  h.video().settings().failLoad = true;
  h.manager->loadVideo();
  h.Frames(4);
  EXPECT_FALSE(h.manager->CheckVideo());
  EXPECT_EQ(h.log.Count("Prepare Failure : 3"), 1);
}

TEST(RewardVideo, OnlyTheFirstLiveManagerIsTheInstanceAndAGoneOneHearsNothing) {
  VideoHarness h;
  auto& second = h.scene().CreateObject("Another").AddComponent<RewardVideoManager>();
  EXPECT_EQ(RewardVideoManager::Instance(), h.manager);
  h.manager->loadVideo();
  // Removed while its load is still under way, before a frame has passed. The one success line
  // then comes through the second manager, although Instance does not pass to it and stays null.
  h.scene().Remove(h.manager->gameObject());
  h.Frames(5);
  EXPECT_EQ(RewardVideoManager::Instance(), nullptr);
  EXPECT_EQ(h.log.Count("Prepare Success : sample-rewarded"), 1) << "the newer manager's handlers took over";
  (void)second;
}
