#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"

namespace platform {
class Scene;
}

// The player's height at every physics step of a run, from its first.
struct RunTrace {
  std::vector<float> heights;
  std::string Write() const;
  static RunTrace Parse(std::string_view text);
};

// Keeps the trace of the run under way.
class RunTracer : public platform::Component {
 public:
  static RunTracer* InScene(platform::Scene& scene);
  const RunTrace& trace() const { return trace_; }
  long step() const { return static_cast<long>(trace_.heights.size()); }
  void FixedUpdate() override;

 private:
  RunTrace trace_;
};
