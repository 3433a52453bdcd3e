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

std::int16_t to_index(float value) {
  // |value| < 65536 keeps the arithmetic below exact; beyond it (and for an
  // infinity or a NaN) the result cannot lie inside -32768..32767.
  if (!(std::fabs(value) < 65536.0f)) overflow(place::index_overflow);
  const double exact = value;
  const double whole = std::trunc(exact);  // toward zero
  const double fraction = exact - whole;   // exact, in (-1, 1)
  auto rounded = static_cast<std::int32_t>(whole);
  const bool odd = (rounded & 1) != 0;
  if (fraction > 0.5 || (fraction == 0.5 && odd)) ++rounded;
  if (fraction < -0.5 || (fraction == -0.5 && odd)) --rounded;
  if (rounded < -32768 || rounded > 32767) overflow(place::index_overflow);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace korvale
