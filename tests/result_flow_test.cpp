/*
 * Drives the game scene through death, revive, restart, pause and first play, and checks what the
 * screens, saved scores and log show afterwards. Most tests build a harness, end a run with a
 * staged hit, step a number of frames and then read labels, buttons and state. Frames run at sixty
 * to the second, so the counts sit just short of or just past a delay, and the two frames that
 * DieAt itself runs count towards them. Clicks are queued and take effect in the next frame, so a
 * step must follow them. A scene reload destroys the old objects, which is why tests hold Ref
 * handles across it.
 */
#include <gtest/gtest.h>

#include "FakeBackend.h"
#include "GameHarness.h"
#include "flow/PauseManager.h"
#include "flow/ReviveManager.h"
#include "online/RewardVideoManager.h"
#include "platform/services/NativeShare.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "save/SaveDataManager.h"
#include "score/ScoreManager.h"
#include "session/RunSession.h"
#include "session/TutorialManager.h"
#include "ui/ScoreLabels.h"
#include "ui/SettingsPanel.h"
#include "ui/UIReStart.h"
#include "ui/UIReviveButton.h"

using namespace platform;

namespace {

// The Game scene on a short sample video.
struct ResultHarness : GameHarness {
  // Shortens the video's timing so that tests can step past it: loading takes 30 frames and
  // playing 60, which the waits of 40 and 65 frames cover.
  ResultHarness()
      : GameHarness([](Services& services) {
          auto& ad = services.rewardedVideo->settings();
          ad.loadSeconds = 0.5f;
          ad.videoSeconds = 1;
        }) {}

  // Ends the run with a hit at height y.
  void DieAt(float y) {
    // A run that has not begun, or has just been revived, is first tapped into play. In play no
    // tap is sent, so a second death in the same run goes straight to the hit.
    if (state() == GameState::Start || state() == GameState::Revive) Tap();
    playerObject().transform().setPosition({0, y, 0});
    GameObject& hit = scene().CreateObject("Hit");
    hit.setTag("Gimmick");
    player().OnContactBegin(hit);
    Frames(2);
    // A failed ASSERT leaves only this helper, not the test that called it, so later checks in
    // that test still run.
    ASSERT_EQ(state(), GameState::GameOver);
  }
  // A part of the result screen, shown or not.
  GameObject* Result(const char* name) { return Part("ResultCanvas", name); }
  // Gives null both for a missing part and for a part without a Button, so callers that need it
  // must check.
  Button* ButtonOf(const char* name) {
    GameObject* o = Result(name);
    return o ? o->GetComponent<Button>() : nullptr;
  }
  // Looked up afresh on each call, so after a reload it gives the new scene's manager and not the
  // destroyed one.
  ReviveManager& revive() { return *gm().reviveManager; }
  RunSession& session() { return *scene().Find("RunSession")->GetComponent<RunSession>(); }
};

}  // namespace

TEST(ResultFlow, AnEqualScoreKeepsTheBestAndABetterOneReplacesIt) {
  struct Case {
    float score, best, newBest;
    bool line;
  };
  // Two nested loops give four runs, each on its own harness. A score of 15 against a best of 15
  // is no record, while 16 against 15 is.
  for (const Case c : {Case{15, 15, 15, false}, Case{16, 15, 16, true}})
  for (const char* language : {"ja", "en"}) {
    ResultHarness h;
    h.engine.services().language = language;
    SaveDataManager::IsFirstPlay(false);
    // The best is stored after the harness has loaded the scene, because the load of a first play
    // wipes the saved entries.
    SaveDataManager::HighScore(c.best);
    h.Tap();
    ScoreManager::Instance()->AddScore(c.score);
    h.DieAt(3);
    EXPECT_EQ(SaveDataManager::PreviousScore(), c.score);
    EXPECT_EQ(SaveDataManager::HighScore(), c.newBest);
    EXPECT_EQ(h.log.Count("HighScore! "), c.line ? 1 : 0);
    // The result says so too, not only the log.
    h.Frames(2);
    const std::string caption = h.Part("ResultCanvas", "ResultScores/BestCaption")->GetComponent<Text>()->text;
    const bool japanese = std::string(language) == "ja";
    EXPECT_EQ(caption, japanese ? (c.line ? "ベスト更新！" : "ベスト") : (c.line ? "New best!" : "Best"));
    EXPECT_EQ(h.log.Count("Game Over"), 1);
    EXPECT_TRUE(h.log.Contains("Score is "));
  }
}

