#pragma once

// online/: the online ranking (RankingManager, this file), the rewarded video
// (RewardVideoManager), the screen capture (CaptureScreen) and sharing (SNSShare, UIShareButton).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/render/Sprite.h"
#include "proof/RunProof.h"

namespace platform {
class CloudObject;
struct CloudQuery;
class Image;
class GameObject;
class InputField;
class MobileBackend;
class Text;
struct Template;
}  // namespace platform

// A medal as the board draws it on a row's first child: its shape and its colour.
struct MedalPicture {
  platform::Shape shape = platform::Shape::Circle();
  platform::Color color;
};

// The online ranking: one record per installation in the mobile backend, tied to it by the
// device entries "Id", "Name", "Score", "PushedScore" and "PushedName" (the name the board last
// took, while a rename is owed to it). Among equal scores the record that reached its score first
// ranks higher, on every board and in the own rank. The class-wide operations (registration
// and upload) serve scenes without a board; the component shows the board, the own rank and the
// name field.
class RankingManager : public platform::Component {
 public:
  static constexpr const char* kClassName = "HighScore";
  static constexpr const char* kDefaultName = "mobbit";
  static constexpr platform::Color kStripeColor{1.0f, 0.92156863f, 0.73333335f, 1};
  static constexpr platform::Color kOwnRowColor{0.972549f, 0.7490196f, 0.7490196f, 1};
  static constexpr int kBoardLimit = 30;
  // The send's line: a success green, a neutral light for nothing new, a warm red for a failure.
  static constexpr platform::Color kSentColor{0.62f, 0.95f, 0.70f, 1};
  static constexpr platform::Color kAlreadySentColor{0.86f, 0.89f, 0.96f, 1};
  static constexpr platform::Color kNotSentColor{1.0f, 0.62f, 0.56f, 1};

  // What became of a send the player asked for.
  enum class SendOutcome {
    Sent,        // the board took it
    NothingNew,  // the board already has this best
    NotSent,     // refused, unreachable, or not the board's to take (a run on the device's own seed)
    Unreachable, // nothing new to send, and the board could not be reached to say it has it
    NoScore,     // no score to send: no run on this board yet
  };
  using SendTold = std::function<void(SendOutcome)>;

  // A score as a board holds it: truncated toward zero, within the record's 32-bit field.
  static std::int32_t BoardScore(double score) {
    return static_cast<std::int32_t>(std::clamp(std::trunc(score), 0.0, 2147483647.0));
  }

  // Registers this installation under `first_name` unless it is registered already; `told`, when
  // given, hears how the registration (and a best still to be sent) ended.
  static void Register_First_Cloud(const std::string& first_name, std::int32_t first_score, SendTold told = {});
  static void Register_First_Device(const std::string& name, int score, const std::string& id);
  // Uploads the saved best score, with the run that made it, when it is higher than the last one
  // the board took. A best that failed is tried once a session unless `again` (the player asked).
  static void ChangeScore(SendTold told = {}, bool again = false);
  // Asks a board that issues seeds for more when the device holds few.
  static void RefillSeeds();
  // A rename the board has not taken yet (made offline, or before the registration answered) is
  // owed, like a best: sent with every try of the best, until the board takes it. `done`, when
  // given, hears whether the board took it.
  static bool NameOwed();
  static void SendOwedName(std::function<void(bool taken)> done = {});

  // Leaves the board to show a run as it was played, then comes back to it; set by a program
  // that can (one with a window), empty elsewhere. Where it is empty the board offers no runs.
  // `player` is the row's name, for the watch to say whose run it is.
  static inline std::function<void(const RunProof&, const std::string& player)> watchRun;
  // The run of a board record ("run", its id), or with `own` and no id the proof of the device's
  // best kept in the store: fetched, then watched. A run that cannot be fetched or read, or
  // that another version of the game played, is one line in the log and a note on the board.
  void WatchRun(const std::string& runId, bool own, const std::string& player = {});

  void ChangeName();
  void Push_RegisterButton();
  void Push_ViewRanking();

  // The boards the scene can show: every record of all time, or today's course's of today.
  enum class Board { AllTime, Today };
  Board board() const { return board_; }
  // Shows that board, its own rank and line; Today only while today's course is known.
  void ShowTab(Board board);
  // The tabs that switch between them, marked while theirs shows (set in the scene).
  platform::Ref<platform::Image> AllTimeTab;
  platform::Ref<platform::Image> TodayTab;
  platform::Color TabColor{1, 1, 1, 0.18f};
  platform::Color ChosenTabColor{1.0f, 0.76f, 0.16f, 1};
  platform::Color TabTextColor{1, 1, 1, 1};
  platform::Color ChosenTabTextColor{0.18f, 0.18f, 0.24f, 1};
  void Update() override;

  void Start() override;

  // Set in the scene.
  platform::Ref<platform::InputField> inputfield;
  std::string inputfield_string;
  platform::Ref<platform::GameObject> CompleteNameText;
  platform::Ref<platform::GameObject> RankingPanel;
  const platform::Template* RankContentPanel1_3 = nullptr;
  const platform::Template* RankContentPanel4_100 = nullptr;
  MedalPicture Rank1, Rank2, Rank3;
  platform::Ref<platform::Text> YourRank;
  platform::Ref<platform::Text> YourScore;
  // One line under the own rank: the score that would lift the player one place.
  platform::Ref<platform::Text> NextRank;
  // Says for a moment why a run asked for is not shown.
  platform::Ref<platform::Text> WatchNote;
  // Over the list: that the board has no records yet, or could not be reached.
  platform::Ref<platform::Text> BoardNote;
  // Under the name field, while a rename waits for the board.
  platform::Ref<platform::Text> NameNote;
  float WatchNoteSeconds = 3;
  float CompleteNameSeconds = 2;

 private:
  platform::Task Wait();
  // The line beside "Send my score": what became of it, in the colour of what became of it.
  void ShowSendOutcome(SendOutcome outcome);
  platform::Task HideNote();
  void Watch(const RunProof& proof, const std::string& what, const std::string& player);
  void Note(const char* japanese, const char* english);
  void FetchMyRank();
  void ShowMyRank(int rank, float best);
  void FetchNextRank(float best, std::int32_t score, int above, int tiesBefore);
  // Asks for the board; `reached`, when given, hears whether the board answered.
  void ViewRanking(std::function<void(bool reached)> reached);
  void ShowBoardNote(const char* japanese, const char* english);
  void ShowBoard(const std::vector<platform::CloudObject>& records);
  void ClearBoard();
  static platform::MobileBackend& Backend();
  static std::shared_ptr<platform::CloudObject>& obj();

  // A query on the board shown: its class, and for today's, today's records only.
  platform::CloudQuery BoardQuery() const;
  float OwnBest() const;
  std::string OwnRecord() const;
  Board board_ = Board::AllTime;
  std::uint64_t shownRequest_ = 0;  // answers for a board no longer shown are dropped
  bool fetchingRun_ = false;  // one run on its way at a time
  platform::SequenceHandle noteHiding_;  // a newer note has its whole time
  platform::SequenceHandle sentHiding_;  // likewise for the send's line
};

// "あと N で M位" / "N more for #M": what the just-above line says.
std::string NextRankText(int more, int rank, bool japanese);
