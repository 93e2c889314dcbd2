#include "online/RankingManager.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "online/DailyCourseManager.h"
#include "online/NameRule.h"
#include "platform/core/CharConv.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/MobileBackend.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "save/RunProofStore.h"
#include "save/SaveDataManager.h"
#include "ui/Localization.h"

using platform::BackendError;
using platform::CloudObject;
using platform::CloudQuery;
using platform::Log;

namespace {

constexpr const char* kContentPath = "Canvas/RankingPanel/Scroll View/Viewport/Content";

// A float as the shortest text that reads back as the same number: a whole score has no decimals,
// and never an exponent (a best of 100000 reads "100000", not "1e+05").
std::string General(float value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15f) {
    return std::to_string(static_cast<long long>(value));
  }
  char buf[32];
  auto [end, ec] = platform::ToChars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(value);
}

void SetLabel(platform::GameObject& o, const std::string& text) {
  if (auto* label = o.GetComponent<platform::Text>()) label->text = text;
}

}  // namespace

std::string NextRankText(int more, int rank, bool japanese) {
  if (japanese) return "あと " + std::to_string(more) + " で " + std::to_string(rank) + "位";
  return std::to_string(more) + " more for #" + std::to_string(rank);
}

platform::MobileBackend& RankingManager::Backend() { return *platform::Engine::Current().services().mobileBackend; }

std::shared_ptr<CloudObject>& RankingManager::obj() {
  static std::shared_ptr<CloudObject> registration = std::make_shared<CloudObject>(kClassName);
  return registration;
}

namespace {
// A best whose upload failed this session waits for the next one: a board that refuses it, or
// cannot check it now, is told once a session, never in a loop. One is on its way at a time.
std::int32_t failedThisSession = -1;
std::int32_t sending = -1;
// Who asked to hear of a send, with the best that send carries: a lower best answered while a
// higher one is on its way tells only its own.
std::vector<std::pair<std::int32_t, RankingManager::SendTold>> hearingOfSend;
bool askingSeeds = false;
// An owed name on its way (one at a time), and who asked to hear whether the board took it.
bool nameSending = false;
std::vector<std::function<void(bool)>> hearingOfName;
// The session these belong to: a new backend starts afresh.
std::uint64_t sessionOf = 0;
void FollowSession(const platform::MobileBackend& backend) {
  if (sessionOf == backend.serial()) return;
  sessionOf = backend.serial();
  failedThisSession = sending = -1;
  askingSeeds = false;
  hearingOfSend.clear();
  nameSending = false;
  hearingOfName.clear();
}
// What a rank reads while it is not known (the board unreachable, or the own record too far among
// equal scores to be placed).
constexpr const char* kNoRank = "---";
// Seeds kept ahead of need, so that a run never waits for the network and a few can be played
// offline; asked for again when fewer than this are left.
constexpr std::size_t kSeedsKept = 5;
constexpr std::size_t kSeedsLow = 3;
}  // namespace

void RankingManager::RefillSeeds() {
  platform::MobileBackend& backend = Backend();
  FollowSession(backend);
  if (!backend.issuesSeeds() || askingSeeds) return;
  platform::KeyValueStore& store = *platform::Engine::Current().services().store;
  std::vector<std::string> spent = issued_seeds::Spent(store);
  if (issued_seeds::Load(store).size() >= kSeedsLow && spent.empty()) return;
  // The seed of a best still to be sent stays the board's to check.
  const std::optional<RunProof> best = run_proofs::StoredBest(store);
  const double high = SaveDataManager::HighScore();
  if (best && !best->seedId.empty() && SaveDataManager::GetIntData("PushedScore") < static_cast<int>(std::trunc(high))) {
    std::erase(spent, best->seedId);
  }
  askingSeeds = true;
  backend.IssueSeeds(static_cast<int>(kSeedsKept), spent,
                     [spent](std::vector<platform::IssuedSeed> seeds, std::optional<BackendError> error) {
    askingSeeds = false;
    if (error) return;
    platform::KeyValueStore& store = *platform::Engine::Current().services().store;
    std::vector<issued_seeds::Seed> kept;
    for (const platform::IssuedSeed& s : seeds) kept.push_back({s.id, s.value});
    issued_seeds::ForgetSpentAndAdd(store, spent, kept, kSeedsKept);
  });
}

