#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FakeBackend.h"
#include "GameHarness.h"
#include "PlayedRun.h"
#include "app/RunWatch.h"
#include "flow/GameManager.h"
#include "score/ScoreManager.h"
#include "online/NameRule.h"
#include "online/RankingManager.h"
#include "platform/services/LocalMobileBackend.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/services/LocalMobileBackend.h"
#include "proof/RunProof.h"
#include "save/RunProofStore.h"
#include "save/SaveDataManager.h"
#include "session/ProofRecorder.h"

using namespace platform;

namespace {

// The game's content on a fake backend, with the device store at hand. Nothing is loaded until a
// test asks for a scene.
struct RankingHarness : ContentHarness {
  explicit RankingHarness(const std::string& language = "ja") {
    auto backend = std::make_unique<FakeBackend>();
    fake = backend.get();
    engine.services().mobileBackend = std::move(backend);
    engine.services().language = language;
    // Played before: the Game scene's first-play wipe stays out of the way unless a test wants it.
    store().SetInt("IsFirstPlay", 0);
  }
  KeyValueStore& store() { return *engine.services().store; }
  void Registered(const std::string& name = "mobbit") {
    const std::string id = fake->Add(name, 0);
    store().SetString("Id", id);
    store().SetString("Name", name);
    store().SetInt("Score", 0);
  }
  void Load(const char* scene) {
    engine.LoadScene(scene);
    Frames(1);
  }
  RankingManager& manager() { return *scene().Find("RankingManager")->GetComponent<RankingManager>(); }
  InputField& field() { return *scene().Find("Canvas/NameField")->GetComponent<InputField>(); }
  std::string Label(const char* path) { return scene().Find(path)->GetComponent<Text>()->text; }
  std::vector<GameObject*> Rows() { return scene().FindAllWithTag("RankContent"); }
  std::string RowText(GameObject& row, int child) { return row.children()[child]->GetComponent<Text>()->text; }
  Color RowColor(GameObject& row) { return row.GetComponent<Image>()->color; }
  std::vector<FakeBackend::SentSave> Creates() const {
    std::vector<FakeBackend::SentSave> out;
    for (const auto& s : fake->saves) {
      if (!s.addressed) out.push_back(s);
    }
    return out;
  }

