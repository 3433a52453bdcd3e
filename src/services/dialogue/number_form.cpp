#include "services/dialogue/number_form.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace korvale {

namespace {

// A whole number in base 10^9 limbs, lowest first, for the exact decimal
// expansion of a float: |value| = m * 2^k is (m * 2^k) * 10^0 for k >= 0 and
// (m * 5^-k) * 10^k for k < 0.
class Decimal {
 public:
  explicit Decimal(std::uint32_t value) : limbs_{value % base, value / base} {}

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % base);
      carry = product / base;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % base));
      carry /= base;
    }
  }

  // The decimal digits, most significant first, without leading zeros.
  std::string digits() const {
    std::string text;
    for (auto limb = limbs_.rbegin(); limb != limbs_.rend(); ++limb) {
      std::string part = std::to_string(*limb);
      if (!text.empty()) part.insert(0, 9 - part.size(), '0');
      if (!text.empty() || *limb != 0) text += part;
    }
    return text.empty() ? "0" : text;
  }

 private:
  static constexpr std::uint32_t base = 1000000000;
  std::vector<std::uint32_t> limbs_;
};

constexpr std::size_t significant_digits = 7;

}  // namespace

std::string number_digits(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t mantissa = bits & 0x7FFFFF;
  if (biased == 0 && mantissa == 0) return "0";
  // The game's values are finite; an infinity or not-a-number has no form.
  if (biased == 0xFF) return "0";
  if (biased != 0) mantissa |= 0x800000;
  const int binary_exponent = (biased == 0 ? 1 : biased) - 127 - 23;

  Decimal whole(mantissa);
  int e = 0;  // the power of ten of the last digit
  for (int i = 0; i < std::abs(binary_exponent); ++i) whole.multiply(binary_exponent > 0 ? 2 : 5);
  if (binary_exponent < 0) e = binary_exponent;
  std::string digits = whole.digits();

  // Cut to seven significant digits, a remainder of half a unit or more
  // rounding the seventh up.
  if (digits.size() > significant_digits) {
    const bool round_up = digits[significant_digits] >= '5';
    e += static_cast<int>(digits.size() - significant_digits);
    digits.resize(significant_digits);
    if (round_up) {
      std::size_t i = significant_digits;
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++e;
      } else {
        ++digits[i - 1];
      }
    }
  }
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++e;
  }

  const int k = static_cast<int>(digits.size());
  std::string text;
  if (std::abs(e) <= 7 && k + e <= 7) {
    if (e >= 0) {
      text = digits;
      text.append(static_cast<std::size_t>(e), '0');
    } else if (k + e > 0) {
      text = digits;
      text.insert(static_cast<std::size_t>(k + e), 1, '.');
    } else {
      text.assign(1, '.');
      text.append(static_cast<std::size_t>(-(k + e)), '0');
      text.append(digits);
    }
    return text;
  }
  const int x = e + k - 1;
  text = digits;
  if (k > 1) text.insert(1, 1, '.');
  text += x < 0 ? "E-" : "E+";
  const int magnitude = std::abs(x);
  text += static_cast<char>('0' + magnitude / 10);
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

std::string number_text(float value) {
  std::string text(1, value < 0 ? '-' : ' ');
  text += number_digits(value);
  text += ' ';
  return text;
}

}  // namespace korvale
