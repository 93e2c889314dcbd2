#include "online/UIDailyButton.h"

#include "flow/GameManager.h"
#include "online/DailyCourseManager.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "ui/Localization.h"

void UIDailyButton::Start() {
  DailyCourseManager::Fetch();
  Update();
}

void UIDailyButton::Update() {
  if (DailyCourseManager::chooseWhenKnown && !startsDaily && DailyCourseManager::Today()) {
    DailyCourseManager::chooseWhenKnown = false;
    DailyCourseManager::Choose(true);
    // A run under way is left to end; the next one is on today's course.
    const GameManager* gm = GameManager::Instance();
    if (!DailyCourseManager::RunIsDaily() && gm && gm->GetCurrentState() == GameState::Start) {
      platform::Engine::Current().ReloadScene();
      return;
    }
  }
  const bool japanese = IsJapaneseDevice();
  const bool available = DailyCourseManager::Today() != nullptr;
  const bool chosen = DailyCourseManager::chosen();
  // On the result screen the button waits its second as the others do; only a missing course
  // holds it back here.
  if (platform::Button* b = button.Get()) {
    if (!available) b->interactable = false;
    else if (!startsDaily) b->interactable = true;
  }
  if (platform::Image* image = face.Get()) {
    // The colour says whether today's course is chosen; the alpha is the panel's, which fades it
    // with everything else on it.
    const platform::Color want = chosen && !startsDaily ? chosenColor : plainColor;
    image->color = {want.r, want.g, want.b, image->color.a};
  }
  if (platform::Text* text = caption.Get()) {
    text->text = chosen && !startsDaily ? (japanese ? "今日のコース: ON" : "Daily: on") : (japanese ? "今日のコース" : "Daily");
  }
  std::string line = DailyCourseManager::StatusLine(japanese);
  if (line != shown_) {
    shown_ = line;
    if (platform::Text* text = status.Get()) text->text = line;
  }
}

void UIDailyButton::Press() {
  if (!DailyCourseManager::Today()) return;
  // On the title this flips the choice: chosen gives false, not chosen gives true. With
  // startsDaily it is true either way.
  const bool daily = startsDaily || !DailyCourseManager::chosen();
  DailyCourseManager::Choose(daily);
  platform::Log::Info(daily ? "daily: the next run is on today's course" : "daily: the next run is on the usual course");
  platform::Engine::Current().ReloadScene();
}