void RankingManager::Register_First_Cloud(const std::string& first_name, std::int32_t first_score, SendTold told) {
  if (SaveDataManager::HasData("Id")) {
    // Registered: seeds for the runs to come, and a best (and a name) that could not be sent before.
    RefillSeeds();
    ChangeScore(std::move(told));
    return;
  }
  // A registration object that already holds a record while the device has no "Id" belongs to an
  // installation whose entries were wiped since: it registers anew instead of taking over that
  // record, which stays in the service unreferenced.
  if (obj()->addressed()) obj() = std::make_shared<CloudObject>(kClassName);
  std::shared_ptr<CloudObject> registration = obj();
  registration->Set("Name", first_name);
  registration->Set("Score", first_score);
  Backend().Save(registration, [registration, first_name, first_score, told](std::optional<BackendError> error) {
    if (error) {
      Log::Info("エラー");
      if (told) told(SendOutcome::NotSent);
      return;
    }
    Log::Info("送信成功");
    Log::Info(registration->objectId());
    Register_First_Device(first_name, first_score, registration->objectId());
    SendOwedName();
    RefillSeeds();
    if (!told) return;
    // A best made before the registration answered goes now; else the registration was the send.
    const double high = SaveDataManager::HighScore();
    if (std::trunc(high) > SaveDataManager::GetIntData("PushedScore")) ChangeScore(told);
    else told(SendOutcome::Sent);
  });
}

void RankingManager::Register_First_Device(const std::string& name, int score, const std::string& id) {
  Log::Info("Storing the registration on the device");
  // A name the player chose before the registration answered (offline, or while it was on its
  // way) stays theirs: it is owed to the new record, not replaced by the name it was made with.
  const bool renamed = SaveDataManager::HasData("PushedName") && SaveDataManager::HasData("Name") &&
                       SaveDataManager::GetStringData("Name") != name;
  if (!renamed) SaveDataManager::SaveStringData("Name", name);
  SaveDataManager::SaveStringData("PushedName", name);
  SaveDataManager::SaveIntData("Score", score);
  SaveDataManager::SaveStringData("Id", id);
  Log::Info("Name : " + SaveDataManager::GetStringData("Name"));
  Log::Info("PushedScore : " + std::to_string(SaveDataManager::GetIntData("PushedScore")));
  Log::Info("Id : " + SaveDataManager::GetStringData("Id"));
}

bool RankingManager::NameOwed() {
  return SaveDataManager::HasData("PushedName") &&
         SaveDataManager::GetStringData("Name") != SaveDataManager::GetStringData("PushedName");
}

void RankingManager::SendOwedName(std::function<void(bool)> done) {
  FollowSession(Backend());
  const std::string id = SaveDataManager::GetStringData("Id");
  // Before the registration the name waits for it (Register_First_Device keeps it owed).
  if (id.empty() || !NameOwed()) return;
  if (done) hearingOfName.push_back(std::move(done));
  if (nameSending) return;
  nameSending = true;
  const std::string name = SaveDataManager::GetStringData("Name");
  auto record = std::make_shared<CloudObject>(kClassName);
  record->SetObjectId(id);
  Log::Info("Id : " + id);
  record->Set("Name", name);
  Backend().Save(record, [name](std::optional<BackendError> error) {
    nameSending = false;
    if (error) {
      Log::Info("ranking: the name " + name + " is not on the board yet (" + error->message +
                "); it is sent with the best, at the next start, game over or look at the board");
      for (const auto& hear : std::exchange(hearingOfName, {})) hear(false);
      return;
    }
    SaveDataManager::SaveStringData("PushedName", name);
    // Today's record carries the name the board shows too.
    DailyCourseManager::Rename(name);
    // A rename made while this one was on its way is still owed, and its hearers wait for it.
    if (NameOwed()) return SendOwedName();
    for (const auto& hear : std::exchange(hearingOfName, {})) hear(true);
  });
}

