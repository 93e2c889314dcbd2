/*
 * Runs fixed lists of texts and values through platform::portable and through std::from_chars or
 * std::to_chars, and requires the same outcome from both. Parsing is compared by error code,
 * characters consumed and value, once as float and once as double; formatting is compared as text,
 * so even the sign of -0.0 counts. The locale test is the exception: its expected values are
 * written out, and it changes process-wide state that it must put back.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <string>

#include "platform/core/CharConv.h"

// The browser build reads and writes numbers with the portable forms; these hold them against the
// standard library's on every text the game might meet, so both builds agree.

namespace {

class PortableParse : public ::testing::TestWithParam<std::string> {};

TEST_P(PortableParse, MatchesStandardFromChars) {
  const std::string& text = GetParam();
  const char* first = text.data();
  const char* last = first + text.size();
  // FromChars stores a double in both passes, and the flag picks the precision it rounds to: for
  // "0.1" the float pass wants 0.1f widened, which is not the double 0.1.
  for (const bool asFloat : {true, false}) {
    SCOPED_TRACE(asFloat ? "float" : "double");
    double got = -12345;
    const auto mine = platform::portable::FromChars(first, last, got, asFloat);
    std::from_chars_result theirs{};
    double want = -12345;
    if (asFloat) {
      float f = -12345;
      theirs = std::from_chars(first, last, f, std::chars_format::general);
      want = f;
    } else {
      theirs = std::from_chars(first, last, want, std::chars_format::general);
    }
    EXPECT_EQ(mine.ec, theirs.ec);
    // An overflowing text such as "1e999" still counts as read, so its five characters must be
    // consumed although no value is compared.
    if (theirs.ec != std::errc::invalid_argument) {
      EXPECT_EQ(mine.ptr - first, theirs.ptr - first);
    }
    if (theirs.ec == std::errc()) {
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got));
      } else {
        EXPECT_EQ(got, want);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, PortableParse,
                         ::testing::Values("0", "1.5", "-2.25", ".5", "5.", "0.1", "3.4028235e38", "1e5", "1E-3",
                                           "2e+2", "1e", "1e+", "7x", "0x10", "1.2.3", "", "-", ".", "+1", " 1",
                                           "inf", "nan", "-Infinity", "NaN(x1)", "nan(", "1e999", "-1e999",
                                           "1e-999", "123456789012345678901234567890", "0.30000000000000004"));

TEST(PortableLocale, IgnoresTheDecimalCommaOfTheCLocale) {
  // Copied because setlocale returns storage that the next call may overwrite.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  const std::string text = "2.5";
  double value = 0;
  const auto r = platform::portable::FromChars(text.data(), text.data() + text.size(), value, true);
  const std::string written = platform::portable::FormatGeneral(0.75, 7);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(r.ec, std::errc());
  // A parser bound to the comma would stop at the point, one character in.
  EXPECT_EQ(r.ptr, text.data() + text.size());
  EXPECT_EQ(value, 2.5);
  EXPECT_EQ(written, "0.75");
}

TEST(PortableFormat, MatchesStandardToCharsGeneral) {
  for (const float v : {0.0f, -0.0f, 1.0f, 0.1f, -2.5f, 1234567.0f, 12345678.0f, 1e-5f, 3.14159265f, 1e20f,
                        0.3f, 100.0f, 5e-40f}) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 7).ptr;
    EXPECT_EQ(platform::portable::FormatGeneral(v, 7), std::string(buffer, end)) << v;
  }
}

TEST(PortableFormat, MatchesStandardShortestToChars) {
  // Plain to_chars takes the shorter of fixed and scientific notation, fixed on a tie: 0.0001f
  // becomes 1e-04, five characters against six, while 0.00012f stays fixed at seven each.
  for (const float v : {0.0f, -0.0f, 1.0f, 7.0f, 12.0f, 100.0f, 1200.0f, 123456.0f, 123456792.0f, 1e20f, 0.1f,
                        0.0001f, 0.00012f, 1.5f, -2.25f, 3.14159265f, 1e-5f, 5e-40f, 16777216.0f, 1e9f}) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    EXPECT_EQ(platform::portable::FormatShortest(v), std::string(buffer, end)) << v;
  }
  // Doubles, which replays write their times in: up to 17 digits.
  for (const double v : {0.0, -0.0, 1.0, 0.1, 1.0 / 3.0, 1e-7, 123456789.125, 0.016666666666666666, 2147483647.0,
                         1e300, 5e-324, 3600.0200000000004, -2.5e-10}) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    EXPECT_EQ(platform::portable::FormatShortest(v), std::string(buffer, end)) << v;
  }
}

}  // namespace
