#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "GameHarness.h"
#include "online/SNSShare.h"
#include "online/UIShareButton.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/ui/EventSystem.h"
#include "save/SaveDataManager.h"
#include "score/ScoreManager.h"

using namespace platform;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps every share together with the bytes its picture file held at that moment, which is what
// a real share sheet would have read.
class RecordingShare : public NativeShare {
 public:
  struct Shared {
    ShareRequest request;
    std::string picture;
  };
  explicit RecordingShare(std::vector<Shared>& sink) : sink_(sink) {}
  void Share(const ShareRequest& request) override {
    sink_.push_back({request, request.imagePath ? ReadFile(*request.imagePath) : std::string()});
  }

 private:
  std::vector<Shared>& sink_;
};

// Made before the scene, which reads both as it loads.
struct ShareSetup {
  TempFolder folder{"plimbo-share"};
  std::vector<RecordingShare::Shared> shared;
};

// The Game scene with a data folder of its own and the shares recorded. The screenshot check
// runs on a worker in real time, so these frames leave it a little real time each.
struct ShareHarness : ShareSetup, GameHarness {
  ShareHarness()
      : GameHarness([this](Services& services) {
          services.dataFolder = folder.path();
          services.share = std::make_unique<RecordingShare>(shared);
        }) {}

  void RealFrame() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Frames(1);
  }
  // Frames until `done` holds or `seconds` of real time have passed; whether it held.
  template <class Fn>
  bool FramesUntil(Fn done, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      RealFrame();
    }
    return true;
  }
  std::string Screenshot() const { return folder.File("screenshot.png"); }
  UIShareButton& ShareButton(const char* canvas) {
    GameObject* o = Part(canvas, canvas == std::string("TitleCanvas") ? "TitlePanel/ShareButton" : "ShareButton");
    return *o->GetComponent<UIShareButton>();
  }
};

}  // namespace

struct TextCase {
  float score;
  bool japanese;
  const char* text;
};

