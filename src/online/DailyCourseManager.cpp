#include "online/DailyCourseManager.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "save/SaveDataManager.h"
#include "ui/Localization.h"

using platform::BackendError;
using platform::CloudObject;
using platform::CloudQuery;
using platform::Log;

namespace {

// The day entry says which day the other five belong to, so readers compare it first and treat
// another day's entries as absent.
constexpr const char* kDayKey = "DailyDay";
constexpr const char* kScoreKey = "DailyScore";
constexpr const char* kRunKey = "DailyRun";
constexpr const char* kTraceKey = "DailyTrace";
constexpr const char* kIdKey = "DailyId";
constexpr const char* kPushedKey = "DailyPushed";

// What lasts a session of one backend: the next session (a replay, a watched run, another board)
// asks its own board again.
struct State {
  std::uint64_t session = 0;
  std::optional<platform::DailyCourse> today;
  // Set by the first answer and kept when a later day's course replaces `today`.
  std::optional<platform::DailyCourse> first;
  double endsAt = 0;  // in the engine's real time
  bool asking = false;
  std::string why;  // why there is no course, once asking has failed
  bool chosen = false;
  std::string runDay;  // the day of the scene's run; empty: not a daily run
  bool sending = false;
  // Who asked to hear of the send on its way (the board's "Send my score").
  std::vector<RankingManager::SendTold> hearing;
  // Traces fetched this session, by run: a run played again beside the next attempt is not
  // fetched again.
  std::map<std::string, RunTrace> traces;
};

// A backend with a new serial wipes the state in place: references to it stay valid, but their
// contents may change at any call.
State& Now() {
  static State state;
  platform::MobileBackend& backend = *platform::Engine::Current().services().mobileBackend;
  if (state.session != backend.serial()) {
    state = State{};
    state.session = backend.serial();
  }
  return state;
}

platform::MobileBackend& Backend() { return *platform::Engine::Current().services().mobileBackend; }

}  // namespace

std::string DailyStatusText(const std::string& day, long secondsLeft, bool japanese) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int y = 0, m = 0, d = 0;
  // The month is checked because it indexes kMonths below; a day that does not parse is shown as
  // it came.
  if (std::sscanf(day.c_str(), "%d-%d-%d", &y, &m, &d) != 3 || m < 1 || m > 12) return day;
  const long s = std::max(0L, secondsLeft);
  char left[32];
  // 19269 seconds give 5 hours, 21 minutes and 9 seconds: "5:21:09".
  std::snprintf(left, sizeof left, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  char out[96];
  if (japanese) std::snprintf(out, sizeof out, "%d月%d日 残り %s", m, d, left);
  else std::snprintf(out, sizeof out, "%s %d · %s left", kMonths[m - 1], d, left);
  return out;
}

void DailyCourseManager::Fetch() {
  State& state = Now();
  if (state.asking || Today()) return;
  state.asking = true;
  const std::uint64_t session = state.session;
  Backend().FetchDaily([session](platform::DailyCourse course, std::optional<BackendError> error) {
    State& state = Now();
    // Without this, a late answer from the previous backend would fill the new session's state.
    if (state.session != session) return;
    state.asking = false;
    if (error) {
      state.why = error->message;
      // The board has said why in its own warning line.
      Log::Info("daily: today's course did not come; the usual course plays");
      return;
    }
    state.why.clear();
    // The time left becomes a fixed deadline: 3600 seconds left at time 100 end at 3700. Unscaled
    // time keeps a paused or slowed game from stretching the day.
    state.endsAt = platform::Time::unscaledTime() + static_cast<double>(course.secondsLeft);
    if (!state.first) state.first = course;
    state.today = std::move(course);
  });
}

bool DailyCourseManager::Asking() { return Now().asking; }

std::optional<platform::DailyCourse> DailyCourseManager::FirstCourse() { return Now().first; }

// The pointer leads into the State, so it holds only until the course is reset or replaced; copy
// what must outlive that.
const platform::DailyCourse* DailyCourseManager::Today() {
  State& state = Now();
  if (state.today && platform::Time::unscaledTime() >= state.endsAt) {
    // The day is over: its course is no longer today's, and the next one is asked for.
    Log::Info("daily: " + state.today->day + " has ended");
    // The reset has to come before Fetch, which calls Today() itself: with the ended course still
    // there, the two would call each other without end.
    state.today.reset();
    state.chosen = false;
    Fetch();
  }
  return state.today ? &*state.today : nullptr;
}

