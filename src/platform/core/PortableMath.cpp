#include "platform/core/PortableMath.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

// Bits 1 to 288 of 2/pi (bit i weighs 2^-i), most significant first. A float's product with 2/pi
// modulo 4 needs bits from just above the float's lowest bit down to about 100 bits below its
// top one: bit 231 at most, for the largest floats.
constexpr std::uint32_t kTwoOverPi[] = {0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599,
                                        0x3C439041, 0xFE5163AB, 0xDEBBC561, 0xB7246E3A};
constexpr int kTwoOverPiWords = sizeof kTwoOverPi / sizeof kTwoOverPi[0];

constexpr double kPiOver2 = 1.5707963267948966;  // the double nearest to pi/2
constexpr double kPiOver4 = 0.7853981633974483;

std::uint64_t Word(int w) { return w >= 0 && w < kTwoOverPiWords ? kTwoOverPi[w] : 0; }

// Bits first .. first+31 of 2/pi as one word; bits before bit 1 (2/pi < 1) are 0.
std::uint32_t Bits32(int first) {
  const int zeroBased = first - 1;
  const int w = zeroBased >= 0 ? zeroBased / 32 : -((31 - zeroBased) / 32);
  const int offset = zeroBased - 32 * w;  // 0..31
  const std::uint64_t two = (Word(w) << 32) | Word(w + 1);
  return static_cast<std::uint32_t>(two >> (32 - offset));
}

// |x| = q * pi/2 + r with |r| <= pi/4 (a little more where the fraction rounds), exactly:
// |x| = m * 2^e with m a 24-bit integer, and m * 2^e * 2/pi modulo 4 only needs the bits of 2/pi
// from weight 2^(1-e) on, since every earlier bit adds a multiple of 4. 128 of them, times m,
// modulo 2^128, hold the quadrant in their top two bits and the fraction in the rest.
double Reduce(std::uint32_t magnitudeBits, int& quadrant) {
  const int e = static_cast<int>(magnitudeBits >> 23) - 150;
  const std::uint64_t m = (magnitudeBits & 0x7FFFFFu) | 0x800000u;
  const int first = e - 1;
  std::uint32_t p[4];
  std::uint64_t carry = 0;
  for (int k = 3; k >= 0; --k) {
    const std::uint64_t t = m * Bits32(first + 32 * k) + carry;
    p[k] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  const std::uint64_t hi = (std::uint64_t{p[0]} << 32) | p[1];
  const std::uint64_t lo = (std::uint64_t{p[2]} << 32) | p[3];
  quadrant = static_cast<int>(hi >> 62);
  // The fraction, as a 128-bit fixed-point number in [0, 1).
  std::uint64_t fh = (hi << 2) | (lo >> 62);
  std::uint64_t fl = lo << 2;
  bool negative = false;
  if (fh >> 63) {
    // At least one half: the next quadrant, less the rest (two's complement of the fraction).
    quadrant = (quadrant + 1) & 3;
    negative = true;
    fl = ~fl + 1;
    fh = ~fh + (fl == 0 ? 1 : 0);
  }
  const double fraction = static_cast<double>(fh) * 0x1p-64 + static_cast<double>(fl) * 0x1p-128;
  const double r = fraction * kPiOver2;
  return negative ? -r : r;
}

// Taylor series to r^17 and r^18: for |r| <= pi/4 the first term left out is below 2^-60 of the
// result, well under the double's own rounding.
double SinKernel(double r) {
  constexpr double s1 = -1.0 / 6, s2 = 1.0 / 120, s3 = -1.0 / 5040, s4 = 1.0 / 362880, s5 = -1.0 / 39916800,
                   s6 = 1.0 / 6227020800, s7 = -1.0 / 1307674368000, s8 = 1.0 / 355687428096000;
  const double z = r * r;
  return r + r * z * (s1 + z * (s2 + z * (s3 + z * (s4 + z * (s5 + z * (s6 + z * (s7 + z * s8)))))));
}

double CosKernel(double r) {
  constexpr double c1 = -1.0 / 2, c2 = 1.0 / 24, c3 = -1.0 / 720, c4 = 1.0 / 40320, c5 = -1.0 / 3628800,
                   c6 = 1.0 / 479001600, c7 = -1.0 / 87178291200, c8 = 1.0 / 20922789888000;
  const double z = r * r;
  return 1 + z * (c1 + z * (c2 + z * (c3 + z * (c4 + z * (c5 + z * (c6 + z * (c7 + z * c8)))))));
}

}  // namespace

void SinCos(float radians, float& sine, float& cosine) {
  std::uint32_t bits;
  std::memcpy(&bits, &radians, sizeof bits);
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t magnitudeBits = bits & 0x7FFFFFFFu;
  if (magnitudeBits >= 0x7F800000u) {  // infinity or NaN
    sine = cosine = radians - radians;
    return;
  }
  // Below 2^-12 the sine rounds to the argument itself (which keeps -0's sign) and the cosine to 1.
  if (magnitudeBits < 0x39800000u) {
    sine = radians;
    cosine = 1;
    return;
  }
  const double magnitude = negative ? -static_cast<double>(radians) : static_cast<double>(radians);
  int quadrant = 0;
  const double r = magnitude <= kPiOver4 ? magnitude : Reduce(magnitudeBits, quadrant);
  const double s = SinKernel(r), c = CosKernel(r);
  double sinOfMagnitude, cos;
  switch (quadrant) {
    case 0: sinOfMagnitude = s; cos = c; break;
    case 1: sinOfMagnitude = c; cos = -s; break;
    case 2: sinOfMagnitude = -s; cos = -c; break;
    default: sinOfMagnitude = -c; cos = s; break;
  }
  sine = static_cast<float>(negative ? -sinOfMagnitude : sinOfMagnitude);
  cosine = static_cast<float>(cos);
}

float Sin(float radians) {
  float s, c;
  SinCos(radians, s, c);
  return s;
}

float Cos(float radians) {
  float s, c;
  SinCos(radians, s, c);
  return c;
}

}  // namespace platform
