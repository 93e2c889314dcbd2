// Today's course on the game's side: what the title offers with and without a board, the seed a
// chosen run is played on, the day's end, the day's best kept and sent, the ghosts gathered for a
// run, and the ranking's tab for today.

#include <gtest/gtest.h>

#include "FakeBackend.h"
#include "GameHarness.h"
#include "online/DailyCourseManager.h"
#include "online/RankingManager.h"
#include "online/UIDailyButton.h"
#include "platform/core/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "save/RunProofStore.h"
#include "session/ProofRecorder.h"

using namespace platform;

namespace {

// Shared by the course the fake board hands out and the proofs Run() builds, so both name the same
// course. The test of the day's end gives the next day this value plus one, which keeps the two
// days apart.
constexpr std::uint64_t kTodaysSeed = 424242;

// Loads the Game scene over a fake ranking backend, with the first play already behind the player
// and a player record named "me". With online false the backend's daily course is left unset,
// which is how a test gets a title without a course. A small secondsLeft lets a test run the day
// out in a few frames.
struct DailyHarness : ContentHarness {
  explicit DailyHarness(bool online = true, long secondsLeft = 3600) {
    auto backend = std::make_unique<FakeBackend>();
    // The raw pointer has to be taken before the move below. The engine's services own the backend
    // from then on, and fake only borrows it to script answers and read what was sent.
    fake = backend.get();
    if (online) fake->daily = DailyCourse{"2026-12-26", kTodaysSeed, "daily:2026-12-26", secondsLeft};
    engine.services().mobileBackend = std::move(backend);
    engine.services().language = "en";
    // The store, like the backend and the language, is filled before LoadScene, so the scene
    // starts with these values in place.
    store().SetInt("IsFirstPlay", 0);
    // Add makes the player's all-time record with score 0 and returns its id. The all-time tab
    // finds this record later, apart from any DailyScore record.
    store().SetString("Id", fake->Add("me", 0));
    store().SetString("Name", "me");
    engine.LoadScene("Game");
    Frames(2);
  }
  KeyValueStore& store() { return *engine.services().store; }
  // The title's button pressed, and the scene it builds again.
  void PressDaily() {
    // Where the press changes the course the scene is built again, so pointers and references into
    // the old scene must not be kept across this call.
    title().Press();
    Frames(1);
  }
  // Looked up afresh on each call, as proof() is, so that both reach the objects of the current
  // scene after a reload.
  UIDailyButton& title() { return *scene().Find("TitleCanvas/TitlePanel/DailyButton")->GetComponent<UIDailyButton>(); }
  const RunProof& proof() { return scene().Find("ProofRecorder")->GetComponent<ProofRecorder>()->proof(); }
  std::vector<FakeBackend::SentSave> DailySaves() const {
    // Keeps the saves of the DailyScore class and drops those of other classes. The fake records a
    // save when it is made, so refused and still unanswered ones count too: one refused send and
    // its retry give two entries.
    std::vector<FakeBackend::SentSave> out;
    for (const auto& s : fake->saves) {
      if (s.object->className() == "DailyScore") out.push_back(s);
    }
    return out;
  }
  // A run of the day as its game over tells it.
  static RunProof Run(float score, const char* day = "2026-12-26") {
    // A minimal proof: one tap at step 2 and the game over at step 3. The day goes into seedId
    // alone and the seed stays the same, so a run of another day can be told only by its seedId.
    RunProof p;
    p.simulation = SimulationVersion();
    p.assets = "0123456789abcdef";
    p.seedId = std::string("daily:") + day;
    p.seed = {kTodaysSeed, 0};
    p.actions = {{2, RunProof::Action::Tap}};
    p.gameOverStep = 3;
    p.score = score;
    return p;
  }
  // Five heights, one more than a run ending at step 3 needs. Steps 0 to 3 take the first four, so
  // a stored trace that still holds the final 0.25 was not cut at the game over.
  static RunTrace Trace() { return RunTrace{{0.5f, 0.75f, 1.0f, 0.5f, 0.25f}}; }

