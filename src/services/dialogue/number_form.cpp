#include "services/dialogue/number_form.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "services/numeric/bit_cast.h"

namespace korvale {

namespace {

constexpr int significant_digits = 7;

// The exact decimal expansion of a finite, non-zero magnitude: its digits
// without leading or trailing zeros, and the power of ten of the last one.
// A float m * 2^k has at most 112 significant digits (the subnormals), so
// scientific notation with enough precision writes it out exactly.
struct Expansion {
  char digits[128];
  int count = 0;
  int last_power = 0;
};

void expand(std::uint32_t significand, int binary_exponent, float magnitude, Expansion& out) {
  // A whole number below 2^64 is written as one.
  const int low_zeros = std::countr_zero(significand);
  if (binary_exponent >= -low_zeros && binary_exponent <= 40) {
    const std::uint64_t whole = binary_exponent >= 0
                                    ? std::uint64_t{significand} << binary_exponent
                                    : std::uint64_t{significand} >> -binary_exponent;
    out.count =
        static_cast<int>(std::to_chars(out.digits, out.digits + 20, whole).ptr - out.digits);
    out.last_power = 0;
  } else {
    // The last digit of m * 2^k is at 10^0 for k >= 0, at 10^k for k < 0
    // (m * 2^k = m * 5^-k * 10^k); the first is at 10^x with x below
    // bits * log10(2), as the value is below 2^bits (78913 / 2^18 is
    // log10(2) to six digits, the + 1 covers the rest). A bound one too
    // high only adds a zero at the end.
    const int bits = static_cast<int>(std::bit_width(significand)) + binary_exponent;
    const int first_power_bound = ((bits * 78913) >> 18) + 1;
    const int last_power = binary_exponent < 0 ? binary_exponent : 0;
    char text[160];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                      first_power_bound - last_power);
    // "d.ddd...de+xx": the digits, then the power of ten of the first one.
    const char* exponent_mark = static_cast<const char*>(
        std::memchr(text, 'e', static_cast<std::size_t>(written.ptr - text)));
    out.digits[0] = text[0];
    int count = 1;
    for (const char* c = text + 2; c < exponent_mark; ++c) out.digits[count++] = *c;
    int first_power = 0;
    std::from_chars(exponent_mark + (exponent_mark[1] == '+' ? 2 : 1), written.ptr, first_power);
    out.count = count;
    out.last_power = first_power - (count - 1);
  }
  while (out.count > 1 && out.digits[out.count - 1] == '0') {
    --out.count;
    ++out.last_power;
  }
}

// Writes the digits of the number form of `value` at `out` and gives their
// number. Kept out of line, so that the printing of a board's small whole
// numbers, which write_number_text does itself, carries none of its frame.
[[gnu::noinline]] std::size_t write_digits(float value, char* out) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t significand = bits & 0x7FFFFF;
  // The game's values are finite; an infinity or not-a-number has no form.
  if ((biased == 0 && significand == 0) || biased == 0xFF) {
    out[0] = '0';
    return 1;
  }
  // A whole number of up to seven digits, the board's numbers among them, is
  // its own form.
  const float magnitude = std::bit_cast<float>(bits & 0x7FFFFFFF);
  if (magnitude < 1e7f) {
    const auto whole = static_cast<std::uint32_t>(magnitude);
    if (static_cast<float>(whole) == magnitude) {
      return static_cast<std::size_t>(std::to_chars(out, out + 7, whole).ptr - out);
    }
  }
  if (biased != 0) significand |= 0x800000;
  const int binary_exponent = (biased == 0 ? 1 : biased) - 127 - 23;
  Expansion exact;
  expand(significand, binary_exponent, magnitude, exact);
  char* const digits = exact.digits;
  int k = exact.count;
  int e = exact.last_power;  // the power of ten of the last digit

  // Cut to seven significant digits, a remainder of half a unit or more
  // rounding the seventh up; the exact digits past the seventh tell which.
  if (k > significant_digits) {
    const bool round_up = digits[significant_digits] >= '5';
    e += k - significant_digits;
    k = significant_digits;
    if (round_up) {
      int i = k;
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) {
        // Seven nines rounding up: 1000000, one power of ten higher.
        digits[0] = '1';
        ++e;
      } else {
        ++digits[i - 1];
      }
    }
    while (k > 1 && digits[k - 1] == '0') {
      --k;
      ++e;
    }
  }

  char* at = out;
  if (std::abs(e) <= 7 && k + e <= 7) {
    if (e >= 0) {
      std::memcpy(at, digits, static_cast<std::size_t>(k));
      at += k;
      std::memset(at, '0', static_cast<std::size_t>(e));
      at += e;
    } else if (k + e > 0) {
      std::memcpy(at, digits, static_cast<std::size_t>(k + e));
      at += k + e;
      *at++ = '.';
      std::memcpy(at, digits + k + e, static_cast<std::size_t>(-e));
      at += -e;
    } else {
      *at++ = '.';
      std::memset(at, '0', static_cast<std::size_t>(-(k + e)));
      at += -(k + e);
      std::memcpy(at, digits, static_cast<std::size_t>(k));
      at += k;
    }
    return static_cast<std::size_t>(at - out);
  }
  const int x = e + k - 1;
  *at++ = digits[0];
  if (k > 1) {
    *at++ = '.';
    std::memcpy(at, digits + 1, static_cast<std::size_t>(k - 1));
    at += k - 1;
  }
  *at++ = 'E';
  *at++ = x < 0 ? '-' : '+';
  const int power = std::abs(x);
  *at++ = static_cast<char>('0' + power / 10);
  *at++ = static_cast<char>('0' + power % 10);
  return static_cast<std::size_t>(at - out);
}

}  // namespace

std::string number_digits(float value) {
  char text[longest_number_text];
  return std::string(text, write_digits(value, text));
}

std::size_t write_number_text(float value, char* out) {
  out[0] = value < 0 ? '-' : ' ';
  // A whole number of one or two digits (the rows and counts of the board)
  // is written straight away: its digits are its form.
  const float magnitude = std::fabs(value);
  if (magnitude >= 1 && magnitude < 100) {
    const auto whole = static_cast<unsigned>(magnitude);
    if (static_cast<float>(whole) == magnitude) {
      std::size_t length = 1;
      if (whole >= 10) out[length++] = static_cast<char>('0' + whole / 10);
      out[length++] = static_cast<char>('0' + whole % 10);
      out[length++] = ' ';
      return length;
    }
  }
  const std::size_t length = 1 + write_digits(value, out + 1);
  out[length] = ' ';
  return length + 1;
}

std::string number_text(float value) {
  char text[longest_number_text];
  return std::string(text, write_number_text(value, text));
}

}  // namespace korvale
