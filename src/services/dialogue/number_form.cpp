#include "services/dialogue/number_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "services/charset/digits.h"
#include "services/numeric/bit_cast.h"

namespace korvale {

namespace {

constexpr int significant_digits = 7;

// The digits of the form: one to seven, the last not zero (zero itself is
// the one digit 0), and the power of ten of the last one.
struct FormDigits {
  std::array<char, significant_digits> digits{};
  int count = 0;
  int last_power = 0;
};

// Writes `magnitude` at `text` in scientific notation, "d.ddd...de+xx", with
// `decimals` digits after the point, from `source`; gives the end.
char* write_scientific(float magnitude, int decimals, char* text, std::size_t room,
                       DigitSource source) {
  switch (source) {
#if KORVALE_FLOAT_TO_CHARS
    case DigitSource::to_chars:
      return std::to_chars(text, text + room, magnitude, std::chars_format::scientific, decimals)
          .ptr;
#endif
    case DigitSource::printf:
      break;
  }
  const int length = std::snprintf(text, room, "%.*e", decimals, static_cast<double>(magnitude));
  return text + length;
}

// The first seven exact digits (all of them, if fewer) and the power of ten
// of the last one kept.
FormDigits cut_to_seven_digits(const ExactDigits& exact) {
  FormDigits form;
  form.count = std::min(exact.count, significant_digits);
  std::memcpy(form.digits.data(), exact.digits.data(), static_cast<std::size_t>(form.count));
  form.last_power = exact.last_power + (exact.count - form.count);
  return form;
}

// Adds one unit of the last digit, the carry running through the nines;
// seven nines become 1 at one power of ten past the first digit.
void round_up(FormDigits& form) {
  int i = form.count;
  while (i > 0 && form.digits[static_cast<std::size_t>(i - 1)] == '9') {
    form.digits[static_cast<std::size_t>(--i)] = '0';
  }
  if (i > 0) {
    ++form.digits[static_cast<std::size_t>(i - 1)];
    return;
  }
  form.digits[0] = '1';
  form.last_power += form.count;
  form.count = 1;
}

// The form's digits of an exact expansion: cut to seven, a remainder of half
// a unit of the seventh or more rounding it up (the first digit past the
// seventh tells which), trailing zeros dropped.
FormDigits form_digits(const ExactDigits& exact) {
  FormDigits form = cut_to_seven_digits(exact);
  if (exact.count > significant_digits && exact.digits[significant_digits] >= '5') {
    round_up(form);
  }
  while (form.count > 1 && form.digits[static_cast<std::size_t>(form.count - 1)] == '0') {
    --form.count;
    ++form.last_power;
  }
  return form;
}

// Whether the digits take the fixed form: the last digit's power |e| <= 7
// and digits + e <= 7.
bool takes_fixed_form(const FormDigits& form) {
  return std::abs(form.last_power) <= 7 && form.count + form.last_power <= significant_digits;
}

char* write_zeros(char* at, int count) {
  std::memset(at, '0', static_cast<std::size_t>(count));
  return at + count;
}

char* write_run(char* at, const char* digits, int count) {
  std::memcpy(at, digits, static_cast<std::size_t>(count));
  return at + count;
}

// The fixed form: the digits and e zeros for e >= 0; else the point inside
// the digits, or before -(digits + e) zeros and the digits (no zero stands
// before the point).
char* write_fixed_form(const FormDigits& form, char* at) {
  const char* const digits = form.digits.data();
  const int before_point = form.count + form.last_power;
  if (form.last_power >= 0) return write_zeros(write_run(at, digits, form.count), form.last_power);
  if (before_point > 0) {
    at = write_run(at, digits, before_point);
    *at++ = '.';
    return write_run(at, digits + before_point, -form.last_power);
  }
  *at++ = '.';
  return write_run(write_zeros(at, -before_point), digits, form.count);
}

// The exponent form: the first digit; the point and the others if there are
// more; E, the sign of the first digit's power and two digits of it.
char* write_exponent_form(const FormDigits& form, char* at) {
  *at++ = form.digits[0];
  if (form.count > 1) {
    *at++ = '.';
    at = write_run(at, form.digits.data() + 1, form.count - 1);
  }
  const int power = form.last_power + form.count - 1;
  *at++ = 'E';
  *at++ = power < 0 ? '-' : '+';
  return at + write_digits<10>(static_cast<std::uint32_t>(std::abs(power)), 2, at);
}

}  // namespace

ExactDigits exact_digits(float value, DigitSource source) {
  ExactDigits exact;
  exact.digits[0] = '0';
  exact.count = 1;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value) & 0x7FFFFFFF;
  const int biased = static_cast<int>(bits >> 23);
  if (bits == 0 || biased == 0xFF) return exact;
  const float magnitude = std::bit_cast<float>(bits);
  // magnitude = m * 2^k. Its last digit is at 10^0 for k >= 0, at 10^k for
  // k < 0 (m * 2^k = m * 5^-k * 10^k); its first is at 10^x with x below
  // n * log10(2), as the magnitude is below 2^n, n = bits of m + k (78913 /
  // 2^18 is log10(2) to six digits, the + 1 covers the rest). Digits from
  // that bound down to the last are all of them; one too many only adds a
  // zero at the end.
  const std::uint32_t m = biased == 0 ? bits : (bits & 0x7FFFFF) | 0x800000;
  const int k = (biased == 0 ? 1 : biased) - 127 - 23;
  const int n = static_cast<int>(std::bit_width(m)) + k;
  const int first_power_bound = ((n * 78913) >> 18) + 1;
  const int last_power = std::min(k, 0);
  char text[160];
  const char* const end =
      write_scientific(magnitude, first_power_bound - last_power - 1, text, sizeof text, source);
  // "d.ddd...de+xx": the digits, then the power of ten of the first one.
  const char* const exponent_mark =
      static_cast<const char*>(std::memchr(text, 'e', static_cast<std::size_t>(end - text)));
  int count = 0;
  for (const char* c = text; c < exponent_mark; ++c) {
    if (*c != '.') exact.digits[static_cast<std::size_t>(count++)] = *c;
  }
  int first_power = 0;
  std::from_chars(exponent_mark + (exponent_mark[1] == '+' ? 2 : 1), end, first_power);
  exact.count = count;
  exact.last_power = first_power - (count - 1);
  while (exact.count > 1 && exact.digits[static_cast<std::size_t>(exact.count - 1)] == '0') {
    --exact.count;
    ++exact.last_power;
  }
  return exact;
}

std::size_t write_form_digits(float value, char* out) {
  const FormDigits form = form_digits(exact_digits(value, form_digit_source));
  char* const end =
      takes_fixed_form(form) ? write_fixed_form(form, out) : write_exponent_form(form, out);
  return static_cast<std::size_t>(end - out);
}

std::size_t write_number_text(float value, char* out) {
  out[0] = value < 0 ? '-' : ' ';
  std::size_t length = 1;
  // A whole number below 10^7, every number the game prints among them, is
  // its own form: its digits, at most seven, without a point.
  const float magnitude = std::fabs(value);
  // (The cast is made only below 10^7, where it is defined.)
  const bool whole =
      magnitude < 1e7f && static_cast<float>(static_cast<std::uint32_t>(magnitude)) == magnitude;
  if (whole) {
    length += write_digits<10>(static_cast<std::uint32_t>(magnitude), out + 1);
  } else {
    length += write_form_digits(value, out + 1);
  }
  out[length] = ' ';
  return length + 1;
}

}  // namespace korvale
