// number_value and store_single against the exact model of exact_model.h:
// generated inputs at the hard places, and the number corpus of
// tests/data/number-corpus. Results must be bit-identical, errors identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "services/ending/run_ending.h"
#include "services/numeric/exact_model.h"
#include "services/numeric/number_value.h"
#include "services/numeric/reals.h"
#include "support/expectations.h"
#include "support/float_bits.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORVALE_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Some compilers report the sanitizer through __has_feature instead of a macro. The nested #if
// keeps that call away from a preprocessor that does not know it and could not parse the line.
#define KORVALE_UNDER_SANITIZER 1
#endif
#endif

namespace korvale {
namespace {

using testing::describe;
using testing::ExactModel;
using testing::ModelOutcome;

// A million take about 2.5 s in a Release build, 9 s in a plain Debug build
// and 27 s in the ASan+UBSan Debug build of `make sanitize`; under the
// sanitizers half as many keep that run well inside a minute on slower hosts.
#ifdef KORVALE_UNDER_SANITIZER
constexpr int generated_inputs = 500'000;
#else
constexpr int generated_inputs = 1'000'000;
#endif

// ---- Running both sides ----------------------------------------------------

struct Both {
  ModelOutcome value;   // number_value
  ModelOutcome single;  // store_single of the value, when there is one
};

Both run_product(std::string_view text) {
  Both both;
  // The call ends either with a value, written through the captured reference, or with an ending
  // whose error number becomes the outcome. On an error single keeps its default, as it does in
  // run_model, so the two sides still agree there.
  if (const auto ending = testing::ending_of([&] { both.value.value = number_value(text); })) {
    both.value.error = ending->error_number;
    return both;
  }
  if (const auto ending =
          testing::ending_of([&] { both.single.value = store_single(both.value.value); })) {
    both.single.error = ending->error_number;
  }
  return both;
}

Both run_model(ExactModel& model, std::string_view text) {
  Both both;
  both.value = model.number_value(text);
  if (both.value.error == 0) both.single = model.store_single(both.value.value);
  return both;
}

// Bits are compared, so +0 and -0 differ. The value counts beside an error too: a side that raises
// must leave in value what the other side leaves there.
bool same(const ModelOutcome& a, const ModelOutcome& b) {
  return a.error == b.error &&
         std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value);
}

std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // char may be signed; without the cast 0xFF would be negative and index hex out of bounds. A
    // carriage return comes out as \x0D.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      out += c;
    } else {
      static constexpr char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return "\"" + out + "\"";
}

std::string explain(const ModelOutcome& outcome) {
  return outcome.error != 0 ? "error " + std::to_string(outcome.error) : describe(outcome.value);
}

// Compares one text; reports the first few differences in full.
class Comparer {
 public:
  void compare(ExactModel& model, std::string_view text) {
    ++inputs;
    const Both product = run_product(text);
    const Both exact = run_model(model, text);
    if (product.value.error == 6) ++overflows;
    if (product.value.error == 13) ++mismatches;
    if (product.value.error == 0 && product.single.error == 6) ++store_overflows;
    if (same(product.value, exact.value) && same(product.single, exact.single)) return;
    // Incremented before the test, so counting goes on after the tenth report and the generated
    // run can stop on the total.
    if (++differences <= 10) {
      ADD_FAILURE() << "text " << shown(text) << "\nproduct value  " << explain(product.value)
                    << "\nmodel value    " << explain(exact.value) << "\nproduct single "
                    << explain(product.single) << "\nmodel single   " << explain(exact.single);
    }
  }
  long inputs = 0, differences = 0, overflows = 0, mismatches = 0, store_overflows = 0;
};