  LogCapture log;
  FakeBackend* fake = nullptr;
};

}  // namespace

TEST(DailyCourse, OfflineTheButtonSaysWhyAndEveryRunIsTheUsualOne) {
  DailyHarness h(false);
  // The constructor has already run two frames, so asking in each frame would have counted at
  // least 2 here.
  EXPECT_EQ(h.fake->dailyRequests, 1) << "asked once, not every frame";
  EXPECT_EQ(DailyCourseManager::Today(), nullptr);
  EXPECT_FALSE(h.title().button->interactable);
  EXPECT_EQ(h.title().status->text, "Not available offline");
  const std::uint64_t seedBefore = h.proof().seed.seed;
  h.PressDaily();
  EXPECT_FALSE(DailyCourseManager::chosen());
  EXPECT_FALSE(DailyCourseManager::RunIsDaily());
  EXPECT_EQ(h.proof().seed.seed, seedBefore) << "the scene was not built again";
  EXPECT_EQ(h.proof().seedId, "");
  EXPECT_EQ(h.scene().Find("GhostRunners"), nullptr);
}

TEST(DailyCourse, ChoosingItPlaysTheDaysSeedUntilTheUsualCourseIsChosenAgain) {
  DailyHarness h;
  ASSERT_NE(DailyCourseManager::Today(), nullptr);
  EXPECT_TRUE(h.title().button->interactable);
  EXPECT_EQ(h.title().status->text, "Dec 26 · 1:00:00 left");
  EXPECT_EQ(h.title().caption->text, "Daily");
  h.PressDaily();
  EXPECT_TRUE(DailyCourseManager::RunIsDaily());
  EXPECT_EQ(h.proof().seedId, "daily:2026-12-26");
  EXPECT_EQ(h.proof().seed, (Random::Position{kTodaysSeed, 0}));
  EXPECT_EQ(h.title().caption->text, "Daily: on");
  EXPECT_NE(h.scene().Find("GhostRunners"), nullptr);
  // Played again, the next run is on it too, on the same course.
  h.engine.ReloadScene();
  h.Frames(1);
  // The reload must start from the same seed and the same zero position, not from wherever the run
  // before it left the generator.
  EXPECT_EQ(h.proof().seed, (Random::Position{kTodaysSeed, 0}));
  // Pressed again on the title: back to the usual course.
  h.PressDaily();
  EXPECT_FALSE(DailyCourseManager::RunIsDaily());
  EXPECT_EQ(h.proof().seedId, "");
}

TEST(DailyCourse, TheDayEndsWhenTheBoardSaidAndTheNextDaysCourseIsAskedFor) {
  DailyHarness h(true, 2);
  h.PressDaily();
  ASSERT_TRUE(DailyCourseManager::chosen());
  // The next answer is put in place before the two seconds run out, because the manager asks again
  // by itself when the day ends. Its different day shows that the second answer replaced the
  // first.
  h.fake->daily = DailyCourse{"2026-12-27", kTodaysSeed + 1, "daily:2026-12-27", 86400};
  h.Frames(120);  // two seconds of real time
  EXPECT_EQ(h.fake->dailyRequests, 2);
  ASSERT_NE(DailyCourseManager::Today(), nullptr);
  EXPECT_EQ(DailyCourseManager::Today()->day, "2026-12-27");
  EXPECT_FALSE(DailyCourseManager::chosen()) << "a new day's course is chosen anew";
  h.engine.ReloadScene();
  h.Frames(1);
  // A course for the new day is known by now, but without a new press the rebuilt scene must still
  // play the usual one.
  EXPECT_EQ(h.proof().seedId, "");
}

