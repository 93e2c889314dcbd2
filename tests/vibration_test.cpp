/*
 * Checks what a vibration request turns into at the engine's vibrator service. A harness builds an
 * engine and swaps in the vibrator under test; the static player call is handed no engine, so it
 * must find that service itself. Recorded pulse lengths or captured log lines then show what
 * arrived.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Harness.h"
#include "platform/sdl/ControllerVibrator.h"
#include "presentation/VibrationPlayer.h"

namespace {

class RecordingVibrator : public platform::Vibrator {
 public:
  explicit RecordingVibrator(std::vector<std::int64_t>& pulses) : pulses_(pulses) {}
  void Vibrate(std::int64_t milliseconds) override { pulses_.push_back(milliseconds); }

 private:
  // Belongs to the test, which declares it before the harness so that it outlives this vibrator.
  std::vector<std::int64_t>& pulses_;
};

// An engine whose vibrator is `v`.
struct VibratorHarness : EngineHarness {
  explicit VibratorHarness(std::unique_ptr<platform::Vibrator> v) { engine.services().vibrator = std::move(v); }
  platform::Vibrator& vibrator() { return *engine.services().vibrator; }
};

}  // namespace

TEST(Vibration, EachKindIsOnePulseOfItsLengthAndUnknownKindsAreNothing) {
  struct Case {
    std::int32_t type;
    std::vector<std::int64_t> pulses;
  };
  // 3 and -1 sit just outside the known kinds 0 to 2; they must send no pulse at all, not one of
  // zero length.
  const Case cases[] = {{0, {3}}, {1, {5}}, {2, {6}}, {3, {}}, {-1, {}}, {1000, {}}};
  for (const Case& c : cases) {
    std::vector<std::int64_t> pulses;
    VibratorHarness h(std::make_unique<RecordingVibrator>(pulses));
    VibrationPlayer::Vibrate(static_cast<VibrationType>(c.type));
    EXPECT_EQ(pulses, c.pulses) << "type " << c.type;
  }
}

TEST(Vibration, WithoutAGameControllerEachPulseIsOneLogLine) {
  LogCapture log;
  VibratorHarness h(std::make_unique<platform::ControllerVibrator>());
  h.vibrator().Vibrate(5);
  if (log.lines.empty()) GTEST_SKIP() << "a game controller is connected and took the pulse";
  h.vibrator().Vibrate(6);
  // A zero pulse must leave no line, so three calls log two.
  h.vibrator().Vibrate(0);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"vibrate 5 ms", "vibrate 6 ms"}));
}

TEST(Vibration, NothingWhileThePlayerHasSwitchedItOff) {
  for (const bool on : {true, false}) {
    std::vector<std::int64_t> pulses;
    VibratorHarness h(std::make_unique<RecordingVibrator>(pulses));
    h.engine.services().settings.Set(platform::Settings::Toggle::Vibration, on);
    VibrationPlayer::Vibrate(VibrationType::Normal);
    EXPECT_EQ(pulses.size(), on ? 1u : 0u) << on;
  }
}
