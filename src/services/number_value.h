// Numeric reading: the value of the number at the start of a text.
#pragma once

#include <string_view>

namespace korvale {

// The value of the number that starts `text` (after blanks), as a double:
// a decimal number (sign, digits with one point, exponent letter E or D, blanks
// skipped inside), or a radix number (&H, &O, &), with an optional type suffix
// # ! % &. A text that does not begin with a number gives +0.
// Raises "Overflow" beyond the double range and "Type mismatch" for a % or &
// suffix that the number does not meet.
double number_value(std::string_view text);

}  // namespace korvale
