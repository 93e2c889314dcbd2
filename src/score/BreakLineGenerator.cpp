#include "score/BreakLineGenerator.h"

#include <cmath>
#include <string>

#include "flow/GameManager.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Particles.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"
#include "player/CameraController.h"
#include "presentation/EffectPlayer.h"
#include "presentation/SEPlayer.h"
#include "score/BreakTarget.h"
#include "score/ScoreManager.h"

using platform::GameObject;
using platform::Ref;

void BreakLineGenerator::Start() { player = Ref<GameObject>(scene().FindWithTag("Player")); }

void BreakLineGenerator::GenerateBreakLines() {
  GameObject* p = player.Get();
  if (!p || !BreakLineTemplate || !BreakTargetTemplate) return;
  const float h = std::trunc(p->transform().position().y);
  if (h <= HighestY) return;
  HighestY = h;
  if (std::fmod(h, LineDistance) != 0) return;
  GameObject& line = SpawnUpright(scene(), *BreakLineTemplate, {0, h + LineDistance, 0});
  GameObject& target = SpawnUpright(scene(), *BreakTargetTemplate, {0, h + LineDistance, 0});
  if (auto* l = line.GetComponent<BreakLine>()) l->breakTarget = Ref<BreakTarget>(target.GetComponent<BreakTarget>());
}
