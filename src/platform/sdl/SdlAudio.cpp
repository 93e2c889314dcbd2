#include "platform/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/HeadlessAudio.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

class SdlClip : public AudioClip {
 public:
  SdlClip(std::string file, double length, Mix_Chunk* chunk) : AudioClip(std::move(file), length), chunk(chunk) {}
  Mix_Chunk* chunk;  // owned by the device; null once it has closed
};

// Each voice takes a mixer channel for as long as it plays. A channel is reused once free, so a
// voice is only playing while its channel still belongs to it.
class SdlAudioDevice : public AudioDevice {
 public:
  static constexpr int kFirstChannels = 16;

  SdlAudioDevice() {
    Mix_AllocateChannels(kFirstChannels);
    owners_.assign(kFirstChannels, 0);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    bytesPerSecond_ = static_cast<double>(freq) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
  }

  ~SdlAudioDevice() override {
    Mix_HaltChannel(-1);
    for (auto& [file, clip] : clips_) {
      Mix_FreeChunk(clip->chunk);
      clip->chunk = nullptr;
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  const char* name() const override { return "sdl"; }

  std::shared_ptr<const AudioClip> LoadClip(const std::string& file) override {
    if (auto it = clips_.find(file); it != clips_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) throw std::runtime_error("cannot read the sound " + file + ": " + Mix_GetError());
    const double length = bytesPerSecond_ > 0 ? chunk->alen / bytesPerSecond_ : 0;
    auto clip = std::make_shared<SdlClip>(file, length, chunk);
    clips_.emplace(file, clip);
    return clip;
  }

  VoiceId Play(const AudioClip& clip, float volume, bool loop) override {
    auto own = clips_.find(clip.file());
    if (own == clips_.end() || own->second.get() != &clip || !own->second->chunk) return 0;
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) {
      // Every channel is busy: there is no cap on sounds at once, so grow.
      channel = static_cast<int>(owners_.size());
      Mix_AllocateChannels(channel * 2);
      owners_.resize(static_cast<std::size_t>(channel) * 2, 0);
    }
    Mix_Volume(channel, ToMixer(volume));
    if (Mix_PlayChannel(channel, own->second->chunk, loop ? -1 : 0) < 0) return 0;
    const VoiceId id = next_++;
    owners_[static_cast<std::size_t>(channel)] = id;
    return id;
  }

  void Stop(VoiceId voice) override {
    if (const int channel = ChannelOf(voice); channel >= 0) Mix_HaltChannel(channel);
  }

  void SetVolume(VoiceId voice, float volume) override {
    if (const int channel = ChannelOf(voice); channel >= 0) Mix_Volume(channel, ToMixer(volume));
  }

  bool IsPlaying(VoiceId voice) const override {
    const int channel = ChannelOf(voice);
    return channel >= 0 && Mix_Playing(channel) != 0;
  }

 private:
  static int ToMixer(float volume) { return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }

  // The voice's channel while the channel is still its own; -1 otherwise. Free channels hold 0,
  // which is no voice.
  int ChannelOf(VoiceId voice) const {
    if (voice == 0) return -1;
    const auto it = std::find(owners_.begin(), owners_.end(), voice);
    return it == owners_.end() ? -1 : static_cast<int>(it - owners_.begin());
  }

  std::unordered_map<std::string, std::shared_ptr<SdlClip>> clips_;
  std::vector<VoiceId> owners_;  // by channel; ids are never reused, so one channel at most holds each
  VoiceId next_ = 1;
  double bytesPerSecond_ = 0;
};

std::unique_ptr<AudioDevice> Silent(const std::string& why) {
  Log::Warning("cannot open the audio device (" + why + "): playing without sound");
  return std::make_unique<HeadlessAudioDevice>();
}

}  // namespace

std::unique_ptr<AudioDevice> OpenSdlAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Silent(SDL_GetError());
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    const std::string why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return Silent(why);
  }
  return std::make_unique<SdlAudioDevice>();
}

}  // namespace platform
