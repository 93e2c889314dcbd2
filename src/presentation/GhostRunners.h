#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/render/DrawList.h"
#include "sim/RunTrace.h"

namespace platform {
class SpriteRenderer;
}
class Player;

// Other runs of the same course climbing beside the player's, each a translucent ball of the
// player's size in a colour of its own with its name beside it. A ghost is never simulated: it is
// its run's trace looked up at the player's step (the scene's RunTracer), drawn between the last
// two steps as the world's sprites are, so that a ghost of the player's own run would cover the
// player exactly. It holds no body, draws nothing from the shared generator and is read by nothing
// that decides the run. Nothing is drawn while the Ghosts setting is off.
class GhostRunners : public platform::Component {
 public:
  struct Ghost {
    std::string label;
    RunTrace trace;
  };
  static constexpr std::size_t kMaxGhosts = 3;
  // A ghost whose run has ended stays at its last height and fades out over this much of the
  // player's run.
  static constexpr float kFadeSeconds = 0.5f;

  // Any time in the run: a ghost shows from the next drawn frame on, at its height for the
  // player's step then. Past kMaxGhosts the ghost is ignored.
  void Add(Ghost ghost);
  std::size_t count() const { return ghosts_.size(); }

  // Ghost `index`'s colour (0..kMaxGhosts-1): apart from each other and from the player's own.
  // Over any background it is edged in black or white, whichever stands out more.
  static platform::Color ColorOf(std::size_t index);

  // Where a run's ghost stands when the player's run has taken `steps` steps (RunTracer::step()
  // between steps) and the frame lies `alpha` of the way through the last: between the heights
  // its trace has at steps-1 and steps, as a sprite moved by those steps is drawn. Past the trace's
  // end: at its last height, `opacity` falling from 1 to 0 over kFadeSeconds; 0 for an empty trace.
  struct Pose {
    float y = 0;
    float opacity = 0;
  };
  static Pose PoseAt(const RunTrace& trace, long steps, float alpha);

  // The step on which a run's flight begins, its first tap: the ball stands still until then
  // and moves from the next step; -1 while it has not moved (looked for from `from` on). Runs are
  // matched from there, step for step, so that the time a player spends on the title before the
  // first tap puts no ghost ahead or behind: at the player's n-th step of flight each ghost is
  // where its ball was at the n-th step of its own.
  static long FlightStart(const std::vector<float>& heights, std::size_t from = 1);

  // Adds the ghosts to a frame's list: their balls and trails among the world's items just under
  // the player, their names on a screen layer under every canvas and clear of the live score. The
  // engine calls it as a screen drawer while the component is enabled; tests call it on a list of
  // their own.
  void Draw(platform::DrawList& list);

  // Draw goes on the engine's screen drawers while the component is active and enabled, and off
  // when it stops being so (its removal and the scene's unload too).
  void OnEnable() override;
  void OnDisable() override;

 private:
  // The scene's tracer, the player and its ball (whose size ghosts take), and the shapes of the
  // player's parts, under which ghosts go; false while the scene lacks one.
  bool FindPlayer();
  // Where in the world's items the player's first part is (their end when it is not drawn).
  std::size_t UnderPlayer(const platform::DrawList& list) const;

  long GhostSteps(std::size_t index, long steps) const;

  std::vector<Ghost> ghosts_;
  std::vector<long> starts_;  // each ghost's flight start
  long playerStart_ = -1;     // the player's, once it has flown
  std::size_t scanned_ = 1;   // how much of the player's trace has been looked through for it
  platform::Ref<Player> player_;
  platform::Ref<platform::SpriteRenderer> ball_;
  platform::Ref<RunTracer> tracer_;
  std::vector<const platform::Shape*> playerShapes_;
  int drawer_ = 0;
  // Reused from frame to frame.
  struct Label {
    std::size_t ghost;
    platform::Vec2 at;
    float opacity;
  };
  std::vector<Label> labels_;
  std::vector<platform::DrawItem> items_;
};
