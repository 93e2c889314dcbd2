#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "sim/RunTrace.h"

struct Ghost {
  std::string label;
  RunTrace trace;
};

class GhostRunners : public platform::Component {
 public:
  void Add(Ghost ghost) { ghosts_.push_back(std::move(ghost)); }
  const std::vector<Ghost>& ghosts() const { return ghosts_; }

 private:
  std::vector<Ghost> ghosts_;
};
