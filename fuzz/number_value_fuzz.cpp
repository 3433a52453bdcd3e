// number_value and store_single on arbitrary bytes. Only the two numeric
// run-time errors may come out of them (6 Overflow, 13 Type mismatch); any
// other ending, any other exception, a NaN or a sanitizer report is a crash.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/ending/run_ending.h"
#include "services/numeric/number_value.h"
#include "services/numeric/reals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const double value = korvale::number_value(text);
    if (std::isnan(value) || std::isinf(value)) std::abort();
    const float single = korvale::store_single(value);
    if (std::isnan(single) || std::isinf(single)) std::abort();
  } catch (const korvale::RunEnding& ending) {
    if (ending.error_number != korvale::error::overflow &&
        ending.error_number != korvale::error::type_mismatch) {
      std::abort();
    }
  }
  return 0;
}
