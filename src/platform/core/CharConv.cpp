#include "platform/core/CharConv.h"

#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string_view>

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
#else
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
  const std::string text = portable::FormatGeneral(value, precision);
  if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
  for (char c : text) *first++ = c;
  return {first, std::errc()};
}
#endif

}  // namespace platform
