// What a viewer sees of a run played by someone else, or of their own session again: no control
// they cannot use, whose run it is, and no more of it than the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PlayedRun.h"
#include "app/Replay.h"
#include "app/RunWatch.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"

namespace {

// The buttons up on the screen, by name.
std::vector<std::string> ShownButtons(platform::Scene& scene) {
  std::vector<std::string> names;
  for (platform::GameObject* root : scene.roots()) {
    for (platform::Button* b : root->GetComponentsInChildren<platform::Button>()) names.push_back(b->gameObject().name());
  }
  return names;
}

}  // namespace

// Someone else's run, watched: every press of the viewer's is held back, so at no point of it,
// through a game over, a revive and the end, does any button show (no revive countdown, no Play
// again); the result says who played it where the best (the copies', this very run) would be, and
// the control to leave sits in the band above the result's card, not on it.
TEST(WatchRun, ShowsTheViewerNoButtonAndOnTheResultWhoPlayedIt) {
  static const RunProof proof = PlayedRun(true);
  ASSERT_TRUE(std::any_of(proof.actions.begin(), proof.actions.end(), [](const RunProof::Step& s) { return s.action == RunProof::Action::Revive; }))
      << "the fixture revives";
  for (const std::string player : {"Rin", ""}) {
    ContentHarness h;
    RunWatch::UseCopies(h.engine.services());
    bool skip = false;
    ReplayControls controls;
    controls.Attach(h.engine, skip, player);
    RunWatch watch(h.engine, proof, player);
    std::vector<std::string> seen;
    int frames = 0;
    while (!watch.Over() && frames++ < 60 * 600) {
      h.Frames(1);
      for (std::string& name : ShownButtons(h.engine.scene())) {
        if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(std::move(name));
      }
    }
    ASSERT_EQ(watch.player().gameOverStep(), proof.gameOverStep) << player;
    EXPECT_TRUE(seen.empty()) << player << ": " << ::testing::PrintToString(seen);

    platform::GameObject* scores = h.engine.scene().Find("ResultCanvas/ResultScores");
    ASSERT_NE(scores, nullptr);
    EXPECT_FALSE(scores->FindChild("HighScore")->activeInHierarchy()) << player;
    platform::GameObject* name = scores->FindChild("PlayerName");
    if (player.empty()) {
      EXPECT_TRUE(name == nullptr || !name->activeInHierarchy()) << "no name is made up";
    } else {
      ASSERT_NE(name, nullptr);
      EXPECT_TRUE(name->activeInHierarchy());
      EXPECT_EQ(name->GetComponent<platform::Text>()->text, player);
    }

    const platform::CanvasRect card = h.engine.scene().Find("ResultCanvas/GameOverText/ResultCard")->GetComponent<platform::Widget>()->rect();
    const platform::CanvasRect pill = ReplayControls::SkipArea(true);
    const platform::CanvasRect both = pill.Intersect(card);
    EXPECT_TRUE(both.w <= 0 || both.h <= 0) << "the pill at " << pill.x << "," << pill.y << " lies on the card reaching "
                                             << card.y + card.h;
    const auto press = [&](platform::Vec2 at) {
      platform::InputEvent e;
      e.kind = platform::InputEvent::Kind::PointerDown;
      e.position = {at.x / platform::kCanvasWidth, at.y / platform::kCanvasHeight};
      h.engine.QueueInput(e);
      h.Frames(1);
    };
    press(card.Center());
    EXPECT_FALSE(skip) << "a press on the card";
    press(pill.Center());
    EXPECT_TRUE(skip) << "a press on the pill";
  }
}

// Watch replay, from the result screen: the replay ends at the session's last game over. What the
// player then did on the result (here Play again, a second and a half later) is not played, and a
// second after the game over the replay is over.
TEST(Replay, ASessionsReplayEndsAtItsLastGameOver) {
  for (const bool ends : {true, false}) {
    GameHarness h;
    RunRecord record;
    record.states = {{10, "Play"}, {200, "GameOver"}};
    h.Tap();  // before the controls, which hold back the viewer's own
    bool skip = false;
    ReplayControls controls;
    controls.Attach(h.engine, skip);
    if (ends) controls.EndAtLastGameOver(record);
    int frames = 0;
    while (h.state() != GameState::GameOver && frames++ < 60 * 30) h.Frames(1);
    ASSERT_EQ(h.state(), GameState::GameOver);
    const double over = platform::Time::unscaledTime();
    const platform::CanvasRect again = h.Part("ResultCanvas", "ReloadButton")->GetComponent<platform::Widget>()->rect();
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::PointerDown;
    e.position = {again.Center().x / platform::kCanvasWidth, again.Center().y / platform::kCanvasHeight};
    e.time = over + 1.5;
    record.AddInput(e);
    e.kind = platform::InputEvent::Kind::PointerUp;
    e.time = over + 1.55;
    record.AddInput(e);
    QueueRecordedInput(h.engine, record);
    double skippedAt = 0;
    while (platform::Time::unscaledTime() < over + 2.5) {
      h.Frames(1);
      if (skip && skippedAt == 0) skippedAt = platform::Time::unscaledTime();
    }
    h.engine.SetInputSource({});
    if (ends) {
      EXPECT_EQ(h.state(), GameState::GameOver) << "Play again, pressed after the game over, was played";
      EXPECT_NEAR(skippedAt - over, 1.0, 0.05) << "a second after the game over";
    } else {
      EXPECT_NE(h.state(), GameState::GameOver) << "the fixture's press reaches Play again";
      EXPECT_FALSE(skip);
    }
  }
}
