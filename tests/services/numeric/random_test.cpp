#include "services/numeric/random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace korvale {
namespace {

// The generator's step written out again: s <- (a * s + c) mod 2^24.
std::uint32_t next_state(std::uint32_t s) {
  return static_cast<std::uint32_t>((16598013ull * s + 12820163ull) % 16777216ull);
}

TEST(RandomFraction, FirstDrawsOfARun) {
  const struct {
    std::uint32_t state;
    bool greater_than_half;
  } draws[] = {
      {11837123, true}, {8949370, true}, {9722709, true}, {4858052, false}, {5065847, false}};
  const float fractions[] = {0.7055475f, 0.5334240f, 0.5795186f, 0.2895625f, 0.3019480f};
  RandomState state;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i + 1);
    const float fraction = random_fraction(state, 1.0f);
    EXPECT_EQ(state.s, draws[i].state);
    EXPECT_EQ(fraction, static_cast<float>(draws[i].state) / 16777216.0f);
    EXPECT_NEAR(fraction, fractions[i], 0.5e-7);
    EXPECT_EQ(fraction > 0.5f, draws[i].greater_than_half);
  }
}

TEST(RandomFraction, ZeroRepeatsTheCurrentFraction) {
  RandomState state;
  EXPECT_EQ(random_fraction(state, 0.0f), 0.01953125f);  // 327680 / 2^24
  EXPECT_EQ(state.s, 327680u);
  // Positive values below 2^-133 have the upper 16 bits of their pattern 0.
  EXPECT_EQ(random_fraction(state, std::bit_cast<float>(std::uint32_t{0xFFFF})), 0.01953125f);
  EXPECT_EQ(state.s, 327680u);
  // 2^-133 (pattern 0x00010000) is the first that advances.
  random_fraction(state, 0x1p-133f);
  EXPECT_EQ(state.s, 11837123u);
  EXPECT_EQ(random_fraction(state, 0.0f), static_cast<float>(11837123) / 16777216.0f);
}

TEST(RandomFraction, NegativeSeedsFromThePattern) {
  const float seeds[] = {-1.0f, -0.0f, -0x1.fffffep127f, -2.5f, -0x1p-149f};
  for (const float seed : seeds) {
    const std::uint32_t pattern = std::bit_cast<std::uint32_t>(seed);
    SCOPED_TRACE(pattern);
    const std::uint32_t seeded = ((pattern & 0xFFFFFF) + (pattern >> 24)) % 16777216u;
    RandomState state;
    const float fraction = random_fraction(state, seed);
    EXPECT_EQ(state.s, next_state(seeded));
    EXPECT_EQ(fraction, static_cast<float>(next_state(seeded)) / 16777216.0f);
  }
  RandomState state;
  random_fraction(state, -1.0f);  // 0xBF800000: 0x800000 + 0xBF
  EXPECT_EQ(state.s, next_state(0x8000BF));
}

TEST(RandomFraction, FullPeriod) {
  std::vector<std::uint64_t> seen(16777216 / 64, 0);  // one bit per state
  std::uint32_t repeats = 0;
  std::uint32_t out_of_range = 0;
  RandomState state;
  for (std::uint32_t i = 0; i < 16777216u; ++i) {
    const float fraction = random_fraction(state, 1.0f);
    std::uint64_t& word = seen[state.s / 64];
    const std::uint64_t bit = std::uint64_t{1} << (state.s % 64);
    repeats += (word & bit) != 0 ? 1 : 0;
    word |= bit;
    out_of_range += fraction < 0.0f || fraction >= 1.0f ? 1 : 0;
  }
  EXPECT_EQ(repeats, 0u);  // 2^24 draws, 2^24 different states
  EXPECT_EQ(out_of_range, 0u);
  EXPECT_EQ(state.s, 327680u);  // back at the start
}

}  // namespace
}  // namespace korvale