TEST(DailyCourse, TheDaysBestIsKeptWithItsTraceAndSentOnceThenRaised) {
  DailyHarness h;
  h.PressDaily();
  // The game over is reported directly instead of playing a run, which lets the test pick the
  // score and the day. The frame after it gives the fake time to answer.
  DailyCourseManager::RunEnded(DailyHarness::Run(12), DailyHarness::Trace());
  h.Frames(1);
  std::vector<FakeBackend::SentSave> sent = h.DailySaves();
  ASSERT_EQ(sent.size(), 1u);
  // The first send of a day has no record to address and creates one. The raise further down must
  // carry the id kept from this answer.
  EXPECT_FALSE(sent[0].addressed);
  EXPECT_EQ(std::get<std::string>(sent[0].fields.at("day")), "2026-12-26");
  EXPECT_EQ(std::get<std::string>(sent[0].fields.at("Name")), "me");
  EXPECT_EQ(std::get<std::int32_t>(sent[0].fields.at("Score")), 12);
  EXPECT_EQ(RunProof::Parse(std::get<std::string>(sent[0].fields.at("proof"))).seedId, "daily:2026-12-26");
  EXPECT_EQ(DailyCourseManager::BestToday(), 12);
  EXPECT_EQ(RunTrace::Parse(*h.store().GetString("DailyTrace")).heights, (std::vector<float>{0.5f, 0.75f, 1.0f, 0.5f}))
      << "up to its game over step";
  const std::string record = DailyCourseManager::RecordToday();
  EXPECT_FALSE(record.empty());

  // A lower run keeps the best; a higher one raises the same record; another day's is not today's.
  DailyCourseManager::RunEnded(DailyHarness::Run(9), DailyHarness::Trace());
  // The score of 99 would beat the best of 12 if the day were not compared, so this run shows that
  // the day in seedId is checked as well as the score.
  DailyCourseManager::RunEnded(DailyHarness::Run(99, "2026-12-25"), DailyHarness::Trace());
  h.Frames(1);
  EXPECT_EQ(h.DailySaves().size(), 1u);
  DailyCourseManager::RunEnded(DailyHarness::Run(20), DailyHarness::Trace());
  h.Frames(1);
  sent = h.DailySaves();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].id, record);
  EXPECT_EQ(std::get<std::int32_t>(sent[1].fields.at("Score")), 20);
  EXPECT_EQ(h.store().GetInt("DailyPushed"), 20);
}

TEST(DailyCourse, ABestTheBoardDidNotTakeIsSentAgainFromTheBoard) {
  DailyHarness h;
  h.PressDaily();
  h.fake->failSaves = true;
  DailyCourseManager::RunEnded(DailyHarness::Run(12), DailyHarness::Trace());
  h.Frames(1);
  // A missing key and a stored 0 both mean that the board has taken nothing yet, hence value_or.
  EXPECT_EQ(h.store().GetInt("DailyPushed").value_or(0), 0);
  h.fake->failSaves = false;
  // No further run ends here: opening the ranking is what sends the kept best again.
  h.engine.LoadScene("Ranking");
  h.Frames(2);
  EXPECT_EQ(h.store().GetInt("DailyPushed"), 12);
  // The refused send and the one that succeeded.
  EXPECT_EQ(h.DailySaves().size(), 2u);
}

