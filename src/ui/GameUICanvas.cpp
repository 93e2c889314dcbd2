#include "ui/GameUICanvas.h"

#include <algorithm>

#include "flow/GameManager.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

GameState GameUICanvas::ReadState() const {
  return stateSource ? stateSource() : heardState_;
}

namespace {
bool Contains(const std::vector<GameState>& states, GameState state) {
  return std::find(states.begin(), states.end(), state) != states.end();
}
}  // namespace

void GameUICanvas::SetAllGameUIsActive(bool value) {
  for (const auto& ref : gameUIs) {
    if (GameUI* ui = ref.Get()) ui->gameObject().setActive(value);
  }
}

void GameUICanvas::Start() {
  gameUIs.clear();
  for (GameUI* ui : gameObject().GetComponentsInChildren<GameUI>()) gameUIs.emplace_back(ui);
  // Read once; from here on the driver tells of every change, and Update compares frame by frame.
  if (GameManager* gm = GameManager::Instance()) heardState_ = gm->GetCurrentState();
  GameManager::stateChanged.Add(this, "OnStateChanged", [this](GameState s) { heardState_ = s; });
  currentState = ReadState();
  previousState = currentState;
  SetAllGameUIsActive(Contains(ActivateStates, currentState));
}

void GameUICanvas::Update() {
  previousState = currentState;
  currentState = ReadState();
  if (currentState == previousState) return;
  if (Contains(ActivateStates, currentState)) OnActivate();
  if (Contains(InactivateStates, currentState)) OnInactivate();
}

void GameUICanvas::OnActivate() {
  // A snapshot: a panel's OnActive may change what is shown.
  const auto panels = gameUIs;
  for (const auto& ref : panels) {
    GameUI* ui = ref.Get();
    if (!ui) continue;
    ui->gameObject().setActive(true);
    platform::Scene::Guard(*ui, "OnActive", [&] { ui->OnActive(); });
  }
}

void GameUICanvas::OnInactivate() {
  const auto panels = gameUIs;
  for (const auto& ref : panels) {
    GameUI* ui = ref.Get();
    // Panels already hidden are left alone: no fade ever starts on a hidden panel.
    if (!ui || !ui->isActiveAndEnabled()) continue;
    platform::Scene::Guard(*ui, "OnInactive", [&] { ui->OnInactive(); });
  }
}
