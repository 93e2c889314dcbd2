#include <gtest/gtest.h>

#include "FakeBackend.h"
#include "GameHarness.h"
#include "flow/PauseManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "flow/ReviveManager.h"
#include "input/InputController.h"
#include "session/RunSession.h"
#include "stage/StageManager.h"

using platform::Time;

TEST(GameFlow, StartsHangingAndTheFirstTapPlaysAndFlapsOnce) {
  GameHarness h;
  EXPECT_EQ(h.state(), GameState::Start);
  EXPECT_FALSE(h.body().simulated());
  const float y0 = h.playerObject().transform().position().y;
  h.Frames(30);
  EXPECT_FLOAT_EQ(h.playerObject().transform().position().y, y0) << "the player hangs until the first tap";

  h.Tap();
  EXPECT_EQ(h.state(), GameState::Play);
  EXPECT_TRUE(h.body().simulated());
  // The start listener must be gone after its one tap, or later taps would ask for Play again.
  // Jump must be registered exactly once, since a second registration would flap twice per tap.
  EXPECT_EQ(h.input().Count(&h.gm(), "StartToPlayTranslateAction"), 0u);
  EXPECT_EQ(h.input().Count(&h.player(), "Jump"), 1u);
  EXPECT_GT(h.playerObject().transform().position().y, y0);

  h.Frames(20);
  h.Tap();
  EXPECT_EQ(h.state(), GameState::Play);
  EXPECT_EQ(h.log.Count("Play"), 1) << "the next tap only flaps";
}

TEST(GameFlow, EveryStateChangeWritesOneLineWithItsName) {
  GameHarness h;
  h.Tap();
  h.gm().Pause();
  h.Tap();
  h.LiftCameraAway();
  h.Frames(3);  // out of view, the flag, then the game over
  EXPECT_EQ(h.log.Count("Start"), 1);
  // One line for the first tap and one for the tap that resumes from the pause.
  EXPECT_EQ(h.log.Count("Play"), 2);
  EXPECT_EQ(h.log.Count("Pause"), 1);
  EXPECT_EQ(h.log.Count("GameOver"), 1);
  EXPECT_EQ(h.log.Count("Previos Score : 0.00m"), 1);
  EXPECT_EQ(h.log.Count("High Score : 0.00m"), 1);
  h.engine.ReloadScene();
  h.Frames(1);
  EXPECT_EQ(h.log.Count("Start"), 2) << "a reload starts a new driver";
}

TEST(GameFlow, TheGameOverFlagIsTakenOnlyInPlay) {
  GameHarness h;
  h.LiftCameraAway();
  h.Frames(5);
  EXPECT_TRUE(h.gm().gameoverManager->isGameOver());
  EXPECT_EQ(h.state(), GameState::Start) << "a raised flag does nothing outside Play";
  // The flag was raised back in Start and stays up, so entering Play is enough to end the run.
  h.Tap();
  h.Steps(1);
  EXPECT_EQ(h.log.Count("GameOver"), 1) << "taken in the first step of Play";
}

TEST(GameFlow, PlayTimeIsSentInWholeSecondsTruncated) {
  struct Case {
    float playTime;
    long long sent;
  };
  // The steps until the game over is taken add up to 0.06 s; the cases leave room for that.
  for (const Case c : {Case{12.9f, 12}, Case{0.4f, 0}, Case{1.0f, 1}, Case{2.93f, 2}}) {
    GameHarness h;
    h.Tap();
    // Set after the tap, so only the steps up to the game over add to it: 2.93 becomes at most
    // 2.99 and is sent as 2, where rounding would send 3.
    h.gm().playTime = c.playTime;
    h.LiftCameraAway();
    h.Frames(3);
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0].name, "GamePlay");
    // std::get throws if the value was stored as another type, so this also pins the event's
    // integer type.
    EXPECT_EQ(std::get<long long>(h.events[0].values.at("playTime")), c.sent) << c.playTime;
  }
}

TEST(GameFlow, PlayTimeCountsOnlyInPlay) {
  GameHarness h(0.1f);
  h.Frames(10);
  EXPECT_FLOAT_EQ(h.gm().playTime, 0);
  h.Tap();
  h.Frames(9);
  // The tap's own frame counts too: 0.1 s for it and 9 times 0.1 s after it.
  EXPECT_NEAR(h.gm().playTime, 1.0f, 1e-4);
  h.gm().Pause();
  h.Frames(10);
  EXPECT_NEAR(h.gm().playTime, 1.0f, 1e-4);
}

