#include "services/dialogue/number_form.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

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

}  // namespace
}  // namespace korvale
