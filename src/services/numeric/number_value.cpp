#include "services/numeric/number_value.h"

#include <algorithm>
#include <cmath>

#include "services/ending/run_ending.h"
#include "services/numeric/extended.h"
#include "services/numeric/powers_of_ten.h"

namespace korvale {

namespace {

constexpr std::size_t longest_number = 255;  // characters that can belong to a number
constexpr int significant_digits = 18;       // the digits a decimal number keeps
constexpr int exponent_cap = 32767;
constexpr int min_scale = -346;
constexpr int max_scale = 314;

// The blanks before a number; a decimal number skips carriage returns as
// well, anywhere in it, and a radix number skips no blank at all.
bool is_start_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool is_blank(char c) {
  return is_start_blank(c) || c == '\r';
}
bool is_decimal_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_sign(char c) {
  return c == '+' || c == '-';
}
bool is_exponent_letter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}
bool is_suffix(char c) {
  return c == '#' || c == '!' || c == '%' || c == '&';
}

// The value of c as a digit of `radix` (8 or 16), or -1.
int radix_digit(char c, int radix) {
  int digit = -1;
  if (c >= '0' && c <= '9') digit = c - '0';
  if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
  return digit < radix ? digit : -1;
}

// The characters that can belong to a number whose counted characters start
// at `first`: at most 255 of them, and never past the end of the text. The
// type suffix belongs to the number, so it too must stand inside them.
class Cursor {
 public:
  Cursor(std::string_view text, std::size_t first)
      : text_(text.substr(0, std::min(text.size(), first + longest_number))),
        at_(first),
        end_(first) {}

  bool done() const { return at_ >= text_.size(); }
  char peek() const { return text_[at_]; }
  // The character at the cursor belongs to the number.
  void take() { end_ = ++at_; }
  void skip_blanks() {
    while (!done() && is_blank(peek())) ++at_;
  }
  std::size_t end() const { return end_; }

 private:
  std::string_view text_;
  std::size_t at_;
  std::size_t end_;
};

void take_suffix(Cursor& cursor, NumberScan& scan) {
  if (!cursor.done() && is_suffix(cursor.peek())) {
    scan.suffix = cursor.peek();
    cursor.take();
  }
}

// What the mantissa of a decimal number holds besides its digits: how many
// significant digits it has (the first non-zero digit and every digit after
// it), how many digits stand before the point, and how many zeros before the
// first non-zero digit.
struct Mantissa {
  int significant = 0;
  int before_point = 0;
  int leading_zeros = 0;
  bool ended_at_second_point = false;  // a second point ended the number
};

// The mantissa: digits with at most one point. Its first 18 significant
// digits go into scan.digits; the ones after them are dropped, not rounded.
// A second point belongs to the number and ends it when no digit came
// before it; after a digit it is not part of the number.
Mantissa scan_mantissa(Cursor& cursor, NumberScan& scan) {
  Mantissa mantissa;
  for (;;) {
    cursor.skip_blanks();
    if (cursor.done()) break;
    const char c = cursor.peek();
    if (is_decimal_digit(c)) {
      scan.has_digit = true;
      if (!scan.has_point) ++mantissa.before_point;
      if (mantissa.significant == 0 && c == '0') {
        ++mantissa.leading_zeros;
      } else {
        if (mantissa.significant < significant_digits) {
          scan.digits = scan.digits * 10 + static_cast<std::uint64_t>(c - '0');
        }
        ++mantissa.significant;
      }
    } else if (c == '.' && !scan.has_point) {
      scan.has_point = true;
    } else if (c == '.' && !scan.has_digit) {
      mantissa.ended_at_second_point = true;
    } else {
      break;
    }
    cursor.take();
    if (mantissa.ended_at_second_point) break;
  }
  return mantissa;
}

// The exponent: a letter E or D, an optional sign, digits; its size is held
// at 32767. Without the letter it is 0.
int scan_exponent(Cursor& cursor, NumberScan& scan) {
  if (cursor.done() || !is_exponent_letter(cursor.peek())) return 0;
  scan.has_exponent = true;
  cursor.take();
  cursor.skip_blanks();
  bool negative = false;
  if (!cursor.done() && is_sign(cursor.peek())) {
    negative = cursor.peek() == '-';
    cursor.take();
  }
  int exponent = 0;
  for (;;) {
    cursor.skip_blanks();
    if (cursor.done() || !is_decimal_digit(cursor.peek())) break;
    exponent = std::min(exponent * 10 + (cursor.peek() - '0'), exponent_cap);
    cursor.take();
  }
  return negative ? -exponent : exponent;
}

// A decimal number from `first`; blanks are skipped everywhere, never ending
// it. Its value is scan.digits (padded to 18 digits) times 10^scan.scale.
NumberScan scan_decimal(std::string_view text, std::size_t first) {
  NumberScan scan;
  Cursor cursor(text, first);
  cursor.skip_blanks();
  if (!cursor.done() && is_sign(cursor.peek())) {
    scan.negative = cursor.peek() == '-';
    cursor.take();
  }
  const Mantissa mantissa = scan_mantissa(cursor, scan);
  const int exponent = mantissa.ended_at_second_point ? 0 : scan_exponent(cursor, scan);
  if (mantissa.significant > 0) {
    for (int filled = mantissa.significant; filled < significant_digits; ++filled) {
      scan.digits *= 10;
    }
    scan.scale =
        std::clamp(exponent + mantissa.before_point - mantissa.leading_zeros - significant_digits,
                   min_scale, max_scale);
  }
  cursor.skip_blanks();  // the suffix is the first non-blank character after
  take_suffix(cursor, scan);
  scan.end = cursor.end();
  return scan;
}

// A radix number for the "&" at `prefix`. No blank is skipped.
NumberScan scan_radix(std::string_view text, std::size_t prefix) {
  NumberScan scan;
  scan.radix = true;
  int radix = 8;
  std::size_t first = prefix + 1;
  if (first < text.size()) {
    const char letter = text[first];
    if (letter == 'H' || letter == 'h') radix = 16;
    if (radix == 16 || letter == 'O' || letter == 'o') ++first;
  }
  Cursor cursor(text, first);
  if (!cursor.done() && is_sign(cursor.peek())) {
    scan.negative = cursor.peek() == '-';
    cursor.take();
  }
  std::uint64_t value = 0;
  while (!cursor.done()) {
    const int digit = radix_digit(cursor.peek(), radix);
    if (digit < 0) break;
    const std::uint64_t next =
        value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // A digit that would take the value to 2^32 or more ends the number;
    // the value is that of the digits before it.
    if (next > 0xFFFFFFFFu) break;
    value = next;
    scan.has_digit = true;
    cursor.take();
  }
  scan.pattern = static_cast<std::uint32_t>(value);
  if (scan.negative) scan.pattern = 0u - scan.pattern;
  take_suffix(cursor, scan);
  scan.end = cursor.end();
  return scan;
}

// The value of a radix number: the pattern as a signed 32-bit integer, or as a signed
// 16-bit one when it lies in 0..65535 and the suffix is not "&".
double radix_value(const NumberScan& scan) {
  if (scan.pattern <= 0xFFFFu && scan.suffix != '&') {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(scan.pattern));
  }
  return static_cast<std::int32_t>(scan.pattern);
}

