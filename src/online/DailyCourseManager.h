#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "online/RankingManager.h"
#include "platform/services/MobileBackend.h"
#include "proof/RunProof.h"
#include "sim/RunTrace.h"

// The daily course: one course a UTC day, the same for every player, with a board of its own.
// The board says what today's course is (a server draws it; the embedded board makes it from the
// date); the player chooses it on the title or the result screen, and every run from then on is
// on it until the player chooses the usual course again or the day ends. The best run of the day
// is kept on the device with its proof and its trace (the player's height at every step, for the
// ghost of it) under the entries "DailyDay", "DailyScore", "DailyRun", "DailyTrace", and its
// record on the day's board under "DailyId", with "DailyPushed" the score the board took.
class DailyCourseManager {
 public:
  static constexpr const char* kClassName = "DailyScore";

  // Asks the board for today's course unless it is known or on its way; again once the day ends.
  static void Fetch();
  // The first course the board told this session, as it told it (for the session's replay).
  static std::optional<platform::DailyCourse> FirstCourse();
  // Whether the board has yet to answer.
  static bool Asking();
  // Today's course, once it has come, while its day lasts; null otherwise.
  static const platform::DailyCourse* Today();
  // Whole seconds until today's course ends (0 without one).
  static long SecondsLeft();
  // The title's line under the button: the day and the time it has left, or why there is none.
  static std::string StatusLine(bool japanese);

  // Whether the runs to come are on today's course; choosing it without one does nothing.
  static bool chosen();
  static void Choose(bool daily);
  // Chosen as soon as today's course is known (the command line's --daily): a title already up
  // without it is built again on it.
  static inline bool chooseWhenKnown = false;

  // While a run's scene is built, before anything draws from the shared generator: today's course
  // for it, when it is chosen and known. The run is then the day's until the next scene.
  static std::optional<platform::DailyCourse> BeginRun();
  // Whether the scene's run is on a day's course, and which day's.
  static bool RunIsDaily();
  static const std::string& RunDay();

  // At a daily run's game over: the best of its day is kept, with its proof and trace, and sent.
  static void RunEnded(const RunProof& proof, const RunTrace& trace);
  // Sends the kept best of today to today's board when the board does not have it yet; a failure
  // waits for the next game over or a look at the board.
  static void SendBest(RankingManager::SendTold told = {});
  // The kept best of today (0 without one) and the record that holds it on the day's board.
  static int BestToday();
  static std::string RecordToday();
  // A new name reaches today's record too.
  static void Rename(const std::string& name);

  // The runs a daily run is shown beside: today's best, the one just above the player's best of
  // today, and that best itself, each told to `add` with a label as soon as its trace is here
  // (the player's own at once, from the device). A run told twice is told once.
  using GhostFound = std::function<void(std::string label, RunTrace trace)>;
  static void GatherGhosts(GhostFound add);
};

// "12月26日 残り 5:21:09" / "Dec 26 · 5:21:09 left": the day and the time it has left.
std::string DailyStatusText(const std::string& day, long secondsLeft, bool japanese);