void RankingManager::ChangeScore(SendTold told, bool again) {
  // A rename still owed goes whenever the best is tried.
  SendOwedName();
  const double high = SaveDataManager::HighScore();
  const std::int32_t best = BoardScore(high);
  FollowSession(Backend());
  auto tell = [&told](SendOutcome outcome) {
    if (told) told(outcome);
  };
  if (SaveDataManager::GetIntData("PushedScore") >= best) return tell(SendOutcome::NothingNew);
  if (best <= sending) {
    if (told) hearingOfSend.emplace_back(sending, std::move(told));
    return;
  }
  if (best == failedThisSession && !again) return tell(SendOutcome::NotSent);
  Log::Info("スコアが更新されました");
  Log::Info("PushedScore : " + std::to_string(best));
  auto record = std::make_shared<CloudObject>(kClassName);
  record->SetObjectId(SaveDataManager::GetStringData("Id"));
  record->Set("Score", best);
  // Before registration the identifier is empty, and a save without one would make a record
  // with a score and no name: it is not sent, whichever backend is in use, and fails as the
  // backends' own check would.
  if (auto refused = platform::MobileBackend::RefusedUpdate(*record)) {
    Log::Warning("ranking: the score " + std::to_string(best) + " is not sent: " + refused->message);
    return tell(SendOutcome::NotSent);
  }
  // The run that made the best goes with it, for the board to play again.
  platform::KeyValueStore& store = *platform::Engine::Current().services().store;
  const std::optional<RunProof> proof = run_proofs::StoredBest(store);
  if (proof && proof->seedId.empty() && Backend().issuesSeeds()) {
    failedThisSession = best;
    Log::Info("ranking: the best " + std::to_string(best) +
              " was played on a seed of this device's own, so it stays on the device; runs on the seeds the board "
              "issues go to the board");
    return tell(SendOutcome::NotSent);
  }
  if (proof) record->Set("proof", proof->Write());
  sending = best;
  if (told) hearingOfSend.emplace_back(best, std::move(told));
  Backend().Save(record, [best](std::optional<BackendError> error) {
    // A higher best may have gone out since this one: that one is still on its way.
    if (sending == best) sending = -1;
    std::vector<SendTold> hearing;
    std::erase_if(hearingOfSend, [&](auto& waiting) {
      if (waiting.first != best) return false;
      hearing.push_back(std::move(waiting.second));
      return true;
    });
    for (const SendTold& t : hearing) t(error ? SendOutcome::NotSent : SendOutcome::Sent);
    if (!error) {
      // Counted as sent only once the board has it: a best that fails stays to be sent again.
      SaveDataManager::SaveIntData("PushedScore", best);
      return;
    }
    failedThisSession = best;
    const std::string n = std::to_string(best);
    switch (error->code) {
      case BackendError::kUnknownVersion:
        Log::Warning("ranking: the board does not check runs of this version of the game; the best " + n +
                     " stays on the device and is sent again after an update");
        break;
      case BackendError::kCannotCheck:
        Log::Warning("ranking: " + error->message + "; the best " + n + " stays on the device and is sent again later");
        break;
      default:
        break;  // the backend has said what went wrong, a refused run included
    }
  });
}

