// An exact model of number_value and store_single for the
// differential test, written apart from the product: the scan re-reads the
// rules on the number's characters with the blanks taken out (inside a
// decimal number they are skipped everywhere and never end it), and the value
// is done by MPFR: every factor and product correctly rounded to 64 bits,
// then one rounding to 53 (or 24) bits with emulated subnormals.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvale::testing {

// What a reading gives: error 0 and a value, or the number of the error.
struct ModelOutcome {
  int error = 0;
  double value = 0.0;
};

struct ModelScan {
  bool radix = false;
  bool negative = false;
  bool any_digit = false;
  bool point = false;
  bool exponent_letter = false;
  std::string significant;  // mantissa digits from the first non-zero one
  int before_point = 0;     // mantissa digits before the point
  int leading_zeros = 0;    // zeros before the first non-zero digit
  int exponent = 0;         // signed, its magnitude at most 32767
  std::uint32_t pattern = 0;
  char suffix = 0;
  bool whole_text = false;  // a decimal number without suffix that is all of the text
};

inline bool model_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline ModelScan model_scan(std::string_view text) {
  ModelScan scan;
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n'))
    ++start;
  std::string chars;  // the characters that can belong to the number
  const auto is_suffix = [](int c) { return c == '#' || c == '!' || c == '%' || c == '&'; };

  if (start < text.size() && text[start] == '&') {
    scan.radix = true;
    std::size_t first = start + 1;
    unsigned base = 8;
    if (first < text.size() && (text[first] == 'H' || text[first] == 'h')) {
      base = 16;
      ++first;
    } else if (first < text.size() && (text[first] == 'O' || text[first] == 'o')) {
      ++first;
    }
    chars = std::string(text.substr(std::min(first, text.size()), 255));
    std::size_t j = 0;
    if (j < chars.size() && (chars[j] == '+' || chars[j] == '-')) scan.negative = chars[j++] == '-';
    std::uint64_t value = 0;
    for (; j < chars.size(); ++j) {
      const char c = chars[j];
      const std::string_view hex = "0123456789ABCDEF";
      const std::size_t digit = hex.find(static_cast<char>(c >= 'a' && c <= 'f' ? c - 32 : c));
      if (digit == std::string_view::npos || digit >= base) break;
      if (value * base + digit >= (std::uint64_t{1} << 32)) break;  // does not fit: ends here
      value = value * base + digit;
      scan.any_digit = true;
    }
    scan.pattern =
        static_cast<std::uint32_t>(scan.negative ? (std::uint64_t{1} << 32) - value : value);
    if (j < chars.size() && is_suffix(chars[j])) scan.suffix = chars[j];
    return scan;
  }

  for (std::size_t k = start; k < text.size() && k < start + 255; ++k) {
    if (!model_blank(text[k])) chars += text[k];
  }
  std::size_t j = 0;
  const auto next = [&]() -> int { return j < chars.size() ? chars[j] : -1; };
  const auto digit = [](int c) { return c >= '0' && c <= '9'; };
  if (next() == '+' || next() == '-') scan.negative = chars[j++] == '-';
  bool stopped = false;
  bool ended_at_points = false;
  while (!stopped) {
    const int c = next();
    if (digit(c)) {
      scan.any_digit = true;
      if (!scan.point) ++scan.before_point;
      if (c == '0' && scan.significant.empty())
        ++scan.leading_zeros;
      else
        scan.significant += static_cast<char>(c);
      ++j;
    } else if (c == '.' && !scan.point) {
      scan.point = true;
      ++j;
    } else if (c == '.' && !scan.any_digit) {
      ++j;  // a second point with no digit before it: the number ends, the point in it
      stopped = true;
      ended_at_points = true;
    } else {
      stopped = true;
    }
  }
  const int letter = ended_at_points ? -1 : next();
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    scan.exponent_letter = true;
    ++j;
    bool minus = false;
    if (next() == '+' || next() == '-') minus = chars[j++] == '-';
    std::string written;
    while (digit(next())) written += chars[j++];
    const std::size_t nonzero = written.find_first_not_of('0');
    if (nonzero != std::string::npos) {
      written = written.substr(nonzero);
      scan.exponent = written.size() > 5 ? 32767 : std::min(std::stoi(written), 32767);
    }
    if (minus) scan.exponent = -scan.exponent;
  }
  if (is_suffix(next())) scan.suffix = chars[j++];
  scan.whole_text = scan.suffix == 0 && j == chars.size() && start + 255 >= text.size();
  return scan;
}