// ---- Generated inputs ------------------------------------------------------

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : engine_(seed) {}

  std::string next();

 private:
  // n must not be zero. Reducing the raw engine output by hand keeps the sequence the same with
  // every standard library, which the std distributions do not promise.
  std::uint64_t below(std::uint64_t n) { return engine_() % n; }
  int between(int low, int high) {
    return low + static_cast<int>(below(static_cast<std::uint64_t>(high - low + 1)));
  }
  bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }
  char pick(std::string_view from) { return from[below(from.size())]; }

  std::string digits(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + below(10));
    // A leading zero becomes 1 to 9, so all count digits are significant; a count of 0 gives an
    // empty string.
    if (!text.empty() && text[0] == '0') text[0] = static_cast<char>('1' + below(9));
    return text;
  }
  int significant_count() {
    const int roll = static_cast<int>(below(10));
    return roll < 3 ? between(1, 16) : roll < 8 ? between(17, 20) : between(21, 40);
  }
  // A decimal exponent E (value in [0.1, 1) * 10^E) at one of the hard places.
  int hard_exponent() {
    // Exponents follow the 0.digits form, one higher than in scientific notation: the largest
    // double, about 1.8e308, is 0.18 * 10^309, and the smallest subnormal, about 4.9e-324, is 0.49
    // * 10^-323. The spread of 4 below puts values on both sides of such limits.
    static constexpr int centres[] = {309, -307, -323, 39, -37, -44, 1, 315};
    if (chance(15)) return between(-360, 330);
    const int centre = centres[below(std::size(centres))];
    return centre + between(-4, 4);
  }
  std::string write(const std::string& digits, int exponent, bool negative);
  // Each draw in a statement of its own: the order of evaluation of
  // arguments and operands differs between compilers.
  std::string decimal() {
    const std::string mantissa = digits(significant_count());
    const int exponent = hard_exponent();
    return write(mantissa, exponent, chance(30));
  }
  std::string halfway(bool single);
  std::string truncation();
  std::string integer();
  std::string radix();
  std::string junk();
  std::string near_the_limit();
  std::string with_blanks(std::string text);

  // The draws of a generator all come from this one engine, so adding, removing or reordering a
  // draw changes the inputs that follow it.
  std::mt19937_64 engine_;
};

// 0.digits * 10^exponent in one of several written forms.
std::string Generator::write(const std::string& digits, int exponent, bool negative) {
  std::string text = negative ? "-" : chance(10) ? "+" : "";
  const int form = static_cast<int>(below(4));
  const int length = static_cast<int>(digits.size());
  int point = 0;  // digits before the point
  // Form 0 puts one digit before the point, form 2 a random number of them, form 1 none. Form 3 is
  // positional while the exponent lies from -29 to 39; otherwise it falls through to the exponent
  // notation below with no digit in front.
  if (form == 0) point = 1;
  if (form == 2) point = between(0, length);
  if (form == 3 && exponent > -30 && exponent < 40) {
    // Positional, no exponent letter.
    if (exponent <= 0)
      return text + "0." + std::string(static_cast<std::size_t>(-exponent), '0') + digits;
    // With the digits 12345 an exponent of -1 gives 0.012345, 2 gives 12.345 and 7 gives 1234500.
    if (exponent >= length)
      return text + digits + std::string(static_cast<std::size_t>(exponent - length), '0');
    return text + digits.substr(0, static_cast<std::size_t>(exponent)) + "." +
           digits.substr(static_cast<std::size_t>(exponent));
  }
  if (chance(10)) text += std::string(below(4), '0');
  text += digits.substr(0, static_cast<std::size_t>(point));
  if (point < length || chance(30)) text += ".";
  text += digits.substr(static_cast<std::size_t>(point));
  // Moving the point right over some digits lowers the exponent by as many: 12345 with exponent 3
  // and one digit in front becomes 1.2345E2. A result of 0 is left out in about half of the cases.
  const int written = exponent - point;
  if (written == 0 && chance(50)) return text;
  text += pick("EeDd");
  if (written < 0)
    text += '-';
  else if (chance(30))
    text += '+';
  if (chance(10)) text += std::string(below(3), '0');
  return text + std::to_string(std::abs(written));
}