void RankingManager::Start() {
  DailyCourseManager::Fetch();
  // While the runs are on today's course, its board is the one to see.
  if (DailyCourseManager::chosen()) board_ = Board::Today;
  DailyCourseManager::SendBest();
  FetchMyRank();
  Push_ViewRanking();
  if (!SaveDataManager::HasData("Id")) Register_First_Cloud(kDefaultName, 0);
  platform::InputField* field = inputfield.Get();
  if (field) field->setText(SaveDataManager::GetStringData("Name"));
  if (SaveDataManager::HasData("Name")) {
    Log::Info("Name : " + SaveDataManager::GetStringData("Name"));
    Log::Info("名前はすでに登録されています");
    ChangeScore();
    return;
  }
  SaveDataManager::SaveStringData("Name", kDefaultName);
  if (field) field->setText(kDefaultName);
  Log::Info("名前はまだ登録されていません");
}

void RankingManager::ChangeName() {
  platform::InputField* field = inputfield.Get();
  if (!field) return;
  inputfield_string = field->text();
  // The server refuses what the name rule refuses: such a name is never stored or sent.
  const NameRule::Verdict verdict = NameRule::Check(inputfield_string);
  if (verdict == NameRule::Verdict::Empty) {
    Log::Info("それは空白なので名前には適しません");
    field->setText(SaveDataManager::GetStringData("Name"));
    Log::Info("Name : " + SaveDataManager::GetStringData("Name"));
    return;
  }
  if (verdict != NameRule::Verdict::Fine) {
    const char* why = verdict == NameRule::Verdict::TooLong  ? "is longer than the board takes"
                      : verdict == NameRule::Verdict::NotText ? "is not valid UTF-8 text"
                                                              : "holds a control or invisible formatting character, "
                                                                "which the board refuses";
    Log::Warning(std::string("ranking: the name ") + why + "; the name stays as it was");
    field->setText(SaveDataManager::GetStringData("Name"));
    return;
  }
  if (inputfield_string == SaveDataManager::GetStringData("Name")) return;
  Log::Info("名前が更新されました");
  // The name the board knows until it takes the new one.
  if (!SaveDataManager::HasData("PushedName")) {
    SaveDataManager::SaveStringData("PushedName", SaveDataManager::GetStringData("Name"));
  }
  SaveDataManager::SaveStringData("Name", inputfield_string);
  Log::Info("新しい名前は" + SaveDataManager::GetStringData("Name"));
  const platform::Ref<RankingManager> self(this);
  SendOwedName([self](bool taken) {
    RankingManager* manager = self.Get();
    if (!taken || !manager) return;
    manager->ClearBoard();
    manager->Push_ViewRanking();
  });
}

void RankingManager::Push_RegisterButton() {
  // Nothing is said until the board has answered: only then is it known what happened. Nothing
  // new to send is the device's own knowledge; that the board has the score is said only once the
  // board is reached again, and the board and the own rank are shown as it answers.
  const platform::Ref<RankingManager> self(this);
  auto told = [self](SendOutcome outcome) {
    RankingManager* manager = self.Get();
    if (!manager) return;
    if (outcome != SendOutcome::NothingNew) {
      manager->ShowSendOutcome(outcome);
      if (outcome != SendOutcome::Sent) return;
    }
    manager->FetchMyRank();
    manager->ViewRanking([self, outcome](bool reached) {
      RankingManager* again = self.Get();
      if (again && outcome == SendOutcome::NothingNew) {
        again->ShowSendOutcome(reached ? SendOutcome::NothingNew : SendOutcome::Unreachable);
      }
    });
  };
  if (board_ == Board::Today) {
    if (DailyCourseManager::BestToday() <= 0) ShowSendOutcome(SendOutcome::NoScore);
    else DailyCourseManager::SendBest(told);
    return;
  }
  if (SaveDataManager::HasData("Id")) {
    ChangeScore(told, true);
    return;
  }
  Register_First_Cloud(kDefaultName, 0, told);
}

