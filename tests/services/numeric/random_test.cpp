#include "services/numeric/random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace korvale {
namespace {

// The expected states below were worked out apart from the program, from
// the rule as the generator is described (s <- (16598013 s + 12820163) mod
// 2^24 from 327680; a negative argument's pattern seeds s as its three low
// bytes plus its high byte, mod 2^24) in arbitrary-precision arithmetic; the
// first five of a run are also the documented ones.

TEST(RandomFraction, FirstDrawsOfARun) {
  const struct {
    std::uint32_t state;
    bool greater_than_half;
  } draws[] = {{11837123, true}, {8949370, true},  {9722709, true}, {4858052, false},
               {5065847, false}, {12997982, true}, {235177, false}, {12762824, true}};
  const float fractions[] = {0.7055475f, 0.5334240f, 0.5795186f, 0.2895625f,
                             0.3019480f, 0.7747401f, 0.0140176f, 0.7607236f};
  RandomState state;
  for (int i = 0; i < 8; ++i) {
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

// Each negative argument seeds the state from its pattern, then advances;
// the draws after it go on from there.
TEST(RandomFraction, NegativeSeedsFromThePattern) {
  const struct {
    float seed;
    std::uint32_t states[3];  // after the seeding draw and two draws with 1
  } cases[] = {
      {-1.0f, {3758214, 601393, 1448752}},             // 0xBF800000: 0x800000 + 0xBF
      {-0.0f, {6659395, 9409274, 3231189}},            // 0x80000000: 0 + 0x80
      {-0x1.fffffep127f, {9245641, 182120, 8054923}},  // 0xFF7FFFFF: 0x7FFFFF + 0xFF
      {-2.5f, {5676163, 13210938, 6047509}},           // 0xC0200000: 0x200000 + 0xC0
      {-0x1p-149f, {6480192, 11533059, 5732794}},      // 0x80000001: 1 + 0x80
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    RandomState state;
    for (int i = 0; i < 3; ++i) {
      const float fraction = random_fraction(state, i == 0 ? c.seed : 1.0f);
      EXPECT_EQ(state.s, c.states[i]) << "draw " << i + 1;
      EXPECT_EQ(fraction, static_cast<float>(c.states[i]) / 16777216.0f);
    }
  }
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
