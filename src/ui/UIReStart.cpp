/*
 * Holds a restart button unpressable and its caption dimmed until a one-second wait ends. Enabling
 * sets the waiting look, Update keeps it against a running fade, and the sequence started by
 * OnActive lifts both. The button's interactable flag is what tells Update to stop.
 */
#include "ui/UIReStart.h"

#include <algorithm>

#include "flow/GameManager.h"
#include "flow/PauseManager.h"
#include "flow/ReviveManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"

namespace {
platform::Text* CaptionText(const platform::Ref<platform::GameObject>& caption) {
  platform::GameObject* o = caption.Get();
  return o ? o->GetComponent<platform::Text>() : nullptr;
}
}  // namespace

void UIReStart::OnEnable() {
  button = GetComponent<platform::Button>();
  if (button) button->interactable = false;
  if (platform::Text* text = CaptionText(RestartText)) {
    // Keeps the largest alpha seen, since a later enabling may find the caption still dimmed or
    // faded; dimming from that reading would darken it further each time.
    captionAlpha_ = std::max(captionAlpha_, text->color.a);
    text->color.a = captionAlpha_ * kWaitingOpacity;
  }
}

void UIReStart::Update() {
  // Held down while waiting, whatever a fade of the screen does to it meanwhile.
  if (button && button->interactable) return;
  // Only an upper limit: with a full alpha of 1, a fade-in may raise the caption from 0 but not
  // past 0.45.
  if (platform::Text* text = CaptionText(RestartText)) text->color.a = std::min(text->color.a, captionAlpha_ * kWaitingOpacity);
}

void UIReStart::OnActive() {
  GameUI::OnActive();
  StartSequence(SetActiveSequence());
}

platform::Task UIReStart::SetActiveSequence() {
  co_await platform::WaitSeconds{1};
  if (button) button->interactable = true;
  if (platform::Text* text = CaptionText(RestartText)) text->color.a = std::max(text->color.a, captionAlpha_);
}
