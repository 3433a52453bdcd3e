// The two power-of-ten tables of the numeric reading, by which a decimal
// number's digits are scaled, as exact extended reals.
//
// Entry k of each table stands for the power 10^n(k), with
//   n = 1, 2, ..., 7           (k = 0..6,   the first octal digit d of |s|: 10^d)
//   n = 8, 16, ..., 56         (k = 7..13,  the second octal digit: 10^(8d))
//   n = 64, 128, ..., 320      (k = 14..18, the third octal digit: 10^(64d))
// powers_of_ten[k] is the 64-bit-significand real nearest 10^n and
// reciprocal_powers_of_ten[k] the one nearest 10^-n, each written as
// {q, e} = q * 2^e with 2^63 <= q < 2^64:
//   10^n:  e = bitlength(10^n) - 64 and q = round(10^n / 2^e);
//   10^-n: e = -(64 + bitlength(10^n) - 1), the power with 2^63 <= 2^-e / 10^n
//          < 2^64 (10^n is never a power of two), and q = round(2^-e / 10^n);
// rounding to nearest, ties to even (no tie occurs). 10^1..10^27 are exact
// (5^27 < 2^64); every other entry is inexact, by less than half a unit in
// bit 0 of q. They were generated with exact integer arithmetic and are
// recomputed with MPFR by tests/services/numeric/extended_test.cpp.
#pragma once

#include <array>

#include "services/numeric/extended.h"

namespace korvale {

inline constexpr std::array<Extended, 19> powers_of_ten{{
    {0xA000000000000000, -60},   // 10^1
    {0xC800000000000000, -57},   // 10^2
    {0xFA00000000000000, -54},   // 10^3
    {0x9C40000000000000, -50},   // 10^4
    {0xC350000000000000, -47},   // 10^5
    {0xF424000000000000, -44},   // 10^6
    {0x9896800000000000, -40},   // 10^7
    {0xBEBC200000000000, -37},   // 10^8
    {0x8E1BC9BF04000000, -10},   // 10^16
    {0xD3C21BCECCEDA100, 16},    // 10^24
    {0x9DC5ADA82B70B59E, 43},    // 10^32
    {0xEB194F8E1AE525FD, 69},    // 10^40
    {0xAF298D050E4395D7, 96},    // 10^48
    {0x82818F1281ED44A0, 123},   // 10^56
    {0xC2781F49FFCFA6D5, 149},   // 10^64
    {0x93BA47C980E98CE0, 362},   // 10^128
    {0xE070F78D3927556B, 574},   // 10^192
    {0xAA7EEBFB9DF9DE8E, 787},   // 10^256
    {0x81842F29F2CCE376, 1000},  // 10^320
}};

inline constexpr std::array<Extended, 19> reciprocal_powers_of_ten{{
    {0xCCCCCCCCCCCCCCCD, -67},    // 10^-1
    {0xA3D70A3D70A3D70A, -70},    // 10^-2
    {0x83126E978D4FDF3B, -73},    // 10^-3
    {0xD1B71758E219652C, -77},    // 10^-4
    {0xA7C5AC471B478423, -80},    // 10^-5
    {0x8637BD05AF6C69B6, -83},    // 10^-6
    {0xD6BF94D5E57A42BC, -87},    // 10^-7
    {0xABCC77118461CEFD, -90},    // 10^-8
    {0xE69594BEC44DE15B, -117},   // 10^-16
    {0x9ABE14CD44753B53, -143},   // 10^-24
    {0xCFB11EAD453994BA, -170},   // 10^-32
    {0x8B61313BBABCE2C6, -196},   // 10^-40
    {0xBB127C53B17EC159, -223},   // 10^-48
    {0xFB158592BE068D2F, -250},   // 10^-56
    {0xA87FEA27A539E9A5, -276},   // 10^-64
    {0xDDD0467C64BCE4A1, -489},   // 10^-128
    {0x91FF83775423CC06, -701},   // 10^-192
    {0xC0314325637A193A, -914},   // 10^-256
    {0xFD00B897478238D1, -1127},  // 10^-320
}};

// For the test that recomputes the tables: the exponent n(k) of entry k, as
// the comment at the top derives it. The numeric reading indexes the tables
// by octal digits and never needs it.
constexpr int power_of_ten_exponent(int k) {
  return k < 7 ? k + 1 : k < 14 ? 8 * (k - 6) : 64 * (k - 13);
}

}  // namespace korvale