// The decimal digits of a midpoint between two neighbouring doubles (or
// singles), or just beside it, with 15 to 40 digits.
std::string Generator::halfway(bool single) {
  mpfr_t low, mid;
  mpfr_init2(low, 64);
  mpfr_init2(mid, 64);
  if (single) {
    static constexpr int exponents[] = {0, 1, 2, 254, 253, 127, 100, 150, 30};
    // A biased exponent of 0 gives zero and the subnormals, 254 the last finite binade; 255 stays
    // out because it would encode infinities and NaNs.
    int biased = exponents[below(std::size(exponents))];
    if (chance(30)) biased = between(0, 254);
    auto bits =
        static_cast<std::uint32_t>(biased) << 23 | static_cast<std::uint32_t>(below(1u << 23));
    // With all fraction bits set low is the last value of its binade, so adding 1 carries into the
    // exponent and the neighbour is a power of two.
    if (chance(10)) bits |= 0x7FFFFF;
    mpfr_set_flt(low, std::bit_cast<float>(bits), MPFR_RNDN);
    mpfr_set_flt(mid, std::bit_cast<float>(bits + 1), MPFR_RNDN);
    // Above the largest single, bits + 1 encodes infinity. 2^128 takes its place, so the midpoint
    // is the overflow threshold (2 - 2^-24) * 2^127.
    if (bits == 0x7F7FFFFF) mpfr_set_ui_2exp(mid, 1, 128, MPFR_RNDN);
  } else {
    static constexpr int exponents[] = {0,    1,          2,          2046,      2045,
                                        1023, 1023 + 127, 1023 - 149, 1023 - 126};
    // The last three entries are places of the single format in the bias of a double: 2^127,
    // 2^-149 and 2^-126. They give store_single hard values as well.
    int biased = exponents[below(std::size(exponents))];
    if (chance(30)) biased = between(0, 2046);
    auto bits = static_cast<std::uint64_t>(biased) << 52 | (engine_() >> 12);
    if (chance(10)) bits |= (std::uint64_t{1} << 52) - 1;
    mpfr_set_d(low, std::bit_cast<double>(bits), MPFR_RNDN);
    mpfr_set_d(mid, std::bit_cast<double>(bits + 1), MPFR_RNDN);
    if (bits == 0x7FEFFFFFFFFFFFFF) mpfr_set_ui_2exp(mid, 1, 1024, MPFR_RNDN);
  }
  mpfr_add(mid, mid, low, MPFR_RNDN);  // exact: at most 55 bits
  mpfr_div_2ui(mid, mid, 1, MPFR_RNDN);
  // When count digits cannot hold the midpoint exactly, rounding toward zero writes a number just
  // below it and rounding up one just above it, so both sides of the tie are tried.
  static constexpr mpfr_rnd_t modes[] = {MPFR_RNDN, MPFR_RNDZ, MPFR_RNDU};
  const int count = chance(60) ? between(15, 20) : between(21, 40);
  mpfr_exp_t exponent = 0;
  // mpfr_get_str returns bare digits that mean 0.digits * 10^exponent, the very form write()
  // takes. MPFR allocates the buffer, so the text is copied before mpfr_free_str.
  char* written =
      mpfr_get_str(nullptr, &exponent, 10, static_cast<std::size_t>(count), mid, modes[below(3)]);
  std::string text = written;
  mpfr_free_str(written);
  mpfr_clears(low, mid, static_cast<mpfr_ptr>(nullptr));
  if (text == "0" || text.find_first_not_of('0') == std::string::npos) return "0";
  return write(text, static_cast<int>(exponent), chance(20));
}

