#include <gtest/gtest.h>

#include <vector>

#include "platform/core/FramePacer.h"

using platform::FramePacer;

namespace {

// Presents frames at the given times (seconds, each after the previous frame's wait) and returns
// the deadline each one got.
std::vector<double> Deadlines(FramePacer& pacer, const std::vector<double>& presents) {
  std::vector<double> out;
  for (double t : presents) out.push_back(pacer.NextDeadline(t));
  return out;
}

}  // namespace

TEST(FramePacer, KeepsTheRateWhateverEachFrameCosts) {
  struct Case {
    const char* what;
    double hz;
    std::vector<double> presents;
    std::vector<double> want;
  };
  const double p = 1.0 / 60;
  const Case cases[] = {
      {"the first frame does not wait", 60, {5.0}, {5.0}},
      // A wait that wakes late shortens the next one instead of pushing every later frame back.
      {"a late wake is made up", 60, {0, 0.001, p + 0.005, 2 * p + 0.001}, {0, p, 2 * p, 3 * p}},
      // After a stall the schedule restarts from now: no burst of frames to catch up.
      {"a stall restarts the schedule", 60, {0, 0.001, 0.5, 0.501}, {0, p, 0.5, 0.5 + p}},
      {"an unknown rate is 60 Hz", 0, {0, 0.001}, {0, p}},
      {"a 144 Hz display", 144, {0, 0.001}, {0, 1.0 / 144}},
  };
  for (const Case& c : cases) {
    FramePacer pacer(c.hz);
    const std::vector<double> got = Deadlines(pacer, c.presents);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-9) << c.what << ", frame " << i;
  }
}

TEST(FramePacer, ResetAndANewRateStartFromNow) {
  FramePacer pacer(60);
  pacer.NextDeadline(0);
  pacer.NextDeadline(0.001);
  pacer.SetRate(30);
  pacer.Reset();
  EXPECT_DOUBLE_EQ(pacer.NextDeadline(0.010), 0.010);
  EXPECT_NEAR(pacer.NextDeadline(0.011), 0.010 + 1.0 / 30, 1e-9);
}