// Hours into a session a frame's time is still counted in full, not rounded to the total's precision.
TEST(GameFlow, PlayTimeDoesNotDriftAfterLongPlay) {
  GameHarness h(0.1f);
  h.Tap();
  h.Frames(1);
  h.gm().playTime = 65000;
  h.Frames(5);
  // Floats near 65000 are 1/256 apart, so a float total would take each 0.1 as 26/256 and end near
  // 65000.508, far outside this tolerance.
  EXPECT_NEAR(h.gm().playTime, 65000.5, 1e-6);
}

TEST(GameFlow, PauseFreezesAndTheTapThatResumesAlsoFlaps) {
  GameHarness h;
  h.Tap();
  h.Frames(40);  // falling by now
  // The upward speed checked after the resume proves a flap only if the body was falling before
  // the pause.
  ASSERT_LT(h.body().velocity().y, 0);
  h.gm().Pause();
  EXPECT_EQ(h.state(), GameState::Pause);
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_FALSE(h.player().canMove);
  const float y = h.playerObject().transform().position().y;
  h.Frames(30);
  EXPECT_FLOAT_EQ(h.playerObject().transform().position().y, y) << "time stands still";

  h.Press();
  h.engine.Iterate();
  EXPECT_EQ(h.state(), GameState::Play);
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_TRUE(h.player().canMove);
  EXPECT_EQ(h.input().Count(&h.gm(), "Resume"), 0u);
  EXPECT_GT(h.body().velocity().y, 0) << "the resuming tap flapped";
}

TEST(GameFlow, WhilePausedTheFallDoesNotEndTheRunUntilResumed) {
  GameHarness h;
  h.Tap();
  h.gm().Pause();
  h.LiftCameraAway();
  h.Frames(5);
  EXPECT_FALSE(h.player().isOutOfScreen()) << "the screen-out test is off while paused";
  h.Tap();
  h.Frames(3);
  EXPECT_EQ(h.log.Count("GameOver"), 1);
}

TEST(GameFlow, ReviveRestoresPlayerCameraAndListeners) {
  GameHarness h;
  h.Tap();
  h.playerObject().transform().setPosition({0.4f, 10, 0});
  // Called directly, without a game over state, to drop the Jump listener that the revive has to
  // put back once.
  h.player().OnGameOver();
  EXPECT_EQ(h.input().Count(&h.player(), "Jump"), 0u);
  h.gm().Revive();
  EXPECT_EQ(h.state(), GameState::Revive);
  EXPECT_FALSE(h.gm().gameoverManager->isGameOver());
  const platform::Vec3 p = h.playerObject().transform().position();
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_FLOAT_EQ(p.y, 7);
  EXPECT_FLOAT_EQ(h.cameraObject().transform().position().y, 8.7f);
  EXPECT_FALSE(h.body().simulated());
  EXPECT_EQ(h.input().Count(&h.player(), "Jump"), 1u);
  h.Frames(20);
  EXPECT_FLOAT_EQ(h.playerObject().transform().position().y, 7) << "hangs until the next tap";
  h.Tap();
  EXPECT_EQ(h.state(), GameState::Play);
  EXPECT_EQ(h.input().Count(&h.gm(), "StartToPlayTranslateAction"), 0u);
  EXPECT_GT(h.body().velocity().y, 0);
}

TEST(GameFlow, InstanceFollowsASceneReload) {
  GameHarness h;
  // A Ref goes empty when its object is destroyed, so the old driver can be tested after the
  // reload, where a raw pointer would dangle.
  platform::Ref<GameManager> before(GameManager::Instance());
  h.engine.ReloadScene();
  h.Frames(1);
  EXPECT_FALSE(before);
  EXPECT_NE(GameManager::Instance(), nullptr);
  EXPECT_EQ(GameManager::Instance(), h.scene().FindWithTag("GameController")->GetComponent<GameManager>());
}

TEST(GameFlow, TheVideoReviveGrantsNothingWithoutAVideo) {
  GameHarness h;
  auto* revive = h.gm().reviveManager.Get();
  RunSession& session = *h.scene().Find("RunSession")->GetComponent<RunSession>();
  session.Revive();
  session.Revive();
  EXPECT_FALSE(revive->IsRevived());
  EXPECT_EQ(h.log.Count("Revive"), 2) << "the press may be repeated";
}

