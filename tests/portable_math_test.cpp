#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Harness.h"
#include "platform/core/Math.h"
#include "platform/core/PortableMath.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "platform/render/Sprite.h"

using namespace platform;

namespace {

std::uint32_t Bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

float FromBits(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// Floats apart from `a` to `b`, counting across zero (both zeros are one place).
std::int64_t UlpsApart(float a, float b) {
  auto order = [](float f) {
    const std::uint32_t u = Bits(f);
    return (u >> 31) ? -static_cast<std::int64_t>(u & 0x7FFFFFFFu) : static_cast<std::int64_t>(u);
  };
  const std::int64_t d = order(a) - order(b);
  return d < 0 ? -d : d;
}

// The bound the portable sine and cosine promise against the true value.
constexpr std::int64_t kMaxUlps = 1;

struct Exact {
  const char* what;
  float x;
  float sine, cosine;
};

// Values that follow from the definitions, not from any library.
const Exact kExact[] = {
    {"zero", 0.0f, 0.0f, 1.0f},
    {"smallest subnormal: the sine is the argument", FromBits(1), FromBits(1), 1.0f},
    {"just below 2^-12: the sine is the argument, the cosine rounds to 1", 0x1.fffffep-13f, 0x1.fffffep-13f, 1.0f},
    {"1e-30", 1e-30f, 1e-30f, 1.0f},
};

TEST(PortableTrigonometry, ExactValues) {
  for (const Exact& e : kExact) {
    float s, c;
    SinCos(e.x, s, c);
    EXPECT_EQ(Bits(s), Bits(e.sine)) << e.what;
    EXPECT_EQ(Bits(c), Bits(e.cosine)) << e.what;
    EXPECT_EQ(Bits(Sin(-e.x)), Bits(-e.sine)) << e.what << ", negated";
    EXPECT_EQ(Bits(Cos(-e.x)), Bits(e.cosine)) << e.what << ", negated";
  }
  EXPECT_TRUE(std::signbit(Sin(-0.0f))) << "the sine of -0 is -0";
  for (float bad : {INFINITY, -INFINITY, NAN}) {
    EXPECT_TRUE(std::isnan(Sin(bad))) << bad;
    EXPECT_TRUE(std::isnan(Cos(bad))) << bad;
  }
}

// The floats nearest to multiples of pi/2 are where a reduction with too few bits of pi loses
// the result; the nearest float to pi is 8.74e-8 short of it, so its sine is that much.
TEST(PortableTrigonometry, NearMultiplesOfHalfPi) {
  const struct {
    float x;
    double sine, cosine;  // the true values, to double precision
  } cases[] = {
      {3.14159274f, -8.7422780003724745e-08, -0.99999999999999623},
      {1.57079637f, 0.999999999999999, -4.3711390001862412e-08},
      {6.28318548f, 1.7484556000744883e-07, 0.99999999999998468},
      // 2^24: a large argument, millions of turns out.
      {16777216.0f, -0.77956367321777775, 0.62632298329153291},
  };
  for (const auto& c : cases) {
    EXPECT_LE(UlpsApart(Sin(c.x), static_cast<float>(c.sine)), kMaxUlps) << c.x;
    EXPECT_LE(UlpsApart(Cos(c.x), static_cast<float>(c.cosine)), kMaxUlps) << c.x;
  }
}

// Against the C library over every order of magnitude and the angles the game turns by: within
// the bound of the double-precision functions rounded once (near the true value), and of the
// float ones (themselves within about half an ulp).
TEST(PortableTrigonometry, WithinOneUlpOfTheCLibrary) {
  std::vector<float> xs;
  for (std::uint64_t b = 0; b < 0x7F800000u; b += 4099) {
    xs.push_back(FromBits(static_cast<std::uint32_t>(b)));
    xs.push_back(-FromBits(static_cast<std::uint32_t>(b)));
  }
  for (int i = -100000; i <= 100000; ++i) xs.push_back(static_cast<float>(i) * 0.01f * kDeg2Rad);
  int worst = 0;
  for (float x : xs) {
    float s, c;
    SinCos(x, s, c);
    const double ds = std::sin(static_cast<double>(x)), dc = std::cos(static_cast<double>(x));
    const std::int64_t apart = std::max({UlpsApart(s, static_cast<float>(ds)), UlpsApart(c, static_cast<float>(dc)),
                                         UlpsApart(s, std::sin(x)), UlpsApart(c, std::cos(x))});
    ASSERT_LE(apart, kMaxUlps) << "x = " << x << " (bits " << std::hex << Bits(x) << ")";
    worst = std::max(worst, static_cast<int>(apart));
  }
  EXPECT_LE(worst, kMaxUlps);
}

TEST(PortableTrigonometry, SinCosGivesTheBitsOfSinAndCos) {
  for (std::uint64_t b = 0; b < 0x7F800000u; b += 1000003) {
    const float x = FromBits(static_cast<std::uint32_t>(b));
    float s, c;
    SinCos(x, s, c);
    EXPECT_EQ(Bits(s), Bits(Sin(x))) << x;
    EXPECT_EQ(Bits(c), Bits(Cos(x))) << x;
  }
}

TEST(PortableTrigonometry, RotateTurnsCounterClockwiseInDegrees) {
  const Vec2 r = Rotate({1, 0}, 90);
  EXPECT_NEAR(r.x, 0, 1e-7);
  EXPECT_FLOAT_EQ(r.y, 1);
  const Vec2 back = Rotate(Rotate({0.3f, -2}, 37), -37);
  EXPECT_NEAR(back.x, 0.3f, 1e-6);
  EXPECT_NEAR(back.y, -2, 1e-6);
}

// Integer draws: the first numbers of seed 8, as the courses have always drawn them.
TEST(PortableDraws, IntegerRangesGiveTheNumbersTheSeedsAlwaysGave) {
  Random::Seed(8);
  std::vector<int> got;
  for (int i = 0; i < 12; ++i) got.push_back(Random::Range(0, 10));
  EXPECT_EQ(got, (std::vector<int>{4, 9, 8, 8, 2, 6, 3, 4, 8, 5, 5, 9}));
  Random::Seed(8);
  EXPECT_EQ(Random::Range(INT_MIN, INT_MAX), -68113085);
  EXPECT_EQ(Random::Range(-3, -1), -2);
}

#if defined(__GLIBCXX__)
// The mapping is the desktop standard library's, so a seed gives the course it always gave there.
TEST(PortableDraws, MatchTheDesktopStandardLibrary) {
  const int ranges[][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 7}, {-5, 5}, {0, 1000}, {0, INT_MAX}, {INT_MIN, INT_MAX},
                           {-1000000, 3}, {INT_MIN, INT_MIN + 3}};
  for (std::uint64_t seed : {1ull, 2ull, 8ull, 12345ull}) {
    Random::Seed(seed);
    std::mt19937_64 reference(seed);
    for (const auto& r : ranges) {
      for (int k = 0; k < 200; ++k) {
        std::uniform_int_distribution<int> dist(r[0], r[1] - 1);
        ASSERT_EQ(Random::Range(r[0], r[1]), dist(reference)) << "seed " << seed << ", [" << r[0] << ", " << r[1] << ")";
      }
    }
  }
}
#endif

// The physics holds every body at angle 0 and turns box colliders by their corners instead.
class TurnedBox : public ::testing::Test {
 protected:
  struct Probe : Component {
    int begun = 0;
    void OnContactBegin(GameObject&) override { ++begun; }
  };

