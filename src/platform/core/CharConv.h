#pragma once

#include <charconv>
#include <string>
#include <system_error>

namespace platform {

// Floating-point std::from_chars / std::to_chars where the standard library has them, else the
// portable forms below, which read and write the same texts: only '.' as the decimal point, no
// "inf"/"nan"/hex, whatever the C locale says. Texts written and read by the game stay the same on
// every build.
std::from_chars_result FromChars(const char* first, const char* last, float& value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);
// Like std::to_chars(first, last, value, std::chars_format::general, precision).
std::to_chars_result ToChars(char* first, char* last, float value, int precision);
// Like std::to_chars(first, last, value): the shortest text that reads back as the same float, or
// the same double.
std::to_chars_result ToChars(char* first, char* last, float value);
std::to_chars_result ToChars(char* first, char* last, double value);

namespace portable {
// Always built, so that tests can hold them against the standard library's forms.
std::from_chars_result FromChars(const char* first, const char* last, double& value, bool asFloat);
std::string FormatGeneral(double value, int precision);
std::string FormatShortest(float value);
std::string FormatShortest(double value);
}  // namespace portable

}  // namespace platform
