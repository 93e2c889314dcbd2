#pragma once

#include "score/BreakLine.h"

// A target sliding along its line: breaking it adds a combo bonus that grows with every target
// broken in a row; passing beside it ends the row.
class BreakTarget : public BreakLine {
 public:
  float speed = 0;
  int direction = 1;
  // Class-wide: it outlives a scene reload, and the first target of a run starts it afresh.
  static inline int combo = 0;

  static int AddScoreCalc(int combo_count);

  void Start() override;
  void FixedUpdate() override;

 protected:
  void OnBreak() override;
  void OnBreakFail() override;
  LinePass Pass(bool broke) const override;
};
