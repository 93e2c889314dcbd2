#pragma once

namespace platform {
class Engine;
class Scene;
}  // namespace platform

// The effect templates "PlayerCollision", "PlayerStar", "SpreadStars", "SpreadLines" and
// "AddScore", which the effect list names, and "LineBreak", the sparks along a broken line.
void RegisterPresentationTemplates(platform::Engine& engine);

// The sound players (tagged "SEPlayer" and "BGMPlayer", kept across scene loads, so built only when
// not already alive; the music starts with them) and this scene's effect player ("EffectPlayer").
// A list that cannot be read is one error line; its player is still built, with nothing to play.
void BuildPresentationObjects(platform::Scene& scene);
