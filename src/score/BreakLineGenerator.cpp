/*
 * Lays the course ahead of the climb from the player's greatest whole height, checked every fixed
 * step. Each new multiple of the spacing yields a line and a target at the same height, joined
 * through breakTarget.
 */
#include "score/BreakLineGenerator.h"

#include <cmath>

#include "platform/core/Scene.h"
#include "score/BreakLine.h"
#include "score/BreakTarget.h"

using platform::GameObject;
using platform::Ref;

void BreakLineGenerator::Start() { player = Ref<GameObject>(scene().FindWithTag("Player")); }

void BreakLineGenerator::GenerateBreakLines() {
  GameObject* p = player.Get();
  if (!p || !BreakLineTemplate || !BreakTargetTemplate) return;
  const float h = std::trunc(p->transform().position().y);
  // Falling and climbing again lays nothing twice. Starting from -1 lets height 0 through, which
  // lays the first pair at 10.
  if (h <= HighestY) return;
  HighestY = h;
  if (std::fmod(h, LineDistance) != 0) return;
  GameObject& line = SpawnUpright(scene(), *BreakLineTemplate, {0, h + LineDistance, 0});
  GameObject& target = SpawnUpright(scene(), *BreakTargetTemplate, {0, h + LineDistance, 0});
  if (auto* l = line.GetComponent<BreakLine>()) l->breakTarget = Ref<BreakTarget>(target.GetComponent<BreakTarget>());
}
