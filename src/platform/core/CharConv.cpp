#include "platform/core/CharConv.h"

#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string_view>
#include <type_traits>

namespace platform {
namespace portable {
namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Whether [p, last) starts with `word`, ignoring ASCII case.
bool StartsWithWord(const char* p, const char* last, std::string_view word) {
  if (static_cast<std::size_t>(last - p) < word.size()) return false;
  for (char w : word) {
    const char c = *p++;
    if (c != w && c != w - 'a' + 'A') return false;
  }
  return true;
}

locale_t ClassicLocale() {
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return classic;
}

}  // namespace

// std::from_chars with chars_format::general takes [-] digits [. digits] [e [sign] digits] with
// at least one mantissa digit; an exponent without digits is not part of the number. Only that
// much is handed to the C library, so its extras (spaces, '+', hex, "inf") never get through.
std::from_chars_result FromChars(const char* first, const char* last, double& value, bool asFloat) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  if (StartsWithWord(p, last, "inf")) {
    p += StartsWithWord(p, last, "infinity") ? 8 : 3;
    value = negative ? -HUGE_VAL : HUGE_VAL;
    return {p, std::errc()};
  }
  if (StartsWithWord(p, last, "nan")) {
    p += 3;
    // An optional "(chars)" tag belongs to the number only when it is closed.
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last && (Digit(*q) || *q == '_' || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z'))) ++q;
      if (q != last && *q == ')') p = q + 1;
    }
    value = negative ? -std::nan("") : std::nan("");
    return {p, std::errc()};
  }
  int digits = 0;
  while (p != last && Digit(*p)) ++p, ++digits;
  if (p != last && *p == '.') {
    ++p;
    while (p != last && Digit(*p)) ++p, ++digits;
  }
  if (digits == 0) return {first, std::errc::invalid_argument};
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    if (e != last && (*e == '+' || *e == '-')) ++e;
    if (e != last && Digit(*e)) {
      while (e != last && Digit(*e)) ++e;
      p = e;
    }
  }
  const std::string text(first, p);
  errno = 0;
  const double parsed = asFloat ? static_cast<double>(strtof_l(text.c_str(), nullptr, ClassicLocale()))
                                : strtod_l(text.c_str(), nullptr, ClassicLocale());
  // A result too small to keep its digits, or too large for the type.
  if (errno == ERANGE && (parsed == 0 || std::isinf(parsed))) return {p, std::errc::result_out_of_range};
  value = parsed;
  return {p, std::errc()};
}

std::string FormatGeneral(double value, int precision) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(precision);
  out << value;
  return out.str();
}

namespace {

// The fewest significant digits that read back as the same value of type T, then written the way
// std::to_chars does: plain or with an exponent, whichever is shorter (plain on a tie).
template <class T>
std::string Shortest(T value) {
  constexpr bool kFloat = std::is_same_v<T, float>;
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  std::string sci;
  for (int digits = 1; digits <= (kFloat ? 9 : 17); ++digits) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(digits - 1);
    out << std::scientific << static_cast<double>(value);
    sci = out.str();
    double back = 0;
    FromChars(sci.data(), sci.data() + sci.size(), back, kFloat);
    if (static_cast<T>(back) == value) break;
  }
  const bool negative = sci.front() == '-';
  const std::size_t e = sci.find('e');
  std::string mantissa = sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  const int exponent = std::stoi(sci.substr(e + 1));
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string scientific = digits.substr(0, 1);
  if (digits.size() > 1) scientific += "." + digits.substr(1);
  const int magnitude = exponent < 0 ? -exponent : exponent;
  scientific += std::string(exponent < 0 ? "e-" : "e+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
  std::string plain;
  const int count = static_cast<int>(digits.size());
  if (exponent < 0) {
    plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (exponent + 1 >= count) {
    // A whole number is written with all its digits, exactly, as it has no shorter plain form.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(0) << std::fabs(static_cast<double>(value));
    plain = out.str();
  } else {
    plain = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
            digits.substr(static_cast<std::size_t>(exponent + 1));
  }
  return (negative ? "-" : "") + (plain.size() <= scientific.size() ? plain : scientific);
}

}  // namespace

std::string FormatShortest(float value) { return Shortest(value); }
std::string FormatShortest(double value) { return Shortest(value); }

}  // namespace portable


#if defined(__cpp_lib_to_chars)
std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value, std::chars_format::general);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value, std::chars_format::general);
}
std::to_chars_result ToChars(char* first, char* last, float value, int precision) {
  return std::to_chars(first, last, value, std::chars_format::general, precision);
}
std::to_chars_result ToChars(char* first, char* last, float value) { return std::to_chars(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, double value) { return std::to_chars(first, last, value); }
#else
namespace {
std::to_chars_result CopyOut(const std::string& text, char* first, char* last) {
  if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
  for (char c : text) *first++ = c;
  return {first, std::errc()};
}
}  // namespace

std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  double wide = 0;
  const auto result = portable::FromChars(first, last, wide, true);
  if (result.ec == std::errc()) value = static_cast<float>(wide);
  return result;
}
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return portable::FromChars(first, last, value, false);
}
std::to_chars_result ToChars(char* first, char* last, float value, int precision) {
  return CopyOut(portable::FormatGeneral(value, precision), first, last);
}
std::to_chars_result ToChars(char* first, char* last, float value) {
  return CopyOut(portable::FormatShortest(value), first, last);
}
std::to_chars_result ToChars(char* first, char* last, double value) {
  return CopyOut(portable::FormatShortest(value), first, last);
}
#endif

}  // namespace platform
