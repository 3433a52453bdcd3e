/*
 * Checks the arithmetic of Extended against values obtained by other means: powers of ten and
 * random roundings from MPFR, products from a 128-bit integer, and edge cases worked by hand. An
 * Extended stands for significand * 2^exponent with a separate sign flag, and the tests rely on
 * bit 63 being set, so that equal nonzero values have equal fields. Table and random products go
 * through the reference and a field-by-field comparison, while the rounding tests place inputs by
 * their leading bit and compare result bits. The random loops use fixed seeds, so a failure
 * repeats.
 */
#include "services/numeric/extended.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cstdint>
#include <random>

#include "services/numeric/powers_of_ten.h"
#include "support/expectations.h"
#include "support/float_bits.h"

namespace korvale {
namespace {

using testing::describe;

// A value significand * 2^(lead - 63): the leading bit stands at 2^lead.
Extended at(std::uint64_t significand, int lead) {
  // Holds for a significand with bit 63 set: at(top, 0) is 2^63 * 2^-63 = 1.
  return Extended{significand, lead - 63};
}

constexpr std::uint64_t top = std::uint64_t{1} << 63;

// ---- The power tables, recomputed with MPFR --------------------------------

// The 64-bit-significand real nearest 10^n (n may be negative): MPFR rounds
// the exact power once, to nearest even, at 64 bits.
Extended nearest_power_of_ten(int n) {
  mpfr_t power;
  mpfr_init2(power, 64);
  mpfr_set_ui(power, 10, MPFR_RNDN);
  mpfr_pow_si(power, power, n, MPFR_RNDN);
  mpz_t significand;
  mpz_init(significand);
  // power = significand * 2^exponent, the significand a 64-bit integer.
  const mpfr_exp_t exponent = mpfr_get_z_2exp(significand, power);
  std::uint64_t head = 0;
  std::size_t words = 0;
  // mpz_export writes as many words as the integer needs, without a bound, so the 64-bit precision
  // above is what keeps it inside head. For n = 1 the integer is 0xA000000000000000 and the
  // exponent -60.
  mpz_export(&head, &words, -1, sizeof head, 0, 0, significand);
  EXPECT_EQ(words, 1u);
  mpz_clear(significand);
  mpfr_clear(power);
  return Extended{head, static_cast<int>(exponent)};
}

TEST(PowersOfTen, TablesAreTheNearestExtendedReals) {
  for (std::size_t k = 0; k < 19; ++k) {
    const int n = power_of_ten_exponent(static_cast<int>(k));
    SCOPED_TRACE("10^" + std::to_string(n));
    const Extended power = nearest_power_of_ten(n);
    EXPECT_EQ(powers_of_ten[k].significand, power.significand);
    EXPECT_EQ(powers_of_ten[k].exponent, power.exponent);
    EXPECT_FALSE(powers_of_ten[k].negative);
    // Computed from -n directly; inverting the rounded power would round twice and could miss the
    // nearest value.
    const Extended reciprocal = nearest_power_of_ten(-n);
    EXPECT_EQ(reciprocal_powers_of_ten[k].significand, reciprocal.significand);
    EXPECT_EQ(reciprocal_powers_of_ten[k].exponent, reciprocal.exponent);
    EXPECT_FALSE(reciprocal_powers_of_ten[k].negative);
  }
}

TEST(PowersOfTen, ExponentsOfTheEntries) {
  // The table test takes each n from power_of_ten_exponent, so that mapping is pinned here. The
  // steps are 1 up to 8, 8 up to 64 and 64 up to 320; at most one entry of each step size adds up
  // to any n from 1 to 383.
  const int expected[19] = {1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32, 40, 48, 56, 64, 128, 192, 256, 320};
  for (int k = 0; k < 19; ++k) EXPECT_EQ(power_of_ten_exponent(k), expected[k]);
}

// ---- Multiplication -------------------------------------------------------

__extension__ typedef unsigned __int128 Product;

// Rounds a 64-bit head with its round bit and sticky bit, ties to even.
Extended rounded(std::uint64_t head, bool round_bit, bool sticky, int exponent) {
  // The round bit says that the dropped part is at least half a unit, sticky that it is more. On
  // an exact tie an odd head goes up and an even one stays.
  if (round_bit && (sticky || (head & 1) != 0)) {
    ++head;
    // All ones wrapped to zero: the true value is 2^64, which is top with an exponent one higher.
    if (head == 0) {
      head = top;
      ++exponent;
    }
  }
  return Extended{head, exponent};
}

// The reference: the exact product in a 128-bit integer, rounded by hand.
Extended reference_multiply(const Extended& a, const Extended& b) {
  const Product exact = Product{a.significand} * b.significand;
  // Normalized factors give a product from 2^126 to below 2^128, so one of these two shifts leaves
  // bit 63 of the head set; a zero factor would break that. For top * top = 2^126 the shift is 63
  // and the head is top.
  const int shift = (exact >> 127) != 0 ? 64 : 63;
  const auto head = static_cast<std::uint64_t>(exact >> shift);
  const Product rest = exact & ((Product{1} << shift) - 1);
  const Product half = Product{1} << (shift - 1);
  Extended result = rounded(head, rest >= half, rest > half, 0);
  result.exponent += a.exponent + b.exponent + shift;
  result.negative = a.negative != b.negative;
  return result;
}

void expect_same(const Extended& got, const Extended& expected) {
  EXPECT_EQ(got.significand, expected.significand);
  EXPECT_EQ(got.exponent, expected.exponent);
  EXPECT_EQ(got.negative, expected.negative);
}

TEST(Extended, MultiplyRoundsToNearestEven) {
  struct Case {
    const char* what;
    std::uint64_t a, b;
    std::uint64_t significand;
    int exponent;  // of the product of a * 2^0 and b * 2^0
  };
  const Case cases[] = {
      {"exact", top, top, top, 63},
      {"largest", ~std::uint64_t{0}, ~std::uint64_t{0}, 0xFFFFFFFFFFFFFFFE, 64},
      // 3 * 2^62 * (2^63 + 1): the rest is exactly half, the head odd: up.
      {"tie, odd head", 0xC000000000000000, top + 1, 0xC000000000000002, 63},
      // 3 * 2^62 * (2^63 + 3): a tie with an even head stays.
      {"tie, even head", 0xC000000000000000, top + 3, 0xC000000000000004, 63},
      // (2^63 + 1)(2^64 - 2) = 2^127 - 2: rounds up to 2^127.
      {"carry out", top + 1, 0xFFFFFFFFFFFFFFFE, top, 64},
      {"below half", top + 1, top + 1, top + 2, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Extended product = multiply(Extended{c.a, 0}, Extended{c.b, 0});
    EXPECT_EQ(product.significand, c.significand);
    EXPECT_EQ(product.exponent, c.exponent);
    // Holding the reference to the hand-worked rows as well gives the random test below its
    // footing.
    expect_same(product, reference_multiply(Extended{c.a, 0}, Extended{c.b, 0}));
  }
  const Extended negative = multiply(Extended{top, 3, true}, Extended{top, -5, false});
  EXPECT_TRUE(negative.negative);
  EXPECT_EQ(negative.exponent, 3 - 5 + 63);
  EXPECT_EQ(multiply(Extended{}, Extended{top, 0}).significand, 0u);
}

TEST(Extended, MultiplyAgreesWithAWideReference) {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t a = random() | top;
    std::uint64_t b = random() | top;
    if (i % 3 == 0) b = (b & ~std::uint64_t{0xFFFFFFFF}) | top;  // short factors make ties
    if (i % 5 == 0) a = top | (a >> (40 + i % 23));
    const Extended x{a, static_cast<int>(random() % 200) - 100, (i & 1) != 0};
    const Extended y{b, static_cast<int>(random() % 200) - 100, (i & 2) != 0};
    expect_same(multiply(x, y), reference_multiply(x, y));
    // expect_same does not stop the test on a mismatch, so this ends the loop at the first bad
    // pair instead of flooding the log.
    if (HasFailure()) return;
  }
}

// ---- Rounding to double and single ----------------------------------------

TEST(Extended, ToDoubleRoundsWithSubnormals) {
  struct Case {
    const char* what;
    Extended value;
    double expected;
  };
  // A normal double keeps bits 63 to 11, so bit 10 alone is exactly half a unit. Below 2^-1022 the
  // last kept bit stays at 2^-1074 and fewer bits survive: lead -1023 keeps 52, -1074 keeps one,
  // and at -1075 the leading bit itself is the half.
  const Case cases[] = {
      {"one", at(top, 0), 1.0},
      {"1 + 2^-53, a tie: to even", at(top | 1u << 10, 0), 1.0},
      {"1 + 3 * 2^-53, a tie: to even", at(top | 3u << 10, 0), 0x1.0000000000002p+0},
      {"just above the tie", at(top | 1u << 10 | 1, 0), 0x1.0000000000001p+0},
      {"just below the tie", at(top | ((1u << 10) - 1), 0), 1.0},
      {"carry into the exponent", at(~std::uint64_t{0}, 0), 2.0},
      {"largest double", at(0xFFFFFFFFFFFFF800, 1023), 0x1.fffffffffffffp+1023},
      {"just below the overflow threshold", at(0xFFFFFFFFFFFFFBFF, 1023), 0x1.fffffffffffffp+1023},
      {"smallest normal", at(top, -1022), 0x1p-1022},
      {"largest subnormal", at(0xFFFFFFFFFFFFF000, -1023), 0x0.fffffffffffffp-1022},
      {"half below the smallest normal: a tie, to even (up)", at(0xFFFFFFFFFFFFF800, -1023),
       0x1p-1022},
      {"smallest subnormal", at(top, -1074), 0x0.0000000000001p-1022},
      {"half the smallest subnormal: a tie, to even (zero)", at(top, -1075), 0.0},
      {"just above half the smallest subnormal", at(top + 1, -1075), 0x0.0000000000001p-1022},
      {"1.5 smallest subnormals: to even", at(0xC000000000000000, -1074), 0x0.0000000000002p-1022},
      {"2.5 smallest subnormals: to even", at(0xA000000000000000, -1073), 0x0.0000000000002p-1022},
      {"far below", at(~std::uint64_t{0}, -1076), 0.0},
      {"negative subnormal", Extended{top, -1074 - 63, true}, -0x0.0000000000001p-1022},
      {"negative zero from underflow", Extended{top, -1200, true}, -0.0},
      {"zero", Extended{}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double got = to_double(c.value);
    // Compares bits, since == would take -0.0 and 0.0 for equal.
    testing::expect_same_bits(got, c.expected);
  }
}

TEST(Extended, RangeThresholds) {
  // The limit is where rounding would reach 2^1024. With 0xFFFFFFFFFFFFFC00 the 53 kept bits are
  // all ones and the rest is exactly half, so the tie goes up and the limit itself counts as
  // exceeding.
  EXPECT_FALSE(exceeds_double_range(at(0xFFFFFFFFFFFFFBFF, 1023)));
  EXPECT_TRUE(exceeds_double_range(at(0xFFFFFFFFFFFFFC00, 1023)));  // (2 - 2^-53) * 2^1023
  EXPECT_TRUE(exceeds_double_range(at(top, 1024)));
  EXPECT_TRUE(exceeds_double_range(Extended{0xFFFFFFFFFFFFFC00, 1023 - 63, true}));
  EXPECT_FALSE(exceeds_double_range(Extended{}));
  EXPECT_FALSE(exceeds_single_range(at(0xFFFFFF7FFFFFFFFF, 127)));
  EXPECT_TRUE(exceeds_single_range(at(0xFFFFFF8000000000, 127)));  // (2 - 2^-24) * 2^127
  EXPECT_TRUE(exceeds_single_range(at(top, 128)));
}

TEST(Extended, ToSingleRoundsWithSubnormals) {
  struct Case {
    const char* what;
    Extended value;
    float expected;
  };
  // A normal single keeps bits 63 to 40, and its subnormals end at 2^-149. 1.5 * 2^-149 lies
  // midway between one and two units and goes to two, the even count.
  const Case cases[] = {
      {"largest single", at(0xFFFFFF0000000000, 127), 0x1.fffffep127f},
      {"just below the threshold", at(0xFFFFFF7FFFFFFFFF, 127), 0x1.fffffep127f},
      {"1 + 2^-24, a tie: to even", at(top | std::uint64_t{1} << 39, 0), 1.0f},
      {"smallest subnormal", at(top, -149), 0x1p-149f},
      {"half of it: a tie, to zero", at(top, -150), 0.0f},
      {"just above half", at(top + 1, -150), 0x1p-149f},
      {"1.5 of it: to even", at(0xC000000000000000, -149), 0x1p-148f},
      {"largest subnormal", at(0xFFFFFE0000000000, -127), 0x1.fffffcp-127f},
      {"half below the smallest normal: to even (up)", at(0xFFFFFF0000000000, -127), 0x1p-126f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float got = to_single(c.value);
    testing::expect_same_bits(got, c.expected);
  }
}

// Against MPFR at 64 bits, rounded to 53 with emulated subnormals.
TEST(Extended, ToDoubleAgreesWithMpfr) {
  mpfr_t x, y;
  mpfr_init2(x, 64);
  mpfr_init2(y, 53);
  std::mt19937_64 random(777);
  // The exponent range is global MPFR state: it is narrowed for each rounding and put back before
  // the next value is built.
  const mpfr_exp_t emin = mpfr_get_emin();
  const mpfr_exp_t emax = mpfr_get_emax();
  for (int i = 0; i < 100000; ++i) {
    std::uint64_t significand = random() | top;
    if (i % 4 == 0) significand &= ~std::uint64_t{0x7FF};  // ties and exact values
    // A multiple of 8 is also a multiple of 4, so the low 11 bits are clear here and 0x400 makes
    // an exact tie for a normal double.
    if (i % 8 == 0) significand |= 0x400;
    const int lead = static_cast<int>(random() % 2160) - 1100;  // covers the subnormals
    const Extended value = at(significand, lead > 1023 ? 1023 : lead);
    if (exceeds_double_range(value)) continue;
    // significand * 2^exponent, exactly, in 32-bit halves.
    mpfr_set_ui(x, static_cast<unsigned long>(significand >> 32), MPFR_RNDN);
    mpfr_mul_2ui(x, x, 32, MPFR_RNDN);
    mpfr_add_ui(x, x, static_cast<unsigned long>(significand & 0xFFFFFFFFu), MPFR_RNDN);
    mpfr_mul_2si(x, x, value.exponent, MPFR_RNDN);
    // ternary keeps the direction of this first rounding. mpfr_subnormalize needs it to round a
    // subnormal as if straight from x, without a double rounding.
    int ternary = mpfr_set(y, x, MPFR_RNDN);
    // MPFR takes mantissas from 0.5 to below 1, so the smallest subnormal 2^-1074 is 0.5 *
    // 2^-1073, and the largest double lies just under 2^1024.
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    ternary = mpfr_check_range(y, ternary, MPFR_RNDN);
    mpfr_subnormalize(y, ternary, MPFR_RNDN);
    const double expected = mpfr_get_d(y, MPFR_RNDN);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    const double got = to_double(value);
    ASSERT_TRUE(testing::same_bits(got, expected))
        << "significand " << significand << " lead " << lead;
  }
  mpfr_clear(x);
  mpfr_clear(y);
}

TEST(Extended, FromDoubleIsExact) {
  const double values[] = {1.0,
                           -2.5,
                           0x1p-1074,
                           0x0.fffffffffffffp-1022,
                           0x1p-1022,
                           0x1.fffffffffffffp+1023,
                           -0.0,
                           0.0,
                           0x1.23456789abcdep-1000};
  for (const double value : values) {
    SCOPED_TRACE(describe(value));
    testing::expect_same_bits(to_double(extended_from_double(value)), value);
  }
  const Extended smallest = extended_from_double(0x1p-1074);
  EXPECT_EQ(smallest.significand, top);
  EXPECT_EQ(smallest.exponent, -1074 - 63);
  const Extended ten = extended_from_integer(10);
  // Binary 1010 shifted left by 60 has its leading bit at bit 63, and the exponent -60 undoes the
  // shift.
  EXPECT_EQ(ten.significand, 0xA000000000000000u);
  EXPECT_EQ(ten.exponent, -60);
}

}  // namespace
}  // namespace korvale