// A scene built without one of the driver's references: one error line that names the component
// and the field, and the frames go on.
TEST(GameFlow, AMissingReferenceIsOneErrorLineNamingItsComponentAndField) {
  struct Case {
    const char* missing;
    const char* line;
  };
  const Case cases[] = {
      {"input", "error: GameController: GameManager: input is not set (in Start)"},
      {"player", "error: GameController: GameOverManager: stagePlayer is not set (in Start)"},
  };
  for (const Case& c : cases) {
    EngineHarness h;
    h.engine.RegisterScene("Bare", [&c](platform::Scene& scene) {
      platform::GameObject& surface = scene.CreateObject("UserController");
      auto& input = surface.AddComponent<UserController>();
      // With no player in the scene, the game over manager has none to find; in the other case the
      // player gets its input and only the driver lacks one.
      if (std::string_view(c.missing) != "player") {
        BuildPlayer(scene).GetComponent<Player>()->input = platform::Ref<InputController>(&input);
      }
      platform::GameObject& controller = scene.CreateObject("GameController");
      controller.setTag("GameController");
      controller.AddComponent<StageManager>();
      auto& driver = controller.AddComponent<GameManager>();
      if (std::string_view(c.missing) != "input") driver.input = platform::Ref<InputController>(&input);
      controller.AddComponent<GameOverManager>();
    });
    h.engine.LoadScene("Bare");
    h.Frames(10);
    // Ten frames have run, so a count of one also shows that the error is not repeated every
    // frame.
    EXPECT_EQ(h.log.Count(c.line), 1) << c.missing;
  }
}

// A pause that the scene's end cuts short (a button still live, a scene loaded by name) gives the
// time back: the next scene's run moves, its title fades, its taps play.
TEST(GameFlow, ASceneLeftWhilePausedLeavesTimeRunningForTheNext) {
  GameHarness h([](platform::Services& s) { s.store->SetInt("IsFirstPlay", 0); });
  h.Tap();
  h.gm().Pause();
  ASSERT_EQ(Time::timeScale(), 0.0f);
  h.engine.LoadScene("Ranking");
  h.Frames(2);
  h.engine.LoadScene("Game");
  h.Frames(2);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  const float y0 = h.playerObject().transform().position().y;
  h.Tap();
  h.Frames(10);
  EXPECT_EQ(h.state(), GameState::Play);
  EXPECT_NE(h.playerObject().transform().position().y, y0) << "the ball moves";
}

// Once the run has begun, the title's buttons answer no press, even while the title fades out: the
// press is the run's tap. The settings' gear, the ranking, the share and today's course alike.
TEST(GameFlow, TheTitlesButtonsAnswerNoPressOnceTheRunHasBegun) {
  for (const char* name : {"RankingButton", "ShareButton", "DailyButton", "SettingsButton"}) {
    GameHarness h([](platform::Services& s) {
      s.store->SetInt("IsFirstPlay", 0);
      auto backend = std::make_unique<FakeBackend>();
      backend->daily = platform::DailyCourse{"2026-12-26", 7, "daily:2026-12-26", 3600};
      s.mobileBackend = std::move(backend);
    });
    h.Frames(90);  // the title is up
    platform::GameObject* button = h.Part("TitleCanvas", (std::string("TitlePanel/") + name).c_str());
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->GetComponent<platform::Button>()->isInteractable()) << name << " answers on the title";
    bool clicked = false;
    button->GetComponent<platform::Button>()->onClick.Add(&h.gm(), "Probe", [&clicked] { clicked = true; });
    int taps = 0;
    auto counting = h.input().Subscribe([&taps] { ++taps; });
    h.Tap();
    ASSERT_EQ(h.state(), GameState::Play);
    h.Frames(12);  // 0.2 s: the title is still fading out
    ASSERT_TRUE(h.Shown("TitleCanvas", "TitlePanel")) << name;
    const platform::Vec2 at = button->GetComponent<platform::Widget>()->rect().Center();
    h.Send(platform::InputEvent::Kind::PointerDown, at);
    h.Send(platform::InputEvent::Kind::PointerUp, at);
    h.Frames(2);
    EXPECT_FALSE(clicked) << name;
    EXPECT_EQ(h.scene().name(), "Game") << name;
    EXPECT_EQ(h.state(), GameState::Play) << name;
    EXPECT_EQ(taps, 2) << name << ": the press was the run's tap";
  }
}

