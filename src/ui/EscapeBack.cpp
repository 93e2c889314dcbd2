/*
 * Registers an input filter on enable that consumes Escape key-downs and asks the scene changer
 * for the named scene; the kept id lets disabling remove that same filter.
 */
#include "ui/EscapeBack.h"

#include "platform/engine/Engine.h"
#include "ui/SceneChanger.h"

void EscapeBack::OnEnable() {
  platform::Engine& engine = platform::Engine::Current();
  // The event system's filter goes first, so that a focused field keeps its Escape.
  engine.events().Attach(engine);
  // The filter holds a Ref rather than this, so a call that finds the component gone lets the key
  // pass.
  const platform::Ref<EscapeBack> self(this);
  filter_ = engine.AddEventFilter([self](const platform::InputEvent& e) {
    EscapeBack* back = self.Get();
    if (!back || e.kind != platform::InputEvent::Kind::KeyDown || e.key != platform::Key::Escape) return false;
    if (SceneChanger* changer = back->sceneChanger.Get()) changer->ChangeScene(back->sceneName);
    return true;
  });
}

void EscapeBack::OnDisable() {
  if (filter_) platform::Engine::Current().RemoveEventFilter(filter_);
  filter_ = 0;
}