  FakeBackend* fake = nullptr;
};

std::string TextOf(const std::map<std::string, CloudValue>& fields, const char* key) {
  auto it = fields.find(key);
  return it == fields.end() ? "<none>" : std::get<std::string>(it->second);
}
std::int32_t IntOf(const std::map<std::string, CloudValue>& fields, const char* key) {
  auto it = fields.find(key);
  return it == fields.end() ? -1 : std::get<std::int32_t>(it->second);
}

TEST(RankingRegistration, AFreshInstallationRegistersOnceAsMobbitAndStoresTheThreeEntries) {
  RankingHarness h;
  h.store().DeleteAll();  // a fresh installation: the first play's wipe happens too
  h.Load("Game");
  ASSERT_EQ(h.fake->saves.size(), 1u);
  EXPECT_FALSE(h.fake->saves[0].addressed);
  EXPECT_EQ(TextOf(h.fake->saves[0].fields, "Name"), "mobbit");
  EXPECT_EQ(IntOf(h.fake->saves[0].fields, "Score"), 0);
  EXPECT_FALSE(h.store().Has("Id")) << "nothing is stored before the answer";

  h.Frames(1);
  EXPECT_EQ(h.store().GetString("Name"), "mobbit");
  EXPECT_EQ(h.store().GetInt("Score"), 0);
  EXPECT_EQ(h.store().GetString("Id"), "rec1");
  EXPECT_EQ(h.log.Count("送信成功"), 1);
  EXPECT_EQ(h.log.Count("rec1"), 1);

  h.engine.ReloadScene();
  h.Frames(3);
  EXPECT_EQ(h.fake->saves.size(), 1u) << "a registered installation does not register again";
}

TEST(RankingRegistration, AFailedRegistrationStoresNothingAndTheNextStartSendsTheSameObject) {
  RankingHarness h;
  h.fake->failSaves = true;
  h.Load("Game");
  h.Frames(1);
  EXPECT_EQ(h.log.Count("エラー"), 1);
  EXPECT_FALSE(h.store().Has("Id"));

  h.fake->failSaves = false;
  h.engine.ReloadScene();
  h.Frames(2);
  ASSERT_EQ(h.fake->saves.size(), 2u);
  EXPECT_EQ(h.fake->saves[0].object, h.fake->saves[1].object) << "one registration object, saved again";
  EXPECT_EQ(h.store().GetString("Id"), "rec1");
  EXPECT_EQ(h.fake->records.size(), 1u);
}

TEST(RankingUpload, BestScoresAreSentWholeAndOnlyWhenAboveTheLastSent) {
  struct Step {
    float best;
    int pushed;      // "PushedScore" afterwards
    int sent;        // the score sent, or -1 for nothing
  };
  const Step steps[] = {{0.9f, 0, -1}, {57.8f, 57, 57}, {57.9f, 57, -1}, {58.0f, 58, 58}, {12.0f, 58, -1}};
  RankingHarness h;
  h.Registered();
  h.Load("Game");
  for (const Step& s : steps) {
    const std::size_t before = h.fake->saves.size();
    SaveDataManager::HighScore(s.best);
    RankingManager::ChangeScore();
    // Counted as sent once the board has it.
    h.Frames(1);
    EXPECT_EQ(h.store().GetInt("PushedScore").value_or(0), s.pushed) << s.best;
    if (s.sent < 0) {
      EXPECT_EQ(h.fake->saves.size(), before) << s.best;
      continue;
    }
    ASSERT_EQ(h.fake->saves.size(), before + 1) << s.best;
    const auto& sent = h.fake->saves.back();
    EXPECT_EQ(sent.id, h.store().GetString("Id"));
    EXPECT_EQ(sent.fields.size(), 1u) << "an upload changes the score alone";
    EXPECT_EQ(IntOf(sent.fields, "Score"), s.sent);
  }
  EXPECT_EQ(IntOf(h.fake->records[0].fields, "Score"), 58);
  EXPECT_EQ(TextOf(h.fake->records[0].fields, "Name"), "mobbit");
}

// The board answers slowly (it plays each run again): a second best goes out before the first is
// answered. The first's answer counts the first alone; the second is not sent twice, and who
// asked after it hears of it, not of the first.
TEST(RankingUpload, AnAnswerForAnEarlierBestLeavesTheLaterOneOnItsWay) {
  RankingHarness h;
  h.Registered();
  h.Load("Game");
  h.fake->holdAnswers = true;
  const std::size_t before = h.fake->saves.size();
  SaveDataManager::HighScore(8);
  RankingManager::ChangeScore();
  SaveDataManager::HighScore(9);
  RankingManager::ChangeScore();
  ASSERT_EQ(h.fake->saves.size(), before + 2);
  std::vector<RankingManager::SendOutcome> heard;
  RankingManager::ChangeScore([&](RankingManager::SendOutcome o) { heard.push_back(o); });
  while (h.fake->pending() > 1) h.fake->AnswerOne();  // up to the 8's answer
  EXPECT_EQ(h.store().GetInt("PushedScore"), 8);
  EXPECT_TRUE(heard.empty()) << "told of the 8 while asking after the 9";
  RankingManager::ChangeScore();  // as the next run's start does
  EXPECT_EQ(h.fake->saves.size(), before + 2) << "the 9 was sent again while on its way";
  h.fake->AnswerOne();
  EXPECT_EQ(h.store().GetInt("PushedScore"), 9);
  EXPECT_EQ(heard, std::vector<RankingManager::SendOutcome>{RankingManager::SendOutcome::Sent});
}

TEST(RankingUpload, ABestTheBoardDidNotTakeIsSentAgainNextSessionNotBefore) {
  RankingHarness h;
  h.Registered();
  h.Load("Game");
  h.fake->failSaves = true;
  SaveDataManager::HighScore(40);
  RankingManager::ChangeScore();
  h.Frames(1);
  EXPECT_FALSE(h.store().Has("PushedScore")) << "a failed upload is not counted as sent";
  const std::size_t saves = h.fake->saves.size();
  h.fake->failSaves = false;
  h.engine.ReloadScene();
  h.Frames(2);
  EXPECT_EQ(h.fake->saves.size(), saves) << "once a session, never in a loop";
  // A new session: a backend of its own.
  h.engine.services().mobileBackend = std::make_unique<FakeBackend>();
  h.fake = static_cast<FakeBackend*>(h.engine.services().mobileBackend.get());
  h.fake->Add("mobbit", 0);
  h.engine.ReloadScene();
  h.Frames(2);
  ASSERT_EQ(h.fake->saves.size(), 1u);
  EXPECT_EQ(IntOf(h.fake->saves[0].fields, "Score"), 40);
  EXPECT_EQ(h.store().GetInt("PushedScore"), 40);
}

TEST(RankingUpload, ABestBeforeRegistrationSendsNothingUntilTheInstallationIsRegistered) {
  RankingHarness h;
  h.fake->failSaves = true;  // the registration never gets through
  h.Load("Game");
  h.Frames(1);
  h.fake->failSaves = false;
  const std::size_t saves = h.fake->saves.size();
  SaveDataManager::HighScore(12);
  RankingManager::ChangeScore();
  EXPECT_FALSE(h.store().Has("PushedScore"));
  EXPECT_EQ(h.fake->saves.size(), saves) << "an update that names no record is not sent";
  EXPECT_TRUE(h.log.Contains("warning: ranking: the score 12 is not sent"));
  h.Frames(1);
  EXPECT_TRUE(h.fake->records.empty()) << "no record without a name comes of it";
}

TEST(RankingName, ANameConfirmedBeforeRegistrationCompletesIsOwedToTheNewRecord) {
  RankingHarness h;
  h.engine.LoadScene("Ranking");
  h.engine.scene().RunPendingStarts();  // the ranking component has asked for its registration
  h.field().setText("Ayu");
  h.manager().ChangeName();
  EXPECT_EQ(h.store().GetString("Name"), "Ayu");
  EXPECT_EQ(h.Creates().size(), 1u);
  EXPECT_EQ(h.fake->saves.size(), 1u) << "an unregistered name change waits for the registration";

  h.Frames(3);
  EXPECT_EQ(h.store().GetString("Id"), "rec1");
  EXPECT_EQ(h.store().GetString("Name"), "Ayu") << "the player's name, not the one the record was made with";
  EXPECT_EQ(TextOf(h.fake->records[0].fields, "Name"), "Ayu") << "sent once the record is there";
  EXPECT_FALSE(RankingManager::NameOwed());
}

TEST(RankingName, ConfirmingSendsOnlyANewNonEmptyName) {
  struct Case {
    const char* typed;
    bool sent;
    const char* stored;
    const char* field;
    const char* line;
  };
  const Case cases[] = {
      {"mobbit", false, "mobbit", "mobbit", nullptr},
      {"", false, "mobbit", "mobbit", "それは空白なので名前には適しません"},
      // A name of blanks is a name; only nothing at all is refused.
      {"   ", true, "   ", "   ", "新しい名前は   "},
      {"\u3000\u3000", true, "\u3000\u3000", "\u3000\u3000", "名前が更新されました"},
      // Default-ignorable code points draw as nothing: a Hangul filler, a variation selector.
      {"\u3164", false, "mobbit", "mobbit", nullptr},
      {"Ayu\uFE0F", false, "mobbit", "mobbit", nullptr},
      {"ab\u202Ecd", false, "mobbit", "mobbit",
       "warning: ranking: the name holds a control or invisible formatting character, which the board refuses; the "
       "name stays as it was"},
      {"mob\u200Bbit", false, "mobbit", "mobbit", nullptr},
      {"\xff\xfe", false, "mobbit", "mobbit", nullptr},
      {" Ayu ", true, " Ayu ", " Ayu ", "名前が更新されました"},
      {"Ayu", true, "Ayu", "Ayu", "新しい名前はAyu"},
  };
  for (const Case& c : cases) {
    RankingHarness h;
    h.Registered();
    h.Load("Ranking");
    h.Frames(1);
    const std::size_t saves = h.fake->saves.size();
    h.field().setText(c.typed);
    h.manager().ChangeName();
    EXPECT_EQ(h.fake->saves.size(), saves + (c.sent ? 1 : 0)) << '"' << c.typed << '"';
    EXPECT_EQ(h.store().GetString("Name"), c.stored) << '"' << c.typed << '"';
    EXPECT_EQ(h.field().text(), c.field) << '"' << c.typed << '"';
    if (c.line) {
      EXPECT_EQ(h.log.Count(c.line), 1) << c.typed;
    }
    if (c.sent) {
      EXPECT_EQ(h.fake->saves.back().id, h.store().GetString("Id"));
      EXPECT_EQ(h.fake->saves.back().fields.size(), 1u) << "a rename changes the name alone";
    }
  }
}

TEST(RankingName, ASuccessfulRenameRedrawsTheBoardOnceWithTheNewName) {
  RankingHarness h;
  h.Registered();
  h.fake->Add("Rin", 40);
  h.Load("Ranking");
  h.Frames(3);
  ASSERT_EQ(h.Rows().size(), 2u);
  const int findsBefore = h.fake->finds();
  h.field().setText("Ayu");
  h.manager().ChangeName();
  h.Frames(2);
  EXPECT_EQ(h.fake->finds(), findsBefore + 1);
  auto rows = h.Rows();
  ASSERT_EQ(rows.size(), 2u) << "the old rows go";
  EXPECT_EQ(h.RowText(*rows[1], 1), "Ayu");

  // A failed rename keeps the device's name and leaves the board as it is.
  h.fake->failSaves = true;
  h.field().setText("Mei");
  h.manager().ChangeName();
  h.Frames(2);
  EXPECT_EQ(h.store().GetString("Name"), "Mei");
  EXPECT_EQ(h.fake->finds(), findsBefore + 1);
  EXPECT_EQ(h.RowText(*h.Rows()[1], 1), "Ayu");
}

// A rename the board could not take stays owed, like a best: the board says so, and the name goes
// (to today's record too) at the next try of the best, as at the next look at the board.
TEST(RankingName, ARenameMadeOfflineIsOwedSaidOnTheBoardAndSentWhenTheBoardCanBeReached) {
  for (const char* language : {"en", "ja"}) {
    RankingHarness h(language);
    h.Registered();
    h.fake->daily = DailyCourse{"2026-12-26", 7, "daily:2026-12-26", 3600};
    h.fake->records.push_back({"day1", {{"Name", std::string("mobbit")}, {"Score", 5}, {"day", std::string("2026-12-26")}}, "DailyScore"});
    h.store().SetString("DailyDay", "2026-12-26");
    h.store().SetString("DailyId", "day1");
    h.store().SetInt("DailyScore", 5);
    h.store().SetInt("DailyPushed", 5);
    h.Load("Ranking");
    h.Frames(3);
    Text& note = *h.manager().NameNote.Get();
    EXPECT_FALSE(note.gameObject().activeSelf()) << language << ": nothing is owed";

    h.fake->failSaves = true;
    h.field().setText("Mei");
    h.manager().ChangeName();
    EXPECT_FALSE(note.gameObject().activeSelf()) << language << ": said only once the send has failed";
    h.Frames(2);
    EXPECT_EQ(h.store().GetString("Name"), "Mei");
    EXPECT_EQ(h.field().text(), "Mei");
    EXPECT_TRUE(RankingManager::NameOwed());
    ASSERT_TRUE(note.gameObject().activeSelf()) << language;
    EXPECT_EQ(note.text, std::string(language) == "ja" ? "新しい名前はオンラインになったら送信されます"
                                                        : "Your new name will be sent when online");
    EXPECT_EQ(TextOf(h.fake->records[0].fields, "Name"), "mobbit");

    // Back online: the next look at the board sends it, to both records.
    h.fake->failSaves = false;
    h.Load("Ranking");
    h.Frames(3);
    EXPECT_EQ(TextOf(h.fake->records[0].fields, "Name"), "Mei") << language;
    EXPECT_EQ(TextOf(h.fake->records[1].fields, "Name"), "Mei") << language << ": today's record";
    EXPECT_FALSE(RankingManager::NameOwed());
    EXPECT_FALSE(h.manager().NameNote->gameObject().activeSelf()) << language;
    EXPECT_EQ(h.store().GetString("Name"), "Mei");

    // Owed again, then sent with the best at a run's start, without the board open.
    h.fake->failSaves = true;
    h.field().setText("Ren");
    h.manager().ChangeName();
    h.Frames(2);
    h.fake->failSaves = false;
    h.Load("Game");
    h.Frames(3);
    EXPECT_EQ(TextOf(h.fake->records[0].fields, "Name"), "Ren") << language;
    EXPECT_FALSE(RankingManager::NameOwed());
  }
}

// The rule's longest name is 64 code points, counted as code points (not bytes, not UTF-16
// units); one more is refused, and so is nothing at all.
TEST(RankingName, TheNameRuleTakesSixtyFourCodePointsAndNoMore) {
  auto repeat = [](const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
  };
  struct Case {
    std::string name;
    NameRule::Verdict verdict;
  };
  const Case cases[] = {
      {repeat("x", 64), NameRule::Verdict::Fine},
      {repeat("x", 65), NameRule::Verdict::TooLong},
      {repeat("\u3042", 64), NameRule::Verdict::Fine},  // 192 bytes
      {repeat("\u3042", 65), NameRule::Verdict::TooLong},
      {repeat("\U00020BB7", 64), NameRule::Verdict::Fine},  // 128 UTF-16 units
      {repeat("\U00020BB7", 65), NameRule::Verdict::TooLong},
      {repeat(" ", 64), NameRule::Verdict::Fine},
      {"", NameRule::Verdict::Empty},
  };
  for (const Case& c : cases) EXPECT_EQ(NameRule::Check(c.name), c.verdict) << c.name.size() << " bytes";
}

// "Send my score" says what became of it once the board has answered, in the colour of what
// happened, and the line goes after its two seconds of game time.
TEST(RankingRegisterButton, SaysWhatBecameOfTheSendOnlyOnceTheBoardHasAnswered) {
  struct Case {
    const char* what;
    bool registered;
    int pushed;
    float best;
    bool failSaves;
    const char* line;
    Color color;
  };
  const Case cases[] = {
      {"a better best", true, 10, 12, false, "Sent!", RankingManager::kSentColor},
      {"no better best", true, 10, 10, false, "The board already has this score", RankingManager::kAlreadySentColor},
      {"a board that refuses", true, 10, 12, true, "Could not send the score", RankingManager::kNotSentColor},
      // Nothing new, and the board asked again all the same: it answers, so it has the score.
      {"no better best, on a board that answers", true, 12, 12, true, "The board already has this score",
       RankingManager::kAlreadySentColor},
      {"a first registration", false, 0, 0, false, "Sent!", RankingManager::kSentColor},
      {"a registration that fails", false, 0, 0, true, "Could not send the score", RankingManager::kNotSentColor},
  };
  for (const Case& c : cases) {
    RankingHarness h("en");
    if (c.registered) h.Registered();
    h.store().SetInt("PushedScore", c.pushed);
    h.store().SetFloat("HighScore", c.best);
    h.fake->failSaves = true;  // the scene's own registration at its start stays out of the way
    h.Load("Ranking");
    h.Frames(1);
    h.fake->failSaves = c.failSaves;
    GameObject* line = h.manager().CompleteNameText.Get();
    ASSERT_FALSE(line->activeSelf()) << c.what;
    const std::size_t saves = h.fake->saves.size();
    h.manager().Push_RegisterButton();
    // Even "nothing new" waits for the board, which is asked whether it is there at all.
    EXPECT_FALSE(line->activeSelf()) << c.what << ": said before the board answered";
    h.Frames(2);
    ASSERT_TRUE(line->activeSelf()) << c.what;
    EXPECT_EQ(line->GetComponent<Text>()->text, c.line) << c.what;
    EXPECT_EQ(line->GetComponent<Text>()->color, c.color) << c.what;
    if (!c.registered) {
      EXPECT_EQ(TextOf(h.fake->saves.back().fields, "Name"), "mobbit") << "the button does not take the field's name";
    } else if (c.pushed < c.best) {
      ASSERT_EQ(h.fake->saves.size(), saves + 1) << c.what;
      EXPECT_EQ(IntOf(h.fake->saves.back().fields, "Score"), 12) << c.what;
    } else {
      EXPECT_EQ(h.fake->saves.size(), saves) << c.what << ": nothing new is sent";
    }
    h.Frames(115);
    EXPECT_TRUE(line->activeSelf()) << c.what;
    h.Frames(10);
    EXPECT_FALSE(line->activeSelf()) << c.what << ": still shown after two seconds";
  }
}

TEST(RankingRegisterButton, TheLinesWaitIsGameTimeAndAPressAfterAFailureTriesAgain) {
  RankingHarness h("ja");
  h.Registered();
  h.store().SetInt("PushedScore", 10);
  h.store().SetFloat("HighScore", 12);
  h.fake->failSaves = true;
  h.Load("Ranking");
  h.Frames(2);  // the start's own send fails: once a session, unasked
  h.fake->failSaves = false;
  const std::size_t saves = h.fake->saves.size();
  h.manager().Push_RegisterButton();
  h.Frames(2);
  EXPECT_EQ(h.fake->saves.size(), saves + 1) << "the player's press sends again";
  GameObject* line = h.manager().CompleteNameText.Get();
  EXPECT_EQ(line->GetComponent<Text>()->text, "登録しました!");
  EXPECT_EQ(h.store().GetInt("PushedScore"), 12);
  Time::setTimeScale(0);
  h.Frames(200);
  EXPECT_TRUE(line->activeSelf()) << "the wait stands still while the game's time is stopped";
  Time::setTimeScale(1);
}

struct BoardCase {
  int records;
  int medalRows;
  int numberRows;
};

class RankingBoard : public ::testing::TestWithParam<BoardCase> {};

TEST_P(RankingBoard, ListsTheBestThirtyWithMedalsStripesAndNumbers) {
  const BoardCase c = GetParam();
  for (const char* language : {"ja", "en"}) {
    RankingHarness h(language);
    for (int i = 0; i < c.records; ++i) h.fake->Add("p" + std::to_string(i), 100 - i);
    h.Load("Ranking");
    h.Frames(1);
    auto rows = h.Rows();
    ASSERT_EQ(static_cast<int>(rows.size()), c.medalRows + c.numberRows) << language;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int rank = static_cast<int>(i) + 1;
      GameObject& row = *rows[i];
      EXPECT_EQ(row.name(), rank <= 3 ? "RankContentPanel1_3" : "RankContentPanel4_100");
      EXPECT_EQ(h.RowText(row, 1), "p" + std::to_string(i));
      EXPECT_EQ(h.RowText(row, 2), std::to_string(100 - i));
      const bool striped = rank % 2 == 1;
      EXPECT_EQ(h.RowColor(row) == RankingManager::kStripeColor, striped) << "rank " << rank;
      if (rank > 3) {
        const std::string shown = std::string(language) == "ja" ? std::to_string(rank) + "位" : std::to_string(rank);
        EXPECT_EQ(h.RowText(row, 0), shown) << language;
      }
    }
    if (c.records >= 3) {
      const Color medals[] = {h.manager().Rank1.color, h.manager().Rank2.color, h.manager().Rank3.color};
      for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i]->children()[0]->GetComponent<Image>()->color, medals[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RankingBoard,
                         ::testing::Values(BoardCase{0, 0, 0}, BoardCase{2, 2, 0}, BoardCase{3, 3, 0},
                                           BoardCase{31, 3, 27}));

TEST(RankingBoard, TheOwnRowIsFoundByIdentifierAndTheOwnRankIsItsRowsPlace) {
  RankingHarness h;
  h.fake->Add("mobbit", 70);
  h.fake->Add("Rin", 50);
  h.Registered();  // "mobbit" too, with 0 on the board
  h.fake->records.back().fields["Score"] = 50;
  h.fake->Add("Mei", 50);
  h.store().SetFloat("HighScore", 50.6f);  // above the record: its fraction never goes up
  h.Load("Ranking");
  h.Frames(3);  // the board, the own rank, the next score up and the place it reaches
  auto rows = h.Rows();
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool own = i == 2;  // position 3: behind the older record of the same score
    EXPECT_EQ(h.RowColor(*rows[i]) == RankingManager::kOwnRowColor, own) << "row " << i + 1;
  }
  EXPECT_EQ(h.Label("Canvas/MyRankCard/YourRank"), "3位") << "the 70, and the 50 that got there first";
  EXPECT_EQ(h.Label("Canvas/MyRankCard/YourScore"), "50.6");
  EXPECT_EQ(h.Label("Canvas/MyRankCard/NextRank"), "あと 1 で 2位") << "51 passes the earlier 50";
}

// The place the next score up reaches, and the best as it is shown, against boards with ties:
// reaching a score ties behind those that got there first, so a place up takes one more.
TEST(RankingBoard, TheNextPlacePassesEveryRecordTiedAtTheNextScoreUp) {
  struct Case {
    std::vector<int> board;
    float best;
    const char* score;
    const char* next;
  };
  const Case cases[] = {
      {{70, 50}, 40, "40", "11 more for #2"},
      // Two hold 50: 51 passes both, so the player stands behind the 70 alone.
      {{70, 50, 50}, 40, "40", "11 more for #2"},
      // The 50 there got to 50 first: one more passes it.
      {{90, 70, 70, 70, 50}, 50, "50", "1 more for #5"},
      {{200000}, 100000, "100000", "100001 more for #1"},
  };
  for (const Case& c : cases) {
    RankingHarness h("en");
    for (std::size_t i = 0; i < c.board.size(); ++i) h.fake->Add("p" + std::to_string(i), c.board[i]);
    h.store().SetFloat("HighScore", c.best);
    h.Load("Ranking");
    h.Frames(5);
    EXPECT_EQ(h.Label("Canvas/MyRankCard/YourScore"), c.score) << c.best;
    EXPECT_EQ(h.Label("Canvas/MyRankCard/NextRank"), c.next) << c.best << " on a board of " << c.board.size();
  }
}

TEST(RankingBoard, TheOwnStandingBeforeAnAnswerAndWithoutRecords) {
  struct Case {
    const char* language;
    float best;
    const char* rank;
    const char* score;
    const char* next;
  };
  const Case cases[] = {{"ja", 0, "1位", "0", "あなたがトップ!"}, {"en", 23, "1", "23", "You're on top!"}};
  for (const Case& c : cases) {
    RankingHarness h(c.language);
    h.store().SetFloat("HighScore", c.best);
    h.Load("Ranking");
    EXPECT_EQ(h.Label("Canvas/MyRankCard/YourRank"), "…");
    EXPECT_EQ(h.Label("Canvas/MyRankCard/YourScore"), "…");
    h.Frames(2);
    EXPECT_EQ(h.Label("Canvas/MyRankCard/YourRank"), c.rank);
    EXPECT_EQ(h.Label("Canvas/MyRankCard/YourScore"), c.score);
    EXPECT_EQ(h.Label("Canvas/MyRankCard/NextRank"), c.next);
    EXPECT_TRUE(h.Rows().empty());
    Text& note = *h.manager().BoardNote.Get();
    EXPECT_TRUE(note.gameObject().activeSelf()) << c.language << ": an empty board says it is empty";
    EXPECT_EQ(note.text, std::string(c.language) == "ja" ? "まだスコアがありません" : "No scores yet");
  }
}

// Offline the rank is not known and says so; the best is the device's own and shows; the list
// says why it is empty; and "Send my score" says the board could not be reached, not that it has
// the score.
TEST(RankingBoard, AnUnreachableBoardSaysSoAndNothingIsClaimedOfIt) {
  for (const char* language : {"en", "ja"}) {
    const bool ja = std::string(language) == "ja";
    RankingHarness h(language);
    h.Registered();
    h.store().SetFloat("HighScore", 12);
    h.store().SetInt("PushedScore", 12);
    h.fake->Add("Rin", 40);
    h.fake->failQueries = true;
    h.fake->failSaves = true;
    h.Load("Ranking");
    h.Frames(3);
    EXPECT_TRUE(h.Rows().empty());
    EXPECT_EQ(h.Label("Canvas/MyRankCard/YourRank"), "---") << language;
    EXPECT_EQ(h.Label("Canvas/MyRankCard/YourScore"), "12") << language;
    EXPECT_EQ(h.Label("Canvas/MyRankCard/NextRank"), "") << language;
    Text& note = *h.manager().BoardNote.Get();
    ASSERT_TRUE(note.gameObject().activeSelf()) << language;
    EXPECT_EQ(note.text, ja ? "ランキングに接続できません" : "Cannot reach the board");
    h.manager().Push_RegisterButton();
    h.Frames(2);
    GameObject* line = h.manager().CompleteNameText.Get();
    ASSERT_TRUE(line->activeSelf()) << language;
    EXPECT_EQ(line->GetComponent<Text>()->text, ja ? "ランキングに接続できませんでした" : "Could not reach the board");
    EXPECT_EQ(line->GetComponent<Text>()->color, RankingManager::kNotSentColor);

    // Back online, the same press shows the board and says what it has.
    h.fake->failQueries = false;
    h.manager().Push_RegisterButton();
    h.Frames(3);
    EXPECT_EQ(line->GetComponent<Text>()->text, ja ? "このスコアは登録済みです" : "The board already has this score");
    EXPECT_EQ(h.Rows().size(), 2u);
    EXPECT_FALSE(note.gameObject().activeSelf());
    EXPECT_EQ(h.Label("Canvas/MyRankCard/YourRank"), ja ? "2位" : "2");
  }
  EXPECT_EQ(NextRankText(3, 4, false), "3 more for #4");
}

// Equal scores: the record that reached the score first ranks higher, in the list and in the own
// rank alike; "on top" only for the first row.
TEST(RankingBoard, EqualScoresRankByWhichReachedTheScoreFirst) {
  for (const char* language : {"en", "ja"}) {
    const bool ja = std::string(language) == "ja";
    RankingHarness h(language);
    h.Registered();  // made first
    h.fake->Add("Rin", 30);
    h.fake->Add("Mei", 10);
    // The player's own record reached 30 after Rin did, though it was made before.
    h.fake->records[0].fields["Score"] = 30;
    h.fake->records[0].reached = 10;
    h.store().SetFloat("HighScore", 30);
    h.store().SetInt("PushedScore", 30);
    h.Load("Ranking");
    h.Frames(4);
    auto rows = h.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(h.RowText(*rows[0], 1), "Rin");
    EXPECT_EQ(h.RowColor(*rows[1]), RankingManager::kOwnRowColor);
    EXPECT_EQ(h.Label("Canvas/MyRankCard/YourRank"), ja ? "2位" : "2");
    EXPECT_EQ(h.Label("Canvas/MyRankCard/NextRank"), ja ? "あと 1 で 1位" : "1 more for #1") << "not on top";
  }
}

// An empty Today tab: no run today, so no rank and no best; the list says it is empty, and
// "Send my score" says there is nothing to send.
TEST(RankingBoard, AnEmptyTodayTabClaimsNoRankAndSaysItIsEmpty) {
  for (const char* language : {"en", "ja"}) {
    const bool ja = std::string(language) == "ja";
    RankingHarness h(language);
    h.Registered();
    h.store().SetFloat("HighScore", 40);
    h.fake->daily = DailyCourse{"2026-12-26", 7, "daily:2026-12-26", 3600};
    h.Load("Ranking");
    h.Frames(2);
    h.manager().ShowTab(RankingManager::Board::Today);
    h.Frames(3);
    ASSERT_EQ(h.manager().board(), RankingManager::Board::Today);
    EXPECT_TRUE(h.Rows().empty());
    EXPECT_EQ(h.Label("Canvas/MyRankCard/YourRank"), "---") << language;
    EXPECT_EQ(h.Label("Canvas/MyRankCard/YourScore"), "---") << language;
    EXPECT_EQ(h.Label("Canvas/MyRankCard/NextRank"), ja ? "今日はまだ遊んでいません" : "No run today yet");
    Text& note = *h.manager().BoardNote.Get();
    ASSERT_TRUE(note.gameObject().activeSelf()) << language;
    EXPECT_EQ(note.text, ja ? "今日のスコアはまだありません" : "No scores today yet");
    h.manager().Push_RegisterButton();
    GameObject* line = h.manager().CompleteNameText.Get();
    ASSERT_TRUE(line->activeSelf());
    EXPECT_EQ(line->GetComponent<Text>()->text, ja ? "今日のスコアはまだありません" : "No score today to send yet");
  }
}

// The embedded board orders equal scores as the others do: by when each record reached its score
// (a save of the same score again keeps the place), whichever way the order runs.
TEST(RankingOnTheEmbeddedBoard, EqualScoresRankByWhichReachedTheScoreFirst) {
  LocalMobileBackend backend("");
  auto save = [&](std::shared_ptr<CloudObject> o) {
    backend.Save(o, {});
    backend.Poll();
    return o;
  };
  std::vector<std::shared_ptr<CloudObject>> made;
  for (const char* name : {"made-first", "made-second", "made-third"}) {
    auto o = std::make_shared<CloudObject>("HighScore");
    o->Set("Name", std::string(name));
    o->Set("Score", 0);
    made.push_back(save(o));
  }
  for (int i : {2, 0, 1}) {
    made[i]->Set("Score", 7);
    save(made[i]);
  }
  made[2]->Set("Score", 7);
  save(made[2]);
  auto names = [&](CloudQuery q) {
    std::vector<std::string> out;
    backend.Find(q, [&](std::vector<CloudObject> found, std::optional<BackendError>) {
      for (const CloudObject& r : found) out.push_back(r.GetString("Name").value_or("?"));
    });
    backend.Poll();
    return out;
  };
  EXPECT_EQ(names(CloudQuery("HighScore").OrderByDescending("Score")),
            (std::vector<std::string>{"made-third", "made-first", "made-second"}));
  EXPECT_EQ(names(CloudQuery("HighScore").OrderByAscending("Score")),
            (std::vector<std::string>{"made-third", "made-first", "made-second"}));
}


TEST(RankingBoard, ASecondRequestReplacesTheRows) {
  RankingHarness h;
  h.Registered();
  for (int i = 0; i < 4; ++i) h.fake->Add("p" + std::to_string(i), 10 * i);
  h.Load("Ranking");
  h.Frames(1);
  h.manager().Push_ViewRanking();
  h.Frames(1);
  EXPECT_EQ(h.Rows().size(), 5u);
}

TEST(RankingBoard, StartsWithTheOwnRankThenTheBoardThenTheRegistration) {
  RankingHarness h;
  h.Load("Ranking");
  ASSERT_EQ(h.fake->queries.size(), 2u);
  EXPECT_TRUE(h.fake->queries[0].count);
  EXPECT_FALSE(h.fake->queries[1].count);
  EXPECT_EQ(h.fake->queries[1].query.limit, 30);
  EXPECT_EQ(h.Creates().size(), 1u);
  EXPECT_EQ(h.store().GetString("Name"), "mobbit");
  EXPECT_EQ(h.log.Count("名前はまだ登録されていません"), 1);
}

TEST(RankingBoard, AnswersForASceneThatIsGoneTouchNothing) {
  RankingHarness h;
  h.Registered();
  h.fake->Add("Rin", 40);
  h.Load("Ranking");
  h.field().setText("Ayu");
  h.manager().ChangeName();
  h.manager().Push_ViewRanking();
  EXPECT_GT(h.fake->pending(), 0);
  h.engine.LoadScene("Game");  // applied at once, between frames: every answer is still due
  h.Frames(3);
  EXPECT_EQ(h.fake->pending(), 0);
  EXPECT_TRUE(h.Rows().empty());
  EXPECT_EQ(h.scene().name(), "Game");
  EXPECT_EQ(TextOf(h.fake->records[0].fields, "Name"), "Ayu") << "the rename itself went through";
}

TEST(RankingScene, TheTitleButtonOpensTheBoardWithoutFlappingOrStarting) {
  RankingHarness h;
  h.Load("Game");
  ASSERT_TRUE(QueueClick(h.engine, "TitleCanvas/TitlePanel/RankingButton"));
  h.Frames(1);
  EXPECT_EQ(h.scene().name(), "Ranking");
  EXPECT_EQ(h.log.Count("Play"), 0) << "the press started no run";
  EXPECT_EQ(h.log.Count("jump"), 0);
}

// Escape gives the name back as it was; Return, like the button, renames.
TEST(RankingScene, EscapeInTheNameFieldCancelsTheEditAndReturnConfirmsIt) {
  struct Case {
    Key key;
    const char* stored;
    bool sent;
  };
  for (const Case& c : {Case{Key::Escape, "mobbit", false}, Case{Key::Return, "mobbitX", true}}) {
    RankingHarness h;
    h.Registered();
    h.Load("Ranking");
    h.Frames(2);
    const std::size_t saves = h.fake->saves.size();
    h.field().Focus();
    InputEvent typed;
    typed.kind = InputEvent::Kind::TextInput;
    typed.text = "X";
    h.engine.QueueInput(typed);
    h.Frames(1);
    ASSERT_EQ(h.field().text(), "mobbitX");
    h.PressKey(c.key);
    h.Frames(2);
    EXPECT_FALSE(h.field().isFocused());
    EXPECT_EQ(h.field().text(), c.stored) << "after " << (c.key == Key::Escape ? "Escape" : "Return");
    EXPECT_EQ(h.store().GetString("Name"), c.stored);
    EXPECT_EQ(h.fake->saves.size(), saves + (c.sent ? 1 : 0));
    EXPECT_EQ(h.scene().name(), "Ranking") << "the key only ended the edit";
  }
}

// A new installation that opens the board before it has played: the first play's wipe comes
// before the board registers it, and the Game scene after keeps that registration, with the
// first-play card still to come.
TEST(RankingScene, ABoardOpenedBeforeTheFirstPlayKeepsItsRegistration) {
  RankingHarness h;
  h.store().DeleteKey("IsFirstPlay");
  h.store().SetFloat("PreviousScore", 33);  // an earlier installation's, restored with the device
  h.Load("Ranking");
  h.Frames(3);
  EXPECT_FALSE(h.store().Has("PreviousScore")) << "the first play's wipe did not run on the board";
  const auto id = h.store().GetString("Id");
  ASSERT_TRUE(id && !id->empty()) << "the board registered the installation";
  h.Load("Game");
  h.Frames(2);
  EXPECT_EQ(h.store().GetString("Id"), id) << "the Game scene wiped the registration again";
  EXPECT_EQ(h.Creates().size(), 1u) << "one record for one installation";
  EXPECT_NE(h.scene().Find("TutorialCanvas"), nullptr) << "the first-play card";
}

// The name field takes 16 characters (code points: a kana is one), typed or pasted at once.
TEST(RankingScene, TheNameFieldTakesSixteenCharacters) {
  struct Case {
    const char* typed;
    const char* kept;
  };
  const Case cases[] = {
      {"abcdefghijklmnop", "abcdefghijklmnop"},
      {"abcdefghijklmnopq", "abcdefghijklmnop"},
      {"あいうえおかきくけこさしすせそたち", "あいうえおかきくけこさしすせそた"},
  };
  for (const Case& c : cases) {
    RankingHarness h;
    h.Registered();
    h.Load("Ranking");
    h.Frames(2);
    h.field().Focus();
    h.field().setText("");
    InputEvent typed;
    typed.kind = InputEvent::Kind::TextInput;
    typed.text = c.typed;
    h.engine.QueueInput(typed);
    h.Frames(1);
    EXPECT_EQ(h.field().text(), c.kept);
    h.PressKey(Key::Return);
    h.Frames(2);
    EXPECT_EQ(h.store().GetString("Name"), c.kept);
  }
}

TEST(RankingScene, EscapeGoesBackToTheGameButOnlyEndsAnEditInTheNameField) {
  RankingHarness h;
  h.Load("Ranking");
  h.field().Focus();
  h.PressKey(Key::Escape);
  h.Frames(1);
  EXPECT_EQ(h.scene().name(), "Ranking");
  EXPECT_FALSE(h.engine.quitRequested());
  h.PressKey(Key::Escape);
  h.Frames(1);
  EXPECT_EQ(h.scene().name(), "Game");
  EXPECT_FALSE(h.engine.quitRequested());

  h.Frames(2);
  ASSERT_TRUE(QueueClick(h.engine, "TitleCanvas/TitlePanel/RankingButton"));
  h.Frames(2);
  ASSERT_TRUE(QueueClick(h.engine, "Canvas/BackButton"));
  h.Frames(1);
  EXPECT_EQ(h.scene().name(), "Game");
}

}  // namespace

