#include "services/numeric/reals.h"

#include <cmath>

#include "services/ending/run_ending.h"
#include "services/numeric/extended.h"

namespace korvale {

namespace {

[[noreturn]] void overflow(Location where) {
  raise_error(error::overflow, where);
}

}  // namespace

float store_single(double value) {
  // (2 - 2^-24) * 2^127 is a double (25 bits), so the test on the double is
  // exact. A NaN (which no game operation makes) is an invalid operation.
  constexpr double single_threshold = 0x1.ffffffp127;
  if (std::isnan(value) || std::fabs(value) >= single_threshold) overflow(place::store_overflow);
  // The rounding is done in integers, whatever the host's rounding mode and
  // flush-to-zero settings.
  return to_single(extended_from_double(value));
}

void index_overflow() {
  overflow(place::index_overflow);
}

}  // namespace korvale