// The board holds 50 and 30 for today. An own best of 10 has 30 just above it and 50 on top,
// giving three ghosts. At 45 the run just above is also the best, so it appears once. At 60 the
// board's best is the player's own record, already shown as "You".
TEST(DailyGhosts, TodaysBestTheRunJustAboveAndTheOwnBestEachOnce) {
  const struct {
    const char* what;
    int ownScore;
    std::vector<std::string> labels;
  } cases[] = {
      {"below both", 10, {"You", "ace", "close"}},
      {"just under the best", 45, {"You", "ace"}},
      {"on top", 60, {"You"}},
  };
  for (const auto& c : cases) {
    DailyHarness h;
    auto add = [&h](const char* name, int score, const char* run, const char* day = "2026-12-26") {
      const std::string id = h.fake->Add(name, score);
      // Relies on Add appending its record at the end: back() is the one just added, turned here
      // into a daily record with its day and the key of its track.
      h.fake->records.back().className = "DailyScore";
      h.fake->records.back().fields["day"] = std::string(day);
      h.fake->records.back().fields["run"] = std::string(run);
      h.fake->tracks[run] = "[1,2,3]";
      return id;
    };
    add("ace", 50, "r1");
    add("close", 30, "r2");
    // Higher than all of today's scores, so it would show up as the best if records were not
    // filtered by day.
    add("yesterday", 99, "r3", "2026-12-25");
    h.PressDaily();
    DailyCourseManager::RunEnded(DailyHarness::Run(static_cast<float>(c.ownScore)), DailyHarness::Trace());
    h.Frames(1);
    // The own record is the board's too, so that it is not shown twice.
    for (auto& r : h.fake->records) {
      if (r.id == DailyCourseManager::RecordToday()) r.fields["run"] = std::string("mine");
    }
    h.fake->tracks["mine"] = "[9]";
    std::vector<std::string> labels;
    // The callback runs once for each ghost and may do so during the frames below, so labels,
    // captured by reference, has to outlive them.
    DailyCourseManager::GatherGhosts([&labels](std::string label, RunTrace) { labels.push_back(label); });
    h.Frames(3);
    EXPECT_EQ(labels, c.labels) << c.what;
  }
}

