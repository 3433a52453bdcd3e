// A single-precision real in its printed form.
#pragma once

#include <array>
#include <cstddef>
#include <version>

// Whether the standard library writes a float in scientific notation with a
// given number of digits through std::to_chars (some libraries have only the
// whole-number overloads). The one choice of the source of exact digits.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define KORVALE_FLOAT_TO_CHARS 1
#else
#define KORVALE_FLOAT_TO_CHARS 0
#endif

namespace korvale {

// The longest number text: a sign, seven digits, the point, "E+38" and the
// blank.
inline constexpr std::size_t longest_number_text = 14;

// The whole number text of `value` written at `out`, which has room for
// longest_number_text characters; gives its length. The text: a minus sign
// for a negative value, a blank for any other (zero included), the digits of
// the number form, and one blank. The digits are the value cut to 7
// significant digits, rounding half up, trailing zeros dropped; fixed form
// when the power of ten e of the last digit has |e| <= 7 and digits + e <= 7
// (".5", "64", "1000000", ".0000001"), otherwise the exponent form ("1E+07",
// "1.234568E+08", "1E-08").
std::size_t write_number_text(float value, char* out);

// The parts of the form, for the tests that hold them to each other.

// The exact decimal expansion of a float magnitude: its digits without
// leading or trailing zeros (at most 112, a subnormal's), and the power of
// ten of the last one. Zero, and an infinity or not-a-number, which the game
// never makes, are the one digit 0 at the power 0.
struct ExactDigits {
  std::array<char, 120> digits{};
  int count = 0;
  int last_power = 0;
};

// Where the exact digits come from: both write a float in scientific
// notation with as many digits as asked for, which is exact once they reach
// its last digit.
enum class DigitSource {
#if KORVALE_FLOAT_TO_CHARS
  to_chars,  // std::to_chars with std::chars_format::scientific
#endif
  printf,  // std::snprintf with "%.*e"
};

// The source the number form takes.
#if KORVALE_FLOAT_TO_CHARS
inline constexpr DigitSource form_digit_source = DigitSource::to_chars;
#else
inline constexpr DigitSource form_digit_source = DigitSource::printf;
#endif

// The exact digits of the magnitude of `value`, from `source`.
ExactDigits exact_digits(float value, DigitSource source);

// The digits of the number form of `value` at `out` (room for
// longest_number_text characters), by the general road: the exact digits,
// cut to seven, laid out in the fixed or the exponent form. The number text
// takes it for every value but the whole numbers below 10^7, whose own
// digits are their form.
std::size_t write_form_digits(float value, char* out);

}  // namespace korvale
