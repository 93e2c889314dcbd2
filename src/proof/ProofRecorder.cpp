/*
 * Records a run while it is played and stores its proof when it sets a new best. Create seeds the
 * shared generator and notes where it stands, so it has to come before any other draw; Start then
 * subscribes to taps and state changes, which become actions numbered in steps from base_. A game
 * over fills in the claim, tells the listeners and compares the score with the saved best. The
 * issued seeds wait in the store as a JSON list, oldest first, and Create takes one for each run.
 */
#include "proof/ProofRecorder.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include <nlohmann/json.hpp>

#include "flow/GameManager.h"
#include "flow/SaveDataManager.h"
#include "input/InputController.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "score/ScoreManager.h"

using nlohmann::json;

namespace issued_seeds {

// A missing key, broken JSON or a value that is no array gives an empty list. The order of the
// array is kept, which is what lets Take treat the front as the oldest.
std::vector<Seed> Load(platform::KeyValueStore& store) {
  std::vector<Seed> seeds;
  const std::optional<std::string> text = store.GetString(kKey);
  if (!text) return seeds;
  const json list = json::parse(*text, nullptr, false);
  if (!list.is_array()) return seeds;
  for (const json& entry : list) {
    if (!entry.is_object()) continue;
    const auto id = entry.find("id");
    const auto value = entry.find("seed");
    if (id == entry.end() || value == entry.end() || !id->is_string() || !value->is_string()) continue;
    Seed seed{id->get<std::string>(), 0};
    const std::string& digits = value->get_ref<const std::string&>();
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), seed.value);
    // The digits must be used up to the end and fit 64 bits: "12x" stops at the x and is skipped,
    // as is an entry with an empty id.
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || seed.id.empty()) continue;
    seeds.push_back(std::move(seed));
  }
  return seeds;
}

namespace {
void Store(platform::KeyValueStore& store, const std::vector<Seed>& seeds) {
  json list = json::array();
  // The seed is written as text because Load accepts nothing else; a plain JSON number would be
  // skipped on reading.
  for (const Seed& s : seeds) list.push_back({{"id", s.id}, {"seed", std::to_string(s.value)}});
  store.SetString(kKey, list.dump());
}
}  // namespace

// Seeds already held count towards `keep` and stay: with 3 held and a `keep` of 5, at most 2 new
// ones go in. Each is compared with the list as it grows, so an id repeated within `seeds` is also
// added once.
void Add(platform::KeyValueStore& store, const std::vector<Seed>& seeds, std::size_t keep) {
  std::vector<Seed> held = Load(store);
  for (const Seed& s : seeds) {
    if (held.size() >= keep) break;
    if (std::find_if(held.begin(), held.end(), [&](const Seed& h) { return h.id == s.id; }) == held.end()) held.push_back(s);
  }
  Store(store, held);
}

// The shortened list is stored before the seed is handed out, so the next call gets a different
// entry. With nothing held, the store is left untouched.
std::optional<Seed> Take(platform::KeyValueStore& store) {
  std::vector<Seed> held = Load(store);
  if (held.empty()) return std::nullopt;
  Seed first = held.front();
  held.erase(held.begin());
  Store(store, held);
  return first;
}

}  // namespace issued_seeds

namespace {
// The assets fingerprint, made once for each assets folder the program reads from.
const std::string& Fingerprint() {
  static std::string folder, fingerprint;
  const std::string& now = platform::Engine::Current().services().assets->folder();
  // Making the fingerprint reads the course's files, so it is kept until the folder changes. A
  // finished one is 16 digits long, so empty means not made yet.
  if (fingerprint.empty() || folder != now) {
    folder = now;
    fingerprint = CourseAssetsFingerprint(now);
  }
  return fingerprint;
}
}  // namespace

ProofRecorder& ProofRecorder::Create(platform::Scene& scene) {
  platform::Engine& engine = platform::Engine::Current();
  auto& recorder = scene.CreateObject("ProofRecorder").AddComponent<ProofRecorder>();
  RunProof& p = recorder.proof_;
  // With no issued seed waiting, the generator goes on from where it stands and seedId stays
  // empty.
  if (auto seed = issued_seeds::Take(*engine.services().store)) {
    platform::Random::Seed(seed->value);
    p.seedId = seed->id;
  }
  // Read after the seeding; read earlier, it would record a position the run does not start from.
  p.seed = platform::Random::Where();
  p.simulation = SimulationVersion();
  p.assets = Fingerprint();
  p.course = engine.services().course;
  return recorder;
}

void ProofRecorder::Start() {
  // Steps in the proof count from here: if the engine stands at 1200 now, a tap at 1260 is kept as
  // step 60.
  base_ = platform::Engine::Current().stepCount();
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  state_ = gm->GetCurrentState();
  // Before the driver's and the player's own listeners, so that a tap is seen in the state it
  // was made in.
  if (InputController* input = gm->input.Get()) {
    input->inputAction.Add(this, "Tap", [this] {
      // After the last game over nothing listens to a tap; it changes nothing and is not kept.
      if (state_ != GameState::GameOver) Add(RunProof::Action::Tap);
    });
  }
  GameManager::stateChanged.Add(this, "OnState", [this](GameState s) { OnState(s); });
}

void ProofRecorder::Add(RunProof::Action action) {
  const long step = platform::Engine::Current().stepCount() - base_;
  // The same limits that Parse applies to the action list; what lies beyond them is not recorded.
  if (proof_.actions.size() >= RunProof::kMaxActions || step > RunProof::kMaxSteps) return;
  proof_.actions.push_back({step, action});
}

void ProofRecorder::OnState(GameState state) {
  const GameState before = state_;
  state_ = state;
  switch (state) {
    case GameState::Pause: Add(RunProof::Action::Pause); return;
    case GameState::Revive: Add(RunProof::Action::Revive); return;
    case GameState::Play:
      // Play entered from Pause is a resume; entered from any other state it adds no action.
      if (before == GameState::Pause) Add(RunProof::Action::Resume);
      return;
    case GameState::GameOver: break;
    case GameState::Start: return;
  }
  // Decided in the step under way: the step's number is the one counted so far.
  proof_.gameOverStep = platform::Engine::Current().stepCount() - base_;
  // Without a score manager the two figures stay as they were, 0 in a new proof.
  if (const ScoreManager* score = ScoreManager::Instance()) {
    proof_.score = score->score();
    proof_.maxHeight = score->maxHeight();
  }
  gameOver.Invoke(proof_);
  // Compared before the run's end saves it: a new best is kept with the proof that made it.
  if (proof_.score <= SaveDataManager::HighScore()) return;
  // A failure to write or store is caught, so it costs the proof but does not break off the game
  // over.
  try {
    platform::Engine::Current().services().store->SetString(kBestRunKey, proof_.Write());
  } catch (const std::exception& e) {
    platform::Log::Warning(std::string("saved data: the run of the new best is not kept (") + e.what() + "); the best is");
  }
}

// Text that Parse refuses is logged and then looks to the caller like no stored run.
std::optional<RunProof> ProofRecorder::StoredBest(platform::KeyValueStore& store) {
  const std::optional<std::string> text = store.GetString(kBestRunKey);
  if (!text) return std::nullopt;
  try {
    return RunProof::Parse(*text);
  } catch (const std::exception& e) {
    platform::Log::Warning(std::string("saved data: the best's run does not read (") + e.what() + ")");
    return std::nullopt;
  }
}
