#include "sim/RunTrace.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "player/Player.h"

std::string RunTrace::Write() const { return nlohmann::json(heights).dump(); }

RunTrace RunTrace::Parse(std::string_view text) {
  RunTrace t;
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_array()) throw std::runtime_error("not a trace");
  for (auto& v : j) t.heights.push_back(v.get<float>());
  return t;
}

RunTracer* RunTracer::InScene(platform::Scene& scene) {
  platform::GameObject* o = scene.Find("RunTracer");
  return o ? o->GetComponent<RunTracer>() : nullptr;
}

void RunTracer::FixedUpdate() {
  if (Player* p = Player::InScene(scene())) trace_.heights.push_back(p->transform().position().y);
}