namespace {

// The real embedded board under the real scenes: one run, then the board from the result screen.
TEST(RankingOnTheEmbeddedBoard, ARunThenTheBoardShowsRankOneAndTheOwnRowAndASecondDeviceSharesIt) {
  TempFolder dir;
  const std::string board = dir.File("ranking.sqlite");
  {
    ContentHarness h;
    h.engine.services().mobileBackend = std::make_unique<LocalMobileBackend>(board);
    h.engine.LoadScene("Game");
    h.Frames(2);
    h.Tap();
    int frames = 0;
    while (h.scene().name() == "Game" && GameManager::Instance()->GetCurrentState() != GameState::GameOver &&
           frames++ < 1200) {
      h.Frames(1);
    }
    ASSERT_EQ(GameManager::Instance()->GetCurrentState(), GameState::GameOver);
    h.Frames(70);  // the result's buttons take presses after a second
    ASSERT_TRUE(QueueClick(h.engine, "ResultCanvas/RankingButton"));
    h.Frames(4);
    ASSERT_EQ(h.scene().name(), "Ranking");
    auto rows = h.scene().FindAllWithTag("RankContent");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->GetComponent<Image>()->color, RankingManager::kOwnRowColor);
    EXPECT_EQ(rows[0]->children()[1]->GetComponent<Text>()->text, "mobbit");
    const auto best = static_cast<int>(h.engine.services().store->GetFloat("HighScore").value_or(0));
    EXPECT_EQ(rows[0]->children()[2]->GetComponent<Text>()->text, std::to_string(best));
    EXPECT_EQ(h.scene().Find("Canvas/MyRankCard/YourRank")->GetComponent<Text>()->text, "1");
  }
  // Another data folder on the same file: its own registration joins the first one's record.
  ContentHarness other;
  other.engine.services().mobileBackend = std::make_unique<LocalMobileBackend>(board);
  other.engine.services().store->SetInt("IsFirstPlay", 0);
  other.engine.LoadScene("Ranking");
  other.Frames(3);
  other.engine.ReloadScene();
  other.Frames(3);
  auto rows = other.scene().FindAllWithTag("RankContent");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1]->GetComponent<Image>()->color, RankingManager::kOwnRowColor) << "the new one, with 0";
}

}  // namespace

