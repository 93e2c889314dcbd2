#pragma once

#include "platform/core/Component.h"
#include "stage/StageData.h"

namespace platform {
class GameObject;
}

// Turns stage data into live gimmicks; as a component it lays its stage out at world positions
// when it is created.
class DecodeManager : public platform::Component {
 public:
  // Spawns every entry in order under `parent` (local positions) or at the root (world
  // positions). A failing entry ends the decoding there, naming the asset and the entry; the
  // copies made before it stay.
  static void DecodeFromStageData(const StageData& stageData, platform::GameObject* parent);
  // One entry: its template spawned under `parent` (or at the root), placed, and given its
  // parameters. Throws the bare reason; a copy made before the failure stays.
  static platform::GameObject& DecodeEntry(const GimmickData& entry, platform::GameObject* parent);
  // Throws what DecodeEntry would throw for the entry, without spawning anything: a name that
  // matches no template or several, a template that builds no gimmick, a parameter list its
  // gimmick refuses.
  static void CheckEntry(const GimmickData& entry);

  void OnCreate() override;

  StageData stageData;
};
