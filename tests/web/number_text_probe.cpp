// The number text of every STRIDE-th float bit pattern, for the comparison
// of the web build's arithmetic with the native build's, which the suite
// holds to MPFR's exact expansion.
//
//   korvale_number_text_probe STRIDE          one line per block of 2^20 bit
//                                             patterns: its first pattern and
//                                             a hash of the texts of its own
//                                             patterns that are multiples of
//                                             STRIDE
//   korvale_number_text_probe STRIDE FIRST    the texts of one block, one
//                                             "PATTERN TEXT" line each
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "services/dialogue/number_form.h"
#include "services/dialogue/number_text.h"
#include "services/numeric/bit_cast.h"

int main(int argc, char** argv) {
  const std::uint64_t stride = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 0;
  if (stride == 0 || argc > 3) {
    std::fprintf(stderr, "usage: %s STRIDE [FIRST]\n", argv[0]);
    return 2;
  }
  constexpr std::uint64_t block = std::uint64_t{1} << 20;
  constexpr std::uint64_t patterns = std::uint64_t{1} << 32;
  const bool listing = argc == 3;
  const std::uint64_t from = listing ? std::strtoull(argv[2], nullptr, 0) / block * block : 0;
  const std::uint64_t to = listing ? from + block : patterns;
  for (std::uint64_t start = from; start < to; start += block) {
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a, 64 bits
    for (std::uint64_t bits = (start + stride - 1) / stride * stride; bits < start + block;
         bits += stride) {
      const std::string text =
          korvale::number_text(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
      if (listing) std::printf("%08llX %s\n", static_cast<unsigned long long>(bits), text.c_str());
      for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
      hash = (hash ^ 0xFFu) * 1099511628211u;
    }
    if (!listing) {
      std::printf("%08llX %016llX\n", static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(hash));
    }
  }
  return 0;
}
