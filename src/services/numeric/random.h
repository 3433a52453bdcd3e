// The fixed pseudo-random sequence of fractions used for the computer's tie
// draws. Nothing seeds it from outside; every run draws the same sequence.
#pragma once

#include <cstdint>

namespace korvale {

struct RandomState {
  std::uint32_t s = 0x50000;  // 24-bit state, 327680 at the start of a run
};

// x > 0: advance, then return the new state / 2^24.
// x "zero" (the upper 16 bits of x's pattern are 0): the current fraction
// again, without advancing.
// x negative (sign bit set, -0 included): seed the state from x's pattern
// (its three low bytes plus its high byte, mod 2^24), then advance and return.
float random_fraction(RandomState& state, float x);

}  // namespace korvale