TEST(ResultFlow, TheRestartButtonWaitsASecondThenReloadsAtOnce) {
  ResultHarness h;
  h.DieAt(3);
  Button* restart = h.ButtonOf("ReloadButton");
  ASSERT_NE(restart, nullptr);
  EXPECT_FALSE(restart->interactable);
  // Nothing of it shows until it can be pressed: neither its caption nor its pill.
  const Image* pill = h.Result("ReloadButton")->GetComponent<Image>();
  h.Frames(1);
  EXPECT_FALSE(h.Shown("ResultCanvas", "ReloadButton/RestartText"));
  EXPECT_FALSE(pill->isActiveAndEnabled());
  // About 33 of the delay's 60 frames have passed when time freezes. Had the 60 frozen frames
  // counted, the button would be pressable at 93; instead the last 31 bring it to about 64.
  h.Frames(30);
  Time::setTimeScale(0);
  h.Frames(60);
  EXPECT_FALSE(restart->interactable) << "the delay stands still at time scale 0";
  EXPECT_FALSE(h.Shown("ResultCanvas", "ReloadButton/RestartText"));
  Time::setTimeScale(1);
  h.Frames(31);
  EXPECT_TRUE(restart->interactable);
  EXPECT_TRUE(h.Shown("ResultCanvas", "ReloadButton/RestartText")) << "shown once the button can be pressed";
  EXPECT_TRUE(pill->isActiveAndEnabled()) << "with its pill";
  // The handle turns false when the manager is destroyed, which tells a real reload from a mere
  // change of state.
  Ref<GameManager> before(&h.gm());
  ASSERT_TRUE(QueueClick(h.engine, "ResultCanvas/ReloadButton"));
  h.Frames(1);
  EXPECT_FALSE(before) << "reloaded at the end of the frame of the press";
  h.Frames(1);
  EXPECT_EQ(h.state(), GameState::Start);
}

TEST(ResultFlow, ARestartPanelShownAgainWithinItsFirstSecondStartsANewDelay) {
  ResultHarness h;
  h.DieAt(3);
  GameObject* panel = h.Result("ReloadButton");
  auto* restart = panel->GetComponent<UIReStart>();
  // The hiding comes about 42 frames into the first delay. Forty frames later that delay would
  // have run out, but the new one has only reached 40; 25 more take it to 65, past its second.
  h.Frames(40);
  panel->setActive(false);
  panel->setActive(true);
  restart->OnActive();
  h.Frames(40);
  EXPECT_FALSE(restart->button->interactable) << "the first delay ended with the hiding";
  h.Frames(25);
  EXPECT_TRUE(restart->button->interactable);
}

