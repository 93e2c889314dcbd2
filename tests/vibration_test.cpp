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
  std::vector<std::int64_t>& pulses_;
};

// Puts the vibrator that was there back when the test ends.
struct VibratorSwap {
  explicit VibratorSwap(std::unique_ptr<platform::Vibrator> v) : previous(platform::Vibrator::Install(std::move(v))) {}
  ~VibratorSwap() { platform::Vibrator::Install(std::move(previous)); }
  std::unique_ptr<platform::Vibrator> previous;
};

}  // namespace

TEST(Vibration, EachKindIsOnePulseOfItsLengthAndUnknownKindsAreNothing) {
  struct Case {
    std::int32_t type;
    std::vector<std::int64_t> pulses;
  };
  const Case cases[] = {{0, {3}}, {1, {5}}, {2, {6}}, {3, {}}, {-1, {}}, {1000, {}}};
  for (const Case& c : cases) {
    std::vector<std::int64_t> pulses;
    VibratorSwap swap(std::make_unique<RecordingVibrator>(pulses));
    VibrationPlayer::Vibrate(static_cast<VibrationType>(c.type));
    EXPECT_EQ(pulses, c.pulses) << "type " << c.type;
  }
}

TEST(Vibration, WithoutAGameControllerEachPulseIsOneLogLine) {
  LogCapture log;
  VibratorSwap swap(std::make_unique<platform::ControllerVibrator>());
  platform::Vibrator::Current().Vibrate(5);
  if (log.lines.empty()) GTEST_SKIP() << "a game controller is connected and took the pulse";
  platform::Vibrator::Current().Vibrate(6);
  platform::Vibrator::Current().Vibrate(0);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"vibrate 5 ms", "vibrate 6 ms"}));
}

TEST(Vibration, NothingWhileThePlayerHasSwitchedItOff) {
  for (const bool on : {true, false}) {
    EngineHarness h;
    h.engine.services().settings.Set(platform::Settings::Toggle::Vibration, on);
    std::vector<std::int64_t> pulses;
    VibratorSwap swap(std::make_unique<RecordingVibrator>(pulses));
    VibrationPlayer::Vibrate(VibrationType::Normal);
    EXPECT_EQ(pulses.size(), on ? 1u : 0u) << on;
  }
}
