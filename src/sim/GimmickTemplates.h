#pragma once

namespace platform {
class Engine;
}  // namespace platform

// The obstacle templates that stage data names: "SpinBar", "CrashWall", "MoveHole", "MoveWall",
// "FlyingEnemy", and "SpinBarBar", the one bar a spin bar is built from.
void RegisterGimmickTemplates(platform::Engine& engine);