long DailyCourseManager::SecondsLeft() {
  if (!Today()) return 0;
  // Rounded up, so 0.2 seconds left still count as 1.
  return static_cast<long>(std::ceil(Now().endsAt - platform::Time::unscaledTime()));
}

std::string DailyCourseManager::StatusLine(bool japanese) {
  if (const platform::DailyCourse* course = Today()) return DailyStatusText(course->day, SecondsLeft(), japanese);
  // Today() above may just have started a new request, so asking is looked at before the failure
  // of an earlier one.
  if (Now().asking || Now().why.empty()) return japanese ? "今日のコースを取得中…" : "Fetching today's course…";
  return japanese ? "オフラインのため遊べません" : "Not available offline";
}

bool DailyCourseManager::chosen() { return Now().chosen && Today(); }

void DailyCourseManager::Choose(bool daily) { Now().chosen = daily && Today(); }

std::optional<platform::DailyCourse> DailyCourseManager::BeginRun() {
  State& state = Now();
  // Cleared first, so that a run on the usual course does not inherit the day of the scene before
  // it.
  state.runDay.clear();
  if (!chosen()) return std::nullopt;
  state.runDay = state.today->day;
  return *state.today;
}

bool DailyCourseManager::RunIsDaily() { return !Now().runDay.empty(); }

const std::string& DailyCourseManager::RunDay() { return Now().runDay; }

namespace {
platform::KeyValueStore& Store() { return *platform::Engine::Current().services().store; }

// The day kept and its best, read as one: a change of the day is never seen with another day's best.
struct KeptDay {
  std::string day;
  int score = 0;
  std::string id;
};
// An entry's value when it is of kind T, else the default.
template <class T>
T ValueOr(const std::optional<platform::StoredValue>& entry, T fallback) {
  const T* value = entry ? std::get_if<T>(&*entry) : nullptr;
  return value ? *value : fallback;
}

KeptDay ReadKept() {
  const std::vector<std::optional<platform::StoredValue>> v = Store().ReadMany({kDayKey, kScoreKey, kIdKey});
  return {ValueOr<std::string>(v[0], ""), static_cast<int>(ValueOr<long long>(v[1], 0)), ValueOr<std::string>(v[2], "")};
}
}  // namespace

int DailyCourseManager::BestToday() {
  const platform::DailyCourse* course = Today();
  if (!course) return 0;
  const KeptDay kept = ReadKept();
  return kept.day == course->day ? kept.score : 0;
}

std::string DailyCourseManager::RecordToday() {
  const platform::DailyCourse* course = Today();
  if (!course) return "";
  const KeptDay kept = ReadKept();
  return kept.day == course->day ? kept.id : "";
}

void DailyCourseManager::RunEnded(const RunProof& proof, const RunTrace& trace) {
  const std::string& day = RunDay();
  if (day.empty() || proof.seedId != "daily:" + day) return;
  const int score = RankingManager::BoardScore(proof.score);
  const KeptDay kept = ReadKept();
  const bool sameDay = kept.day == day;
  // The day, its best, the run and its trace change together, and only upward: a later day, or
  // a higher best of this day (kept meanwhile by another program), is never replaced.
  const platform::WriteGuard higher{{{kDayKey, day}, {kScoreKey, static_cast<long long>(score)}},
                                    /*orEqual=*/!Store().Has(kRunKey)};
  std::vector<platform::EntryChange> changes{
      {kDayKey, day},
      {kScoreKey, static_cast<long long>(score)},
      {kRunKey, proof.Write()},
      // Only the steps up to the game over: the ghost ends where the run did.
      {kTraceKey, trace.Through(proof.gameOverStep).Write()},
  };
  // A new day's first run starts its record afresh; the old day's board has closed.
  if (!sameDay) {
    changes.push_back({kIdKey, std::string()});
    changes.push_back({kPushedKey, 0LL});
  }
  if (Store().Commit(changes, &higher)) Log::Info("daily: the best of " + day + " is " + std::to_string(score));
  SendBest();
}

