#include "services/numeric/random.h"

#include "services/numeric/bit_cast.h"

namespace korvale {

namespace {

constexpr std::uint32_t multiplier = 16598013;  // 0xFD43FD
constexpr std::uint32_t increment = 12820163;   // 0xC39EC3
constexpr std::uint32_t state_mask = 0xFFFFFF;  // modulus 2^24

void advance(RandomState& state) {
  state.s = (multiplier * state.s + increment) & state_mask;
}

}  // namespace

float random_fraction(RandomState& state, float x) {
  const std::uint32_t pattern = std::bit_cast<std::uint32_t>(x);
  if ((pattern & 0x80000000u) != 0) {
    state.s = ((pattern & state_mask) + (pattern >> 24)) & state_mask;
    advance(state);
  } else if ((pattern >> 16) != 0) {
    advance(state);
  }
  // s < 2^24 is exact in a float, and so is the division by a power of two.
  return static_cast<float>(state.s) / 16777216.0f;
}

}  // namespace korvale
