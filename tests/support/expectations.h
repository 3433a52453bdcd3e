// Expectations the tests share: an operation that must end the run with a
// given run-time error at a given place, and reals that must be the same
// bits. A failure is reported at the line of the caller (the file and line
// that the default arguments take where the call stands).
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>

#include "services/ending/run_ending.h"
#include "support/float_bits.h"

namespace korvale::testing {

// The ending `action` raises, or nothing when it returns.
template <class Action>
std::optional<RunEnding> ending_of(Action&& action) {
  try {
    action();
  } catch (const RunEnding& ending) {
    return ending;
  }
  return std::nullopt;
}

// "1D3E:0102", as the run-time error report writes a location.
inline std::string location_text(Location where) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(where.unit),
                static_cast<unsigned>(where.place));
  return text;
}

// `action` must end the run with run-time error `error` raised at `place`.
template <class Action>
void expect_raises(int error, Location place, Action&& action, const char* file = __builtin_FILE(),
                   int line = __builtin_LINE()) {
  const std::optional<RunEnding> ending = ending_of(action);
  if (!ending) {
    ADD_FAILURE_AT(file, line) << "returned, expected error " << error << " at "
                               << location_text(place);
  } else if (ending->kind != EndingKind::run_time_error || ending->error_number != error ||
             ending->where != place) {
    ADD_FAILURE_AT(file, line) << "ended with error " << ending->error_number << " at "
                               << location_text(ending->where) << ", expected error " << error
                               << " at " << location_text(place);
  }
}

// Whether two floats, or two doubles, have the same bit pattern (so that -0
// differs from +0 and a value one unit off is told apart); on failure both
// are described.
template <std::floating_point Real>
::testing::AssertionResult same_bits(Real got, Real expected) {
  using Bits = std::conditional_t<sizeof(Real) == 4, std::uint32_t, std::uint64_t>;
  if (std::bit_cast<Bits>(got) == std::bit_cast<Bits>(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "got      " << describe(got) << "\nexpected " << describe(expected);
}

template <std::floating_point Real>
void expect_same_bits(Real got, Real expected, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE()) {
  const ::testing::AssertionResult same = same_bits(got, expected);
  if (!same) ADD_FAILURE_AT(file, line) << same.message();
}

}  // namespace korvale::testing