// The type suffixes "%" and "&": only a whole number in the suffix's range.
void check_suffix(const NumberScan& scan, double value) {
  if (scan.suffix != '%' && scan.suffix != '&') return;
  const bool integer_form = scan.has_digit && !scan.has_point && !scan.has_exponent;
  if (scan.suffix == '%') {
    if (!integer_form || value != std::floor(value) || value < -32768.0 || value > 32767.0) {
      raise_error(error::type_mismatch, place::percent_mismatch);
    }
  } else if (!integer_form || value < -2147483648.0 || value > 2147483647.0) {
    raise_error(error::type_mismatch, place::ampersand_mismatch);
  }
}

}  // namespace

NumberScan scan_number(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && is_start_blank(text[first])) ++first;
  if (first < text.size() && text[first] == '&') return scan_radix(text, first);
  return scan_decimal(text, first);
}

double decimal_magnitude(std::uint64_t digits, int scale) {
  // The digits times, for each non-zero octal digit d of the scale's size
  // from the lowest, the table's 10^d, 10^(8d) and 10^(64d) (or their
  // reciprocals for a negative scale), each product rounded to 64 bits.
  const auto& table = scale < 0 ? reciprocal_powers_of_ten : powers_of_ten;
  const unsigned magnitude = static_cast<unsigned>(scale < 0 ? -scale : scale);
  Extended product = extended_from_integer(digits);
  for (unsigned place = 0; place < 3; ++place) {
    const unsigned digit = (magnitude >> (3 * place)) & 7u;
    if (digit != 0) product = multiply(product, table[7 * place + digit - 1]);
  }
  if (exceeds_double_range(product)) {
    raise_error(error::overflow, place::number_overflow);
  }
  return to_double(product);
}

double number_value(std::string_view text) {
  const NumberScan scan = scan_number(text);
  double value = 0.0;
  if (scan.radix) {
    value = radix_value(scan);
  } else if (scan.digits != 0) {
    // The value is computed before the suffix is judged: a number past the
    // double range raises "Overflow" whatever its suffix.
    value = decimal_magnitude(scan.digits, scan.scale);
    if (scan.negative) value = -value;  // a value that became 0 keeps the sign: -0
  }
  check_suffix(scan, value);
  return value;
}

}  // namespace korvale