// The title fades out as one: today's course's pill with the rest, not opaque until it vanishes.
TEST(GameFlow, TheTitlesDailyPillFadesWithTheRest) {
  GameHarness h([](platform::Services& s) {
    s.store->SetInt("IsFirstPlay", 0);
    auto backend = std::make_unique<FakeBackend>();
    backend->daily = platform::DailyCourse{"2026-12-26", 7, "daily:2026-12-26", 3600};
    s.mobileBackend = std::move(backend);
  });
  h.Frames(90);
  h.Tap();
  h.Frames(10);  // about half of the title's 0.35 s fade-out
  ASSERT_TRUE(h.Shown("TitleCanvas", "TitlePanel"));
  const float daily = h.Part("TitleCanvas", "TitlePanel/DailyButton")->GetComponent<platform::Image>()->color.a;
  const float ranking = h.Part("TitleCanvas", "TitlePanel/RankingButton")->GetComponent<platform::Image>()->color.a;
  EXPECT_LT(ranking, 0.8f) << "the title is fading";
  EXPECT_NEAR(daily, ranking, 0.01f);
}

// A run has one revive: asked for again after it, the run stays over.
TEST(GameFlow, ASecondReviveInOneRunIsRefusedByTheRun) {
  GameHarness h;
  ReviveManager& revive = *h.gm().reviveManager;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    h.Frames(2);
    h.Tap();
    ASSERT_EQ(h.state(), GameState::Play) << "attempt " << attempt;
    platform::GameObject& hit = h.scene().CreateObject("Hit");
    hit.setTag("Gimmick");
    h.player().OnContactBegin(hit);
    h.Frames(2);
    ASSERT_EQ(h.state(), GameState::GameOver) << "attempt " << attempt;
    revive.OnRevive();
    EXPECT_EQ(h.state(), attempt == 1 ? GameState::Revive : GameState::GameOver) << "attempt " << attempt;
  }
  EXPECT_EQ(h.log.Count("warning: revive: this run has had its revive; a second is refused"), 1);
}

// The registration goes out last in the driver's start: the course is laid and the first tap is
// listened for by the time the board is asked.
TEST(GameFlow, TheRegistrationGoesOutAsTheLastStepOfTheStart) {
  int registrations = 0;
  int stageWhenAsked = -1;
  std::size_t listenersWhenAsked = 0;
  GameHarness h([&](platform::Services& s) {
    auto backend = std::make_unique<FakeBackend>();
    backend->onSave = [&](const FakeBackend::SentSave& save) {
      if (save.object->className() != "HighScore") return;
      ++registrations;
      GameManager* gm = GameManager::Instance();
      stageWhenAsked = gm->stageManager->stage_num;
      listenersWhenAsked = gm->input->inputAction.Count(gm, "StartToPlayTranslateAction");
    };
    s.mobileBackend = std::move(backend);
  });
  ASSERT_EQ(registrations, 1);
  EXPECT_GT(stageWhenAsked, 0) << "the course is laid (a stage manager not yet started counts 0)";
  EXPECT_EQ(stageWhenAsked, h.gm().stageManager->stage_num);
  EXPECT_EQ(listenersWhenAsked, 1u);
}

// The settings' gear is drawn as one picture over its disc: pieces laid over each other would show
// through one another at every alpha of the title's fade.
TEST(GameFlow, TheGearFadesAsOnePicture) {
  GameHarness h([](platform::Services& s) { s.store->SetInt("IsFirstPlay", 0); });
  platform::GameObject* gear = h.Part("TitleCanvas", "TitlePanel/SettingsButton");
  ASSERT_NE(gear, nullptr);
  std::vector<platform::CanvasRect> pieces;
  for (platform::GameObject* part : gear->children()) {
    for (auto* image : part->GetComponentsInChildren<platform::Image>(true)) pieces.push_back(image->rect());
  }
  ASSERT_FALSE(pieces.empty());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (std::size_t j = i + 1; j < pieces.size(); ++j) {
      const platform::CanvasRect both = pieces[i].Intersect(pieces[j]);
      EXPECT_TRUE(both.w == 0 || both.h == 0) << "pieces " << i << " and " << j << " of the gear overlap";
    }
  }
}
