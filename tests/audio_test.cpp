/*
 * Tests the sound code from WAV lengths up to the players in a scene. The fixtures write small
 * clips to a temporary folder, build a scene around them, and step the engine 0.05 s at a time, so
 * a sound's end falls on a countable frame. Results are read from three places: the voices the
 * silent device reports, the effect player's own list and spare count, and the captured log. A
 * player is found by its tag, so a scene has to be loaded before a test can ask for one. The mixer
 * tests open a device of their own and choose the driver through the environment first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/sdl/SdlAudio.h"
#include "presentation/BGMPlayer.h"
#include "presentation/SEPlayer.h"
#include "scenes/PresentationTemplates.h"

using namespace platform;

namespace {

// A folder of small WAV files, gone with the test.
class ClipFolder : public TempFolder {
 public:
  ClipFolder() : TempFolder("plimbo-audio") {}

  // 8 kHz mono 16-bit silence of this many seconds.
  void Wav(const std::string& name, double seconds) const {
    // Adding 0.5 rounds to the nearest frame, so a product a hair under a whole number does not
    // lose one: 0.2 s gives 1600 frames and 3200 bytes.
    const auto frames = static_cast<std::uint32_t>(seconds * 8000 + 0.5);
    const std::uint32_t bytes = frames * 2;
    std::ofstream out(File(name), std::ios::binary);
    // Both helpers write the integer's bytes as they lie in memory, which matches WAV's
    // low-byte-first order on a little-endian machine.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The size counts all that follows these first 8 bytes: 4 for "WAVE", 8 + 16 for the format
    // chunk and 8 for the data header make 36, plus the samples. A 0.2 s clip states 3236.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    // Bytes per second, 8000 frames of 2 bytes each; it has to change together with the rate, the
    // block size and the bit depth around it.
    u32(16000);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(std::string(bytes, '\0').data(), bytes);
  }
  // The file exists but has no RIFF header, so loading it fails on its contents and not on a
  // missing path.
  void Garbage(const std::string& name) const { Write(name, "not a sound at all"); }
};

// Frames of 0.05 s on a fresh silent device, with clips of 0.2 s ("short") and 1 s ("long").
struct SoundTest : ::testing::Test {
  SoundTest() {
    clips.Wav("short.wav", 0.2);
    clips.Wav("long.wav", 1.0);
  }
  // The cast is unchecked: it holds as long as the harness's audio service is the silent device it
  // started with.
  HeadlessAudioDevice& device() { return static_cast<HeadlessAudioDevice&>(*h.engine.services().audio); }

  // Clip names in the entries are relative to the clip folder, and "test sounds" is the label that
  // begins the list's error lines.
  SoundList List(const nlohmann::json& entries) {
    return SoundList::FromJson({{"soundList", entries}}, clips.path(), "test sounds");
  }
  SoundList Standard() {
    return List({{{"key_name", "jump"}, {"audio_clip", "short.wav"}, {"sound_volume", 0.5}},
                 {{"key_name", "gameover"}, {"audio_clip", "long.wav"}, {"sound_volume", 0.8}}});
  }
  // A scene "Sounds" whose builder runs `build`, loaded at once.
  void LoadScene(std::function<void(Scene&)> build) {
    // The engine keeps the builder for later reloads, so whatever it captures by reference has to
    // live until the last load of the scene.
    h.engine.RegisterScene("Sounds", std::move(build));
    h.engine.LoadScene("Sounds");
  }
  SEPlayer& MakeSEPlayer(Scene& scene) {
    GameObject& o = scene.CreateObject("SEPlayer");
    // Instance() looks the player up by this tag; without it the tests would get null.
    o.setTag("SEPlayer");
    auto& se = o.AddComponent<SEPlayer>();
    se.SetSoundList(Standard());
    return se;
  }
  // Each source sits on a child object of the player, so this counts the busy and the waiting ones
  // together.
  int SourcesOf(const SEPlayer& se) { return static_cast<int>(se.gameObject().children().size()); }

  // Declared before the harness so that it is destroyed after it: the files stay in place for as
  // long as the engine lives.
  ClipFolder clips;
  EngineHarness h{0.05f};  // its services start with a silent device
};

}  // namespace

TEST_F(SoundTest, SilentVoicesLastTheirClipLengthOfRealTimeUnlessLoopedOrStopped) {
  auto clip = device().LoadClip(clips.File("short.wav"));
  EXPECT_NEAR(clip->length(), 0.2, 1e-9);
  EXPECT_EQ(device().LoadClip(clips.File("short.wav")), clip) << "clips are cached by file";
  h.Frames(1);
  const VoiceId once = device().Play(*clip, 0.5f, false);
  const VoiceId looped = device().Play(*clip, 0.5f, true);
  const VoiceId stopped = device().Play(*clip, 0.5f, false);
  device().Stop(stopped);
  Time::setTimeScale(0);  // sound keeps real time
  // Three frames are 0.15 s, short of the clip's 0.2 s; the two further down bring it to 0.25 s,
  // past the end.
  h.Frames(3);
  EXPECT_TRUE(device().IsPlaying(once));
  EXPECT_FALSE(device().IsPlaying(stopped));
  h.Frames(2);
  EXPECT_FALSE(device().IsPlaying(once));
  // Another 2 s, ten times the clip's length, which an unlooped voice could not survive.
  h.Frames(40);
  EXPECT_TRUE(device().IsPlaying(looped));
  // 0 is what Play returns when nothing was started, so it must never count as playing; nor may an
  // id that was not handed out.
  EXPECT_FALSE(device().IsPlaying(0));
  EXPECT_FALSE(device().IsPlaying(9999));

  HeadlessAudioDevice other;
  EXPECT_EQ(other.Play(*clip, 1, false), 0u) << "a clip of another device plays nothing";
}

TEST_F(SoundTest, AClipThatCannotBeReadThrowsNamingItsFile) {
  clips.Garbage("broken.wav");
  // One file is there but unreadable, the other is absent. The exception is caught by hand because
  // the message has to be searched for the file's name.
  for (const char* name : {"broken.wav", "missing.wav"}) {
    try {
      device().LoadClip(clips.File(name));
      ADD_FAILURE() << name << " loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
}

// WAV files put together chunk by chunk, for the length reader's edge cases.
std::string Chunk(const char* id, const std::string& body) {
  // The id must have at least four characters, since exactly four are copied whatever its length.
  std::string out(id, 4);
  const auto n = static_cast<std::uint32_t>(body.size());
  // The length goes out low byte first and leaves out the pad byte added below: "LIST" with "abc"
  // states 3 but takes 4 + 4 + 3 + 1 = 12 bytes.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(n >> (8 * i) & 0xFF);
  out += body;
  if (body.size() % 2) out += '\0';
  return out;
}
std::string Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                   std::uint16_t subTag = 0) {
  std::string f;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  // Bytes per frame in whole numbers: stereo 8-bit gives 2 * 8 / 8 = 2, while the 4-bit mono case
  // gives 4 / 8 = 0.
  const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
  put(tag, 2), put(channels, 2), put(rate, 4), put(rate * block, 4), put(block, 2), put(bits, 2);
  // The commas keep the whole line under this one condition. The 22 announced bytes are the 2 + 4
  // + 2 + 14 that follow, so a change to one part must be made in the count too.
  if (tag == 0xFFFE) put(22, 2), put(bits, 2), put(0, 4), put(subTag, 2), f += std::string(14, '\0');
  return Chunk("fmt ", f);
}
// The cut to 8 + 4 + the chunks' size drops the pad byte Chunk would add to an odd body, so the
// file ends right where the given chunks do and a case can append raw bytes.
std::string Riff(const std::string& chunks) { return Chunk("RIFF", "WAVE" + chunks).substr(0, 8 + 4 + chunks.size()); }

TEST(WavLength, FixedBlockFormatsGiveWholeFramesOverTheRateAndTheRestIsAnErrorNamingTheFile) {
  struct Case {
    const char* what;
    std::string bytes;
    double seconds;  // < 0: an error
  };
  // Seconds are whole frames over the rate: 500 bytes of stereo 8-bit are 250 frames, at 1000 a
  // second 0.25 s. The partial frame case has 201 bytes at 2 a frame, so 100 frames count and the
  // odd byte is dropped. The cut-short case declares 0xC8 = 200 bytes but holds 100, and the
  // length follows what is there: 1 s, not 2.
  const Case cases[] = {
      {"16-bit mono", Riff(Format(1, 1, 8000, 16) + Chunk("data", std::string(16000, '\0'))), 1.0},
      {"stereo 8-bit", Riff(Format(1, 2, 1000, 8) + Chunk("data", std::string(500, '\0'))), 0.25},
      {"a chunk before the data, odd-sized", Riff(Format(1, 1, 100, 8) + Chunk("LIST", "abc") + Chunk("data", std::string(50, '\0'))), 0.5},
      {"extensible float", Riff(Format(0xFFFE, 1, 100, 32, 3) + Chunk("data", std::string(400, '\0'))), 1.0},
      {"a partial last frame", Riff(Format(1, 1, 100, 16) + Chunk("data", std::string(201, '\0'))), 1.0},
      {"data cut short", Riff(Format(1, 1, 100, 8)) + "data" + std::string("\xC8\0\0\0", 4) + std::string(100, '\0'), 1.0},
      {"ADPCM", Riff(Format(2, 1, 100, 4) + Chunk("data", std::string(100, '\0'))), -1},
      {"no format", Riff(Chunk("data", std::string(100, '\0'))), -1},
      {"no data", Riff(Format(1, 1, 100, 8)), -1},
      {"a rate of 0", Riff(Format(1, 1, 0, 8) + Chunk("data", std::string(100, '\0'))), -1},
      {"not RIFF", "RIFX....WAVE", -1},
      {"empty", "", -1},
  };
  TempFolder folder("plimbo-wav");
  for (const Case& c : cases) {
    // Every case overwrites the same file, so each call has to read it afresh; a length remembered
    // by file name would fail here.
    folder.Write("clip.wav", c.bytes);
    if (c.seconds >= 0) {
      EXPECT_NEAR(WavLength(folder.File("clip.wav")), c.seconds, 1e-12) << c.what;
      continue;
    }
    try {
      WavLength(folder.File("clip.wav"));
      ADD_FAILURE() << c.what << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("clip.wav"), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST_F(SoundTest, LookupIsExactAndAMissingOrRepeatedKeyIsAnError) {
  // The repeated key does not stop the list from being built, and the other keys keep working; the
  // error comes when "twice" is looked up.
  const SoundList list = List({{{"key_name", "jump"}, {"audio_clip", "short.wav"}, {"sound_volume", 0.5}},
                               {{"key_name", "full"}, {"audio_clip", "short.wav"}},
                               {{"key_name", "twice"}, {"audio_clip", "short.wav"}},
                               {{"key_name", "twice"}, {"audio_clip", "long.wav"}}});
  EXPECT_FLOAT_EQ(list.GetSound("jump").sound_volume, 0.5f);
  EXPECT_FLOAT_EQ(list.GetSound("full").sound_volume, 1.0f) << "volume defaults to full";
  EXPECT_THROW(list.GetSound("Jump"), std::runtime_error);
  EXPECT_THROW(list.GetSound("jump "), std::runtime_error);
  EXPECT_THROW(list.GetSound(""), std::runtime_error);
  EXPECT_THROW(list.GetSound("twice"), std::runtime_error);
}

TEST_F(SoundTest, BadEntriesAreOneErrorLineEachAndTheRestOfTheListServes) {
  clips.Garbage("broken.wav");
  const SoundList list = List({{{"key_name", "jump"}, {"audio_clip", "short.wav"}},
                               {{"audio_clip", "short.wav"}},
                               {{"key_name", "gone"}, {"audio_clip", "missing.wav"}},
                               {{"key_name", "noise"}, {"audio_clip", "broken.wav"}},
                               {{"key_name", "loud"}, {"audio_clip", "short.wav"}, {"sound_volume", "max"}}});
  // Four of the five entries are bad: no key, a missing file, an unreadable file and a volume that
  // is not a number. The good one adds no line.
  EXPECT_EQ(h.log.lines.size(), 4u);
  for (const auto& line : h.log.lines) EXPECT_EQ(line.rfind("error: test sounds: sound ", 0), 0u) << line;
  EXPECT_TRUE(h.log.Contains("missing.wav"));
  EXPECT_TRUE(h.log.Contains("broken.wav"));

  // This replaces the standard list that MakeSEPlayer has just set.
  LoadScene([&](Scene& scene) { MakeSEPlayer(scene).SetSoundList(list); });
  SEPlayer& se = *SEPlayer::Instance();
  const std::size_t before = h.log.lines.size();
  // "noise" stays known although its clip failed to load, so playing it is silent, whereas a key
  // the list never had throws.
  se.Play("noise");
  se.Play("jump");
  EXPECT_EQ(h.log.lines.size(), before) << "a key without its clip plays nothing, quietly";
  EXPECT_EQ(device().Playing().size(), 1u);

  // A wrong overall shape, unlike a bad entry, leaves nothing to serve and therefore throws.
  EXPECT_THROW(SoundList::FromJson(nlohmann::json::array(), clips.path(), "x"), std::runtime_error);
  EXPECT_THROW(SoundList::FromJson({{"soundList", 3}}, clips.path(), "x"), std::runtime_error);
}

TEST_F(SoundTest, OverlappingEffectsPlayTogetherAndEachLeavesTheListOnceFinished) {
  LoadScene([&](Scene& scene) { MakeSEPlayer(scene); });
  SEPlayer& se = *SEPlayer::Instance();
  h.Frames(1);
  se.Play("jump");
  h.Frames(2);
  se.Play("jump");
  EXPECT_EQ(device().Playing().size(), 2u);
  ASSERT_EQ(se.SEList.size(), 2u);
  EXPECT_FLOAT_EQ(device().Playing()[0].volume, 0.5f);

  // The first ends 0.2 s after its start (4 frames), the second two frames later.
  int frame = 2;
  // Holds the frame of each drop in the list's size. Two sounds leaving in the same frame would
  // add one entry, so the expected {4, 6} also shows that they ended apart.
  std::vector<int> finishedAt;
  std::size_t playing = 2;
  // The bound ends the loop even if a sound never finishes.
  while (frame < 12) {
    h.Frames(1);
    ++frame;
    if (se.SEList.size() < playing) {
      playing = se.SEList.size();
      finishedAt.push_back(frame);
    }
  }
  EXPECT_EQ(finishedAt, (std::vector<int>{4, 6}));
  EXPECT_EQ(se.spareCount(), 2u);
}

TEST_F(SoundTest, AFinishedSourceServesTheNextSoundAndOnlySoManyWait) {
  LoadScene([&](Scene& scene) { MakeSEPlayer(scene); });
  SEPlayer& se = *SEPlayer::Instance();
  h.Frames(1);
  se.Play("jump");
  // Six frames are 0.3 s, enough for the 0.2 s clip to end and its source to be put aside.
  h.Frames(6);
  ASSERT_EQ(se.spareCount(), 1u);
  const GameObject* holder = se.gameObject().children().front();

  se.Play("gameover");
  EXPECT_EQ(SourcesOf(se), 1) << "the waiting source is taken, no new one made";
  EXPECT_EQ(se.spareCount(), 0u);
  EXPECT_EQ(holder->name(), "SE gameover");
  ASSERT_EQ(device().Playing().size(), 1u);
  EXPECT_EQ(device().Playing()[0].clip, se.GetSoundList().GetSound("gameover").audio_clip.get());
  se.Stop();
  // A stopped source is taken back at the player's next check, so a frame has to pass before it
  // can serve again.
  h.Frames(1);

  // Three more than may wait. The first takes the one spare source and the others need new ones,
  // which makes exactly this many children.
  const int many = static_cast<int>(SEPlayer::kSpareSources) + 3;
  for (int i = 0; i < many; ++i) se.Play("jump");
  EXPECT_EQ(SourcesOf(se), many);
  h.Frames(6);
  EXPECT_TRUE(se.SEList.empty());
  EXPECT_EQ(se.spareCount(), SEPlayer::kSpareSources);
  EXPECT_EQ(SourcesOf(se), static_cast<int>(SEPlayer::kSpareSources)) << "the ones beyond are removed";
}

TEST_F(SoundTest, StopSilencesEveryEffectAtOnceAndTheirSourcesAreFreeByTheEndOfTheNextFrame) {
  LoadScene([&](Scene& scene) { MakeSEPlayer(scene); });
  SEPlayer& se = *SEPlayer::Instance();
  h.Frames(1);
  // The 1 s clip matters: after one or two frames none of these can have ended by itself, so an
  // empty device is the work of Stop.
  for (int i = 0; i < 3; ++i) se.Play("gameover");
  h.Frames(1);
  ASSERT_EQ(device().Playing().size(), 3u);
  se.Stop();
  EXPECT_TRUE(device().Playing().empty());
  EXPECT_EQ(se.SEList.size(), 3u) << "they leave the list at the next check";
  h.Frames(1);
  EXPECT_TRUE(se.SEList.empty());
  EXPECT_EQ(se.spareCount(), 3u);
}

TEST_F(SoundTest, WhilePausedEffectsPlayOnAndFinishedOnesStillLeaveTheList) {
  LoadScene([&](Scene& scene) { MakeSEPlayer(scene); });
  SEPlayer& se = *SEPlayer::Instance();
  h.Frames(1);
  Time::setTimeScale(0);
  se.Play("jump");
  // At 0.1 s the effect still sounds; three more frames make 0.25 s. With game time standing
  // still, both the voice and the player's check must run on something else.
  h.Frames(2);
  EXPECT_EQ(device().Playing().size(), 1u);
  h.Frames(3);
  EXPECT_TRUE(se.SEList.empty());
  EXPECT_EQ(se.spareCount(), 1u);
}

TEST_F(SoundTest, TheFirstPlayerOutlivesReloadsAndEveryLaterCopyRemovesItself) {
  LoadScene([&](Scene& scene) {
    MakeSEPlayer(scene);
    MakeSEPlayer(scene);  // a second one in the same scene
  });
  SEPlayer* first = SEPlayer::Instance();
  ASSERT_NE(first, nullptr);
  // The second player is gone once a frame has passed, which is why the objects are counted after
  // it.
  h.Frames(1);
  EXPECT_EQ(h.scene().FindAllWithTag("SEPlayer").size(), 1u);
  EXPECT_EQ(SEPlayer::Instance(), first);

  // The clip of 1 s spans the reload: it has played 0.15 s when checked afterwards, and the 20
  // frames further down take it past its end.
  first->Play("gameover");
  h.Frames(2);
  h.engine.ReloadScene();  // a restart while the sound plays
  h.Frames(1);
  EXPECT_EQ(SEPlayer::Instance(), first);
  EXPECT_EQ(h.scene().FindAllWithTag("SEPlayer").size(), 1u);
  EXPECT_EQ(device().Playing().size(), 1u) << "the sound plays on through the reload";
  h.Frames(20);
  EXPECT_TRUE(first->SEList.empty());
}

TEST_F(SoundTest, WithoutTheirListsTheObjectsAreStillBuiltAndEachSaysWhyOnce) {
  // This folder holds nothing but the two clips, so each list the templates look for is missing.
  h.UseAssets(clips.path());
  RegisterPresentationTemplates(h.engine);
  LoadScene(BuildPresentationObjects);
  h.Frames(2);
  ASSERT_EQ(h.log.lines.size(), 2u);
  EXPECT_EQ(h.log.lines[0].rfind("error: sound players: ", 0), 0u) << h.log.lines[0];
  EXPECT_EQ(h.log.lines[1].rfind("error: effect player: ", 0), 0u) << h.log.lines[1];
  ASSERT_NE(SEPlayer::Instance(), nullptr);
  ASSERT_NE(BGMPlayer::Instance(), nullptr);
  EXPECT_TRUE(device().Playing().empty());
  EXPECT_THROW(SEPlayer::Instance()->Play("jump"), std::runtime_error);
}

TEST_F(SoundTest, InstanceIsFoundByTagAndIsNullWithoutOne) {
  // An empty scene is enough to show that a missing player is answered with null and not with an
  // exception, so callers have to check.
  LoadScene([](Scene&) {});
  EXPECT_EQ(SEPlayer::Instance(), nullptr);
  EXPECT_EQ(BGMPlayer::Instance(), nullptr);
}

TEST_F(SoundTest, TheMusicPlayerReplacesWhatItsSourcePlays) {
  LoadScene([&](Scene& scene) {
    GameObject& o = scene.CreateObject("BGMPlayer");
    o.setTag("BGMPlayer");
    auto& music = o.AddComponent<AudioSource>();
    // Looping belongs to the source and not to the list entry; the player must leave it as it is
    // when it changes clips.
    music.loop = true;
    auto& bgm = o.AddComponent<BGMPlayer>();
    bgm.SetSoundList(Standard());
    bgm.musicSource = Ref<AudioSource>(&music);
  });
  BGMPlayer& bgm = *BGMPlayer::Instance();
  bgm.Play("gameover");
  // With one source to play on, the second sound has to end the first, so a single voice remains.
  bgm.Play("jump");
  ASSERT_EQ(device().Playing().size(), 1u);
  EXPECT_EQ(device().Playing()[0].clip->file(), clips.File("short.wav"));
  EXPECT_FLOAT_EQ(device().Playing()[0].volume, 0.5f);
  EXPECT_TRUE(device().Playing()[0].loop) << "the source's own setting";
  bgm.Pause();
  // A paused source still reports that it is playing, so this flag cannot tell paused music from
  // running music.
  EXPECT_TRUE(bgm.musicSource->isPlaying());
  bgm.Stop();
  EXPECT_TRUE(device().Playing().empty());
  EXPECT_THROW(bgm.Play("none"), std::runtime_error);
}

// The authored sound list and the presentation objects of a real scene.
struct AuthoredSoundTest : SoundTest {
  AuthoredSoundTest() {
    // Without an argument the harness uses the game's own assets, not the test clips. The scene is
    // loaded right here, so each test starts with the music already on.
    h.UseAssets();
    RegisterPresentationTemplates(h.engine);
    LoadScene(BuildPresentationObjects);
  }
};

TEST_F(AuthoredSoundTest, EveryGameSoundIsListedOnceWithAShortClip) {
  // The message is evaluated only when the check fails, and then the log has a first line to show.
  EXPECT_TRUE(h.log.lines.empty()) << h.log.lines.front();
  const SoundList& list = SEPlayer::Instance()->GetSoundList();
  for (const char* key : {"jump", "breakline", "gameover"}) {
    const SoundObject& s = list.GetSound(key);
    // An assertion and not an expectation, because the lines below dereference the clip.
    ASSERT_TRUE(s.audio_clip) << key;
    EXPECT_GT(s.audio_clip->length(), 0.05) << key;
    EXPECT_LT(s.audio_clip->length(), 2.0) << key;
    EXPECT_GT(s.sound_volume, 0) << key;
    EXPECT_LE(s.sound_volume, 1) << key;
  }
}

TEST_F(AuthoredSoundTest, MusicStartsWithTheSceneLoopsAndIsNotRestartedByAReload) {
  auto music = device().Playing();
  ASSERT_EQ(music.size(), 1u);
  EXPECT_TRUE(music[0].loop);
  EXPECT_NE(music[0].clip->file().find("music"), std::string::npos);
  // The number of voices alone would miss a restart, as one voice would still be playing; the
  // count of starts would go up.
  const int started = device().startedCount();
  h.Frames(1);
  h.engine.ReloadScene();
  h.Frames(300);
  EXPECT_EQ(device().startedCount(), started);
  EXPECT_EQ(device().Playing().size(), 1u);
  EXPECT_EQ(h.scene().FindAllWithTag("BGMPlayer").size(), 1u);
  EXPECT_EQ(h.scene().FindAllWithTag("SEPlayer").size(), 1u);
}

// The mixer itself, on SDL's dummy driver (no sound card needed), and a driver that cannot open.
struct MixerTest : ::testing::Test {
  // Has to come before OpenSdlAudio, because SDL reads the variable when it opens its audio.
  void Driver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }
  ScopedEnv env{"SDL_AUDIODRIVER"};
  ClipFolder clips;
  LogCapture log;
};

TEST_F(MixerTest, AVoiceIsPlayingOnlyWhileItsChannelIsStillItsOwn) {
  Driver("dummy");
  clips.Wav("long.wav", 2.0);
  auto device = OpenSdlAudio();
  // The name tells the real mixer from the silent fallback; without this check the test could go
  // on against the wrong device. The log may be empty here, hence the guard in the message.
  ASSERT_STREQ(device->name(), "sdl") << (log.lines.empty() ? "" : log.lines.front());
  auto clip = device->LoadClip(clips.File("long.wav"));
  EXPECT_NEAR(clip->length(), 2.0, 1e-3);

  const VoiceId a = device->Play(*clip, 1, false);
  EXPECT_TRUE(device->IsPlaying(a));
  device->Stop(a);
  EXPECT_FALSE(device->IsPlaying(a));
  // If the mixer gives b the channel a had, the old id must not start to look alive again, nor may
  // stopping it silence b.
  const VoiceId b = device->Play(*clip, 1, false);  // likely on a's old channel
  EXPECT_FALSE(device->IsPlaying(a));
  device->Stop(a);
  EXPECT_TRUE(device->IsPlaying(b)) << "stopping a finished voice leaves its channel's new owner alone";

  std::vector<VoiceId> many;
  // All 40 clips last 2 s, far longer than the loop takes, so they have to sound at the same time.
  for (int i = 0; i < 40; ++i) many.push_back(device->Play(*clip, 0.2f, false));
  for (VoiceId v : many) EXPECT_TRUE(device->IsPlaying(v)) << "no cap on sounds at once";
  EXPECT_THROW(device->LoadClip(clips.File("missing.wav")), std::runtime_error);
}

TEST_F(MixerTest, WithoutAnAudioDeviceItWarnsOnceAndPlaysSilentlyWithTheSameTiming) {
  Driver("no-such-driver");
  clips.Wav("short.wav", 0.2);
  std::unique_ptr<AudioDevice> device = OpenSdlAudio();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].rfind("warning: ", 0), 0u) << log.lines[0];
  // The device was opened on its own and is not given to this harness, yet its voices age with the
  // harness's frames: playing at 0.15 s, over at 0.25 s.
  EngineHarness h(0.05f);
  auto clip = device->LoadClip(clips.File("short.wav"));
  const VoiceId v = device->Play(*clip, 1, false);
  h.Frames(3);
  EXPECT_TRUE(device->IsPlaying(v));
  h.Frames(2);
  EXPECT_FALSE(device->IsPlaying(v));
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(AuthoredSoundTest, SwitchedOffSoundsPlayOnAtVolumeZeroAndComeBackWithoutARestart) {
  Settings& settings = h.engine.services().settings;
  // The authored volume, kept so that the end of the test can ask for exactly this value again.
  const float musicVolume = device().Playing().at(0).volume;
  ASSERT_GT(musicVolume, 0);
  settings.Set(Settings::Toggle::Music, false);
  settings.Set(Settings::Toggle::SoundEffects, false);
  // The music voice is already running and takes up the switch during a frame. The effect below is
  // checked with no frame in between, so it has to start at zero.
  h.Frames(1);
  const int started = device().startedCount();
  SEPlayer::Instance()->Play("jump");
  auto playing = device().Playing();
  ASSERT_EQ(playing.size(), 2u) << "the music and the effect both play";
  EXPECT_EQ(playing[0].volume, 0);
  EXPECT_EQ(playing[1].volume, 0);
  // One start more, the effect's own: muting did not stop and restart the music.
  EXPECT_EQ(device().startedCount(), started + 1);
  settings.Set(Settings::Toggle::Music, true);
  settings.Set(Settings::Toggle::SoundEffects, true);
  // One frame is 0.05 s, and the authored clips are required to be longer than that, so the effect
  // is still there to be heard again.
  h.Frames(1);
  playing = device().Playing();
  ASSERT_EQ(playing.size(), 2u);
  EXPECT_EQ(playing[0].volume, musicVolume) << "the same voice, at its own volume again";
  EXPECT_GT(playing[1].volume, 0);
  EXPECT_EQ(device().startedCount(), started + 1);
}

TEST_F(SoundTest, MusicSwitchedOffIsSilentFromItsFirstMoment) {
  h.UseAssets();
  // Set before the scene loads, because the music starts with it. No frame is run before the
  // check, so a volume corrected a frame late would be caught.
  h.engine.services().settings.Override(Settings::Toggle::Music, false);
  RegisterPresentationTemplates(h.engine);
  LoadScene(BuildPresentationObjects);
  const auto playing = device().Playing();
  ASSERT_EQ(playing.size(), 1u);
  EXPECT_EQ(playing[0].volume, 0) << "it started at volume 0, not at full volume for a frame";
}