TEST(ResultFlow, TheReviveButtonCountsDownThenFadesOut) {
  ResultHarness h;
  h.DieAt(3);
  GameObject* button = h.Result("ReviveButton");
  ASSERT_NE(button, nullptr);
  auto* label = h.Result("ReviveButton/CountDownBadge/CountDown")->GetComponent<Text>();
  // Starts with the text present at death and then records only changes, so the comparison catches
  // a skipped, repeated or misordered number. The 305 frames cover five one-second steps and end
  // before the fade does.
  std::vector<std::string> shown{label->text};
  for (int i = 0; i < 60 * 5 + 5; ++i) {
    h.Frames(1);
    if (label->text != shown.back()) shown.push_back(label->text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
  EXPECT_TRUE(button->activeSelf()) << "fading out";
  h.Frames(70);
  EXPECT_FALSE(button->activeSelf()) << "hidden once faded";
}

// A sheet over the game that the test puts up and takes down.
struct HeldSheet : platform::NativeShare {
  // Share only raises the flag and nothing here lowers it, so the sheet stays up until the test
  // clears it.
  bool open = false;
  void Share(const platform::ShareRequest&) override { open = true; }
  bool isOpen() const override { return open; }
};

TEST(ResultFlow, TheReviveCountdownStandsStillBehindAShareSheet) {
  ResultHarness h;
  auto sheet = std::make_unique<HeldSheet>();
  // Taken before the move, which leaves the pointer empty. The object itself does not move, so the
  // reference holds as long as the services own the sheet.
  HeldSheet& held = *sheet;
  h.engine.services().share = std::move(sheet);
  h.DieAt(3);
  auto* label = h.Result("ReviveButton/CountDownBadge/CountDown")->GetComponent<Text>();
  h.Frames(90);
  EXPECT_EQ(label->text, "4");
  held.open = true;
  // Eight seconds outlast the whole five-second countdown, so a timer still running would have
  // reached 0 and taken the button away.
  h.Frames(60 * 8);
  EXPECT_EQ(label->text, "4") << "counting on behind the sheet";
  EXPECT_TRUE(h.Shown("ResultCanvas", "ReviveButton")) << "the offer went while the sheet was up";
  held.open = false;
  // What was left of the second (half of it), then the rest.
  h.Frames(31);
  EXPECT_EQ(label->text, "3");
  h.Frames(60 * 3);
  EXPECT_EQ(label->text, "0");
}

TEST(ResultFlow, ACountdownOfZeroOrLessShowsItAndFadesAtOnce) {
  for (int time : {0, -2}) {
    ResultHarness h;
    // Must be set before the death, since the countdown begins from it at game over. The label
    // shows the value as it is, so -2 reads "-2" and is not raised to 0.
    h.Result("ReviveButton")->GetComponent<UIReviveButton>()->CountDownTime = time;
    h.DieAt(3);
    auto* label = h.Result("ReviveButton/CountDownBadge/CountDown")->GetComponent<Text>();
    EXPECT_EQ(label->text, std::to_string(time));
    h.Frames(70);
    EXPECT_FALSE(h.Shown("ResultCanvas", "ReviveButton")) << time;
  }
}

TEST(ResultFlow, AWatchedVideoRevivesBelowTheDeathAndClearsTheWayThenTheNextTapPlays) {
  ResultHarness h;
  // Group 2 holds the player at death; a gimmick just above the revived player goes, one higher stays.
  h.Tap();
  h.playerObject().transform().setPosition({0, 20.5f, 0});
  h.Frames(1);
  GameObject* current = h.scene().Find("StageGroup2");
  ASSERT_NE(current, nullptr);
  // Both gimmicks are children of the group, so their heights are measured from the group's
  // origin, not from the scene's.
  GameObject& low = h.scene().CreateObject("Low", current);
  low.setTag("Gimmick");
  low.transform().setLocalPosition({1.5f, 3, 0});
  GameObject& high = h.scene().CreateObject("High", current);
  high.setTag("Gimmick");
  high.transform().setLocalPosition({1.5f, 8, 0});
  // The plain references would dangle once an object is destroyed; these handles can still be
  // asked whether it exists.
  Ref<GameObject> lowRef(&low), highRef(&high);
  h.DieAt(26);

  h.Frames(40);  // the video loads
  ASSERT_TRUE(RewardVideoManager::Instance()->CheckVideo());
  ASSERT_TRUE(QueueClick(h.engine, "ResultCanvas/ReviveButton"));
  h.Frames(1);
  EXPECT_EQ(h.engine.services().rewardedVideo->state(), RewardedVideo::State::Playing);
  // One second of video is 60 frames, and the few extra let the reward arrive and the state
  // change.
  h.Frames(65);
  EXPECT_EQ(h.state(), GameState::Revive);
  EXPECT_TRUE(h.revive().IsRevived());
  // For a death at y 26 the player returns at 23 and the camera sits at 24.7, which puts the
  // clearing line at 25.4.
  const float revivedY = h.player().deathPosition.y - 3;
  EXPECT_GT(revivedY, 20);
  EXPECT_FLOAT_EQ(h.playerObject().transform().position().y, revivedY);
  EXPECT_FLOAT_EQ(h.cameraObject().transform().position().y, revivedY + 1.7f);
  EXPECT_FALSE(lowRef) << "below the line 0.7 above the camera";
  EXPECT_TRUE(highRef);
  ASSERT_NE(h.scene().Find("StageGroup1"), nullptr);
  // The group below is emptied but stays in the scene, so it must still be found by name.
  EXPECT_TRUE(h.scene().Find("StageGroup1")->children().empty());
  EXPECT_FALSE(h.Result("ReviveButton")->GetComponent<Button>()->isInteractable()) << "going down, it takes no tap";
  h.Frames(70);
  EXPECT_FALSE(h.Shown("ResultCanvas", "ReviveButton")) << "the result screen is down";

  h.Tap();
  EXPECT_EQ(h.state(), GameState::Play);
  EXPECT_GT(h.body().velocity().y, 0);

  // A second end in the same run: no second chance on offer.
  h.DieAt(h.playerObject().transform().position().y);
  EXPECT_FALSE(h.Shown("ResultCanvas", "ReviveButton"));
  // Goes round the hidden button to reach the session directly. The count stays at the one video
  // shown for the first revive.
  h.session().Revive();
  EXPECT_EQ(h.log.Count("Pushed show"), 1) << "a used revive asks for no video";

  // A restart gives the new run its revive back.
  h.engine.ReloadScene();
  h.Frames(1);
  EXPECT_FALSE(h.revive().IsRevived());
}

TEST(ResultFlow, APressWithNoVideoReadyLeavesTheReviveUnusedAndMayBeRepeated) {
  ResultHarness h;
  h.engine.services().rewardedVideo->settings().failLoad = true;
  h.DieAt(3);
  // Runs past the half-second load, so the failure has already happened when the button is
  // pressed.
  h.Frames(40);
  ASSERT_TRUE(QueueClick(h.engine, "ResultCanvas/ReviveButton"));
  h.Frames(1);
  ASSERT_TRUE(QueueClick(h.engine, "ResultCanvas/ReviveButton"));
  h.Frames(1);
  EXPECT_FALSE(h.revive().IsRevived());
  // One entry for each press shows that the second one got through, so the failed first press did
  // not lock the button.
  EXPECT_EQ(h.log.Count("Revive"), 2);
  EXPECT_EQ(h.state(), GameState::GameOver);
}

TEST(ScoreLabels, PrintWholeNumbersAndTheLanguagesPrefix) {
  // Scores round to the nearest whole number and are not cut off: 12.7 gives 13, where truncation
  // would give 12.
  EXPECT_EQ(FormatScore(12.7f), "13");
  EXPECT_EQ(FormatScore(12.2f), "12");
  EXPECT_EQ(FormatScore(0), "0");
  for (const char* lang : {"en", "ja"}) {
    EngineHarness h;
    h.engine.services().language = lang;
    SaveDataManager::PreviousScore(12.7f);
    GameObject& o = h.scene().CreateObject("Last");
    auto& text = o.AddComponent<Text>();
    // The label fills the Text on its own object, and one frame is enough for it to do so.
    o.AddComponent<UIPreviousScore>();
    h.Frames(1);
    EXPECT_EQ(text.text, std::string(lang) == "ja" ? "前回: 13" : "Last: 13");
  }
}

TEST(ScoreLabels, TheTitleNamesTheRunBeforeAndTheBestAndTheResultTheRunJustEnded) {
  ResultHarness h;
  SaveDataManager::IsFirstPlay(false);
  SaveDataManager::HighScore(20);
  SaveDataManager::PreviousScore(4);
  // The title was built before these scores were stored, so the scene is loaded again to show
  // them.
  h.engine.ReloadScene();
  h.Frames(1);
  // Finds the part on each call, so it also works after the second reload. A missing part gives
  // "(none)", which fails the comparison readably without dereferencing null.
  auto title = [&](const char* name) {
    GameObject* o = h.Part("TitleCanvas", name);
    return o ? o->GetComponent<Text>()->text : std::string("(none)");
  };
  EXPECT_EQ(title("TitlePanel/PreviousScore"), "Last: 4");
  EXPECT_EQ(title("TitlePanel/HighScore"), "20");

  h.Tap();
  // 25 beats the stored 20, so the run's score and the best must both read 25, and after the
  // reload the title takes up both.
  ScoreManager::Instance()->AddScore(25);
  h.DieAt(3);
  h.Frames(2);
  EXPECT_EQ(h.Result("ResultScores/PreviousScore"), nullptr) << "it would only repeat this run";
  EXPECT_EQ(h.Result("ResultScores/Score")->GetComponent<Text>()->text, "25");
  EXPECT_EQ(h.Result("ResultScores/HighScore")->GetComponent<Text>()->text, "25");

  h.engine.ReloadScene();
  h.Frames(1);
  EXPECT_EQ(title("TitlePanel/PreviousScore"), "Last: 25");
  EXPECT_EQ(title("TitlePanel/HighScore"), "25");
}

TEST(Tutorial, AFirstPlayShowsItOnceOnTheBlueScheme) {
  GameHarness h([](Services& s) { s.language = "ja"; });  // a fresh store: a first play
  // Loading the scene has already used up the first play, so the flag reads false while the
  // tutorial is still on screen.
  EXPECT_FALSE(SaveDataManager::IsFirstPlay());
  ASSERT_NE(h.scene().Find("TutorialCanvas"), nullptr);
  const Color bg = platform::Camera::Main()->backgroundColor;
  EXPECT_NEAR(bg.r, 0.3f, 1e-5);
  EXPECT_NEAR(bg.g, 0.5f, 1e-5);
  EXPECT_NEAR(bg.b, 0.8f, 1e-5);
  // A language change from the settings redraws the card where it stands, in the new language.
  SettingsPanel& settings = *SettingsPanel::Instance();
  settings.Open();
  h.engine.services().language = "en";
  settings.Close();
  h.Frames(1);
  GameObject* card = h.scene().Find("TutorialCanvas");
  ASSERT_NE(card, nullptr) << "the language change took the card away";
  EXPECT_EQ(card->FindChild("TutorialCard/HowToPlay")->GetComponent<Text>()->text, "How to play");
  // Shown once: the next load of the scene comes without it, and wipes nothing.
  SaveDataManager::HighScore(7);
  h.engine.ReloadScene();
  h.Frames(1);
  EXPECT_EQ(h.scene().Find("TutorialCanvas"), nullptr) << "after a reload";
  EXPECT_EQ(SaveDataManager::HighScore(), 7) << "the first play's wipe ran again";
  // Entries cleared from outside count as a first play again.
  h.engine.services().store->DeleteAll();
  h.engine.ReloadScene();
  h.Frames(1);
  EXPECT_NE(h.scene().Find("TutorialCanvas"), nullptr);
}

TEST(ResultFlow, LosingTheWindowsFocusPausesPlayOnlyAndTheNextTapResumes) {
  ResultHarness h;
  h.LoseFocus();
  h.Frames(1);
  EXPECT_EQ(h.state(), GameState::Start) << "nothing to pause before the first tap";
  h.Tap();
  h.LoseFocus();
  h.Frames(1);
  EXPECT_EQ(h.state(), GameState::Pause);
  // Checked beside the state because a pause must also stop the clock, and the tap that resumes
  // must set it going again.
  EXPECT_EQ(Time::timeScale(), 0);
  h.Tap();
  EXPECT_EQ(h.state(), GameState::Play);
  EXPECT_EQ(Time::timeScale(), 1);
  h.DieAt(3);
  h.LoseFocus();
  h.Frames(1);
  EXPECT_EQ(h.state(), GameState::GameOver) << "a finished run is never paused, so no frozen time leaks into a restart";
  EXPECT_EQ(Time::timeScale(), 1);
}

TEST(ResultFlow, TheRestartKeysPlayAgainOnlyOnceTheButtonIsPressable) {
  for (const Key key : {Key::Return, Key::R}) {
    ResultHarness h;
    h.Tap();
    h.PressKey(key);
    Ref<GameManager> first(&h.gm());
    h.Frames(1);
    EXPECT_TRUE(first) << "no restart during play";
    h.DieAt(3);
    h.Frames(30);
    // About 32 frames after the death the button is still in its first second. The 40 that follow
    // take it past 60, and the same key then restarts.
    h.PressKey(key);
    h.Frames(1);
    EXPECT_TRUE(first) << "no restart within the button's first second";
    h.Frames(40);
    h.PressKey(key);
    h.Frames(1);
    EXPECT_FALSE(first) << "a restart once the button is pressable";
  }
}

TEST(ResultFlow, TheCountdownStandsStillWhileTimeIsFrozen) {
  ResultHarness h;
  h.DieAt(3);
  auto* label = h.Result("ReviveButton/CountDownBadge/CountDown")->GetComponent<Text>();
  h.Frames(70);
  ASSERT_EQ(label->text, "4");
  Time::setTimeScale(0);
  // Five frozen seconds would be enough to run the count out. It stopped at about 72 frames, so 60
  // more pass the 120 mark and show 3.
  h.Frames(300);
  EXPECT_EQ(label->text, "4");
  Time::setTimeScale(1);
  h.Frames(60);
  EXPECT_EQ(label->text, "3");
}

// The result screen's buttons, today's course and Watch replay among them, lie clear of each other
// in both languages: none is drawn over another, none can take another's press.
TEST(ResultFlow, TheResultButtonsLieClearOfEachOtherInBothLanguages) {
  for (const bool replays : {false, true})
  for (const char* language : {"ja", "en"}) {
    GameHarness h([language, replays](Services& s) {
      s.language = language;
      // An empty callback is enough here: the replay button is expected on screen only when one is
      // set, and it is never pressed.
      if (replays) s.watchReplay = [] {};
      auto backend = std::make_unique<FakeBackend>();
      backend->daily = DailyCourse{"2026-12-26", 7, "daily:2026-12-26", 3600};
      s.mobileBackend = std::move(backend);
    });
    h.Tap();
    h.LiftCameraAway();
    // Long enough for the run to end and the restart button's one-second delay to pass, yet short
    // of the revive countdown's five seconds, so all the buttons are up together.
    h.Frames(90);
    ASSERT_EQ(h.state(), GameState::GameOver);
    std::vector<const char*> names = {"ReviveButton", "ReloadButton", "DailyButton", "ShareButton", "RankingButton"};
    if (replays) names.push_back("ReplayButton");
    std::vector<CanvasRect> rects;
    for (const char* name : names) {
      GameObject* o = h.Part("ResultCanvas", name);
      ASSERT_NE(o, nullptr) << name;
      ASSERT_TRUE(o->activeInHierarchy()) << name << " is up (" << language << ")";
      rects.push_back(o->GetComponent<Widget>()->rect());
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
      // Starting at i + 1 compares each pair once and no button with itself: five buttons make 10
      // pairs, six make 15.
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        const CanvasRect both = rects[i].Intersect(rects[j]);
        // An intersection without width or height has no area, so buttons that merely share an
        // edge count as clear.
        EXPECT_TRUE(both.w == 0 || both.h == 0) << names[i] << " and " << names[j] << " overlap (" << language << ")";
      }
    }
  }
}
