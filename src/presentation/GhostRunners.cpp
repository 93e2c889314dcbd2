#include "presentation/GhostRunners.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/render/Sprite.h"
#include "platform/services/Settings.h"
#include "player/Player.h"
#include "presentation/ColorManager.h"

using namespace platform;

namespace {

// Three hues a third of the way round from each other, none near the player's yellow ball.
constexpr Color kColors[GhostRunners::kMaxGhosts] = {
    {0.93f, 0.27f, 0.62f},  // pink
    {0.22f, 0.52f, 1.00f},  // blue
    {0.18f, 0.78f, 0.46f},  // green
};
constexpr float kBallAlpha = 0.5f;
constexpr float kEdgeAlpha = 0.3f;
constexpr float kEdgeWidth = 0.05f;  // world units, as an obstacle's edge
// The trail: smaller, fainter balls where the ghost was a few steps ago.
constexpr int kTrailDots = 4;
constexpr long kTrailSpacing = 2;  // steps
// Names, in reference-canvas units.
constexpr float kLabelSize = 40;
constexpr float kLabelOutline = 5;
constexpr float kLabelGap = 14;       // between the ball's edge and its name
constexpr float kLabelSpacing = 46;   // names one above the other never overlap
// The live score stands in the top 260 units of the view's middle; names stay below it.
constexpr float kLabelCeiling = kCanvasHeight - 300;

const Shape& Ball() {
  static const Shape ball = Shape::Circle();
  return ball;
}

// Black or white, whichever stands out more from the background.
Color RimFor(Color background) {
  const Color black{0, 0, 0, 1}, white{1, 1, 1, 1};
  return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

}  // namespace

void GhostRunners::Add(Ghost ghost) {
  if (ghosts_.size() >= kMaxGhosts) return;
  starts_.push_back(std::max(FlightStart(ghost.trace.heights, 1), 0L));
  ghosts_.push_back(std::move(ghost));
}

long GhostRunners::FlightStart(const std::vector<float>& heights, std::size_t from) {
  for (std::size_t i = std::max<std::size_t>(from, 1); i < heights.size(); ++i) {
    if (heights[i] != heights[0]) return static_cast<long>(i) - 1;
  }
  return -1;
}

long GhostRunners::GhostSteps(std::size_t index, long steps) const {
  // Before the player's first tap a ghost waits where its own run waited for its first.
  if (playerStart_ < 0) return starts_[index];
  return starts_[index] + (steps - playerStart_);
}

Color GhostRunners::ColorOf(std::size_t index) { return kColors[index % kMaxGhosts]; }

GhostRunners::Pose GhostRunners::PoseAt(const RunTrace& trace, long steps, float alpha) {
  const std::vector<float>& h = trace.heights;
  if (h.empty()) return {};
  const long last = static_cast<long>(h.size()) - 1;
  const long from = std::max(steps - 1, 0L);
  if (from < last) {
    const float before = h[static_cast<std::size_t>(from)], after = h[static_cast<std::size_t>(from + 1)];
    // The very sum a sprite's drawn pose makes, so that equal traces are drawn at equal heights.
    return {before + (after - before) * alpha, 1};
  }
  const float past = (static_cast<float>(from - last) + alpha) * Time::kFixedDeltaTime;
  return {h.back(), std::clamp(1 - past / kFadeSeconds, 0.0f, 1.0f)};
}

void GhostRunners::OnEnable() {
  drawer_ = Engine::Current().AddScreenDrawer([this](DrawList& list) { Draw(list); });
}

void GhostRunners::OnDisable() {
  Engine::Current().RemoveScreenDrawer(drawer_);
  drawer_ = 0;
}

bool GhostRunners::FindPlayer() {
  if (player_ && ball_ && tracer_) return true;
  Player* player = Player::InScene(scene());
  RunTracer* tracer = RunTracer::InScene(scene());
  auto* ball = player ? player->GetComponent<SpriteRenderer>() : nullptr;
  if (!ball || !tracer) return false;
  player_ = Ref<Player>(player);
  ball_ = Ref<SpriteRenderer>(ball);
  tracer_ = Ref<RunTracer>(tracer);
  playerShapes_.clear();
  for (const SpriteRenderer* s : player->gameObject().GetComponentsInChildren<SpriteRenderer>(true)) {
    playerShapes_.push_back(&s->shape);
  }
  return true;
}

std::size_t GhostRunners::UnderPlayer(const DrawList& list) const {
  // The player's parts are drawn together and near the end, under little more than bursts:
  // looked for from the end, the way there is short.
  const auto isPlayer = [this](const DrawItem& item) {
    return std::find(playerShapes_.begin(), playerShapes_.end(), item.shape) != playerShapes_.end();
  };
  std::size_t at = list.world.size();
  while (at > 0 && !isPlayer(list.world[at - 1])) --at;
  if (at == 0) return list.world.size();
  while (at > 0 && isPlayer(list.world[at - 1])) --at;
  return at;
}

void GhostRunners::Draw(DrawList& list) {
  if (ghosts_.empty() || !Settings::Current(Settings::Toggle::Ghosts)) return;
  if (!FindPlayer()) return;
  const long steps = tracer_->step();
  if (playerStart_ < 0 && !tracer_->trace().heights.empty()) {
    const std::vector<float>& mine = tracer_->trace().heights;
    playerStart_ = FlightStart(mine, scanned_);
    scanned_ = mine.size();
    // The step just taken may have moved the ball already: the trace sees that only at the next.
    if (playerStart_ < 0 && player_->transform().position().y != mine[0]) playerStart_ = steps - 1;
  }
  // A ghost waiting for the player's first tap stands still, where its own run stood.
  const float alpha = playerStart_ < 0 ? 0 : Engine::Current().interpolation();
  const float x = player_->transform().position().x;
  const Vec2 size = ball_->drawnSize();
  const Color rim = RimFor(list.background);
  const bool trail = !Settings::Current(Settings::Toggle::ReducedMotion);

  items_.clear();
  const auto put = [&](Vec2 center, Vec2 itemSize, Color fill, float edgeAlpha) {
    DrawItem& item = items_.emplace_back();
    item.shape = &Ball();
    item.center = center;
    item.size = itemSize;
    item.color = fill;
    item.edgeColor = rim.WithAlpha(edgeAlpha);
    item.edgeWidth = edgeAlpha > 0 ? kEdgeWidth : 0;
  };

  labels_.clear();
  const float scale = kCanvasHeight / list.viewHeight;
  for (std::size_t i = 0; i < ghosts_.size(); ++i) {
    const RunTrace& trace = ghosts_[i].trace;
    const long at = GhostSteps(i, steps);
    const Pose pose = PoseAt(trace, at, alpha);
    if (pose.opacity <= 0) continue;
    const Color color = ColorOf(i);
    if (trail) {
      // Oldest first, so that the newer dots lie over them.
      for (int k = kTrailDots; k >= 1; --k) {
        const Pose was = PoseAt(trace, at - k * kTrailSpacing, alpha);
        if (at - k * kTrailSpacing < 1 || was.y == pose.y) continue;
        const float fade = 1 - static_cast<float>(k) / (kTrailDots + 1);
        const float shrink = 1 - 0.1f * static_cast<float>(k);
        put({x, was.y}, {size.x * shrink, size.y * shrink}, color.WithAlpha(kBallAlpha * 0.6f * fade * pose.opacity), 0);
      }
    }
    put({x, pose.y}, size, color.WithAlpha(kBallAlpha * pose.opacity), kEdgeAlpha * pose.opacity);
    const Vec2 onCanvas{(x - list.cameraCenter.x) * scale + kCanvasWidth * 0.5f + size.x * 0.5f * scale + kLabelGap,
                        (pose.y - list.cameraCenter.y) * scale + kCanvasHeight * 0.5f};
    if (onCanvas.y < -kLabelSpacing || onCanvas.y > kCanvasHeight + kLabelSpacing) continue;
    labels_.push_back({i, onCanvas, pose.opacity});
  }
  list.world.insert(list.world.begin() + static_cast<std::ptrdiff_t>(UnderPlayer(list)), items_.begin(), items_.end());
  if (labels_.empty()) return;

  // Highest first, each at least a line below the one above it and all below the score.
  std::sort(labels_.begin(), labels_.end(), [](const Label& a, const Label& b) { return a.at.y > b.at.y; });
  float ceiling = kLabelCeiling;
  DrawList::Layer& layer = list.InsertLayer(0);
  layer.order = INT_MIN;
  for (Label& label : labels_) {
    label.at.y = std::min(label.at.y, ceiling);
    ceiling = label.at.y - kLabelSpacing;
    TextItem& text = list.AddText(layer);
    text.text = ghosts_[label.ghost].label;
    text.anchor = label.at;
    text.pivot = {0, 0.5f};
    text.size = kLabelSize;
    // A long name is drawn smaller rather than past the view's edge.
    text.fitWidth = kCanvasWidth - label.at.x - kLabelGap;
    text.color = ColorOf(label.ghost).WithAlpha(label.opacity);
    text.bold = true;
    text.outline = kLabelOutline;
    text.outlineColor = rim;
  }
}