class ExactModel {
 public:
  ExactModel() {
    for (int k = 0; k < 19; ++k) {
      const int n = k < 7 ? k + 1 : k < 14 ? 8 * (k - 6) : 64 * (k - 13);
      mpfr_init2(powers_[k], 64);
      mpfr_init2(reciprocals_[k], 64);
      mpfr_ui_pow_ui(powers_[k], 10, static_cast<unsigned long>(n), MPFR_RNDN);
      mpfr_t exact;
      mpfr_init2(exact, 1100);  // 10^320 needs 1064 bits
      mpfr_ui_pow_ui(exact, 10, static_cast<unsigned long>(n), MPFR_RNDN);
      mpfr_ui_div(reciprocals_[k], 1, exact, MPFR_RNDN);
      mpfr_clear(exact);
    }
    mpfr_inits2(64, product_, double_limit_, static_cast<mpfr_ptr>(nullptr));
    mpfr_init2(double_, 53);
    mpfr_init2(single_, 24);
    mpfr_set_ui_2exp(double_limit_, (1ul << 54) - 1, 970, MPFR_RNDN);  // (2 - 2^-53) * 2^1023
  }
  ExactModel(const ExactModel&) = delete;
  ExactModel& operator=(const ExactModel&) = delete;
  ~ExactModel() {
    for (int k = 0; k < 19; ++k)
      mpfr_clears(powers_[k], reciprocals_[k], static_cast<mpfr_ptr>(nullptr));
    mpfr_clears(product_, double_limit_, double_, single_, static_cast<mpfr_ptr>(nullptr));
  }

  ModelOutcome number_value(std::string_view text) {
    const ModelScan scan = model_scan(text);
    ModelOutcome outcome;
    if (scan.radix) {
      const bool short_form = scan.pattern <= 65535 && scan.suffix != '&';
      outcome.value = short_form ? static_cast<double>(static_cast<std::int16_t>(scan.pattern))
                                 : static_cast<double>(static_cast<std::int32_t>(scan.pattern));
    } else if (!scan.significant.empty()) {
      const std::string m = (scan.significant + std::string(18, '0')).substr(0, 18);
      int s = scan.exponent + scan.before_point - scan.leading_zeros - 18;
      s = s < -346 ? -346 : s > 314 ? 314 : s;
      mpfr_set_str(product_, m.c_str(), 10, MPFR_RNDN);  // below 10^18: exact in 64 bits
      const unsigned a = static_cast<unsigned>(std::abs(s));
      const unsigned places[3] = {a % 8, a / 8 % 8, a / 64};
      for (int place = 0; place < 3; ++place) {
        if (places[place] == 0) continue;
        const int k = 7 * place + static_cast<int>(places[place]) - 1;
        mpfr_mul(product_, product_, s < 0 ? reciprocals_[k] : powers_[k], MPFR_RNDN);
      }
      if (mpfr_cmpabs(product_, double_limit_) >= 0) return ModelOutcome{6, 0.0};
      outcome.value = rounded_double(product_);
      if (scan.negative) outcome.value = -outcome.value;
    }
    const bool integer_form = scan.any_digit && !scan.point && !scan.exponent_letter;
    const double v = outcome.value;
    if (scan.suffix == '%' && !(integer_form && std::trunc(v) == v && v >= -32768 && v <= 32767)) {
      return ModelOutcome{13, 0.0};
    }
    if (scan.suffix == '&' && !(integer_form && v >= -2147483648.0 && v <= 2147483647.0)) {
      return ModelOutcome{13, 0.0};
    }
    return outcome;
  }

  // The store rule: the single nearest value, with subnormals; Overflow (6) from
  // (2 - 2^-24) * 2^127 on. The float travels in `value`.
  ModelOutcome store_single(double value) {
    if (std::isnan(value) || std::fabs(value) >= 0x1.ffffffp127) return ModelOutcome{6, 0.0};
    mpfr_set_d(double_, value, MPFR_RNDN);  // exact
    // The smallest subnormal single is 0.5 * 2^-148.
    round_in_range(single_, double_, -148, 128);
    return ModelOutcome{0, static_cast<double>(mpfr_get_flt(single_, MPFR_RNDN))};
  }

 private:
  // x rounded once to 53 bits with emulated subnormals (MPFR's recipe:
  // round in the wide range, then check_range and subnormalize with the
  // ternary value, which avoids double rounding).
  double rounded_double(mpfr_t x) {
    // The smallest subnormal double is 0.5 * 2^-1073.
    round_in_range(double_, x, -1073, 1024);
    return mpfr_get_d(double_, MPFR_RNDN);
  }

  // to = from rounded to to's precision as a format whose exponents run
  // from emin to emax, subnormals included; MPFR's own range is kept.
  static void round_in_range(mpfr_t to, mpfr_t from, mpfr_exp_t emin, mpfr_exp_t emax) {
    int ternary = mpfr_set(to, from, MPFR_RNDN);
    const mpfr_exp_t saved_emin = mpfr_get_emin();
    const mpfr_exp_t saved_emax = mpfr_get_emax();
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    ternary = mpfr_check_range(to, ternary, MPFR_RNDN);
    mpfr_subnormalize(to, ternary, MPFR_RNDN);
    mpfr_set_emin(saved_emin);
    mpfr_set_emax(saved_emax);
  }

  mpfr_t powers_[19];
  mpfr_t reciprocals_[19];
  mpfr_t product_;
  mpfr_t double_limit_;
  mpfr_t double_;
  mpfr_t single_;
};

}  // namespace korvale::testing
