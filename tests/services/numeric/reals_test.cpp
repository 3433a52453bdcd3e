#include "services/numeric/reals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "services/ending/run_ending.h"
#include "services/numeric/number_value.h"
#include "support/expectations.h"
#include "support/float_bits.h"

namespace korvale {
namespace {

using testing::describe;

void expect_stored(double value, float expected) {
  SCOPED_TRACE(describe(value));
  float got = 0;
  const auto ending = testing::ending_of([&] { got = store_single(value); });
  if (ending) {
    ADD_FAILURE() << "raised error " << ending->error_number;
  } else {
    testing::expect_same_bits(got, expected);
  }
}

void expect_store_overflow(double value) {
  SCOPED_TRACE(describe(value));
  testing::expect_raises(error::overflow, place::store_overflow, [&] { store_single(value); });
}

TEST(StoreSingle, RoundsToNearestEven) {
  const struct {
    double value;
    float expected;
  } cases[] = {
      {1.0, 1.0f},
      {-0.0, -0.0f},
      {0.0, 0.0f},
      {0x1.000001p0, 1.0f},                    // 1 + 2^-24, a tie: to even
      {0x1.000003p0, 0x1.000004p0f},           // 1 + 3 * 2^-24, a tie: to even
      {0x1.0000010000001p0, 0x1.000002p0f},    // just above the tie
      {0x1.999999999999ap-4, 0x1.99999ap-4f},  // 0.1
      // The threshold (2 - 2^-24) * 2^127 and just below it.
      {0x1.fffffefffffffp127, 0x1.fffffep127f},
      {-0x1.fffffefffffffp127, -0x1.fffffep127f},
      {0x1.fffffep127, 0x1.fffffep127f},
      // Subnormals: multiples of 2^-149, ties to even.
      {0x1p-149, 0x1p-149f},
      {0x1p-150, 0.0f},  // half of it: to zero
      {0x1.0000000000001p-150, 0x1p-149f},
      {-0x1p-150, -0.0f},
      {0x1.8p-149, 0x1p-148f},              // 1.5 of it: to even
      {0x1.4p-148, 0x1p-148f},              // 2.5 of it: to even
      {0x1.fffffcp-127, 0x1.fffffcp-127f},  // the largest subnormal
      {0x1.fffffep-127, 0x1p-126f},         // half below the smallest normal: up
      {0x1p-1074, 0.0f},
      {0x1.16c262777579cp-133, 0x1.16c2p-133f},  // 1E-40
  };
  for (const auto& c : cases) expect_stored(c.value, c.expected);
}

TEST(StoreSingle, OverflowAtTheThreshold) {
  expect_store_overflow(0x1.ffffffp127);  // exactly (2 - 2^-24) * 2^127
  expect_store_overflow(-0x1.ffffffp127);
  expect_store_overflow(0x1.ffffff0000001p127);
  expect_store_overflow(0x1p128);
  expect_store_overflow(0x1.fffffffffffffp1023);
  expect_store_overflow(std::numeric_limits<double>::infinity());
  expect_store_overflow(-std::numeric_limits<double>::infinity());
  expect_store_overflow(std::numeric_limits<double>::quiet_NaN());
}

// A row or column typed at the edges of the single range, read and stored as
// the game stores a move's row and column.
TEST(StoreSingle, TypedRowsAtTheEdgesOfTheSingleRange) {
  expect_stored(number_value("1E38"), 0x1.2ced32p126f);
  expect_stored(number_value("3.4028235E38"), 0x1.fffffep127f);
  expect_stored(number_value("1E-50"), 0.0f);
  expect_stored(number_value("1E-40"), 0x1.16c2p-133f);
  EXPECT_GT(store_single(number_value("1E-40")), 0.0f);
  expect_store_overflow(number_value("1E39"));
  expect_store_overflow(number_value("1E308"));
  expect_store_overflow(number_value("3.4028236E38"));
}

TEST(ToIndex, NearestWholeNumberTiesToEven) {
  const struct {
    float value;
    std::int16_t expected;
  } cases[] = {
      {2.5f, 2},           {3.5f, 4},         {8.0f, 8},           {0.4f, 0},
      {0.5f, 0},           {1.5f, 2},         {7.5f, 8},           {-0.5f, 0},
      {-1.5f, -2},         {-2.5f, -2},       {0.0f, 0},           {-0.0f, 0},
      {0.6f, 1},           {-0.6f, -1},       {2.4999998f, 2},     {0x1p-149f, 0},
      {32767.0f, 32767},   {32767.4f, 32767}, {-32768.0f, -32768}, {-32768.5f, -32768},
      {-32767.5f, -32768}, {32766.5f, 32766},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.value));
    EXPECT_EQ(to_index(c.value), c.expected);
  }
}

TEST(ToIndex, OverflowOutsideSixteenBits) {
  const float values[] = {32767.5f,
                          32768.0f,
                          -32768.6f,
                          -32769.0f,
                          65536.0f,
                          1e10f,
                          -1e10f,
                          0x1.fffffep127f,
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  for (const float value : values) {
    SCOPED_TRACE(describe(value));
    testing::expect_raises(error::overflow, place::index_overflow, [&] { to_index(value); });
  }
}

// The index of a float beside the one the host's rounding to nearest (ties to
// even, the default mode) gives in double precision, with the range applied
// after it: nothing when the index overflows.
std::optional<std::int16_t> host_index(float value) {
  const double rounded = std::nearbyint(static_cast<double>(value));
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

void expect_index_as_host(float value) {
  const std::optional<std::int16_t> expected = host_index(value);
  std::int16_t got = 0;
  const auto ending = testing::ending_of([&] { got = to_index(value); });
  if (ending) {
    EXPECT_EQ(ending->error_number, error::overflow);
    if (expected) ADD_FAILURE() << describe(value) << " raised Overflow, expected " << *expected;
  } else if (!expected || got != *expected) {
    ADD_FAILURE() << describe(value) << " gave " << got << ", expected "
                  << (expected ? std::to_string(*expected) : "Overflow");
  }
}

// Every half-way value n + 0.5 of the index range and past its ends, with its
// two neighbouring floats, and a spread of floats of every magnitude.
TEST(ToIndex, AgreesWithTheHostRoundingEverywhere) {
  for (int n = -32800; n <= 32800; ++n) {
    const float half = static_cast<float>(n) + 0.5f;
    expect_index_as_host(half);
    expect_index_as_host(std::nextafter(half, -1e9f));
    expect_index_as_host(std::nextafter(half, 1e9f));
    expect_index_as_host(static_cast<float>(n));
  }
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFF; bits += 65521) {
    expect_index_as_host(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  }
  // A dense spread below 4, where the fraction decides.
  const std::uint32_t four = std::bit_cast<std::uint32_t>(4.0f);
  for (std::uint32_t bits = 1; bits < four; bits += 257) {
    expect_index_as_host(std::bit_cast<float>(bits));
    expect_index_as_host(-std::bit_cast<float>(bits));
  }
}

// Comparison is the native one: -0 and +0 are equal.
TEST(Comparison, SignedZerosAreEqual) {
  EXPECT_TRUE(store_single(-0.0) == store_single(0.0));
  EXPECT_FALSE(store_single(-0.0) < store_single(0.0));
  EXPECT_TRUE(store_single(number_value("1E-40")) > 0.0f);
}

}  // namespace
}  // namespace korvale