class ShareText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ShareText, ScoreToTheNearestWholeThenLinkThenHashtags) {
  const TextCase& c = GetParam();
  EXPECT_EQ(ComposeShareText(c.score, c.japanese, "https://example.com/p"), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    JapaneseAndEnglish, ShareText,
    ::testing::Values(TextCase{12, true, "Plimboで12点取った! 超えられる？ https://example.com/p #Plimbo #tovik"},
                      TextCase{12, false, "On Plimbo, My score is 12! Can you beat this? https://example.com/p #Plimbo #tovik"},
                      TextCase{7.4f, true, "Plimboで7点取った! 超えられる？ https://example.com/p #Plimbo #tovik"},
                      TextCase{2.5f, false, "On Plimbo, My score is 3! Can you beat this? https://example.com/p #Plimbo #tovik"},
                      TextCase{0.49f, false, "On Plimbo, My score is 0! Can you beat this? https://example.com/p #Plimbo #tovik"}));

TEST(ShareText, TheStoreLinkComesFromItsSettingWhenThatIsAWebLink) {
  ScopedEnv env({"PLIMBO_STORE_LINK"});
  LogCapture log;
  EXPECT_EQ(StorePageLinkSetting(), kDefaultStorePageLink);
  setenv("PLIMBO_STORE_LINK", "https://store.example/plimbo", 1);
  EXPECT_EQ(StorePageLinkSetting(), "https://store.example/plimbo");
  setenv("PLIMBO_STORE_LINK", "javascript:alert(1)", 1);
  EXPECT_EQ(StorePageLinkSetting(), kDefaultStorePageLink);
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(Share, BestShotWithoutAScreenshotSharesNothingAfterTwoSeconds) {
  ShareHarness h;
  const auto start = std::chrono::steady_clock::now();
  h.ShareButton("ResultCanvas").ShareBestShot();
  ASSERT_TRUE(h.FramesUntil([&] { return h.log.Contains("not fount screenshot"); }));
  // A lower bound only: the wait may take longer on a busy machine, never less than its 2 s.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(h.shared.empty());
  EXPECT_EQ(h.log.Count("not fount screenshot"), 1);
  EXPECT_EQ(h.log.Count("found screenshot"), 0);
}

TEST(Share, AScreenshotThatAppearsDuringTheWaitIsSharedWithTheLastRunsScore) {
  ShareHarness h;
  SaveDataManager::PreviousScore(41);
  SaveDataManager::HighScore(90);
  h.ShareButton("ResultCanvas").ShareBestShot();
  h.ShareButton("ResultCanvas").ShareBestShot();
  for (int i = 0; i < 5; ++i) h.RealFrame();
  ASSERT_TRUE(h.shared.empty());
  h.folder.Write("screenshot.png", "picture");
  ASSERT_TRUE(h.FramesUntil([&] { return h.shared.size() == 2; }));
  // Two presses, two shares, each of the file on disk.
  for (const auto& s : h.shared) {
    EXPECT_EQ(s.request.text, ComposeShareText(41, false, kDefaultStorePageLink));
    EXPECT_EQ(s.request.imagePath, h.Screenshot());
    EXPECT_FALSE(s.request.link);
  }
  EXPECT_EQ(h.log.Count("found screenshot"), 2);
}

// A picture that reaches the disk late in the wait, 1.5 s on, is still the one shared.
TEST(Share, APictureThatAppearsLateInTheTwoSecondWaitIsStillShared) {
  ShareHarness h;
  SaveDataManager::PreviousScore(7);
  const auto start = std::chrono::steady_clock::now();
  h.ShareButton("ResultCanvas").ShareBestShot();
  ASSERT_TRUE(h.FramesUntil([&] { return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(1500); }));
  h.folder.Write("screenshot.png", "picture");
  ASSERT_TRUE(h.FramesUntil([&] { return !h.shared.empty() || h.log.Contains("not fount screenshot"); }));
  ASSERT_EQ(h.shared.size(), 1u) << "the wait ended before 2 s";
  EXPECT_EQ(h.shared[0].request.text, ComposeShareText(7, false, kDefaultStorePageLink));
}

// The title's Share tells the best score, the result screen's the run just played.
TEST(Share, TheTitleSharesTheBestAndTheResultScreenTheLastRun) {
  struct Case {
    const char* canvas;
    float expected;
  };
  for (const Case& c : {Case{"TitleCanvas", 90}, Case{"ResultCanvas", 41}}) {
    ShareHarness h;
    SaveDataManager::PreviousScore(41);
    SaveDataManager::HighScore(90);
    h.folder.Write("screenshot.png", "picture");
    UIShareButton& button = h.ShareButton(c.canvas);
    if (c.canvas == std::string("TitleCanvas")) button.ShareThisScreen();
    else button.ShareBestShot();
    ASSERT_TRUE(h.FramesUntil([&] { return !h.shared.empty(); })) << c.canvas;
    EXPECT_EQ(h.shared[0].request.text, ComposeShareText(c.expected, false, kDefaultStorePageLink)) << c.canvas;
  }
}

TEST(Share, AFailingCheckEndsTheShareWithOneErrorLine) {
  ShareHarness h;
  // A folder name longer than any file system allows: the test itself fails, not just misses.
  h.engine.services().dataFolder = h.folder.path() + "/" + std::string(300, 'x');
  h.ShareButton("ResultCanvas").ShareBestShot();
  ASSERT_TRUE(h.FramesUntil([&] { return h.log.Contains("error: "); }));
  for (int i = 0; i < 3; ++i) h.RealFrame();
  EXPECT_TRUE(h.shared.empty());
  int errors = 0;
  for (const auto& l : h.log.lines) errors += l.starts_with("error: ");
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(h.log.Contains("not fount screenshot"));
}

TEST(Share, AShareWhoseSceneIsGoneEndsQuietly) {
  ShareHarness h;
  h.folder.Write("screenshot.png", "picture");
  h.ShareButton("ResultCanvas").ShareBestShot();
  h.engine.ReloadScene();
  for (int i = 0; i < 20; ++i) h.RealFrame();
  EXPECT_TRUE(h.shared.empty());
  EXPECT_FALSE(h.log.Contains("screenshot"));
}

// A headless backend whose captures are written some frames late, as when the picture is encoded
// off the main thread: a share must wait for its own capture, not take the file already there.
class SlowCaptureBackend : public HeadlessBackend {
 public:
  SlowCaptureBackend() : HeadlessBackend(1.0f / 60.0f, MakeSdlOffscreen()) {}
  bool WantsDraw(bool captureWaiting) const override {
    if (!captureWaiting) return false;
    if (++waited_ <= kLateFrames) return false;
    waited_ = 0;
    return true;
  }
  static constexpr int kLateFrames = 8;

 private:
  mutable int waited_ = 0;
};

// The Game scene on the slow-capture backend, with a data folder and the shares recorded.
struct SlowCaptureGame {
  SlowCaptureGame() {
    engine.services().assets = std::make_unique<AssetStore>(PLIMBO_ASSETS_DIR);
    engine.services().dataFolder = folder.path();
    engine.services().share = std::make_unique<RecordingShare>(shared);
    RegisterGameContent(engine);
    engine.LoadScene("Game");
    SaveDataManager::IsFirstPlay(false);
  }
  // Frames, with a little real time each for the workers, until `done` holds (at most 5 s).
  template <class Fn>
  bool frames(Fn done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      engine.Iterate();
    }
    return done();
  }

  LogCapture log;
  TempFolder folder{"plimbo-share"};
  std::vector<RecordingShare::Shared> shared;
  SlowCaptureBackend backend;
  Engine engine{backend};
  const std::string screenshot = folder.File("screenshot.png");
};

TEST(Share, ThisScreenRightAfterAGameOverSharesTheNewCaptureNotTheOldFile) {
  SlowCaptureGame g;
  Engine& engine = g.engine;
  auto& shared = g.shared;
  const std::string& screenshot = g.screenshot;
  auto frames = [&](auto done) { return g.frames(done); };

  // A run that ends at once: the player far below the view.
  engine.Iterate();
  InputEvent tap;
  tap.position = {0.5f, 0.42f};
  engine.QueueInput(tap);
  engine.Iterate();
  GameObject& player = *engine.scene().FindWithTag("Player");
  player.transform().setPosition({0, -50, 0});
  ASSERT_TRUE(frames([&] { return GameManager::Instance()->GetCurrentState() == GameState::GameOver; }));
  ASSERT_TRUE(frames([&] { return std::filesystem::exists(screenshot); }));
  const std::string atGameOver = ReadFile(screenshot);

  engine.ReloadScene();
  engine.Iterate();
  ASSERT_TRUE(QueueClick(engine, "TitleCanvas/TitlePanel/ShareButton"));
  ASSERT_TRUE(frames([&] { return !shared.empty(); }));
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].request.imagePath, screenshot);
  // Compared as flags: a failure should not print two pictures byte by byte.
  EXPECT_TRUE(shared[0].picture != atGameOver) << "the share took the file the game over left";
  EXPECT_EQ(shared[0].picture.substr(1, 3), "PNG");
  EXPECT_TRUE(shared[0].picture == ReadFile(screenshot)) << "the share did not wait for its own capture";
}