namespace {
int LinesWith(const LogCapture& log, std::string_view part) {
  return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(),
                                        [part](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// A proof as the store keeps it beside the best, on a seed of the device's own or an issued one.
void KeepBestRun(KeyValueStore& store, float score, const std::string& seedId) {
  RunProof proof;
  proof.simulation = SimulationVersion();
  proof.assets = "0123456789abcdef";
  proof.seedId = seedId;
  proof.actions = {{3, RunProof::Action::Tap}};
  proof.gameOverStep = 90;
  proof.score = score;
  store.SetString(run_proofs::kBestRunKey, proof.Write());
}
}  // namespace

TEST(RankingUpload, TheBestGoesWithTheRunThatMadeItAndWhatTheBoardSaysIsOneLine) {
  const struct {
    const char* what;
    int code;             // the board's answer; 0: taken
    const char* warning;  // the one line, or none
  } cases[] = {
      {"taken", 0, nullptr},
      {"another version", platform::BackendError::kUnknownVersion,
       "warning: ranking: the board does not check runs of this version of the game; the best 30 stays on the device and is sent again after an update"},
      {"no verifier", platform::BackendError::kCannotCheck,
       "warning: ranking: this board cannot check runs now; the best 30 stays on the device and is sent again later"},
  };
  for (const auto& c : cases) {
    RankingHarness h;
    h.Registered();
    h.Load("Game");
    KeepBestRun(h.store(), 30, "");
    h.fake->failSaves = c.code != 0;
    h.fake->failCode = c.code;
    h.fake->failMessage = "this board cannot check runs now";
    const int warningsBefore = LinesWith(h.log, "warning:");
    SaveDataManager::HighScore(30);
    RankingManager::ChangeScore();
    h.Frames(1);
    ASSERT_FALSE(h.fake->saves.empty()) << c.what;
    const auto& sent = h.fake->saves.back().fields;
    ASSERT_TRUE(sent.contains("proof")) << c.what;
    EXPECT_EQ(RunProof::Parse(std::get<std::string>(sent.at("proof"))).score, 30.0f) << c.what;
    EXPECT_EQ(h.store().GetInt("PushedScore").value_or(0), c.code == 0 ? 30 : 0) << c.what;
    EXPECT_EQ(LinesWith(h.log, "warning:") - warningsBefore, c.warning ? 1 : 0) << c.what;
    if (c.warning) {
      EXPECT_TRUE(h.log.Contains(c.warning)) << c.what;
    }
  }
}

TEST(RankingUpload, ABoardThatIssuesSeedsGetsRunsOnItsSeedsOnlyAndKeepsTheDeviceSupplied) {
  RankingHarness h;
  h.fake->seedsIssued = true;
  h.Registered();
  h.Load("Game");
  // Asked for at the start, kept in the store for runs to come.
  h.Frames(1);
  EXPECT_EQ(h.fake->seedRequests, 1);
  EXPECT_EQ(issued_seeds::Load(h.store()).size(), 5u);

  // A best on the device's own seed stays on the device, said once.
  KeepBestRun(h.store(), 25, "");
  const std::size_t saves = h.fake->saves.size();
  SaveDataManager::HighScore(25);
  RankingManager::ChangeScore();
  h.Frames(1);
  EXPECT_EQ(h.fake->saves.size(), saves);
  EXPECT_EQ(LinesWith(h.log, "was played on a seed of this device's own"), 1);

  // A run begins on the oldest issued seed, and its best goes to the board.
  h.engine.ReloadScene();
  h.Frames(1);
  EXPECT_EQ(h.fake->seedRequests, 1) << "four left: enough";
  const std::vector<issued_seeds::Seed> left = issued_seeds::Load(h.store());
  ASSERT_EQ(left.size(), 4u);
  EXPECT_EQ(left.front().id, "seed2");
  const RunProof& run = h.scene().Find("ProofRecorder")->GetComponent<ProofRecorder>()->proof();
  EXPECT_EQ(run.seedId, "seed1");
  EXPECT_EQ(run.seed, (platform::Random::Position{1001, 0}));
  // Its best is not sent yet (the board is down): its seed is no one's to give back.
  h.fake->failSaves = true;
  KeepBestRun(h.store(), 26, "seed1");
  SaveDataManager::HighScore(26);
  RankingManager::ChangeScore();
  h.Frames(1);
  EXPECT_FALSE(h.store().Has("PushedScore"));

  // The next run begins on seed2; seed1's run is over, but its best still waits, so seed1 is
  // kept; then a run that made no best gives its seed back.
  h.fake->failSaves = false;
  h.engine.ReloadScene();
  h.Frames(1);
  EXPECT_EQ(h.fake->seedRequests, 2);
  EXPECT_TRUE(h.fake->givenBack.empty());
  h.engine.ReloadScene();
  h.Frames(1);
  EXPECT_EQ(h.fake->givenBack, (std::vector<std::string>{"seed2"}));
  // Another session sends the waiting best, on the seed it was played on.
  h.engine.services().mobileBackend = std::make_unique<FakeBackend>();
  h.fake = static_cast<FakeBackend*>(h.engine.services().mobileBackend.get());
  h.fake->seedsIssued = true;
  h.fake->Add("mobbit", 0);
  h.engine.ReloadScene();
  h.Frames(2);
  ASSERT_FALSE(h.fake->saves.empty());
  EXPECT_EQ(RunProof::Parse(std::get<std::string>(h.fake->saves.front().fields.at("proof"))).seedId, "seed1");
  EXPECT_EQ(h.store().GetInt("PushedScore"), 26);
}

// However many spent seeds a store holds (an older program kept them all, or a hand wrote them),
// giving them back is one pass over them: 200,000 take a moment, not the minutes a pass per id took.
TEST(RankingUpload, ManySpentSeedsAreGivenBackInOnePass) {
  RankingHarness h;
  h.fake->seedsIssued = true;
  h.Registered();
  nlohmann::json spent = nlohmann::json::array();
  for (int i = 0; i < 200000; ++i) spent.push_back("old" + std::to_string(i));
  h.store().SetString(issued_seeds::kSpentKey, spent.dump());
  h.Load("Game");
  h.Frames(2);
  EXPECT_EQ(h.fake->givenBack.size(), 200000u);
  EXPECT_TRUE(issued_seeds::Spent(h.store()).empty()) << "forgotten once given back";
  EXPECT_EQ(issued_seeds::Load(h.store()).size(), 5u);
}

namespace {

// The program's way out to watch a run, as a window's session sets it: here it keeps what it was
// handed.
struct WatchHook {
  WatchHook() {
    RankingManager::watchRun = [this](const RunProof& p, const std::string& player) {
      asked.push_back(p);
      players.push_back(player);
    };
  }
  ~WatchHook() { RankingManager::watchRun = nullptr; }
  std::vector<RunProof> asked;
  std::vector<std::string> players;
};

const RunProof& Recorded() {
  static const RunProof proof = PlayedRun(true);
  return proof;
}

// The first row's play button (the first row of that name is the top one).
constexpr const char* kFirstPlayButton = "Canvas/RankingPanel/Scroll View/Viewport/Content/RankContentPanel1_3/PlayButton";

GameObject* PlayButton(GameObject& row) {
  GameObject* play = row.FindChild("PlayButton");
  return play && play->activeInHierarchy() ? play : nullptr;
}

}  // namespace

TEST(RankingWatch, OnlyRowsWithARunToWatchGetAPlayButton) {
  const struct {
    const char* what;
    bool hook;       // the program can show runs
    bool storedBest;  // the device keeps its best's proof
    std::vector<bool> buttons;  // Rin (a run on the board), Mei (none), the own row (none on the board)
  } cases[] = {
      {"a window, a kept best", true, true, {true, false, true}},
      {"a window, no kept best", true, false, {true, false, false}},
      {"no way to show runs", false, true, {false, false, false}},
  };
  for (const auto& c : cases) {
    std::optional<WatchHook> hook;
    if (c.hook) hook.emplace();
    RankingHarness h;
    h.fake->Add("Rin", 90);
    h.fake->records.back().fields["run"] = std::string("run-rin");
    h.fake->Add("Mei", 80);
    h.Registered();
    h.fake->records.back().fields["Score"] = 70;
    if (c.storedBest) KeepBestRun(h.store(), 70, "");
    h.Load("Ranking");
    h.Frames(1);
    const auto rows = h.Rows();
    ASSERT_EQ(rows.size(), 3u) << c.what;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(PlayButton(*rows[i]) != nullptr, c.buttons[i]) << c.what << ", row " << i + 1;
    }
  }
}

// From the board to the run on the screen: the press fetches the row's run, the program is handed
// its proof, and the Game scene played on it, on copies of the services, comes to the same end.
TEST(RankingWatch, PressingARowsButtonFetchesItsRunAndTheRunPlaysToWhatItsProofClaims) {
  const RunProof& recorded = Recorded();
  ASSERT_FALSE(recorded.actions.empty());
  WatchHook hook;
  RankingHarness h("en");
  h.fake->Add("Rin", static_cast<std::int32_t>(recorded.score));
  h.fake->records.back().fields["run"] = std::string("run-rin");
  h.fake->runs["run-rin"] = recorded.Write();
  h.Load("Ranking");
  h.Frames(1);
  ASSERT_EQ(h.Rows().size(), 1u);
  ASSERT_NE(PlayButton(*h.Rows()[0]), nullptr);
  ASSERT_TRUE(QueueClick(h.engine, kFirstPlayButton));
  h.Frames(1);
  EXPECT_TRUE(hook.asked.empty()) << "the run is fetched first: its answer comes in a later frame";
  h.Frames(1);
  ASSERT_EQ(hook.asked.size(), 1u);
  EXPECT_EQ(hook.asked[0].actions, recorded.actions);
  EXPECT_EQ(hook.players[0], "Rin") << "the row's name goes with its run";

  // What the program does with it, in the session it leaves this one for.
  RunWatch::UseCopies(h.engine.services());
  RunWatch watch(h.engine, hook.asked[0]);
  EXPECT_EQ(h.scene().name(), "Game");
  int frames = 0;
  while (!watch.Over() && frames++ < 60 * 600) h.Frames(1);
  ASSERT_TRUE(watch.player().gameOverStep().has_value());
  EXPECT_EQ(*watch.player().gameOverStep(), recorded.gameOverStep);
  EXPECT_EQ(watch.player().score(), recorded.score);
  EXPECT_EQ(watch.player().maxHeight(), recorded.maxHeight);
  EXPECT_EQ(ScoreManager::Instance()->score(), recorded.score);
  EXPECT_EQ(GameManager::Instance()->GetCurrentState(), GameState::GameOver);
  EXPECT_EQ(LinesWith(h.log, "warning:"), 0);
}

TEST(RankingWatch, TheOwnRowPlaysTheBoardsRunForItElseTheBestKeptOnTheDevice) {
  for (const bool onBoard : {true, false}) {
    WatchHook hook;
    RankingHarness h;
    h.Registered();
    h.fake->records.back().fields["Score"] = 70;
    KeepBestRun(h.store(), 70, "");
    if (onBoard) {
      h.fake->records.back().fields["run"] = std::string("run-own");
      RunProof boards = RunProof::Parse(h.store().GetString(run_proofs::kBestRunKey).value_or(""));
      boards.score = 71;
      h.fake->runs["run-own"] = boards.Write();
    }
    h.Load("Ranking");
    h.Frames(1);
    ASSERT_TRUE(QueueClick(h.engine, kFirstPlayButton));
    h.Frames(2);
    ASSERT_EQ(hook.asked.size(), 1u) << onBoard;
    EXPECT_EQ(hook.asked[0].score, onBoard ? 71.0f : 70.0f);
  }
}

TEST(RankingWatch, ARunThatCannotBeWatchedIsOneLineAndANoteAndTheBoardStays) {
  RunProof other = Recorded();
  other.simulation = "sim-0000000000000000";
  const struct {
    const char* what;
    std::function<void(FakeBackend&)> board;
    const char* line;  // the one line said
    int warnings;
    const char* note;
  } cases[] = {
      {"the fetch fails", [](FakeBackend& b) { b.runs.clear(); },
       "warning: ranking: the run run-rin cannot be fetched (Object not found.); the board stays", 1,
       "The run could not be loaded"},
      {"the run does not read", [](FakeBackend& b) { b.runs["run-rin"] = "{\"format\":1"; },
       "warning: ranking: the run run-rin does not read: ", 1, "The run could not be loaded"},
      {"another version played it", [&other](FakeBackend& b) { b.runs["run-rin"] = other.Write(); },
       "ranking: the run run-rin was played on another version of the game (sim-0000000000000000); this one plays ", 0,
       "This run is from another version of the game"},
  };
  for (const auto& c : cases) {
    WatchHook hook;
    RankingHarness h("en");
    h.fake->Add("Rin", 90);
    h.fake->records.back().fields["run"] = std::string("run-rin");
    h.fake->Add("Mei", 80);
    c.board(*h.fake);
    h.Load("Ranking");
    h.Frames(1);
    const int warningsBefore = LinesWith(h.log, "warning:");
    ASSERT_TRUE(QueueClick(h.engine, kFirstPlayButton));
    h.Frames(3);
    EXPECT_TRUE(hook.asked.empty()) << c.what;
    EXPECT_EQ(LinesWith(h.log, c.line), 1) << c.what;
    EXPECT_EQ(LinesWith(h.log, "warning:") - warningsBefore, c.warnings) << c.what;
    EXPECT_EQ(h.scene().name(), "Ranking") << c.what;
    EXPECT_EQ(h.Rows().size(), 2u) << c.what;
    EXPECT_EQ(h.Label("Canvas/WatchNote"), c.note) << c.what;
    // Up for three seconds from the last press: a second press two seconds on keeps it up past
    // the first one's three.
    h.Frames(60 * 2);
    ASSERT_TRUE(QueueClick(h.engine, kFirstPlayButton));
    h.Frames(60 * 2);
    EXPECT_NE(h.scene().Find("Canvas/WatchNote"), nullptr) << c.what;
    h.Frames(60 + 5);
    EXPECT_EQ(h.scene().Find("Canvas/WatchNote"), nullptr) << c.what;
  }
}