// 18 digits and a tail that the reading must drop.
std::string Generator::truncation() {
  // Tails such as 49999999 and 50000001 lie on either side of half a unit of the 18th digit, and
  // 99999999999 is nearly a whole one, so a reading that rounded there instead of dropping could
  // give another result.
  static constexpr const char* tails[] = {"0",        "9", "5",          "49999999",
                                          "50000001", "1", "99999999999"};
  std::string text = digits(18);
  text += tails[below(std::size(tails))];
  if (chance(50)) text += digits(between(0, 6));
  const int exponent = hard_exponent();
  return write(text, exponent, chance(30));
}

// Whole numbers near the limits of the "%" and "&" suffixes, with a suffix.
std::string Generator::integer() {
  static constexpr std::int64_t centres[] = {0, 32767, -32768, 2147483647, -2147483648LL, 65535, 5};
  std::int64_t value = centres[below(std::size(centres))];
  value += between(-3, 3);
  if (chance(30)) value = between(-40000, 40000);
  if (chance(10)) {
    // 62 random bits stay non-negative in an int64_t and can be negated without overflow.
    value = static_cast<std::int64_t>(engine_() >> 2);
    if (chance(50)) value = -value;
  }
  std::string text = value < 0 ? "-" : "";
  if (chance(20)) text += std::string(below(5), '0');
  text += std::to_string(value < 0 ? -value : value);
  if (chance(10)) text += pick(".E");
  if (chance(10)) text += std::string(1, pick(" \r\t"));
  const char suffix = pick("%%&&#!x");
  return text + suffix;
}

std::string Generator::radix() {
  static constexpr const char* prefixes[] = {"&H", "&h", "&O", "&o", "&", "&X", "& ", "&&"};
  std::string text = prefixes[below(std::size(prefixes))];
  if (chance(20)) text += pick("+-");
  if (chance(5)) text += std::string(static_cast<std::size_t>(between(245, 260)), '0');
  const int count = between(0, 14);
  // The digits 0 to 7 stand here twice and make 16 of the 30 characters, so more of the texts
  // consist of octal digits alone.
  for (int i = 0; i < count; ++i) text += pick("0123456789ABCDEFabcdef01234567");
  if (chance(50)) text += pick("%&#! G9");
  return text;
}

std::string Generator::junk() {
  static constexpr char alphabet[] = "0123456789.+-eEdD&hHoO%#! \t\r\nAC,x\x01\xFF";
  std::string text;
  const int length = between(0, 24);
  for (int i = 0; i < length; ++i) text += alphabet[below(sizeof alphabet)];  // NUL included
  return text;
}

// Numbers whose 255th character falls in a digit run, an exponent or a suffix.
std::string Generator::near_the_limit() {
  // Runs of 240 to 260 characters let what follows them fall before, on or after the 255th
  // character. In case 3 five digits and 249 blanks make the suffix the 255th character, 250
  // blanks the 256th.
  const auto run = [&](char c) {
    return std::string(static_cast<std::size_t>(between(240, 260)), c);
  };
  std::string text;
  switch (below(5)) {
    case 0:
      text = run('\r');
      text += digits(between(1, 20));
      if (chance(50)) text += '%';
      return text;
    case 1:
      text = "1" + run('0');
      // The zeros and the negative exponent largely cancel: 250 zeros with E-250 make 1. Losing
      // part of the exponent therefore changes the result greatly.
      return text + "E-" + std::to_string(between(200, 300));
    case 2:
      text = "0." + run('0');
      text += digits(between(1, 25));
      return text + "E" + std::to_string(between(200, 340));
    case 3:
      text = std::to_string(between(30000, 40000));
      text += run(pick(" \t\r\n"));
      return text + pick("%&#");
    default:
      text = digits(between(1, 5)) + "E";
      text += run(' ');
      return text + std::to_string(between(0, 400));
  }
}