TEST(DailyBoard, TheTodayTabShowsTheDaysRecordsTheOwnRowAndTheRankAmongThem) {
  DailyHarness h;
  auto add = [&h](const char* name, int score, const char* day) {
    const std::string id = h.fake->Add(name, score);
    h.fake->records.back().className = "DailyScore";
    h.fake->records.back().fields["day"] = std::string(day);
    return id;
  };
  add("ace", 50, "2026-12-26");
  // Its 90 would head the list and push the player to rank 3 if the tab let another day's records
  // in.
  add("old", 90, "2026-12-25");
  h.PressDaily();
  DailyCourseManager::RunEnded(DailyHarness::Run(20), DailyHarness::Trace());
  h.Frames(1);
  h.engine.LoadScene("Ranking");
  h.Frames(5);
  RankingManager& manager = *h.scene().Find("RankingManager")->GetComponent<RankingManager>();
  EXPECT_EQ(manager.board(), RankingManager::Board::Today) << "straight from a run on today's course";
  std::vector<std::string> names;
  for (GameObject* row : h.scene().FindAllWithTag("RankContent")) {
    // The name is the second child of a row.
    names.push_back(row->children()[1]->GetComponent<Text>()->text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ace", "me"}));
  EXPECT_EQ(manager.YourRank->text, "2");
  EXPECT_EQ(manager.YourScore->text, "20");
  // From 20 it takes 30 points to draw level with 50 and one more to pass it, so 31.
  EXPECT_EQ(manager.NextRank->text, "31 more for #1") << "50 would tie behind the 50 that got there first";
  manager.ShowTab(RankingManager::Board::AllTime);
  h.Frames(2);
  names.clear();
  for (GameObject* row : h.scene().FindAllWithTag("RankContent")) {
    names.push_back(row->children()[1]->GetComponent<Text>()->text);
  }
  // The two records added above became DailyScore records, so the all-time board is left with the
  // one the constructor made.
  EXPECT_EQ(names, (std::vector<std::string>{"me"}));
}

TEST(DailyCourse, APressWhileTheBestIsOnItsWayHearsHowThatSendEnded) {
  DailyHarness h;
  h.PressDaily();
  h.fake->holdAnswers = true;
  DailyCourseManager::RunEnded(DailyHarness::Run(12), DailyHarness::Trace());
  std::vector<RankingManager::SendOutcome> heard;
  // The send begun by RunEnded is still unanswered, so this call must join it and wait for its
  // outcome instead of starting another. No frame is run in between, so the save has to go out
  // within RunEnded itself.
  DailyCourseManager::SendBest([&heard](RankingManager::SendOutcome o) { heard.push_back(o); });
  EXPECT_TRUE(heard.empty()) << "nothing is said before the board has answered";
  EXPECT_EQ(h.DailySaves().size(), 1u) << "one send, not two";
  h.fake->AnswerOne();
  EXPECT_EQ(heard, std::vector<RankingManager::SendOutcome>{RankingManager::SendOutcome::Sent});
}

// A best the day's board did not take goes at the next game over, a lower run's too, with no look
// at the board in between.
TEST(DailyCourse, ABestTheBoardDidNotTakeIsSentAtTheNextGameOver) {
  DailyHarness h;
  h.PressDaily();
  h.fake->failSaves = true;
  DailyCourseManager::RunEnded(DailyHarness::Run(12), DailyHarness::Trace());
  h.Frames(1);
  // Makes sure the first send really failed; otherwise the 12 expected below could come from it
  // and prove nothing about the retry.
  ASSERT_EQ(h.store().GetInt("DailyPushed").value_or(0), 0);
  h.fake->failSaves = false;
  DailyCourseManager::RunEnded(DailyHarness::Run(5), DailyHarness::Trace());
  h.Frames(1);
  EXPECT_EQ(h.store().GetInt("DailyPushed"), 12);
  ASSERT_EQ(h.DailySaves().size(), 2u);
  // The retry carries the kept best of 12, not the 5 of the run whose game over set it off.
  EXPECT_EQ(std::get<std::int32_t>(h.DailySaves()[1].fields.at("Score")), 12);
}

// What another program on the same data folder kept stands: a later day, or a higher best of this
// day, is never replaced by this program's run, nor mixed with it.
TEST(DailyCourse, ALaterDayOrAHigherBestKeptMeanwhileStands) {
  const struct {
    const char* what;
    const char* keptDay;
    long long keptScore;
  } cases[] = {
      {"a later day", "2026-12-27", 3},
      {"a higher best of the day", "2026-12-26", 30},
  };
  for (const auto& c : cases) {
    DailyHarness h;
    h.PressDaily();
    // Written straight to the store behind the manager's back, as another program would. The later
    // day has only 3 points against the run's 20, so the day must be compared before the score.
    h.store().Commit({{"DailyDay", std::string(c.keptDay)}, {"DailyScore", c.keptScore},
                      {"DailyRun", DailyHarness::Run(static_cast<float>(c.keptScore), c.keptDay).Write()}});
    DailyCourseManager::RunEnded(DailyHarness::Run(20), DailyHarness::Trace());
    h.Frames(1);
    EXPECT_EQ(h.store().GetString("DailyDay"), c.keptDay) << c.what;
    EXPECT_EQ(h.store().GetInt("DailyScore"), c.keptScore) << c.what;
    // The proof has to belong to the same run as the day and score beside it. Keeping those two
    // but replacing the proof would leave a record mixed from two runs.
    EXPECT_EQ(RunProof::Parse(*h.store().GetString("DailyRun")).score, static_cast<float>(c.keptScore)) << c.what;
  }
}

// The board's answer for a day's best that comes after a new day has begun on the device belongs
// to the old day: the new day's record and what it has sent are left as they are.
TEST(DailyCourse, AnAnswerForYesterdaysBestIsNotAppliedToTheNewDay) {
  DailyHarness h;
  h.PressDaily();
  h.fake->holdAnswers = true;
  DailyCourseManager::RunEnded(DailyHarness::Run(12), DailyHarness::Trace());
  // The save must already be on its way before the day changes below, or there would be no late
  // answer to test.
  ASSERT_EQ(h.DailySaves().size(), 1u);
  // Replaces the day while the answer is held. Applied by mistake, that answer would put the old
  // record's id and a pushed score of 12 into the new day's entry.
  h.store().Commit({{"DailyDay", std::string("2026-12-27")}, {"DailyScore", 3LL}, {"DailyId", std::string()},
                    {"DailyPushed", 0LL}});
  h.fake->AnswerOne();
  h.Frames(1);
  EXPECT_EQ(h.store().GetString("DailyId"), "");
  EXPECT_EQ(h.store().GetInt("DailyPushed"), 0);
  EXPECT_EQ(h.store().GetString("DailyDay"), "2026-12-27");
}
