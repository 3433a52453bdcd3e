// Every float's number text against a reference that works out the exact
// decimal expansion in whole-number arithmetic: |value| = m * 2^k is
// m * 2^k for k >= 0 and m * 5^-k * 10^k for k < 0, with the powers in a
// table of base-10^9 numbers. The reference cuts and lays out the digits
// as the form is defined, one string operation at a time.
//
//   korvale_number_form_exhaustive [STRIDE]
//
// checks the bit patterns 0, STRIDE, 2 STRIDE, ... up to 2^32 - 1 (STRIDE 1: all
// of them, a few minutes on many cores) and prints the number checked and
// the first differences; the exit status is 1 when there is one.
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

namespace {

using Limbs = std::vector<std::uint32_t>;  // base 10^9, lowest first
constexpr std::uint64_t limb_base = 1000000000;

void multiply(Limbs& number, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : number) {
    const std::uint64_t product = limb * factor + carry;
    limb = static_cast<std::uint32_t>(product % limb_base);
    carry = product / limb_base;
  }
  while (carry != 0) {
    number.push_back(static_cast<std::uint32_t>(carry % limb_base));
    carry /= limb_base;
  }
}

struct PowerTables {
  std::vector<Limbs> twos;   // 2^0 .. 2^104
  std::vector<Limbs> fives;  // 5^0 .. 5^149
  PowerTables() {
    Limbs two{1}, five{1};
    for (int i = 0; i <= 104; ++i, multiply(two, 2)) twos.push_back(two);
    for (int i = 0; i <= 149; ++i, multiply(five, 5)) fives.push_back(five);
  }
};

std::string decimal(const Limbs& number) {
  std::string text = std::to_string(number.back());
  for (auto limb = number.rbegin() + 1; limb != number.rend(); ++limb) {
    const std::string part = std::to_string(*limb);
    text.append(9 - part.size(), '0');
    text += part;
  }
  return text;
}

std::string reference_text(float value, const PowerTables& powers) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const int biased = static_cast<int>(bits >> 23 & 0xFF);
  std::uint32_t m = bits & 0x7FFFFF;
  std::string digits = "0";
  int e = 0;  // the power of ten of the last digit
  if (biased != 0xFF && (biased != 0 || m != 0)) {
    if (biased != 0) m |= 0x800000;
    const int k = (biased == 0 ? 1 : biased) - 150;
    Limbs exact = k >= 0 ? powers.twos[static_cast<std::size_t>(k)]
                         : powers.fives[static_cast<std::size_t>(-k)];
    multiply(exact, m);
    digits = decimal(exact);
    e = std::min(k, 0);
    if (digits.size() > 7) {
      const bool up = digits[7] >= '5';
      e += static_cast<int>(digits.size()) - 7;
      digits.resize(7);
      int i = 6;
      for (; up && i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) {
        digits[static_cast<std::size_t>(i)] = '0';
      }
      if (up && i < 0) {
        digits = "1" + digits.substr(0, 6);
        ++e;
      } else if (up) {
        ++digits[static_cast<std::size_t>(i)];
      }
    }
    while (digits.size() > 1 && digits.back() == '0') {
      digits.pop_back();
      ++e;
    }
  }
  const int count = static_cast<int>(digits.size());
  std::string form;
  if (std::abs(e) <= 7 && count + e <= 7) {
    if (e >= 0) {
      form = digits + std::string(static_cast<std::size_t>(e), '0');
    } else if (count + e > 0) {
      form = digits.substr(0, static_cast<std::size_t>(count + e)) + "." +
             digits.substr(static_cast<std::size_t>(count + e));
    } else {
      form = "." + std::string(static_cast<std::size_t>(-(count + e)), '0') + digits;
    }
  } else {
    const int x = e + count - 1;
    form = digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "");
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", x < 0 ? '-' : '+', std::abs(x));
    form += exponent;
  }
  return (value < 0 ? "-" : " ") + form + " ";
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t stride = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
  if (stride == 0) {
    std::fprintf(stderr, "usage: %s [STRIDE]\n", argv[0]);
    return 2;
  }
  const PowerTables powers;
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
        const std::string got = korvale::number_text(value);
        const std::string expected = reference_text(value, powers);
        ++own;
        if (got != expected && differences.fetch_add(1) < 20) {
          const std::lock_guard<std::mutex> lock(report);
          std::printf("0x%08llX (%.9g): \"%s\", expected \"%s\"\n",
                      static_cast<unsigned long long>(bits), static_cast<double>(value),
                      got.c_str(), expected.c_str());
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
