#include "services/dialogue/number_form.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "services/dialogue/number_text.h"
#include "support/exact_number_text.h"
#include "support/float_bits.h"

namespace korvale {
namespace {

struct FormCase {
  float value;
  const char* text;  // the whole number text, sign and trailing blank included
};

TEST(NumberForm, WholeNumbersOfTheGame) {
  for (int n = 0; n <= 64; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(number_text(static_cast<float>(n)), " " + std::to_string(n) + " ");
  }
}

TEST(NumberForm, FixedAndExponentForms) {
  const FormCase cases[] = {
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {5.0f, " 5 "},
      {-1.0f, "-1 "},
      {0.5f, " .5 "},
      {1.5f, " 1.5 "},
      {-2.5f, "-2.5 "},
      {1e6f, " 1000000 "},
      {1e7f, " 1E+07 "},
      {1.23456789e8f, " 1.234568E+08 "},
      {1e-7f, " .0000001 "},
      {1e-8f, " 1E-08 "},
      {0.1f, " .1 "},               // 0.100000001490116...
      {1.0f / 3.0f, " .3333333 "},  // 0.333333343267...
      {2.0f / 3.0f, " .6666667 "},  // 0.666666686534...: the eighth digit rounds up
      {9999999.0f, " 9999999 "},
      {99999992.0f, " 9.999999E+07 "},
      {9.9999999e-5f, " .0001 "},  // .0000999999974...: the carry runs through every digit
      {1.9999999f, " 2 "},         // 1.99999988...
      {12345678.0f, " 1.234568E+07 "},
      {1234567.0f, " 1234567 "},
      {0.0001234f, " .0001234 "},
      {3.4028235e38f, " 3.402823E+38 "},
      {-3.4028235e38f, "-3.402823E+38 "},
      {std::bit_cast<float>(std::uint32_t{1}), " 1.401298E-45 "},  // 1.40129846...e-45
      {1.17549435e-38f, " 1.175494E-38 "},
      {123.456f, " 123.456 "},  // 123.456001281...
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(number_text(c.value), c.text);
  }
}

// A remainder of exactly half a unit of the seventh digit rounds up (not to
// even): whole numbers of eight digits ending in 5 are exact floats.
TEST(NumberForm, ExactHalvesRoundUp) {
  EXPECT_EQ(number_text(12345675.0f), " 1.234568E+07 ");
  EXPECT_EQ(number_text(12345665.0f), " 1.234567E+07 ");  // half up, where even would keep 6
  EXPECT_EQ(number_text(16777215.0f), " 1.677722E+07 ");  // 2^24 - 1
  // 0.03125 * 5 = 0.15625 is exact: fewer than 7 digits, no rounding.
  EXPECT_EQ(number_text(0.15625f), " .15625 ");
}

std::vector<float> floats_around(float value, int steps) {
  std::vector<float> values{value};
  float below = value, above = value;
  for (int i = 0; i < steps; ++i) {
    below = std::nextafter(below, 0.0f);
    above = std::nextafter(above, std::numeric_limits<float>::infinity());
    values.push_back(below);
    if (!std::isinf(above)) values.push_back(above);
  }
  return values;
}

// The floats where the form is easiest to get wrong, and a spread over all.
std::vector<float> hard_floats() {
  std::vector<float> values{0.0f, 0x1.fffffep127f, 0x1p-126f, 0x1p-149f, 0x1.fffffcp-127f};
  // Exact halves of the seventh digit: n * 2^-k with n odd has the digits of
  // n * 5^k, which end in 5; those with eight digits are ties.
  for (int k = 1; k <= 11; ++k) {
    const double five_power = std::pow(5.0, k);
    long first = static_cast<long>(std::ceil(1e7 / five_power)) | 1;
    const long last = std::min(static_cast<long>((1e8 - 1) / five_power), (1L << 24) - 1);
    const long step = std::max(2L, ((last - first) / 3000) & ~1L);
    for (long n = first; n <= last; n += step)
      values.push_back(std::ldexp(static_cast<float>(n), -k));
    values.push_back(std::ldexp(static_cast<float>(last % 2 == 0 ? last - 1 : last), -k));
  }
  for (long n = 10000005; n < (1L << 24); n += 970) values.push_back(static_cast<float>(n));
  // The nearest floats to the powers of ten and to the values where the form
  // carries into a new digit or changes layout, with their neighbours.
  for (int n = -45; n <= 38; ++n) {
    for (const char* mantissa : {"1", "9.9999995", "9.999999", "1.0000005", "5", "9.5"}) {
      const float near =
          std::strtof((std::string(mantissa) + "e" + std::to_string(n)).c_str(), nullptr);
      if (near == 0.0f || std::isinf(near)) continue;
      for (const float f : floats_around(near, 3)) values.push_back(f);
    }
  }
  // Subnormals, at both ends of their range.
  for (std::uint32_t bits = 1; bits <= 3000; ++bits) {
    values.push_back(std::bit_cast<float>(bits));
    values.push_back(std::bit_cast<float>(0x800000 - bits));
  }
  // Every whole number of the game's range, and every binade with mantissas
  // from its first to its last.
  for (int n = 0; n <= 70000; ++n) values.push_back(static_cast<float>(n));
  for (std::uint32_t biased = 0; biased <= 254; ++biased) {
    for (std::uint32_t mantissa = 0; mantissa <= 0x7FFFFF; mantissa += 0x7FFFFF / 40) {
      values.push_back(std::bit_cast<float>(biased << 23 | mantissa));
    }
    values.push_back(std::bit_cast<float>(biased << 23 | 0x7FFFFF));
  }
  for (std::uint32_t bits = 0; bits < 0x7F800000; bits += 40009) {
    values.push_back(std::bit_cast<float>(bits));
  }
  return values;
}

// The number text of every hard float against the exact reference; the
// general road of the digits gives the same for every value, the whole
// numbers below 10^7 included, for which the number text takes their own
// digits instead.
TEST(NumberForm, MatchesTheExactExpansionRoundedHalfUp) {
  int failures = 0;
  for (const float magnitude : hard_floats()) {
    for (const float value : {magnitude, -magnitude}) {
      const std::string expected = testing::exact_number_text(value);
      char digits[longest_number_text];
      const std::string general =
          expected.substr(0, 1) + std::string(digits, write_form_digits(value, digits)) + " ";
      for (const std::string& got : {number_text(value), general}) {
        if (got != expected && ++failures <= 20) {
          ADD_FAILURE() << testing::describe(value) << ": \"" << got << "\", expected \""
                        << expected << "\"";
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// The whole numbers the number text writes as their own digits, each
// against the general road: all up to 70000, then a spread to 10^7 and the
// last ones below it.
TEST(NumberForm, WholeNumbersTakeTheGeneralRoadsDigits) {
  std::vector<std::uint32_t> wholes;
  for (std::uint32_t n = 0; n <= 70000; ++n) wholes.push_back(n);
  for (std::uint32_t n = 70001; n < 10000000; n += 997) wholes.push_back(n);
  for (std::uint32_t n = 9999990; n < 10000000; ++n) wholes.push_back(n);
  int failures = 0;
  for (const std::uint32_t n : wholes) {
    for (const float value : {static_cast<float>(n), -static_cast<float>(n)}) {
      char digits[longest_number_text];
      const std::string general(digits, write_form_digits(value, digits));
      const std::string text = number_text(value);
      if (text.substr(1, text.size() - 2) != general && ++failures <= 20) {
        ADD_FAILURE() << n << ": \"" << text << "\", the general road \"" << general << "\"";
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

#if KORVALE_FLOAT_TO_CHARS
// The two sources of exact digits agree on every hard float, so that a
// build that has only printf's writes the same numbers.
TEST(NumberForm, BothDigitSourcesGiveTheSameDigits) {
  int failures = 0;
  for (const float value : hard_floats()) {
    const ExactDigits by_to_chars = exact_digits(value, DigitSource::to_chars);
    const ExactDigits by_printf = exact_digits(value, DigitSource::printf);
    const std::string a(by_to_chars.digits.data(), static_cast<std::size_t>(by_to_chars.count));
    const std::string b(by_printf.digits.data(), static_cast<std::size_t>(by_printf.count));
    if ((a != b || by_to_chars.last_power != by_printf.last_power) && ++failures <= 20) {
      ADD_FAILURE() << testing::describe(value) << ": " << a << "e" << by_to_chars.last_power
                    << " by to_chars, " << b << "e" << by_printf.last_power << " by printf";
    }
  }
  EXPECT_EQ(failures, 0);
}
#endif

}  // namespace
}  // namespace korvale
