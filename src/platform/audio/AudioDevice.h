#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// A loaded sound. Clips belong to the device that loaded them and are shared by every source that
// plays them.
class AudioClip {
 public:
  AudioClip(std::string file, double length) : file_(std::move(file)), length_(length) {}
  virtual ~AudioClip() = default;
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& file() const { return file_; }
  // Seconds of real time one play lasts.
  double length() const { return length_; }

 private:
  std::string file_;
  double length_;
};

// One playing sound on a device; 0 is none.
using VoiceId = std::uint64_t;

// The sound output. Voices play in real time, whatever the game's time scale. Main thread only.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual const char* name() const = 0;
  // Reads a WAV file (cached by path). Throws std::runtime_error naming the file when it cannot.
  virtual std::shared_ptr<const AudioClip> LoadClip(const std::string& file) = 0;
  // Starts a voice at `volume` (0..1); it ends at the clip's end unless it loops. A clip of
  // another device plays nothing and gives 0.
  virtual VoiceId Play(const AudioClip& clip, float volume, bool loop) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
};

// The length in seconds of a WAV file's sound. Throws std::runtime_error naming the file.
double WavLength(const std::string& file);

}  // namespace platform