void DailyCourseManager::SendBest(RankingManager::SendTold told) {
  auto tell = [&told](RankingManager::SendOutcome outcome) {
    if (told) told(outcome);
  };
  State& state = Now();
  const platform::DailyCourse* course = Today();
  const int best = BestToday();
  if (!course || best <= 0) return tell(RankingManager::SendOutcome::NothingNew);
  if (SaveDataManager::GetIntData(kPushedKey) >= best) return tell(RankingManager::SendOutcome::NothingNew);
  // One send is on its way at a time. A later caller only joins the listeners; a best that has
  // risen meanwhile is picked up when the answer comes.
  if (state.sending) {
    if (told) state.hearing.push_back(std::move(told));
    return;
  }
  const std::string id = SaveDataManager::GetStringData(kIdKey);
  auto record = std::make_shared<CloudObject>(kClassName);
  // An update carries just the score and proof; a new record also needs its day and the player's
  // name.
  if (!id.empty()) record->SetObjectId(id);
  else {
    record->Set("day", course->day);
    record->Set("Name", SaveDataManager::GetStringData("Name", RankingManager::kDefaultName));
  }
  record->Set("Score", best);
  record->Set("proof", SaveDataManager::GetStringData(kRunKey));
  state.sending = true;
  if (told) state.hearing.push_back(std::move(told));
  const std::uint64_t session = state.session;
  const std::string day = course->day;
  // Day and best are captured because the saved entries may change before the answer. Holding the
  // record keeps it alive so that its id can be read then.
  Backend().Save(record, [session, day, best, record](std::optional<BackendError> error) {
    State& state = Now();
    if (state.session != session) return;
    state.sending = false;
    // The list is emptied before anyone is told, so a listener that sends again joins a fresh
    // list, not the one being walked.
    for (const RankingManager::SendTold& t : std::exchange(state.hearing, {})) {
      t(error ? RankingManager::SendOutcome::NotSent : RankingManager::SendOutcome::Sent);
    }
    // Once a new day has taken over the entries, this record's id must not be stored among them.
    if (error || SaveDataManager::GetStringData(kDayKey) != day) return;
    SaveDataManager::SaveStringData(kIdKey, record->objectId());
    SaveDataManager::SaveIntData(kPushedKey, std::max(best, SaveDataManager::GetIntData(kPushedKey)));
    // A better run of the day that ended while this one was on its way goes now.
    if (SaveDataManager::GetIntData(kScoreKey) > best) SendBest();
  });
}

void DailyCourseManager::Rename(const std::string& name) {
  const std::string id = RecordToday();
  // With no record yet there is nothing to rename: the first send reads the saved name itself.
  if (id.empty()) return;
  auto record = std::make_shared<CloudObject>(kClassName);
  record->SetObjectId(id);
  record->Set("Name", name);
  Backend().Save(record, {});
}

void DailyCourseManager::GatherGhosts(GhostFound add) {
  const std::string day = RunDay();
  if (day.empty() || !add) return;
  auto told = std::make_shared<std::set<std::string>>();
  const KeptDay kept = ReadKept();
  const bool keptToday = kept.day == day;
  const std::string own = keptToday ? kept.id : "";
  if (keptToday && SaveDataManager::HasData(kTraceKey)) {
    try {
      // The player's own best is theirs, whatever name the board knows them by.
      add(IsJapaneseDevice() ? "あなた" : "You", RunTrace::Parse(SaveDataManager::GetStringData(kTraceKey)));
      if (!own.empty()) told->insert(own);
    } catch (const std::exception& e) {
      Log::Warning(std::string("daily: the trace of today's best kept here does not read (") + e.what() + ")");
    }
  }
  const std::uint64_t session = Now().session;
  // A record's run, as a ghost: fetched once a session, then told under the record's name.
  auto follow = [session, add, told](const CloudObject& record) {
    const std::string runId = record.GetString("run").value_or("");
    if (runId.empty() || !told->insert(record.objectId()).second) return;
    const std::string label = record.GetString("Name").value_or("");
    if (auto it = Now().traces.find(runId); it != Now().traces.end()) return add(label, it->second);
    Backend().FetchTrack(runId, [session, add, label, runId](std::string text, std::optional<BackendError> error) {
      if (Now().session != session || error) return;
      try {
        RunTrace trace = RunTrace::Parse(text);
        Now().traces[runId] = trace;
        add(label, std::move(trace));
      } catch (const std::exception& e) {
        Log::Warning("daily: the trace of the run " + runId + " does not read (" + e.what() + "); it is not shown");
      }
    });
  };
  Backend().Find(CloudQuery(kClassName).WhereEqualTo("day", day).OrderByDescending("Score").SetLimit(1),
                 [session, follow](std::vector<CloudObject> records, std::optional<BackendError> error) {
                   if (Now().session != session || error || records.empty()) return;
                   follow(records.front());
                 });
  const int mine = keptToday ? kept.score : 0;
  Backend().Find(
      CloudQuery(kClassName).WhereEqualTo("day", day).WhereGreaterThan("Score", mine).OrderByAscending("Score").SetLimit(1),
      [session, follow](std::vector<CloudObject> records, std::optional<BackendError> error) {
        if (Now().session != session || error || records.empty()) return;
        follow(records.front());
      });
}
