/*
 * Checks the stage gimmicks from their parameter texts up to their motion in a running scene. The
 * first tests call the text parsers and the float writer directly; those after them spawn gimmicks
 * from the registered templates, hand them a parameter list and step the scene. Rules shared by
 * the kinds run as parameterised suites over tables, while each kind's geometry and timing has
 * tests of its own. In the motion tests the order is spawn, place, Init, then frames, because a
 * gimmick starts on the first frame after it is placed. Positions are compared with hand-computed
 * values, with a tolerance or a one-step overshoot where steps and rounding call for it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Harness.h"
#include "gimmicks/CrashWall.h"
#include "gimmicks/FlyingEnemy.h"
#include "gimmicks/MoveHole.h"
#include "gimmicks/MoveWall.h"
#include "gimmicks/SpinBar.h"
#include "gimmicks/StageGimmick.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "sim/GimmickTemplates.h"

using namespace platform;
using Params = std::vector<std::string>;

namespace {

constexpr float kDt = 0.02f;            // one physics step per frame
constexpr float kViewWidth = 5.625f;    // orthographic size 5, 9:16
constexpr float kViewHalf = kViewWidth / 2;

// A scene with the gimmick templates and a main camera at the origin (view x -2.8125..2.8125,
// y -5..5), stepped one physics step per frame.
class GimmickScene : public ::testing::Test {
 protected:
  GimmickScene() : h(kDt) {
    camera = &h.scene().CreateObject("Main Camera");
    camera->setTag("MainCamera");
    camera->AddComponent<Camera>().orthographicSize = 5;
    RegisterGimmickTemplates(h.engine);
  }

  // As stage decoding does it: spawn, place, hand over the list. The gimmick starts next frame.
  template <class T>
  T& Place(const char* kind, const Params& params, Vec3 at = {}) {
    // The object is positioned before Init, and both happen before a frame runs, so when the
    // gimmick starts it finds its origin and its parameters in place.
    GameObject& o = h.scene().Spawn(h.engine.GetTemplate(kind));
    o.transform().setPosition(at);
    T* gimmick = o.GetComponent<T>();
    // A kind paired with the wrong T ends here with a readable message instead of a null
    // dereference further down.
    if (!gimmick) throw std::logic_error(std::string(kind) + " has no such gimmick");
    gimmick->Init(params);
    return *gimmick;
  }
  // Hands over no list and leaves the object where the template puts it, so a test can look at the
  // template's own values or choose between Init and EditorInit.
  StageGimmick& Spawn(const char* kind) {
    return *h.scene().Spawn(h.engine.GetTemplate(kind)).GetComponent<StageGimmick>();
  }

  EngineHarness h;
  // Points at an object that the scene inside h holds. Tests move it to shift the view.
  GameObject* camera = nullptr;
};

float X(const GameObject& o) { return o.transform().position().x; }
float Y(const GameObject& o) { return o.transform().position().y; }
// The object must carry a SpriteRenderer, since the result is dereferenced unchecked.
const SpriteRenderer& SpriteOf(const GameObject& o) { return *o.GetComponent<SpriteRenderer>(); }

}  // namespace

// ---- Parameter texts ----

TEST(GimmickParams, BooleansReadInAnyCaseWithBlanksButDigitsAreNoBooleans) {
  // An empty optional means that the text must be rejected, which keeps a refused text apart from
  // one that reads as false.
  struct Case {
    const char* text;
    std::optional<bool> value;
  };
  const Case cases[] = {
      {"True", true},   {"False", false},  {"true", true},    {"FALSE", false}, {"  tRuE\t", true},
      {"\nfalse ", false}, {"1", {}},      {"0", {}},         {"", {}},         {"yes", {}},
      {"Tru e", {}},    {"Truee", {}},     {"True False", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(gimmick_params::ParseBool(c.text), c.value) << '"' << c.text << '"';
}

TEST(GimmickParams, IntegersAreDecimalWithAnOptionalSignWithin32Bits) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  // The limits are tested from both sides: 2147483647 still reads, and one more is refused rather
  // than wrapped or clamped. "007" reads as 7, so a leading zero does not switch to octal.
  const Case cases[] = {
      {"7", 7},        {"+12", 12},  {"-3", -3},       {" 42 ", 42},     {"007", 7},
      {"2147483647", 2147483647},    {"-2147483648", INT32_MIN},          {"2147483648", {}},
      {"1.0", {}},     {"1e3", {}},  {"abc", {}},      {"", {}},         {"+", {}},
      {"+-1", {}},     {"--1", {}},  {"-+1", {}},      {"0x10", {}},     {"1 2", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(gimmick_params::ParseInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(GimmickParams, FloatsAreFiniteDecimalsWithAPointAndAnOptionalExponent) {
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  // The accepted values are exact in binary (0.25, 3.25, -12.5), so plain equality holds without a
  // tolerance. "1e39" is well formed but exceeds the largest float, about 3.4e38, and must be
  // refused rather than become infinity.
  const Case cases[] = {
      {"1.5", 1.5f},   {"-2", -2.0f},  {"+.5", 0.5f},   {"5.", 5.0f},    {"1e3", 1000.0f},
      {"2.5E-1", 0.25f}, {" 3.25\t", 3.25f}, {"-0.125e+2", -12.5f},
      {"1,5", {}},     {"abc", {}},    {"", {}},        {".", {}},       {"1e", {}},
      {"1.2.3", {}},   {"0x10", {}},   {"nan", {}},     {"inf", {}},     {"-infinity", {}},
      {"1e39", {}},    {"+-1", {}},    {"1 .5", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(gimmick_params::ParseFloat(c.text), c.value) << '"' << c.text << '"';
}

TEST(GimmickParams, FloatsAreWrittenWithAtMostSevenSignificantDigits) {
  struct Case {
    float value;
    const char* text;
  };
  // 1234567 just fits into seven digits and is written in full. 12345678 needs eight, so it is
  // rounded and takes an exponent: 1.234568e+07.
  const Case cases[] = {
      {0.5f, "0.5"},       {100, "100"},          {1.0f / 3, "0.3333333"}, {1234567, "1234567"},
      {12345678, "1.234568e+07"}, {-0.25f, "-0.25"}, {1e-5f, "1e-05"},     {0, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(gimmick_params::FormatFloat(c.value), c.text);
}

TEST(GimmickParams, EveryFloatOfSevenDigitsSurvivesWritingAndReading) {
  // The fixed seed draws the same numbers on each run with a given standard library, so a failure
  // can be repeated.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> mantissas(1000000, 9999999), exponents(-12, 12);
  for (int i = 0; i < 5000; ++i) {
    const int mantissa = mantissas(random);
    const int exponent = exponents(random);
    // Mantissa 1234567 with exponent -3 gives "1234567e-3", which is 1234.567. The values run from
    // 1e-6 to just under 1e19, well inside the range of a float.
    const std::string decimal = std::to_string(mantissa) + "e" + std::to_string(exponent);
    const auto read = gimmick_params::ParseFloat(decimal);
    ASSERT_TRUE(read) << decimal;
    // Floats are compared, not texts. Where floats lie further apart than seven-digit decimals,
    // the written text may differ from the first one, but it is still closest to the same float
    // and so reads back as that float.
    EXPECT_EQ(gimmick_params::ParseFloat(gimmick_params::FormatFloat(*read)), read) << decimal;
  }
}

TEST(GimmickParams, TextsDoNotDependOnTheProcessLocale) {
  // setlocale returns null for a locale that is not installed, and the && stops at the first one
  // that is, so the process now has a decimal comma or the test is skipped.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  const auto read = gimmick_params::ParseFloat("1.5");
  const std::string written = gimmick_params::FormatFloat(2.25f);
  // The locale belongs to the whole process. Both results were taken under the comma locale, and
  // it is put back before they are checked so that later tests run under "C" again.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(read, 1.5f);
  EXPECT_EQ(written, "2.25");
}

// ---- The contract, for every kind ----

namespace {

struct KindCase {
  const char* kind;
  Params given;    // as an author might write it
  Params written;  // as GetInitData writes it back
};

// The given lists vary blanks, letter case, a plus sign, trailing zeros and exponents, and the
// written lists show what becomes of them: "+3" turns into "3", "1.50" into "1.5", "1e2" into
// "100" and "0.00001" into "1e-05". A new kind needs a row here to be covered by the shared tests.
const KindCase kKinds[] = {
    {"SpinBar", {" true ", "+3", "1.50", "-45.5", "1e2"}, {"True", "3", "1.5", "-45.5", "100"}},
    {"CrashWall", {"FALSE", "2", "0.75", "33.25", "1.2", "0.000125"},
     {"False", "2", "0.75", "33.25", "1.2", "0.000125"}},
    {"MoveHole", {"True", "1.234567", "3", "0.5", "-2.5", "60"}, {"True", "1.234567", "3", "0.5", "-2.5", "60"}},
    {"MoveWall", {"false", "1.6", "0.5", "12.34567", "80"}, {"False", "1.6", "0.5", "12.34567", "80"}},
    {"FlyingEnemy", {"0.6", "270", "0.00001", "-0.5"}, {"0.6", "270", "1e-05", "-0.5"}},
};

// Each TEST_P of this suite runs once per row of kKinds, with a newly built scene each time.
class GimmickKinds : public GimmickScene, public ::testing::WithParamInterface<KindCase> {};

// The kind becomes part of the test's name, so kinds must be unique in kKinds and consist of
// letters, digits or underscores.
std::string KindName(const ::testing::TestParamInfo<KindCase>& info) { return info.param.kind; }

}  // namespace

TEST_P(GimmickKinds, InitDataWritesBackWhatInitReadAndReadsBackUnchanged) {
  StageGimmick& g = Spawn(GetParam().kind);
  g.Init(GetParam().given);
  EXPECT_EQ(g.GetInitData(), GetParam().written);
  // Feeding the written list back must change nothing, so the written form is a fixed point: data
  // that is loaded and saved again does not drift.
  g.Init(g.GetInitData());
  EXPECT_EQ(g.GetInitData(), GetParam().written);
}

TEST_P(GimmickKinds, EntriesBeyondTheKindsOwnAreIgnored) {
  StageGimmick& g = Spawn(GetParam().kind);
  Params longer = GetParam().written;
  // The extra entries are a word, a boolean and a number, so a reader that went past its own last
  // field would show it in an error or a changed value.
  longer.insert(longer.end(), {"junk", "True", "-1"});
  g.Init(longer);
  EXPECT_EQ(g.GetInitData(), GetParam().written);
}

TEST_P(GimmickKinds, TheTemplateDefaultsReadBackUnchanged) {
  StageGimmick& g = Spawn(GetParam().kind);
  const Params defaults = g.GetInitData();
  // Ties the number of defaults to the table row, so a parameter added to a kind without extending
  // its row is noticed here.
  EXPECT_EQ(defaults.size(), GetParam().written.size());
  g.Init(defaults);
  EXPECT_EQ(g.GetInitData(), defaults);
}

// Revive clean-up finds gimmicks by the root's tag; a run ends on touching any part so tagged.
TEST_P(GimmickKinds, TheRootIsOneGimmickAndEveryTouchablePartIsTaggedAndSized) {
  GameObject& root = Spawn(GetParam().kind).gameObject();
  h.Frames(1);  // a spin bar builds its bars when it starts
  EXPECT_EQ(root.tag(), "Gimmick");
  EXPECT_EQ(root.GetComponents<StageGimmick>().size(), 1u);
  // Hidden parts count too: they may be shown later in the run.
  for (const StageGimmick* g : root.GetComponentsInChildren<StageGimmick>(true)) {
    EXPECT_EQ(&g->gameObject(), &root) << g->gameObject().name();
  }
  int touchable = 0;
  for (const Collider2D* c : root.GetComponentsInChildren<Collider2D>(true)) {
    const GameObject& o = c->gameObject();
    ++touchable;
    EXPECT_EQ(o.tag(), "Gimmick") << o.name();
    EXPECT_FALSE(c->isTrigger) << o.name();
    EXPECT_NE(o.GetComponent<SpriteRenderer>(), nullptr) << o.name() << ": shape without looks";
  }
  // Without this the loop would pass for a root that has no collider at all.
  EXPECT_GT(touchable, 0);
}

namespace {
// Keeps the tag of each object whose contact with the owner begins, in order. The tags are copied
// as strings, so they can be read after the frames have run.
class ContactLog : public Component {
 public:
  void OnContactBegin(GameObject& other) override { tags.push_back(other.tag()); }
  std::vector<std::string> tags;
};
}  // namespace

TEST_P(GimmickKinds, ABallTouchingAPartMeetsAGimmick) {
  GameObject& root = Spawn(GetParam().kind).gameObject();
  h.Frames(1);
  const Collider2D* part = root.GetComponentInChildren<Collider2D>();
  ASSERT_NE(part, nullptr);
  GameObject& ball = h.scene().CreateObject("Ball");
  // The ball starts on the centre of the part, so the two overlap from the beginning and no
  // approach has to be simulated. With gravity off it does not fall away before the contact is
  // reported.
  ball.transform().setPosition(part->transform().position());
  ball.AddComponent<SpriteRenderer>(Shape::Circle(), Vec2{0.6f, 0.6f}, Color{}, 0);
  ball.AddComponent<Rigidbody2D>(Rigidbody2D::Type::Dynamic).setGravityScale(0);
  ball.AddComponent<CircleCollider2D>();
  auto& log = ball.AddComponent<ContactLog>();
  h.Frames(2);
  EXPECT_NE(std::find(log.tags.begin(), log.tags.end(), "Gimmick"), log.tags.end());
}

INSTANTIATE_TEST_SUITE_P(AllKinds, GimmickKinds, ::testing::ValuesIn(kKinds), KindName);

namespace {

// One faulty list: the gimmick first reads a good list, then the bad one, and must fail at a known
// entry with a known message.
struct BadCase {
  const char* kind;
  Params before;  // a good list read first
  Params bad;
  // Counted from 0, while the message counts from 1: failsAt 1 goes with "parameter 2". For a list
  // that is too short it equals the list's length, the index of the first absent entry.
  std::size_t failsAt;
  const char* message;
};

// The rows separate four failures: a text that does not parse, a number too large for its type, a
// number outside the kind's own range, and an absent entry. "1e40" does not fit into a float,
// whereas "1e20" does and only breaks the 0 to 10 units allowed for a length. "1,5" earns the hint
// about the decimal separator, "fast" does not, and a line break inside a text is shown escaped.
const BadCase kBadCases[] = {
    {"SpinBar", {"False", "4", "2", "45", "10"}, {"True", "abc", "3", "50", "20"}, 1,
     "SpinBar: parameter 2 (barCount) \"abc\" is not an integer"},
    {"SpinBar", {"False", "4", "2", "45", "10"}, {"True", "2.5", "3", "50", "20"}, 1,
     "SpinBar: parameter 2 (barCount) \"2.5\" is not an integer"},
    {"SpinBar", {"False", "4", "2", "45", "10"}, {"1", "3", "3", "50", "20"}, 0,
     "SpinBar: parameter 1 (isClockRotate) \"1\" is not a boolean (True or False)"},
    {"SpinBar", {"False", "4", "2", "45", "10"}, {"True", "3", "1.5"}, 3,
     "SpinBar: parameter 4 (speed) is missing: the list has 3 entries"},
    {"SpinBar", {"False", "4", "2", "45", "10"}, {"True", "99999999999", "3", "50", "20"}, 1,
     "SpinBar: parameter 2 (barCount) \"99999999999\" is out of range for a 32-bit integer"},
    {"SpinBar", {"False", "4", "2", "45", "10"}, {"True", "361", "3", "50", "20"}, 1,
     "SpinBar: parameter 2 (barCount) \"361\" is out of range: between 1 and 360 bars"},
    {"SpinBar", {"False", "4", "2", "45", "10"}, {"True", "0", "3", "50", "20"}, 1,
     "SpinBar: parameter 2 (barCount) \"0\" is out of range: between 1 and 360 bars"},
    {"SpinBar", {"False", "4", "2", "45", "10"}, {"True", "3", "1e20", "50", "20"}, 2,
     "SpinBar: parameter 3 (length) \"1e20\" is out of range: between 0 and 10 units"},
    {"FlyingEnemy", {"0.6", "90", "1.5", "0.5"}, {"0.8", "90", "3e38", "1"}, 2,
     "FlyingEnemy: parameter 3 (speed) \"3e38\" is out of range: between -30 and 30 units per second"},
    {"CrashWall", {"True", "1", "0.5", "100", "1.2", "1"}, {"False", "2", "0.75", "100.5", "1.2", "1"}, 3,
     "CrashWall: parameter 4 (initOpenPercent) \"100.5\" is out of range: between 0 and 100 percent"},
    {"CrashWall", {"True", "1", "0.5", "100", "1.2", "1"}, {"False", "2", "0.75", "1,5", "1.2", "1"}, 3,
     "CrashWall: parameter 4 (initOpenPercent) \"1,5\" is not a number (the decimal separator is \".\")"},
    {"CrashWall", {"True", "1", "0.5", "100", "1.2", "1"}, {"False", "2"}, 2,
     "CrashWall: parameter 3 (sizeY) is missing: the list has 2 entries"},
    {"MoveHole", {"True", "1.5", "1", "0.5", "1", "60"}, {}, 0,
     "MoveHole: parameter 1 (isRightMove) is missing: the list has 0 entries"},
    {"MoveHole", {"True", "1.5", "1", "0.5", "1", "60"}, {"False", "2", "1", "0.5", "1", "1e40"}, 5,
     "MoveHole: parameter 6 (moveWidthPercent) \"1e40\" is out of range for a float"},
    {"MoveWall", {"True", "1.6", "0.5", "1", "80"}, {"False", "2", "0.7", "fast", "80"}, 3,
     "MoveWall: parameter 4 (speed) \"fast\" is not a number"},
    {"MoveWall", {"True", "1.6", "0.5", "1", "80"}, {"False", "1\n2", "0.7", "1", "80"}, 1,
     "MoveWall: parameter 2 (sizeX) \"1\\n2\" is not a number"},
    {"FlyingEnemy", {"0.6", "90", "1.5", "0.5"}, {"0.8", "nan", "2", "1"}, 1,
     "FlyingEnemy: parameter 2 (clockwiseDegree) \"nan\" is not a number"},
    {"FlyingEnemy", {"0.6", "90", "1.5", "0.5"}, {"0.8", "180", "2"}, 3,
     "FlyingEnemy: parameter 4 (waitSeconds) is missing: the list has 3 entries"},
};

class GimmickBadLists : public GimmickScene, public ::testing::WithParamInterface<BadCase> {};

}  // namespace

// Fields are stored one by one as they are read, so an error leaves a mixture: the entries before
// the faulty one are new, the rest keep their old values. In the first row the good list False, 4,
// 2, 45, 10 followed by True, abc, 3, 50, 20 must leave True, 4, 2, 45, 10.
TEST_P(GimmickBadLists, ThrowNamingTheFieldAndKeepWhatWasReadBefore) {
  const BadCase& c = GetParam();
  StageGimmick& g = Spawn(c.kind);
  g.Init(c.before);
  try {
    g.Init(c.bad);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
  const Params now = g.GetInitData();
  // Has to stop the test on a mismatch, because the loop below uses the same index for both lists.
  // The bad list may be shorter, but it is only read before failsAt.
  ASSERT_EQ(now.size(), c.before.size());
  // The lists are written canonically, so GetInitData shows each field as read.
  for (std::size_t i = 0; i < now.size(); ++i) {
    EXPECT_EQ(now[i], i < c.failsAt ? c.bad[i] : c.before[i]) << "entry " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GimmickBadLists, ::testing::ValuesIn(kBadCases));

// ---- Spin bar ----

namespace {
// The bars of a spin bar, in the order they were built.
std::vector<GameObject*> Bars(const SpinBar& spin) { return spin.gameObject().children(); }
}  // namespace

TEST_F(GimmickScene, SpinBarsStandAtWholeDegreesAndReachTheirLengthFromTheCentre) {
  struct Case {
    const char* count;
    std::vector<float> angles;
  };
  // Each angle is the bar's index times 360 divided by the count, with the fraction dropped. For
  // seven bars, bar 2 lies at 102.86 and becomes 102, so nothing is rounded up; bar 3 lies at
  // 154.29 and becomes 154, where three steps of a truncated 51 would give 153.
  const Case cases[] = {
      {"7", {0, 51, 102, 154, 205, 257, 308}},
      {"4", {0, 90, 180, 270}},
      {"1", {0}},
  };
  // Must match the "2.4" in the parameter list below.
  constexpr float kLength = 2.4f;
  std::vector<SpinBar*> spins;
  float y = 0;
  // y grows before each placement, which puts the spin bars at 10, 20 and 30, too far apart for
  // bars of this length to meet.
  for (const Case& c : cases) spins.push_back(&Place<SpinBar>("SpinBar", {"False", c.count, "2.4", "0", "0"}, {0, y += 10}));
  h.Frames(1);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const std::vector<GameObject*> bars = Bars(*spins[k]);
    ASSERT_EQ(bars.size(), cases[k].angles.size()) << cases[k].count << " bars";
    const Vec3 centre = spins[k]->transform().position();
    for (std::size_t i = 0; i < bars.size(); ++i) {
      const float a = cases[k].angles[i];
      const Transform& t = bars[i]->transform();
      EXPECT_FLOAT_EQ(t.localRotation(), a) << cases[k].count << " bars, bar " << i;
      const Vec2 along = Rotate({1, 0}, a);
      // A bar's own position is its middle, half a length out along its angle: at 90 degrees that
      // is (0, 1.2). Together with the drawn width of 2.4 this puts one end on the centre and the
      // other at the full length.
      const Vec3 middle = t.position() - centre;
      EXPECT_NEAR(middle.x, along.x * kLength / 2, 1e-4f);
      EXPECT_NEAR(middle.y, along.y * kLength / 2, 1e-4f);
      EXPECT_NEAR(SpriteOf(*bars[i]).drawnSize().x, kLength, 1e-5f) << "one end at the centre, one at the length";
    }
  }
}

TEST_F(GimmickScene, SpinBarsTurnByTheirSignedSpeedFromTheirInitialAngle) {
  struct Case {
    const char* clockwise;
    const char* speed;
    float degreesPerSecond;
  };
  // Positive rotation is counterclockwise, so a clockwise bar turns negatively, and a negative
  // speed reverses either direction.
  const Case cases[] = {
      {"True", "90", -90}, {"False", "90", 90}, {"True", "-90", 90}, {"False", "0", 0},
  };
  std::vector<SpinBar*> spins;
  float y = 0;
  for (const Case& c : cases) spins.push_back(&Place<SpinBar>("SpinBar", {c.clockwise, "2", "1", c.speed, "30"}, {0, y += 10}));
  constexpr int kFrames = 10;
  h.Frames(kFrames);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    // All ten frames count, including the one in which the spin bar starts. At 90 degrees per
    // second that is 18 degrees, so the first case ends at 12 and the second at 48.
    const float expected = 30 + cases[k].degreesPerSecond * kDt * kFrames;
    EXPECT_NEAR(spins[k]->transform().localRotation(), expected, 1e-3f) << cases[k].clockwise << " " << cases[k].speed;
    EXPECT_NEAR(Bars(*spins[k])[1]->transform().rotation(), expected + 180, 1e-3f) << "the bars turn with it";
  }
}

// Stage data cannot ask for fewer than one bar; a spin bar set up by hand still can.
TEST_F(GimmickScene, SpinBarsWithoutBarsTakeTheInitialTurnOnlyForANegativeCount) {
  struct Case {
    std::int32_t count;
    float rotation;
  };
  const Case cases[] = {{0, 0}, {-2, 45}};
  std::vector<SpinBar*> spins;
  float y = 0;
  for (const Case& c : cases) {
    spins.push_back(&Place<SpinBar>("SpinBar", {"False", "1", "1", "0", "45"}, {0, y += 10}));
    // Init accepts only 1 to 360 bars, so the list carries a valid count and the field is
    // overwritten afterwards. This has to happen before the first frame, when the bars are built.
    spins.back()->barCount = c.count;
  }
  h.Frames(2);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_TRUE(spins[k]->gameObject().children().empty()) << cases[k].count;
    EXPECT_FLOAT_EQ(spins[k]->transform().localRotation(), cases[k].rotation) << cases[k].count;
  }
}

TEST_F(GimmickScene, ASpinBarBuiltByEditorInitGetsNoMoreBarsNorASecondTurnWhenItStarts) {
  auto& spin = static_cast<SpinBar&>(Spawn("SpinBar"));
  spin.EditorInit({"False", "3", "1", "0", "30"});
  // EditorInit builds the bars at once, before a frame has run. The frames below then bring the
  // regular start, which must find them and neither add three more nor turn the bar on to 60
  // degrees.
  ASSERT_EQ(spin.gameObject().children().size(), 3u);
  h.Frames(2);
  EXPECT_EQ(spin.gameObject().children().size(), 3u);
  EXPECT_FLOAT_EQ(spin.transform().localRotation(), 30);
}

// ---- Crash wall ----

namespace {
// The edge that faces the gap: a wall's position is its middle, so the left wall's inner edge lies
// half a width to the right of it, and the right wall's half a width to the left.
float LeftInner(const CrashWall& c) { return X(*c.wall_left) + c.left_half_width; }
float RightInner(const CrashWall& c) { return X(*c.wall_right) - c.right_half_width; }
}  // namespace

TEST_F(GimmickScene, CrashWallsAreOneViewWideAndOpenByTheirPercentWhateverSizeX) {
  std::vector<CrashWall*> walls;
  // Two very different sizeX values must give the same walls. With a range of 1 opened to 50
  // percent, each inner edge stands 0.5 from the centre, and speed 0 keeps it there.
  for (const char* sizeX : {"1", "9"}) {
    walls.push_back(&Place<CrashWall>("CrashWall", {"False", sizeX, "0.7", "50", "1", "0"}, {0, 10.0f * walls.size()}));
  }
  h.Frames(1);
  for (CrashWall* c : walls) {
    EXPECT_NEAR(LeftInner(*c), -0.5f, 1e-5f);
    EXPECT_NEAR(RightInner(*c), 0.5f, 1e-5f);
    for (const GameObject* wall : {c->wall_left.Get(), c->wall_right.Get()}) {
      EXPECT_NEAR(SpriteOf(*wall).drawnSize().x, kViewWidth, 1e-5f);
      EXPECT_NEAR(SpriteOf(*wall).drawnSize().y, 0.7f, 1e-6f);
    }
  }
}

// Closing turns at a gap of at most 0.05, opening when both inner edges reach maxRange; each turn
// also reverses the walls in the same frame, so the walls overshoot by at most one frame's move.
TEST_F(GimmickScene, CrashWallsTurnAtTheirPointsOvershootingByAtMostOneFrame) {
  struct Case {
    const char* speed;
    float d;          // each wall's move per frame
    bool overlaps;    // the walls pass each other before turning
  };
  // d is the speed times 0.02, and the gap changes by twice that. From 2.2, steps of 0.12 take the
  // gap through 0.16 to 0.04, where it turns with the walls still apart. Steps of 0.4 go through
  // 0.2 straight to -0.2, so the fastest pair overlaps before it turns.
  const Case cases[] = {{"1", 0.02f, false}, {"3", 0.06f, false}, {"10", 0.2f, true}};
  constexpr float kRange = 1.1f;
  std::vector<CrashWall*> walls;
  for (const Case& c : cases) {
    walls.push_back(&Place<CrashWall>("CrashWall", {"False", "1", "0.5", "100", "1.1", c.speed}, {0, 10.0f * walls.size()}));
  }
  // The extremes begin far beyond reachable values, so the first measured frame replaces them.
  std::vector<float> minGap(walls.size(), 1e9f), maxOpen(walls.size(), -1e9f), lastGap(walls.size());
  std::vector<int> turns(walls.size(), 0);
  std::vector<bool> lastPhase(walls.size(), false);
  // The walls start in this frame. The first gap can only be taken after it, as each later check
  // compares with the frame before.
  h.Frames(1);
  for (std::size_t k = 0; k < walls.size(); ++k) lastGap[k] = walls[k]->Gap();
  // 600 frames are 12 seconds. The slowest pair needs about 54 frames from one turning point to
  // the other, so even it makes the four turns demanded below.
  for (int frame = 0; frame < 600; ++frame) {
    h.Frames(1);
    for (std::size_t k = 0; k < walls.size(); ++k) {
      const CrashWall& c = *walls[k];
      const float gap = c.Gap();
      ASSERT_NEAR(LeftInner(c), -RightInner(c), 1e-4f) << "symmetric";
      // The sign comes from the phase after the frame. In a frame with a turn the walls must
      // therefore already have moved the new way, with no frame standing still.
      ASSERT_NEAR(gap - lastGap[k], (c.isOpening ? 2 : -2) * cases[k].d, 1e-4f) << "frame " << frame;
      turns[k] += c.isOpening != lastPhase[k];
      lastPhase[k] = c.isOpening;
      lastGap[k] = gap;
      minGap[k] = std::min(minGap[k], gap);
      maxOpen[k] = std::max(maxOpen[k], RightInner(c));
    }
  }
  for (std::size_t k = 0; k < walls.size(); ++k) {
    const float d = cases[k].d;
    EXPECT_GE(turns[k], 4) << cases[k].speed;
    EXPECT_LE(minGap[k], 0.05f) << cases[k].speed;
    // The last gap before a turn is still above 0.05, and one more frame takes off at most 2 * d.
    // The opening limit below allows only d, because it follows a single wall's edge.
    EXPECT_GE(minGap[k], 0.05f - 2 * d - 1e-4f) << cases[k].speed;
    EXPECT_EQ(minGap[k] < 0, cases[k].overlaps) << cases[k].speed;
    EXPECT_GE(maxOpen[k], kRange - 1e-4f) << cases[k].speed;
    EXPECT_LE(maxOpen[k], kRange + d + 1e-4f) << cases[k].speed;
  }
}

TEST_F(GimmickScene, CrashWallsTurnAtOnceWhenStartedAtATurningPoint) {
  // Zero percent gives a gap of 0, below the closing threshold, so this wall is due to turn
  // although its list says that it is closing.
  CrashWall& shut = Place<CrashWall>("CrashWall", {"False", "1", "0.5", "0", "1", "1"}, {0, 0});
  CrashWall& open = Place<CrashWall>("CrashWall", {"True", "1", "0.5", "100", "1", "1"}, {0, 10});
  h.Frames(1);
  EXPECT_TRUE(shut.isOpening);
  EXPECT_NEAR(shut.Gap(), 2 * kDt, 1e-5f) << "moved apart in the frame it turned";
  h.Frames(1);
  EXPECT_FALSE(open.isOpening);
  EXPECT_LE(open.Gap(), 2 + 1e-4f);
  // The open wall starts exactly on its range, where rounding may decide the comparison either
  // way. Turning in the first frame gives 1.96 and then 1.92; turning in the second gives 2.04 and
  // then 2. Both are accepted.
  EXPECT_GE(open.Gap(), 2 - 4 * kDt - 1e-4f);
}

// Its motion and its turns are decided on physics steps, which a pause holds back.
TEST_F(GimmickScene, APausedCrashWallStandsStillAndTakesADueTurnAtTheFirstStepAfter) {
  CrashWall& c = Place<CrashWall>("CrashWall", {"False", "1", "0.5", "0", "1", "1"});
  Time::setTimeScale(0);
  h.Frames(3);
  // The time scale is shared through Time, not held by this scene, so it must return to 1 for the
  // step below and for later tests.
  Time::setTimeScale(1);
  // The gap of 0 makes a turn due from the start, yet three frames without a physics step may
  // neither flip the phase nor move the walls.
  EXPECT_FALSE(c.isOpening);
  EXPECT_NEAR(c.Gap(), 0, 1e-6f);
  h.Steps(1);
  EXPECT_TRUE(c.isOpening);
  EXPECT_NEAR(c.Gap(), 2 * 0.02f, 1e-5f);
}

// Full opening is measured from the course's centre line: off it, the walls open wider.
TEST_F(GimmickScene, AnOffCentreCrashWallOpensUntilBothEdgesPassTheCentreLineRange) {
  // The walls are symmetric about 0.5, but both edges must pass 1 on their side of x = 0. The left
  // edge gets to -1 only when it is 1.5 from the walls' middle, so the right edge is then at 2.
  // That 1.5 is kRange + kOffset, and a wall may exceed it by one frame's move of 0.04.
  constexpr float kOffset = 0.5f, kRange = 1, kStep = 2 * kDt;
  CrashWall& c = Place<CrashWall>("CrashWall", {"False", "1", "0.5", "100", "1", "2"}, {kOffset, 0});
  float widest = 0;
  for (int frame = 0; frame < 400; ++frame) {
    h.Frames(1);
    ASSERT_NEAR((LeftInner(c) + RightInner(c)) / 2, kOffset, 1e-4f) << "symmetric about its origin";
    widest = std::max(widest, RightInner(c) - kOffset);
  }
  EXPECT_GE(widest, kRange + kOffset - 1e-4f);
  EXPECT_LE(widest, kRange + kOffset + kStep + 1e-4f);
}

// ---- Moving hole and moving wall ----

// A second InitLooks (EditorInit, then the start) must not read back the width the first one set.
TEST_F(GimmickScene, WallsStayOneViewWideWhenTheLooksWereBuiltBeforeTheStart) {
  auto& crash = static_cast<CrashWall&>(Spawn("CrashWall"));
  crash.EditorInit({"False", "1", "0.5", "50", "1", "0"});
  auto& hole = static_cast<MoveHole&>(Spawn("MoveHole"));
  hole.EditorInit({"True", "1.2", "1", "0.5", "0", "50"});
  h.Frames(1);
  for (const GameObject* wall : {crash.wall_left.Get(), crash.wall_right.Get(), hole.wall_left.Get(), hole.wall_right.Get()}) {
    EXPECT_NEAR(SpriteOf(*wall).drawnSize().x, kViewWidth, 1e-5f) << wall->name();
  }
}

TEST_F(GimmickScene, AMovingHoleCentresItsGapOnItsOriginBetweenTwoViewWideWalls) {
  MoveHole& hole = Place<MoveHole>("MoveHole", {"True", "1.2", "1", "0.4", "0", "50"}, {0.3f, 0});
  h.Frames(1);
  const GameObject& a = *hole.wall_left;
  const GameObject& b = *hole.wall_right;
  // The edge is taken on the opposite side from LeftInner, since this wall_left is the one on the
  // right. With the origin at 0.3 and a gap of 1.2, the edges lie at 0.9 and -0.3.
  EXPECT_NEAR(X(a) - hole.left_half_width, 0.3f + 0.6f, 1e-5f) << "wall_left stands right of the gap";
  EXPECT_NEAR(X(b) + hole.right_half_width, 0.3f - 0.6f, 1e-5f);
  for (const GameObject* wall : {&a, &b}) {
    EXPECT_NEAR(SpriteOf(*wall).drawnSize().x, kViewWidth, 1e-5f);
    EXPECT_NEAR(SpriteOf(*wall).drawnSize().y, 0.4f, 1e-6f);
  }
}

TEST_F(GimmickScene, AMovingWallIsDrawnAtItsSizeAndStaysPutAtSpeedZero) {
  MoveWall& wall = Place<MoveWall>("MoveWall", {"True", "1.3", "0.4", "0", "80"}, {1, 0});
  h.Frames(20);
  EXPECT_NEAR(SpriteOf(wall.gameObject()).drawnSize().x, 1.3f, 1e-6f);
  EXPECT_NEAR(SpriteOf(wall.gameObject()).drawnSize().y, 0.4f, 1e-6f);
  EXPECT_FLOAT_EQ(X(wall.gameObject()), 1);
}

namespace {

// Runs the same motion tests on both kinds that slide to and fro, since they must turn at the same
// bounds.
class Sliders : public GimmickScene, public ::testing::WithParamInterface<const char*> {
 protected:
  GameObject& PlaceSlider(bool right, float speed, float percent, Vec3 at) {
    const std::string r = gimmick_params::FormatBool(right), s = gimmick_params::FormatFloat(speed),
                      p = gimmick_params::FormatFloat(percent);
    // The two lists differ in length: MoveHole has one more size entry before the speed. Only the
    // object is returned, so the tests judge its position alone.
    if (std::string(GetParam()) == "MoveHole") return Place<MoveHole>("MoveHole", {r, "1.2", "1", "0.5", s, p}, at).gameObject();
    return Place<MoveWall>("MoveWall", {r, "1.6", "0.5", s, p}, at).gameObject();
  }
};

}  // namespace

TEST_P(Sliders, AtFullWidthTravelFromViewEdgeToViewEdgeOvershootingByAtMostOneStep) {
  constexpr float kStep = 3 * kDt;
  GameObject& o = PlaceSlider(true, 3, 100, {0, 0});
  float lo = 0, hi = 0;
  // At 0.06 per frame the 300 frames cover 18 units. A full round between the view edges is 11.25,
  // so both ends are reached. The right bound of 2.8125 is passed on the 47th step, at 2.82.
  for (int frame = 0; frame < 300; ++frame) {
    h.Frames(1);
    lo = std::min(lo, X(o));
    hi = std::max(hi, X(o));
  }
  EXPECT_GE(hi, kViewHalf);
  EXPECT_LE(hi, kViewHalf + kStep + 1e-4f);
  EXPECT_LE(lo, -kViewHalf);
  EXPECT_GE(lo, -kViewHalf - kStep - 1e-4f);
}

TEST_P(Sliders, AtZeroWidthHeadForTheCentreAndStayWithinOneStepOfIt) {
  constexpr float kStep = 3 * kDt;
  // At zero percent the left and right bounds both fall on x = 0. The three sliders start on them
  // heading left, outside them heading further away, and on them without any speed.
  GameObject& centred = PlaceSlider(false, 3, 0, {0, 0});
  GameObject& outside = PlaceSlider(true, 3, 0, {1.5f, 10});
  GameObject& onBoth = PlaceSlider(true, 0, 0, {0, -10});
  h.Frames(1);
  EXPECT_NEAR(X(outside), 1.5f + kStep, 1e-5f) << "the first move goes the starting way";
  // The direction in GetInitData is the current one, not the one first given. This slider was set
  // to go right and does not move, so "False" shows that it turned left at the right bound.
  EXPECT_EQ(onBoth.GetComponent<StageGimmick>()->GetInitData()[0], "False") << "on both bounds the right one wins";
  for (int frame = 0; frame < 100; ++frame) {
    h.Frames(1);
    ASSERT_LE(std::abs(X(centred)), kStep + 1e-5f) << frame;
    // The outer slider needs about 26 frames to return from 1.56 at 0.06 per frame, so it is only
    // held to the centre after that.
    if (frame > 30) {
      ASSERT_LE(std::abs(X(outside)), kStep + 1e-5f) << frame;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MoveHoleAndMoveWall, Sliders, ::testing::Values("MoveHole", "MoveWall"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---- Flying enemy ----

TEST_F(GimmickScene, AFlyingEnemyHidesUntilInViewWaitsThenFlies) {
  FlyingEnemy& e = Place<FlyingEnemy>("FlyingEnemy", {"0.6", "0", "1", "0.05"}, {0, 8});
  // Five frames take 0.1 seconds, twice the wait of 0.05, so time counted while hidden would show
  // in spendSeconds and let the enemy fly too early.
  h.Frames(5);
  EXPECT_FALSE(e.isShown);
  EXPECT_EQ(e.spendSeconds, 0);
  EXPECT_FLOAT_EQ(Y(e.gameObject()), 8);
  camera->transform().setPosition({0, 3.5f, 0});  // top edge 8.5
  // Shown at once; three steps count 0.02 each, the one past 0.05 not moving; then it flies.
  const float expected[] = {8, 8, 8, 8 + kDt, 8 + 2 * kDt};
  for (float y : expected) {
    h.Frames(1);
    EXPECT_TRUE(e.isShown);
    EXPECT_NEAR(Y(e.gameObject()), y, 1e-5f);
  }
  EXPECT_NEAR(e.spendSeconds, 3 * kDt, 1e-6f) << "no more counting once flying";
}

TEST_F(GimmickScene, AFlyingEnemyComesIntoViewOnlyBelowTheTopEdge) {
  struct Case {
    float y;
    bool shown;
  };
  // The view's top edge is at y = 5, and a position exactly on it does not count as in view. Speed
  // 0 keeps the enemies at the heights being tested.
  const Case cases[] = {{5, false}, {4.999f, true}, {-3, true}};
  std::vector<FlyingEnemy*> enemies;
  float x = -2;
  for (const Case& c : cases) enemies.push_back(&Place<FlyingEnemy>("FlyingEnemy", {"0.6", "0", "0", "1"}, {x += 1, c.y}));
  h.Frames(1);
  for (std::size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(enemies[k]->isShown, cases[k].shown) << cases[k].y;
}

TEST_F(GimmickScene, AFlyingEnemyWithNoWaitFliesAtTheSecondShownStepOrTheFirstWhenNegative) {
  // The wait ends only when the counted time exceeds it. With a wait of 0 the first step has
  // counted nothing yet, and 0 is not more than 0, so flight begins on the second. With -1 the
  // condition already holds on the first.
  FlyingEnemy& zero = Place<FlyingEnemy>("FlyingEnemy", {"0.6", "0", "1", "0"}, {-1, 0});
  FlyingEnemy& negative = Place<FlyingEnemy>("FlyingEnemy", {"0.6", "0", "1", "-1"}, {1, 0});
  h.Frames(1);
  EXPECT_FLOAT_EQ(Y(zero.gameObject()), 0);
  EXPECT_NEAR(Y(negative.gameObject()), kDt, 1e-6f);
  h.Frames(1);
  EXPECT_NEAR(Y(zero.gameObject()), kDt, 1e-6f);
}

TEST_F(GimmickScene, AFlyingEnemyFacesAndFliesAlongItsClockwiseHeading) {
  struct Case {
    const char* degrees;
    Vec2 direction;
  };
  const float r = std::sqrt(0.5f);
  // Degrees run clockwise from straight up, so the direction is (sin, cos) of the angle: 90 points
  // right and 270 left.
  const Case cases[] = {{"0", {0, 1}}, {"90", {1, 0}}, {"180", {0, -1}}, {"270", {-1, 0}}, {"45", {r, r}}};
  std::vector<FlyingEnemy*> enemies;
  std::vector<Vec3> starts;
  float y = -4;
  for (const Case& c : cases) {
    starts.push_back({0, y += 1.5f, 0});
    // The wait of -1 lets flight begin in the first frame, so all ten frames count towards the
    // distance of 0.4. The starts run from -2.5 to 3.5, below the top edge, so no enemy stays
    // hidden.
    enemies.push_back(&Place<FlyingEnemy>("FlyingEnemy", {"0.6", c.degrees, "2", "-1"}, starts.back()));
  }
  constexpr int kFrames = 10;
  h.Frames(kFrames);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Vec3 moved = enemies[k]->transform().position() - starts[k];
    const float distance = 2 * kDt * kFrames;
    EXPECT_NEAR(moved.x, cases[k].direction.x * distance, 1e-4f) << cases[k].degrees;
    EXPECT_NEAR(moved.y, cases[k].direction.y * distance, 1e-4f) << cases[k].degrees;
    // Rotation counts counterclockwise, hence the minus sign. It is not wrapped into a full turn:
    // a heading of 270 is expected as -270, not 90.
    EXPECT_FLOAT_EQ(enemies[k]->transform().rotation(), -std::stof(cases[k].degrees));
  }
}
