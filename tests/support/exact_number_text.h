// The number text of a float worked out by another road, for the checks of
// the number form: MPFR writes the exact decimal expansion, the first eight
// digits give the seven of the form rounded half up, and printf lays out
// the result, "%.*f" for the fixed form and "%.*E" for the exponent form.
#pragma once

#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvale::testing {

// The whole number text: the sign character, the digits, the blank. 120
// digits hold the longest exact expansion, a subnormal's. An infinity or
// not-a-number, which has no form, is written as a zero.
inline std::string exact_number_text(float value) {
  if (value == 0.0f || !std::isfinite(value)) return value < 0 ? "-0 " : " 0 ";
  mpfr_t x;
  mpfr_init2(x, 24);
  mpfr_set_flt(x, std::fabs(value), MPFR_RNDN);
  mpfr_exp_t point = 0;  // |value| = 0.DIGITS * 10^point
  char* digits = mpfr_get_str(nullptr, &point, 10, 120, x, MPFR_RNDN);
  const long first_eight = std::stol(std::string(digits, 8));
  mpfr_free_str(digits);
  mpfr_clear(x);
  long kept = (first_eight + 5) / 10;  // seven digits, or 10^7 after a carry
  long power = point - 7;              // of the last kept digit
  while (kept % 10 == 0) {
    kept /= 10;
    ++power;
  }
  const int count = static_cast<int>(std::to_string(kept).size());
  const double rounded = std::stod(std::to_string(kept) + "e" + std::to_string(power));
  char text[64];
  if (std::labs(power) <= 7 && count + power <= 7) {
    std::snprintf(text, sizeof text, "%.*f", power < 0 ? static_cast<int>(-power) : 0, rounded);
  } else {
    std::snprintf(text, sizeof text, "%.*E", count - 1, rounded);
  }
  const std::string form = text[0] == '0' && text[1] == '.' ? text + 1 : text;
  return (value < 0 ? "-" : " ") + form + " ";
}

}  // namespace korvale::testing
