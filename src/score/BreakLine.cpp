/*
 * Judges passes by comparing positions once per fixed step. While the score counts, the first step
 * that finds the player above the line decides between break and miss by x alone, reports it
 * through the passed listeners and removes the line. A derived target reuses this path and
 * overrides the two outcomes and the report.
 */
#include "score/BreakLine.h"

#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/render/Sprite.h"
#include "score/BreakTarget.h"
#include "score/ScoreManager.h"

using platform::GameObject;
using platform::Ref;

GameObject& SpawnUpright(platform::Scene& scene, const platform::Template& templ, platform::Vec3 position) {
  GameObject& copy = scene.Spawn(templ);
  copy.transform().setPosition(position);
  copy.transform().setRotation(0);
  return copy;
}

void BreakLine::Start() { player = Ref<GameObject>(scene().FindWithTag("Player")); }

// A line at x 2 drawn 3 wide accepts 0.5 to 3.5, ends excluded. Without a sprite half is 0 and
// nothing lies inside.
bool BreakLine::IsBreakErea(platform::Vec3 pos) const {
  const auto* sprite = GetComponent<platform::SpriteRenderer>();
  const float half = sprite ? sprite->drawnSize().x / 2 : 0;
  const float x = transform().position().x;
  return x - half < pos.x && pos.x < x + half;
}

void BreakLine::FixedUpdate() {
  // Without a score (no run driver's object) nothing counts.
  const ScoreManager* score = ScoreManager::Instance();
  if (!score || !score->counting) return;
  GameObject* p = player.Get();
  // Removal waits for the frame's end, so this check keeps a further step in the same frame from
  // counting the pass twice.
  if (!p || gameObject().isRemoved()) return;
  const platform::Vec3 pos = p->transform().position();
  if (transform().position().y < pos.y) {
    if (IsBreakErea(pos)) OnBreak();
    else OnBreakFail();
    scene().Remove(gameObject());
  }
}

LinePass BreakLine::Pass(bool broke) const {
  LinePass pass{*this, transform().position()};
  pass.broke = broke;
  if (!broke) return pass;
  // Read after OnBreak has settled addScore, which a target changes at each break.
  pass.points = addScore;
  const BreakTarget* target = breakTarget.Get();
  const GameObject* p = player.Get();
  pass.throughTarget = target && p && target->IsBreakErea(p->transform().position());
  return pass;
}

void BreakLine::OnBreak() {
  ScoreManager::Instance()->AddScore(static_cast<float>(addScore));
  passed.Invoke(Pass(true));
}

void BreakLine::OnBreakFail() { passed.Invoke(Pass(false)); }
