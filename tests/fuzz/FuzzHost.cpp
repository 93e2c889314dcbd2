#include "FuzzHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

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
  platform::Scene& scene = Host().scene();
  // A group whose draw fails stays in the scene without the factory holding it, as in the game;
  // each input must leave the scene as it found it, or later inputs slow down by what earlier
  // ones left.
  const std::vector<platform::GameObject*> before = scene.roots();
  StageFactory factory(LevelPercentageData::Load());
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
  for (platform::GameObject* root : std::vector<platform::GameObject*>(scene.roots())) {
    if (std::find(before.begin(), before.end(), root) == before.end()) scene.Remove(*root);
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
