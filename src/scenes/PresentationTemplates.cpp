#include "scenes/PresentationTemplates.h"

#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "platform/render/Particles.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "presentation/BGMPlayer.h"
#include "presentation/EffectPlayer.h"
#include "presentation/FloatingLabel.h"
#include "presentation/SEPlayer.h"
#include "sim/DrawOrder.h"

using namespace platform;

namespace {

constexpr const char* kSoundList = "Data/SoundList";
constexpr const char* kEffectList = "Data/EffectList";


const Color kWhite{1, 1, 1, 1};
const Color kGold{1.0f, 0.86f, 0.30f, 1};
const Color kPaleGold{1.0f, 0.96f, 0.70f, 1};
const Color kEmber{1.0f, 0.55f, 0.20f, 1};

Shape Diamond() { return Shape::Polygon({{0, 0.5f}, {0.5f, 0}, {0, -0.5f}, {-0.5f, 0}}); }

// A one-off burst that is over once its particles are.
ParticleSystem& Burst(GameObject& o, int count) {
  auto& ps = o.AddComponent<ParticleSystem>();
  ps.looping = false;
  ps.duration = 0.05f;
  ps.rateOverTime = 0;
  ps.bursts = {{0, count}};
  return ps;
}

// A burst of white sparks along the line where it broke; it removes itself.
void BuildLineBreak(GameObject& root) {
  auto& sparks = root.AddComponent<ParticleSystem>();
  sparks.looping = false;
  sparks.duration = 0.1f;
  sparks.rateOverTime = 0;
  sparks.bursts = {{0, 24}};
  sparks.radius = 2.6f;
  sparks.arc = 60;
  sparks.direction = 90;
  sparks.startSpeed = {1.5f, 3.5f};
  sparks.startLifetime = {0.35f, 0.6f};
  sparks.startSize = {0.07f, 0.12f};
  sparks.stretch = {1, 3};
  sparks.startColor = {1, 1, 1, 0.95f};
  sparks.speedOverLifetime = FloatCurve::Linear(1, 0.2f);
  sparks.colorOverLifetime = ColorGradient::FadeOut();
  sparks.shape = Shape::Rounded(0.5f);
  sparks.sortingOrder = draw_order::kBreakSparks;
  sparks.removeObjectWhenDone = true;
}

// Sparks thrown off the ball where it hit, and a flash ring. Its caller removes it.
void BuildPlayerCollision(GameObject& root) {
  auto& sparks = Burst(root, 28);
  sparks.simulationSpace = ParticleSystem::Space::World;
  sparks.startSpeed = {3, 7};
  sparks.startLifetime = {0.35f, 0.7f};
  sparks.startSize = {0.12f, 0.22f};
  sparks.startColor = kWhite;
  sparks.startColorAlt = kGold;
  sparks.gravityModifier = 0.6f;
  sparks.speedOverLifetime = FloatCurve::Linear(1, 0.15f);
  sparks.sizeOverLifetime = FloatCurve::Linear(1, 0.2f);
  sparks.colorOverLifetime = {{{0, kWhite}, {0.5f, kEmber}, {1, kEmber.WithAlpha(0)}}};
  sparks.sortingOrder = draw_order::kOverPlayer;

  GameObject& ring = root.scene().CreateObject("Ring", &root);
  auto& flash = Burst(ring, 1);
  flash.startSpeed = 0;
  flash.startLifetime = 0.3f;
  flash.startSize = 0.6f;
  flash.sizeOverLifetime = FloatCurve::Linear(1, 4);
  flash.colorOverLifetime = ColorGradient::FadeOut(kWhite.WithAlpha(0.7f));
  flash.sortingOrder = draw_order::kOverPlayer;
  flash.flash = true;
}

// The burning trail of a combo: sparkles and a soft glow left behind as the ball climbs. The caller
// sets the emission over distance to the points of each later break (1 to 99), so the authored rate
// is that of the first break, and the trail thickens with the combo.
void BuildPlayerStar(GameObject& root) {
  auto& sparkles = root.AddComponent<ParticleSystem>();
  sparkles.simulationSpace = ParticleSystem::Space::World;
  sparkles.rateOverTime = 0;
  sparkles.rateOverDistance = 2;
  sparkles.radius = 0.2f;
  sparkles.startSpeed = {0.2f, 0.8f};
  sparkles.startLifetime = {0.5f, 0.9f};
  sparkles.startSize = {0.16f, 0.3f};
  sparkles.startRotation = {0, 90};
  sparkles.angularVelocity = {-240, 240};
  sparkles.startColor = kGold;
  sparkles.startColorAlt = kPaleGold;
  sparkles.sizeOverLifetime = FloatCurve::Linear(1, 0);
  sparkles.colorOverLifetime = {{{0, kWhite}, {0.6f, kEmber}, {1, kEmber.WithAlpha(0)}}};
  sparkles.shape = Diamond();
  sparkles.sortingOrder = draw_order::kUnderPlayer;

  GameObject& glow = root.scene().CreateObject("Glow", &root);
  auto& halo = glow.AddComponent<ParticleSystem>();
  halo.simulationSpace = ParticleSystem::Space::World;
  halo.rateOverTime = 0;
  halo.rateOverDistance = 1;
  halo.startSpeed = 0;
  halo.startLifetime = 0.4f;
  halo.startSize = 0.5f;
  halo.startColor = kPaleGold.WithAlpha(0.55f);
  halo.startColorAlt = kGold.WithAlpha(0.45f);
  halo.sizeOverLifetime = FloatCurve::Linear(1, 0.2f);
  halo.colorOverLifetime = ColorGradient::FadeOut();
  halo.sortingOrder = draw_order::kUnderPlayer;
}

// A ring of spinning stars around the ball that slow down and shrink away.
void BuildSpreadStars(GameObject& root) {
  auto& stars = Burst(root, 14);
  stars.startSpeed = {5, 7};
  stars.startLifetime = {0.55f, 0.8f};
  stars.startSize = {0.22f, 0.34f};
  stars.angularVelocity = {-360, 360};
  stars.startColor = kGold;
  stars.startColorAlt = kPaleGold;
  stars.speedOverLifetime = FloatCurve::Linear(1, 0);
  stars.sizeOverLifetime = {{{0, 1}, {0.7f, 1}, {1, 0}}};
  stars.colorOverLifetime = {{{0, kWhite}, {0.7f, kWhite}, {1, kWhite.WithAlpha(0)}}};
  stars.shape = Diamond();
  stars.sortingOrder = draw_order::kOverPlayer;
  stars.removeObjectWhenDone = true;
}

// Speed lines bursting out from the ball.
void BuildSpreadLines(GameObject& root) {
  auto& lines = Burst(root, 12);
  lines.radius = 0.4f;
  lines.startSpeed = {8, 10};
  lines.startLifetime = {0.3f, 0.4f};
  lines.startSize = 0.12f;
  lines.stretch = {6, 0.5f};
  lines.alignToDirection = true;
  lines.speedOverLifetime = FloatCurve::Linear(1, 0.1f);
  lines.colorOverLifetime = ColorGradient::FadeOut(kWhite.WithAlpha(0.9f));
  lines.shape = Shape::Rect();
  lines.sortingOrder = draw_order::kOverPlayer;
  lines.removeObjectWhenDone = true;
}

// The points just won, over the play area. Spawned on the camera, it keeps its place on screen;
// the caller writes the text into the label and removes the whole effect.
void BuildAddScore(GameObject& root) {
  root.AddComponent<Canvas>().sortingOrder = draw_order::kPopupCanvas;
  GameObject& label = root.scene().CreateObject("ScoreText", &root);
  auto& text = label.AddComponent<Text>("+1", 120, kPaleGold);
  text.Place({0.5f, 0.62f}, {900, 180});
  text.bold = true;
  text.outline = 9;
  text.outlineColor = {0.35f, 0.2f, 0, 0.55f};
  label.AddComponent<FloatingLabel>();
}

void BuildSoundPlayers(Scene& scene) {
  const bool needSE = !SEPlayer::Instance(), needBGM = !BGMPlayer::Instance();
  if (!needSE && !needBGM) return;  // a reload: the living players carry on
  SoundList sounds;
  try {
    sounds = SoundList::Load(kSoundList);
  } catch (const std::exception& e) {
    Log::Error(std::string("sound players: ") + e.what());
  }
  if (needSE) {
    GameObject& o = scene.CreateObject("SEPlayer");
    o.setTag(SEPlayer::kTag);
    o.AddComponent<SEPlayer>().SetSoundList(sounds);
  }
  if (needBGM) {
    GameObject& o = scene.CreateObject("BGMPlayer");
    o.setTag(BGMPlayer::kTag);
    auto& music = o.AddComponent<AudioSource>();
    music.loop = true;
    music.playOnAwake = true;
    for (const SoundObject& s : sounds.soundList) {
      if (s.key_name != sound_key::kMusic) continue;
      music.clip = s.audio_clip;
      music.setVolume(s.sound_volume);
    }
    auto& bgm = o.AddComponent<BGMPlayer>();
    bgm.SetSoundList(sounds);
    bgm.musicSource = Ref<AudioSource>(&music);
  }
}

void BuildEffectPlayer(Scene& scene) {
  GameObject& o = scene.CreateObject("EffectPlayer");
  o.setTag("EffectPlayer");
  auto& effects = o.AddComponent<EffectPlayer>();
  try {
    effects.effectList = EffectList::Load(kEffectList);
  } catch (const std::exception& e) {
    Log::Error(std::string("effect player: ") + e.what());
  }
}

}  // namespace

void RegisterPresentationTemplates(Engine& engine) {
  engine.RegisterTemplate({"LineBreak", BuildLineBreak});
  engine.RegisterTemplate({"PlayerCollision", BuildPlayerCollision});
  engine.RegisterTemplate({"PlayerStar", BuildPlayerStar});
  engine.RegisterTemplate({"SpreadStars", BuildSpreadStars});
  engine.RegisterTemplate({"SpreadLines", BuildSpreadLines});
  engine.RegisterTemplate({"AddScore", BuildAddScore});
}

void BuildPresentationObjects(Scene& scene) {
  BuildSoundPlayers(scene);
  BuildEffectPlayer(scene);
}