void RankingManager::ShowSendOutcome(SendOutcome outcome) {
  platform::GameObject* line = CompleteNameText.Get();
  platform::Text* text = line ? line->GetComponent<platform::Text>() : nullptr;
  if (!text) return;
  const bool japanese = IsJapaneseDevice();
  switch (outcome) {
    case SendOutcome::Sent:
      text->text = japanese ? "登録しました!" : "Sent!";
      text->color = kSentColor;
      break;
    case SendOutcome::NothingNew:
      text->text = japanese ? "このスコアは登録済みです" : "The board already has this score";
      text->color = kAlreadySentColor;
      break;
    case SendOutcome::NotSent:
      text->text = japanese ? "送信できませんでした" : "Could not send the score";
      text->color = kNotSentColor;
      break;
    case SendOutcome::Unreachable:
      text->text = japanese ? "ランキングに接続できませんでした" : "Could not reach the board";
      text->color = kNotSentColor;
      break;
    case SendOutcome::NoScore:
      text->text = japanese ? "今日のスコアはまだありません" : "No score today to send yet";
      text->color = kAlreadySentColor;
      break;
  }
  line->setActive(true);
  sentHiding_.Cancel();
  sentHiding_ = StartSequence(Wait());
}

platform::Task RankingManager::Wait() {
  co_await platform::WaitSeconds{CompleteNameSeconds};
  if (platform::GameObject* text = CompleteNameText.Get()) text->setActive(false);
}

CloudQuery RankingManager::BoardQuery() const {
  if (board_ == Board::Today) {
    const platform::DailyCourse* course = DailyCourseManager::Today();
    return CloudQuery(DailyCourseManager::kClassName).WhereEqualTo("day", course ? course->day : "");
  }
  return CloudQuery(kClassName);
}

float RankingManager::OwnBest() const {
  return board_ == Board::Today ? static_cast<float>(DailyCourseManager::BestToday()) : SaveDataManager::HighScore();
}

std::string RankingManager::OwnRecord() const {
  return board_ == Board::Today ? DailyCourseManager::RecordToday() : SaveDataManager::GetStringData("Id");
}

void RankingManager::ShowTab(Board board) {
  if (board == Board::Today && !DailyCourseManager::Today()) return;
  if (board == board_) return;
  board_ = board;
  ++shownRequest_;
  ClearBoard();
  if (platform::Text* note = BoardNote.Get()) note->gameObject().setActive(false);
  for (platform::Text* t : {YourRank.Get(), YourScore.Get(), NextRank.Get()}) {
    if (t) t->text = t == NextRank.Get() ? "" : "…";
  }
  FetchMyRank();
  Push_ViewRanking();
}

void RankingManager::Update() {
  if (platform::Text* note = NameNote.Get()) {
    // Said once a send has failed, not while one is on its way: online it goes in a moment.
    const bool owed = !nameSending && NameOwed();
    if (owed) {
      note->text = IsJapaneseDevice() ? "新しい名前はオンラインになったら送信されます" : "Your new name will be sent when online";
    }
    note->gameObject().setActive(owed);
  }
  const bool today = DailyCourseManager::Today() != nullptr;
  // The day may end while the board is open: its board is then no longer today's.
  if (!today && board_ == Board::Today) ShowTab(Board::AllTime);
  for (auto [ref, mine] : {std::pair{&AllTimeTab, Board::AllTime}, std::pair{&TodayTab, Board::Today}}) {
    platform::Image* tab = ref->Get();
    if (!tab) continue;
    tab->color = board_ == mine ? ChosenTabColor : TabColor;
    // Dark on the chosen tab's gold, which white would not stand out from.
    for (platform::GameObject* child : tab->gameObject().children()) {
      if (auto* text = child->GetComponent<platform::Text>()) text->color = board_ == mine ? ChosenTabTextColor : TabTextColor;
    }
    if (mine == Board::Today) {
      if (auto* button = tab->gameObject().GetComponent<platform::Button>()) button->interactable = today;
    }
  }
}