// Blanks anywhere inside, and blanks before the number.
std::string Generator::with_blanks(std::string text) {
  const int count = between(1, 5);
  for (int i = 0; i < count; ++i) {
    const std::size_t where = below(text.size() + 1);
    text.insert(where, 1, pick(" \t\r\n"));
  }
  if (chance(30)) {
    const auto count_before = static_cast<std::size_t>(between(1, 3));
    text.insert(0, count_before, pick(" \t\n\r"));
  }
  return text;
}

std::string Generator::next() {
  std::string text;
  const int kind = static_cast<int>(below(20));
  if (kind < 6)
    text = decimal();
  else if (kind < 10)
    text = halfway(false);
  else if (kind < 13)
    text = halfway(true);
  else if (kind < 15)
    text = truncation();
  else if (kind < 17)
    text = integer();
  else if (kind < 18)
    text = radix();
  else if (kind < 19)
    text = junk();
  else
    text = near_the_limit();
  // Radix texts, junk and texts near the limit stay as built; extra blanks would shift the
  // positions that the last kind aims at. integer() brings its own suffix, so the step after this
  // one leaves it out too.
  if (kind < 17 && chance(15)) text = with_blanks(std::move(text));
  if (kind < 15 && chance(12)) {
    text += std::string(below(2), ' ');
    text += pick("%&#!A,");
  }
  return text;
}