  TurnedBox() : h(0.02f) {
    GameObject& ball = h.scene().CreateObject("Ball");
    ball.transform().setPosition({-0.2f, 1.5f, 0});
    ball.AddComponent<SpriteRenderer>(Shape::Circle(), Vec2{0.5f, 0.5f}, Color{}, 0);
    // Drifting right at 0.1 a second keeps it awake, as a player in play always is: Box2D lets a
    // body at rest fall asleep (the bar does after half a second), and two asleep never meet.
    auto& body = ball.AddComponent<Rigidbody2D>();
    body.setGravityScale(0);
    body.setVelocity({0.1f, 0});
    ball.AddComponent<CircleCollider2D>();
    probe = &ball.AddComponent<Probe>();
    bar = &h.scene().CreateObject("Bar");
    bar->AddComponent<SpriteRenderer>(Shape::Rect(), Vec2{4, 0.2f}, Color{}, 0);
    bar->AddComponent<BoxCollider2D>();
  }

  EngineHarness h;
  Probe* probe = nullptr;
  GameObject* bar = nullptr;
};

// Lying flat the bar's top is 1.15 below the ball; stood up it reaches 2 above its centre.
TEST_F(TurnedBox, ABoxBuiltTurnedReachesWhereItPoints) {
  bar->transform().setRotation(90);
  h.Frames(3);
  EXPECT_EQ(probe->begun, 1);
}

// The bar asleep and its centre still, only its corners move: the broad phase must hear of them.
TEST_F(TurnedBox, ABoxTurningInPlaceMeetsWhatItTurnsInto) {
  h.Frames(60);
  ASSERT_EQ(probe->begun, 0);
  for (int i = 1; i <= 9 && probe->begun == 0; ++i) {
    bar->transform().setRotation(10.0f * static_cast<float>(i));
    h.Frames(1);
  }
  EXPECT_EQ(probe->begun, 1) << "a turn of the corners alone must refit the box the broad phase keeps";
}

TEST_F(TurnedBox, ADiagonalReachesFurtherThanTheSide) {
  // A unit square 0.9 beside the ball's centre: its side stops 0.15 short of the ball, its
  // corner turned by 45 degrees reaches 0.707 from its centre and overlaps by about 0.06.
  bar->GetComponent<SpriteRenderer>()->size = {1, 1};
  bar->transform().setPosition({0.7f, 1.5f, 0});
  h.Frames(3);
  ASSERT_EQ(probe->begun, 0);
  bar->transform().setRotation(45);
  h.Frames(2);
  EXPECT_EQ(probe->begun, 1);
}

}  // namespace
