// Printers of floating-point values for failure messages: the bit pattern,
// the hex float and enough decimal digits to name the value.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace korvale::testing {

// "0x3FF8000000000000 = 0x1.8p+0 = 1.5"
inline std::string describe(double value) {
  char text[96];
  std::snprintf(text, sizeof text, "0x%016llX = %a = %.17g",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)), value, value);
  return text;
}

// "0x3FC00000 = 0x1.8p+0 = 1.5"
inline std::string describe(float value) {
  char text[96];
  std::snprintf(text, sizeof text, "0x%08X = %a = %.9g",
                static_cast<unsigned>(std::bit_cast<std::uint32_t>(value)),
                static_cast<double>(value), static_cast<double>(value));
  return text;
}

}  // namespace korvale::testing