TEST(NumberValueDifferential, GeneratedInputsMatchTheExactModel) {
  const auto started = std::chrono::steady_clock::now();
  ExactModel model;
  Generator generator(0x4B4F5256414C45);  // fixed: the same inputs every run
  Comparer comparer;
  // Stopping at 1000 differences spares a broken reading the rest of the run.
  for (int i = 0; i < generated_inputs && comparer.differences < 1000; ++i) {
    comparer.compare(model, generator.next());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "[ numbers  ] generated inputs " << comparer.inputs << ", differences "
            << comparer.differences << "; Overflow " << comparer.overflows << ", Type mismatch "
            << comparer.mismatches << ", Overflow at the store " << comparer.store_overflows << "; "
            << seconds << " s\n";
  RecordProperty("generated_inputs", std::to_string(comparer.inputs));
  RecordProperty("generated_differences", std::to_string(comparer.differences));
  EXPECT_GE(comparer.inputs, generated_inputs);
  EXPECT_EQ(comparer.differences, 0);
}

// ---- The corpus ------------------------------------------------------------

std::int64_t ordered(std::uint64_t bits) {
  // Turns sign and magnitude into one number line on which neighbouring doubles differ by 1 and
  // both zeros are 0: the smallest positive subnormal is 1 and its negative -1, two steps apart.
  const auto magnitude = static_cast<std::int64_t>(bits & ~(std::uint64_t{1} << 63));
  return (bits >> 63) != 0 ? -magnitude : magnitude;
}

std::uint64_t ulps(std::uint64_t a, std::uint64_t b) {
  const std::int64_t difference = ordered(a) - ordered(b);
  return static_cast<std::uint64_t>(difference < 0 ? -difference : difference);
}

// How a reading stands against the correctly rounded value of a format.
struct UlpCounts {
  long exact = 0, one = 0, more = 0;
  long both_overflow = 0;  // correctly rounded to infinity, and Overflow raised
  long overflow_edge = 0;  // one side overflows, the other does not: no ulp to count
  long zero_sign = 0;      // -0 in the corpus, +0 for a mantissa of zeros
  void count(bool overflow, std::uint64_t got, std::uint64_t expected, std::uint64_t infinity,
             std::uint64_t sign) {
    // The sign is masked off, so both infinities match. With an Overflow or an infinity on a side
    // there is no finite pair to measure, hence the return before the ulp count.
    const bool infinite = (expected & ~sign) == infinity;
    if (overflow || infinite) {
      ++(overflow && infinite ? both_overflow : overflow_edge);
      return;
    }
    // Counted in addition to the ulp classes, not instead of one.
    if (got != expected && (got & ~sign) == 0 && (expected & ~sign) == 0) ++zero_sign;
    const std::uint64_t distance = ulps(got, expected);
    ++(distance == 0 ? exact : distance == 1 ? one : more);
  }
};

std::ostream& operator<<(std::ostream& out, const UlpCounts& c) {
  return out << c.exact << " at 0 ulp, " << c.one << " at 1 ulp, " << c.more << " beyond; "
             << c.both_overflow << " overflow on both sides, " << c.overflow_edge
             << " overflow on one side only, " << c.zero_sign << " with the sign of zero";
}

TEST(NumberValueDifferential, CorpusMatchesTheModelAndStaysWithinOneUlp) {
  const std::filesystem::path folder = std::filesystem::path(KORVALE_TEST_DATA) / "number-corpus";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  // directory_iterator promises no order; sorting keeps the first reported differences the same
  // from run to run.
  std::sort(files.begin(), files.end());
  ExactModel model;
  Comparer comparer;
  long in_grammar = 0;
  UlpCounts doubles, singles;
  for (const auto& file : files) {
    // Binary mode hands over the bytes unchanged on every platform, so a carriage return before
    // the line feed has to be removed by hand.
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The columns are fixed, counted from 0: 8 hex digits of the single from column 5, 16 of the
      // double from column 14, the text from column 31. A line of exactly 31 characters holds an
      // empty text.
      if (line.size() < 31) continue;
      const std::string text = line.substr(31);
      comparer.compare(model, text);
      // The corpus bits belong to the entire text. Where the scan takes in less than that they are
      // no measure for the result, so such texts are checked against the model alone.
      if (!testing::model_scan(text).whole_text) continue;
      ++in_grammar;
      const std::uint32_t f32 =
          static_cast<std::uint32_t>(std::stoul(line.substr(5, 8), nullptr, 16));
      const std::uint64_t f64 = std::stoull(line.substr(14, 16), nullptr, 16);
      const Both got = run_product(text);
      doubles.count(got.value.error == 6, std::bit_cast<std::uint64_t>(got.value.value), f64,
                    0x7FF0000000000000, std::uint64_t{1} << 63);
      // The single is held in a double here; narrowing it gives the 32 bits to set against f32.
      const auto single = std::bit_cast<std::uint32_t>(static_cast<float>(got.single.value));
      singles.count(got.value.error == 6 || got.single.error == 6, single, f32, 0x7F800000,
                    0x80000000);
      // Names each text that is more than one ulp off, which the totals cannot do. Errors and
      // expected infinities have no distance to report.
      if (got.value.error == 0 && ulps(std::bit_cast<std::uint64_t>(got.value.value), f64) > 1 &&
          (f64 & 0x7FFFFFFFFFFFFFFF) != 0x7FF0000000000000) {
        ADD_FAILURE() << shown(text) << ": " << describe(got.value.value) << " against "
                      << describe(std::bit_cast<double>(f64));
      }
    }
  }
  std::cout << "[ corpus   ] strings " << comparer.inputs << ", differences from the model "
            << comparer.differences << "; wholly decimal " << in_grammar << "\n"
            << "[ corpus   ] double: " << doubles << "\n"
            << "[ corpus   ] single: " << singles << "\n";
  RecordProperty("corpus_strings", std::to_string(comparer.inputs));
  RecordProperty("corpus_double_exact", std::to_string(doubles.exact));
  RecordProperty("corpus_double_one_ulp", std::to_string(doubles.one));
  // Keeps an empty or cut-down corpus from passing with little or nothing compared.
  EXPECT_GE(comparer.inputs, 21000);
  EXPECT_EQ(comparer.differences, 0);
  // One ulp from the correctly rounded value is accepted and merely counted, whereas agreement
  // with the model has to be exact.
  EXPECT_EQ(doubles.more, 0);
  EXPECT_EQ(singles.more, 0);
}

}  // namespace
}  // namespace korvale
