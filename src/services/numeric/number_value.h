// Numeric reading: the value of the number at the start of a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvale {

// The value of the number that starts `text` (after blanks), as a double:
// a decimal number (sign, digits with one point, exponent letter E or D, blanks
// skipped inside), or a radix number (&H, &O, &), with an optional type suffix
// # ! % &. A text that does not begin with a number gives +0.
// Raises "Overflow" beyond the double range and "Type mismatch" for a % or &
// suffix that the number does not meet.
double number_value(std::string_view text);

// The two halves of number_value, apart for testing: the scan takes the
// syntax of a number (blanks, sign, digits, point, exponent, radix prefix,
// suffix) and computes nothing inexact; decimal_magnitude then computes
// digits * 10^scale.

// What the scan found at the start of a text.
struct NumberScan {
  bool radix = false;         // &H, &O or &; otherwise decimal
  bool negative = false;      // a "-" sign
  bool has_digit = false;     // at least one digit of the number's radix
  bool has_point = false;     // decimal: a "." in the mantissa
  bool has_exponent = false;  // decimal: an exponent letter E or D
  // Decimal: the first 18 significant digits as an 18-digit integer (0 when
  // the mantissa has no non-zero digit) and the power of ten it is scaled
  // by, limited to -346..314.
  std::uint64_t digits = 0;
  int scale = 0;
  // Radix: the 32-bit pattern, the "-" already applied modulo 2^32.
  std::uint32_t pattern = 0;
  char suffix = 0;      // '#', '!', '%' or '&' when one belongs to the number
  std::size_t end = 0;  // index just after the number's last character
};

// The scan of a number: syntax only.
NumberScan scan_number(std::string_view text);

// The magnitude digits * 10^scale of a decimal number: digits
// is below 10^18, scale within -346..314. Raises "Overflow" past the double
// range; tiny values become subnormal or +0.
double decimal_magnitude(std::uint64_t digits, int scale);

}  // namespace korvale