// The result screen's Share, pressed at the moment the screen comes up, shares this run's
// picture, taken at its game over, never the file the run before left.
TEST(Share, TheResultScreensShareRightAfterAGameOverWaitsForThisRunsPicture) {
  SlowCaptureGame g;
  Engine& engine = g.engine;
  auto& shared = g.shared;
  const std::string& screenshot = g.screenshot;
  auto frames = [&](auto done) { return g.frames(done); };
  auto dieWith = [&](float score) {
    engine.Iterate();
    InputEvent tap;
    tap.position = {0.5f, 0.42f};
    engine.QueueInput(tap);
    engine.Iterate();
    ScoreManager::Instance()->AddScore(score);
    engine.scene().FindWithTag("Player")->transform().setPosition({0, -50, 0});
    return frames([&] { return GameManager::Instance()->GetCurrentState() == GameState::GameOver; });
  };

  ASSERT_TRUE(dieWith(3));
  // Taken at the game over: on disk within 40 frames (two thirds of a second, however slowly this
  // backend draws), not after the result screen's second.
  for (int i = 0; i < 40 && !std::filesystem::exists(screenshot); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    engine.Iterate();
  }
  ASSERT_TRUE(std::filesystem::exists(screenshot)) << "the picture waited for the result screen";
  const std::string first = ReadFile(screenshot);

  engine.ReloadScene();
  ASSERT_TRUE(dieWith(9));
  ASSERT_TRUE(QueueClick(engine, "ResultCanvas/ShareButton"));
  ASSERT_TRUE(frames([&] { return !shared.empty(); }));
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_TRUE(shared[0].picture != first) << "the share took the picture of the run before";
  EXPECT_EQ(shared[0].picture.substr(1, 3), "PNG");
  EXPECT_TRUE(shared[0].picture == ReadFile(screenshot)) << "the share did not wait for this run's picture";
}

TEST(Share, APressOnAShareButtonNeverFlapsOrStartsTheRun) {
  ShareHarness h;
  SaveDataManager::IsFirstPlay(false);
  int taps = 0;
  const platform::Subscription counting = h.input().Subscribe([&taps] { ++taps; });
  ASSERT_TRUE(QueueClick(h.engine, "TitleCanvas/TitlePanel/ShareButton"));
  h.Frames(1);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(h.state(), GameState::Start);

  h.Tap();
  ASSERT_EQ(h.state(), GameState::Play);
  ASSERT_EQ(taps, 1);
  // The title is still fading out, but its buttons are no longer the player's: a press where the
  // share button is drawn is the run's tap, and shares nothing.
  const int shares = h.log.Count("captured");
  ASSERT_TRUE(QueueClick(h.engine, "TitleCanvas/TitlePanel/ShareButton"));
  h.Frames(1);
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(h.log.Count("captured"), shares);
}
