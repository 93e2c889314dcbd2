#include "FuzzHost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/services/AssetStore.h"
#include "scenes/Scenes.h"
#include "stage/StageFactory.h"
#include "stage/StageRandomizer.h"

namespace fuzz {
namespace {

struct State {
  platform::HeadlessBackend backend;
  platform::Engine engine{backend};
  State() {
    platform::Log::SetEcho(std::getenv("PLIMBO_FUZZ_LOG") != nullptr);
    engine.services().assets = std::make_unique<platform::AssetStore>(PLIMBO_ASSETS_DIR);
    RegisterGameContent(engine);
    engine.LoadScene("Game");
    engine.Iterate();
  }
};

State& Get() {
  static State state;
  return state;
}

void Frames(int n) {
  for (int i = 0; i < n; ++i) Host().Iterate();
}

void CheckFinite(const platform::GameObject& object) {
  const platform::Vec3 p = object.transform().position();
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
    Fault("\"" + object.name() + "\" moved to a non-finite position");
  }
  for (const platform::GameObject* child : object.children()) CheckFinite(*child);
}

}  // namespace

platform::Engine& Host() { return Get().engine; }
platform::AssetStore& Assets() { return *Host().services().assets; }

std::string Text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

void Fault(std::string_view what) {
  std::fprintf(stderr, "fuzz fault: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

void PlayCourse(int groups) {
  StageFactory factory(LevelPercentageData::Load());
  platform::Scene& scene = Host().scene();
  try {
    factory.Init(nullptr);
  } catch (const std::exception&) {
    // What the stage manager does too: the course ends where the fault is, the run goes on.
  }
  Frames(2);
  for (int n = 3; n <= groups; ++n) {
    try {
      factory.DestroyStage();
      factory.CreateStage(n);
    } catch (const std::exception&) {
    }
    Frames(2);
  }
  for (auto* ref : {&factory.oldStageGroup, &factory.currentStageGroup, &factory.nextStageGroup}) {
    if (platform::GameObject* group = ref->Get()) scene.Remove(*group);
  }
  Frames(1);
}

void BuildAndRun(const StageData& stage, int frames) {
  StageFactory factory;
  platform::Scene& scene = Host().scene();
  platform::GameObject* group = nullptr;
  try {
    group = &factory.BuildGroup(1, &stage);
  } catch (const std::exception& e) {
    Fault(std::string("a stage that loaded fails to build: ") + e.what());
  }
  platform::Ref<platform::GameObject> held(group);
  for (int i = 0; i < frames && held.Get(); ++i) {
    Host().Iterate();
    if (held.Get()) CheckFinite(*held.Get());
  }
  if (held.Get()) scene.Remove(*held.Get());
  Frames(1);
}

}  // namespace fuzz
