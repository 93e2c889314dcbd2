#pragma once

// Trigonometry that gives the same bits on every build. A run is replayed on a server and must
// come out the same as where it was played, but the C libraries' sinf/cosf differ between builds
// (the desktop's glibc, the browser's musl) in the last bit of some results, and compilers fold
// calls with constant arguments using yet another implementation. These functions use nothing
// but integer arithmetic and IEEE-exact double operations (+ - * /), so every conforming build
// computes them alike, at compile time too.
//
// Accuracy: the reduction to [-pi/4, pi/4] is exact to 2^-100 for every float argument (2/pi held
// to 288 bits), and the result is evaluated in double with a relative error below 2^-50 before
// the one rounding to float. So the result is within 1 ulp of the true value (tested), and in all
// but very rare cases it is the correctly rounded value, which is what glibc's sinf/cosf return
// too in all but rare cases: the desktop's runs stay as they were.
//
// The build turns off floating-point contraction (-ffp-contract=off), so that a compiler never
// fuses a*b + c into one rounding on one target and not on another.

namespace platform {

// Of an angle in radians. NaN and infinities give NaN.
float Sin(float radians);
float Cos(float radians);
// Both at once, from one argument reduction; the same bits as Sin and Cos.
void SinCos(float radians, float& sine, float& cosine);

}  // namespace platform
