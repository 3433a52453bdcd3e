// A single-precision real in its printed form.
#pragma once

#include <cstddef>
#include <string>

namespace korvale {

// The digits of the number form of `value`, without the sign character and
// the trailing blank: the value cut to 7 significant digits, rounding half up,
// trailing zeros dropped; fixed form when the power of ten e of the last digit
// has |e| <= 7 and digits + e <= 7 (".5", "64", "1000000", ".0000001"),
// otherwise the exponent form ("1E+07", "1.234568E+08", "1E-08").
std::string number_digits(float value);

// The whole number text: a minus sign for a negative value, a blank for any
// other (zero included), the digits, and one blank.
std::string number_text(float value);

// The longest number text: a sign, seven digits, the point, "E+38" and the
// blank.
inline constexpr std::size_t longest_number_text = 14;

// The number text of `value` written at `out`, which has room for
// longest_number_text characters; gives its length. number_text without a
// string, for the printing of a number.
std::size_t write_number_text(float value, char* out);

}  // namespace korvale