void RankingManager::Push_ViewRanking() { ViewRanking({}); }

void RankingManager::ViewRanking(std::function<void(bool reached)> reached) {
  if (platform::GameObject* panel = RankingPanel.Get()) panel->setActive(true);
  const platform::Ref<RankingManager> self(this);
  const std::uint64_t shown = shownRequest_;
  Backend().Find(BoardQuery().OrderByDescending("Score").SetLimit(kBoardLimit),
                 [self, shown, reached](std::vector<CloudObject> records, std::optional<BackendError> error) {
                   RankingManager* manager = self.Get();
                   if (!manager || manager->shownRequest_ != shown) return;
                   if (reached) reached(!error);
                   if (!error) return manager->ShowBoard(records);
                   // Rows an earlier answer drew stay: they were the board a moment ago.
                   if (manager->scene().FindAllWithTag("RankContent").empty()) {
                     manager->ShowBoardNote("ランキングに接続できません", "Cannot reach the board");
                   }
                 });
}

void RankingManager::ShowBoardNote(const char* japanese, const char* english) {
  platform::Text* note = BoardNote.Get();
  if (!note) return;
  note->text = IsJapaneseDevice() ? japanese : english;
  note->gameObject().setActive(true);
}

void RankingManager::ClearBoard() {
  for (platform::GameObject* row : scene().FindAllWithTag("RankContent")) {
    // Hidden at once, so that the layout and the drawing of this frame already leave it out.
    row->setActive(false);
    scene().Remove(*row);
  }
}

void RankingManager::ShowBoard(const std::vector<CloudObject>& records) {
  platform::GameObject* content = scene().Find(kContentPath);
  if (!content) return;
  // A repeated request replaces the board rather than adding a second one below it.
  ClearBoard();
  if (platform::Text* note = BoardNote.Get()) note->gameObject().setActive(false);
  if (records.empty()) {
    if (board_ == Board::Today) ShowBoardNote("今日のスコアはまだありません", "No scores today yet");
    else ShowBoardNote("まだスコアがありません", "No scores yet");
  }
  const std::string ownId = OwnRecord();
  // The best kept on this device is the all-time one: today's board has runs of its own only.
  const bool hasStoredBest = watchRun && board_ == Board::AllTime &&
                             platform::Engine::Current().services().store->Has(run_proofs::kBestRunKey);
  const std::size_t n = std::min<std::size_t>(records.size(), 100);
  const MedalPicture* medals[] = {&Rank1, &Rank2, &Rank3};
  for (std::size_t i = 0; i < n; ++i) {
    const int rank = static_cast<int>(i) + 1;
    const CloudObject& record = records[i];
    const platform::Template* templ = rank <= 3 ? RankContentPanel1_3 : RankContentPanel4_100;
    if (!templ) return;
    platform::GameObject& row = scene().Spawn(*templ, content);
    const auto& parts = row.children();
    if (parts.size() < 3) continue;
    auto* background = row.GetComponent<platform::Image>();
    if (background && rank % 2 == 1) background->color = kStripeColor;
    if (rank <= 3) {
      if (auto* medal = parts[0]->GetComponent<platform::Image>()) {
        medal->shape = medals[rank - 1]->shape;
        medal->color = medals[rank - 1]->color;
      }
    } else {
      SetLabel(*parts[0], std::to_string(rank) + "位");
      if (auto* localizer = parts[0]->GetComponent<TextLocalizer>()) localizer->SetEnglishText(std::to_string(rank));
    }
    const std::string name = record.GetString("Name").value_or("");
    SetLabel(*parts[1], name);
    SetLabel(*parts[2], std::to_string(record.GetInt("Score").value_or(0)));
    const bool own = !ownId.empty() && record.objectId() == ownId;
    if (background && own) background->color = kOwnRowColor;
    // A run to watch: the record's own, or for the own row the proof of the best kept here.
    const std::string runId = record.GetString("run").value_or("");
    if (watchRun && parts.size() > 3 && (!runId.empty() || (own && hasStoredBest))) {
      platform::GameObject& play = *parts[3];
      play.setActive(true);
      if (auto* button = play.GetComponent<platform::Button>()) {
        button->onClick.Add(this, "WatchRun", [this, runId, own, name] { WatchRun(runId, own, name); });
      }
    }
  }
}

