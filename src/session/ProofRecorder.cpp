#include "session/ProofRecorder.h"

#include "flow/GameManager.h"
#include "input/InputController.h"
#include "online/DailyCourseManager.h"
#include "platform/engine/Engine.h"
#include "save/RunProofStore.h"
#include "save/SaveDataManager.h"
#include "score/ScoreManager.h"
#include "sim/RunTrace.h"

namespace {
// The assets fingerprint, made once for each assets folder the program reads from.
const std::string& Fingerprint() {
  static std::string folder, fingerprint;
  const std::string& now = platform::Engine::Current().services().assets->folder();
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
  // Today's course is everyone's: its seed is the day's, and no issued seed is spent on it.
  if (auto daily = DailyCourseManager::BeginRun()) {
    platform::Random::Seed(daily->seed);
    p.seedId = daily->seedId;
  } else if (auto seed = issued_seeds::Take(*engine.services().store)) {
    platform::Random::Seed(seed->value);
    p.seedId = seed->id;
  }
  p.seed = platform::Random::Where();
  p.simulation = SimulationVersion();
  p.assets = Fingerprint();
  p.course = engine.services().course;
  return recorder;
}

void ProofRecorder::Start() {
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
      if (before == GameState::Pause) Add(RunProof::Action::Resume);
      return;
    case GameState::GameOver: break;
    case GameState::Start: return;
  }
  // Decided in the step under way: the step's number is the one counted so far.
  proof_.gameOverStep = platform::Engine::Current().stepCount() - base_;
  if (const ScoreManager* score = ScoreManager::Instance()) {
    proof_.score = score->score();
    proof_.maxHeight = score->maxHeight();
  }
  gameOver.Invoke(proof_);
  if (DailyCourseManager::RunIsDaily()) {
    static const RunTrace kNone;
    const RunTracer* tracer = RunTracer::InScene(scene());
    DailyCourseManager::RunEnded(proof_, tracer ? tracer->trace() : kNone);
  }
}

const ProofRecorder* ProofRecorder::InScene(platform::Scene& scene) { return scene.Single<ProofRecorder>(); }

void ProofRecorder::OnCreate() { scene().RegisterSingle(*this); }

