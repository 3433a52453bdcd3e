// Every float's number text against the exact reference of MPFR
// (support/exact_number_text.h); besides, the general road of the digits
// against the same reference, and the two sources of exact digits against
// each other.
//
//   korvale_number_form_exhaustive [STRIDE]
//
// checks the bit patterns 0, STRIDE, 2 STRIDE, ... up to 2^32 - 1 (STRIDE 1: all
// of them, a long run on many cores) and prints the number checked and the
// first differences; the exit status is 1 when there is one.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/dialogue/number_form.h"
#include "services/dialogue/number_text.h"
#include "support/exact_number_text.h"

namespace {

// What is wrong with the forms of `value`, or nothing.
std::string difference(float value) {
  const std::string expected = korvale::testing::exact_number_text(value);
  const std::string got = korvale::number_text(value);
  if (got != expected) return "\"" + got + "\", expected \"" + expected + "\"";
  char digits[korvale::longest_number_text];
  const std::string general(digits, korvale::write_form_digits(value, digits));
  if (general != expected.substr(1, expected.size() - 2)) {
    return "the general road \"" + general + "\", expected \"" + expected + "\"";
  }
#if KORVALE_FLOAT_TO_CHARS
  const korvale::ExactDigits a = korvale::exact_digits(value, korvale::DigitSource::to_chars);
  const korvale::ExactDigits b = korvale::exact_digits(value, korvale::DigitSource::printf);
  if (a.count != b.count || a.last_power != b.last_power ||
      !std::equal(a.digits.begin(), a.digits.begin() + a.count, b.digits.begin())) {
    return "the exact digits of to_chars and of printf differ";
  }
#endif
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t stride = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
  if (stride == 0) {
    std::fprintf(stderr, "usage: %s [STRIDE]\n", argv[0]);
    return 2;
  }
  constexpr std::uint64_t patterns = std::uint64_t{1} << 32;
  constexpr std::uint64_t chunk = std::uint64_t{1} << 20;
  std::atomic<std::uint64_t> next_chunk{0};
  std::atomic<std::uint64_t> checked{0};
  std::atomic<int> differences{0};
  std::mutex report;
  const auto work = [&] {
    std::uint64_t own = 0;
    for (;;) {
      const std::uint64_t start = next_chunk.fetch_add(1) * chunk;
      if (start >= patterns) break;
      // The first pattern of the chunk that is a multiple of the stride.
      for (std::uint64_t bits = (start + stride - 1) / stride * stride;
           bits < std::min(start + chunk, patterns); bits += stride) {
        const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        const std::string wrong = difference(value);
        ++own;
        if (!wrong.empty() && differences.fetch_add(1) < 20) {
          const std::lock_guard<std::mutex> lock(report);
          std::printf("0x%08llX (%.9g): %s\n", static_cast<unsigned long long>(bits),
                      static_cast<double>(value), wrong.c_str());
        }
      }
    }
    checked += own;
  };
  std::vector<std::thread> threads;
  const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < count; ++i) threads.emplace_back(work);
  for (std::thread& thread : threads) thread.join();
  std::printf("%llu bit patterns checked, %d differences\n",
              static_cast<unsigned long long>(checked.load()), differences.load());
  return differences.load() == 0 ? 0 : 1;
}