void RankingManager::FetchMyRank() {
  const float best = OwnBest();
  const std::int32_t score = BoardScore(best);
  // Today's board before the day's first run: no run, so no rank and no best to show.
  if (board_ == Board::Today && DailyCourseManager::BestToday() <= 0 && DailyCourseManager::RecordToday().empty()) {
    ShowMyRank(0, best);
    if (platform::Text* label = YourScore.Get()) label->text = kNoRank;
    if (platform::Text* line = NextRank.Get()) {
      line->text = IsJapaneseDevice() ? "今日はまだ遊んでいません" : "No run today yet";
    }
    return;
  }
  const platform::Ref<RankingManager> self(this);
  const std::uint64_t shown = shownRequest_;
  auto here = [self, shown]() -> RankingManager* {
    RankingManager* manager = self.Get();
    return manager && manager->shownRequest_ == shown ? manager : nullptr;
  };
  Backend().Count(BoardQuery().WhereGreaterThan("Score", score), [here, best, score](int above, std::optional<BackendError> error) {
    RankingManager* manager = here();
    if (!manager) return;
    // The best is the device's own and shows whatever the board says; the rank is the board's.
    if (error) return manager->ShowMyRank(0, best);
    // Among equal scores the one that reached it first ranks higher: the records of this score,
    // in that order, say how many stand before the player's own.
    manager->Backend().Find(
        manager->BoardQuery().WhereGreaterThan("Score", score - 1.0).OrderByAscending("Score").SetLimit(kBoardLimit),
        [here, best, score, above](std::vector<CloudObject> records, std::optional<BackendError> error) {
          RankingManager* manager = here();
          if (!manager) return;
          if (error) return manager->ShowMyRank(0, best);
          const std::string own = manager->OwnRecord();
          int tiesBefore = 0;
          bool placed = records.size() < static_cast<std::size_t>(kBoardLimit);
          for (const CloudObject& record : records) {
            if (record.GetInt("Score").value_or(0) != score || (!own.empty() && record.objectId() == own)) {
              placed = true;
              break;
            }
            ++tiesBefore;
          }
          // A best not on the board yet would reach its score after every record that holds it;
          // one placed beyond a page of equal scores is not known.
          if (!placed) return manager->ShowMyRank(0, best);
          manager->ShowMyRank(above + tiesBefore + 1, best);
          manager->FetchNextRank(best, score, above, tiesBefore);
        });
  });
}

void RankingManager::ShowMyRank(int rank, float best) {
  if (platform::Text* label = YourRank.Get()) {
    const std::string english = rank > 0 ? std::to_string(rank) : kNoRank;
    label->text = rank > 0 ? english + "位" : english;
    if (auto* localizer = label->GetComponent<TextLocalizer>()) localizer->SetEnglishText(english);
  }
  if (platform::Text* label = YourScore.Get()) label->text = General(best);
  if (rank <= 0) {
    if (platform::Text* line = NextRank.Get()) line->text = "";
  }
}

void RankingManager::FetchNextRank(float best, std::int32_t score, int above, int tiesBefore) {
  platform::Text* line = NextRank.Get();
  if (!line) return;
  if (above + tiesBefore == 0) {
    line->text = IsJapaneseDevice() ? "あなたがトップ!" : "You're on top!";
    return;
  }
  // Scores are whole, and reaching a score ties behind those that got there first: one place up
  // takes one more than the score of the record just above.
  auto more = [best](std::int32_t target) {
    return std::max(1, static_cast<int>(std::ceil(static_cast<double>(target) + 1 - static_cast<double>(best))));
  };
  if (tiesBefore > 0) {
    line->text = NextRankText(more(score), above + 1, IsJapaneseDevice());
    return;
  }
  const platform::Ref<RankingManager> self(this);
  const std::uint64_t shown = shownRequest_;
  Backend().Find(BoardQuery().OrderByAscending("Score").WhereGreaterThan("Score", score).SetLimit(1),
                 [self, more, shown](std::vector<CloudObject> records, std::optional<BackendError> error) {
                   RankingManager* manager = self.Get();
                   platform::Text* label = manager && manager->shownRequest_ == shown ? manager->NextRank.Get() : nullptr;
                   if (error || !label || records.empty()) return;
                   const std::int32_t up = records.front().GetInt("Score").value_or(0);
                   manager->Backend().Count(
                       manager->BoardQuery().WhereGreaterThan("Score", up),
                       [self, steps = more(up), shown](int count, std::optional<BackendError> error) {
                         RankingManager* again = self.Get();
                         platform::Text* line = again && again->shownRequest_ == shown ? again->NextRank.Get() : nullptr;
                         if (error || !line) return;
                         line->text = NextRankText(steps, count + 1, IsJapaneseDevice());
                       });
                 });
}

void RankingManager::WatchRun(const std::string& runId, bool own, const std::string& player) {
  if (fetchingRun_ || !watchRun) return;
  if (runId.empty()) {
    if (!own) return;
    // StoredBest says in one line why a kept proof does not read.
    if (auto proof = run_proofs::StoredBest(*platform::Engine::Current().services().store)) {
      Watch(*proof, "the best kept on this device", player);
    } else {
      Note("ランを読み込めませんでした", "The run could not be loaded");
    }
    return;
  }
  fetchingRun_ = true;
  const platform::Ref<RankingManager> self(this);
  Backend().FetchRun(runId, [self, runId, player](std::string text, std::optional<BackendError> error) {
    RankingManager* manager = self.Get();
    if (!manager) return;  // the board is gone: nothing to come back to
    manager->fetchingRun_ = false;
    const std::string what = "the run " + runId;
    if (error) {
      Log::Warning("ranking: " + what + " cannot be fetched (" + error->message + "); the board stays");
      manager->Note("ランを読み込めませんでした", "The run could not be loaded");
      return;
    }
    RunProof proof;
    try {
      proof = RunProof::Parse(text);
    } catch (const std::exception& e) {
      Log::Warning("ranking: " + what + " does not read: " + e.what() + "; the board stays");
      manager->Note("ランを読み込めませんでした", "The run could not be loaded");
      return;
    }
    manager->Watch(proof, what, player);
  });
}

void RankingManager::Watch(const RunProof& proof, const std::string& what, const std::string& player) {
  // Another version's simulation may take the same actions elsewhere: what it showed would not
  // be the run that was played.
  if (proof.simulation != SimulationVersion()) {
    Log::Info("ranking: " + what + " was played on another version of the game (" + proof.simulation +
              "); this one plays " + SimulationVersion() + ", so it cannot be shown");
    Note("別のバージョンのランは再生できません", "This run is from another version of the game");
    return;
  }
  watchRun(proof, player);
}

void RankingManager::Note(const char* japanese, const char* english) {
  platform::Text* note = WatchNote.Get();
  if (!note) return;
  note->text = IsJapaneseDevice() ? japanese : english;
  note->gameObject().setActive(true);
  noteHiding_.Cancel();
  noteHiding_ = StartSequence(HideNote());
}

platform::Task RankingManager::HideNote() {
  co_await platform::WaitSeconds{WatchNoteSeconds};
  if (platform::Text* note = WatchNote.Get()) note->gameObject().setActive(false);
}
