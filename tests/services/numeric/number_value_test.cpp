#include "services/numeric/number_value.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "services/ending/run_ending.h"
#include "support/expectations.h"
#include "support/float_bits.h"

namespace korvale {
namespace {

using testing::describe;

// A text with its blanks made visible, for traces.
std::string shown(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  if (out.size() > 60) out = out.substr(0, 40) + "...(" + std::to_string(text.size()) + " chars)";
  return out + "\"";
}

struct ValueCase {
  std::string text;
  double expected;  // compared bit for bit: +0 and -0 differ
};

// A failure of the numeric reading: its error number and its place.
struct Failure {
  int error;
  Location where;
};
const Failure overflow{error::overflow, place::number_overflow};
const Failure percent_mismatch{error::type_mismatch, place::percent_mismatch};
const Failure ampersand_mismatch{error::type_mismatch, place::ampersand_mismatch};

struct ErrorCase {
  std::string text;
  Failure failure;
};

void expect_value(const ValueCase& c) {
  SCOPED_TRACE(shown(c.text));
  double value = 0;
  const auto ending = testing::ending_of([&] { value = number_value(c.text); });
  if (ending) {
    ADD_FAILURE() << "raised error " << ending->error_number << ", expected "
                  << describe(c.expected);
  } else {
    testing::expect_same_bits(value, c.expected);
  }
}

void expect_error(const ErrorCase& c) {
  SCOPED_TRACE(shown(c.text));
  testing::expect_raises(c.failure.error, c.failure.where, [&] { number_value(c.text); });
}

// The value of the number at the start of a text across its whole syntax:
// where it ends, the decimal and radix forms, the suffixes, and the errors.
TEST(NumberValue, ValueOfTheNumberAtTheStartOfTheText) {
  const ValueCase cases[] = {
      {"3 C", 3.0},
      {"3C", 3.0},
      {"3 E C", 3.0},  // an exponent letter without digits
      {"      7", 7.0},
      {"+4", 4.0},
      {"-1", -1.0},
      {"C3", 0.0},
      {"", 0.0},
      {"-", 0.0},
      {".", 0.0},
      {"-0", 0.0},  // +0, not -0
      {"E5", 0.0},
      {"1 2 C", 12.0},
      {"2E+ 3", 2000.0},
      {"1E5 5", 0x1.a19e96a19fc41p+182},  // 1E55
      {"1E55", 0x1.a19e96a19fc41p+182},
      {"2.5", 2.5},
      {".5", 0.5},
      {"4.5.6", 4.5},
      {"1,5", 1.0},
      {"00012.50", 12.5},
      {"1E2", 100.0},
      {"1e2", 100.0},
      {"1D2", 100.0},
      {"2E-1", 0x1.999999999999ap-3},  // the double nearest 0.2
      {"0.0000000000000000000000001E25", 1.0},
      // The 19th significant digit is dropped: the same as ...780.
      {"1234567890123456789", 0x1.12210f47de981p+60},
      {"1234567890123456780", 0x1.12210f47de981p+60},
      {"1E308", 0x1.1ccf385ebc8ap+1023},  // the double nearest 10^308
      {"1E-400", 0.0},
      {"&H5", 5.0},
      {"&h1f", 31.0},
      {"&O17", 15.0},
      {"&17", 15.0},
      {"&HFFFF", -1.0},
      {"&HFFFF&", 65535.0},
      {"&H10000", 65536.0},
      {"&H-1", -1.0},
      {"&10", 8.0},
      {"& H5", 0.0},
      {"&", 0.0},
      {"&HG", 0.0},
      {"5%", 5.0},
      {"5 %", 5.0},
      {"3.5#", 3.5},
      {"3.5!", 3.5},
  };
  for (const ValueCase& c : cases) expect_value(c);

  const ErrorCase errors[] = {
      {"1E309", overflow},        {"1E99999", overflow},        {"40000%", percent_mismatch},
      {"3.5%", percent_mismatch}, {"3.5&", ampersand_mismatch}, {"1E2%", percent_mismatch},
      {"%", percent_mismatch},
  };
  for (const ErrorCase& c : errors) expect_error(c);
}

// Which characters are blanks where (before a number: space, tab, line
// feed; inside a decimal number carriage return too; a radix number: none).
TEST(NumberValue, Blanks) {
  const ValueCase cases[] = {
      {" \t\n7", 7.0},
      {"\r5", 5.0},  // no blank before a number, but the decimal number skips it
      {" \r\n-\t1 . 5 E\r+ 1", -15.0},
      {"- 5", -5.0},
      {"2 E 3 4", 0x1.ed09bead87c03p+113},
      {". 5", 0.5},
      {"&H5 &", 5.0},  // the blank ends the radix number: no suffix
      {"&HFFFF &", -1.0},
      {"&H 5", 0.0},
      {"5\r\n\t #", 5.0},
      {"5-3", 5.0},
      {"+-5", 0.0},
  };
  for (const ValueCase& c : cases) expect_value(c);
  // After a CR the decimal reading starts: "&" cannot begin it, so it is an
  // empty number followed by the suffix "&".
  expect_error({"\r&H5", ampersand_mismatch});
}

TEST(NumberValue, Points) {
  const ValueCase cases[] = {
      {"..5", 0.0},                    // the second point, with no digit before it, ends the number
      {". . 5", 0.0}, {"4.5.%", 4.5},  // the number ends before the second point: no suffix
      {"-.5", -0.5},  {"5.", 5.0},    {"4.5.E3", 4.5},
  };
  for (const ValueCase& c : cases) expect_value(c);
  expect_error({"..%", percent_mismatch});
  expect_error({"5.%", percent_mismatch});
}

TEST(NumberValue, Exponents) {
  const ValueCase cases[] = {
      {"2E-", 2.0},
      {"2E+-3", 2.0},
      {"1E0000000000000000000000000000005", 100000.0},
      {"1E-32768", 0.0},  // the exponent stops at 32767
      {"0E99999", 0.0},
      {"-0E99999", 0.0},
      {"-1E-400", -0.0},  // a non-zero mantissa keeps its sign when the value becomes 0
      {"1" + std::string(200, '0') + "E-300", 0x1.bff2ee48e0530p-333},  // 1E-100
      {"." + std::string(199, '0') + "1E500", 0x1.7e43c8800759cp+996},  // 1E300
      {"1.79769313486231580E308", 0x1.fffffffffffffp+1023},
      {"1.7976931348623157E308", 0x1.fffffffffffffp+1023},
      {"8.98846567431158E307", 0x1p+1023},
  };
  for (const ValueCase& c : cases) expect_value(c);
  const ErrorCase errors[] = {
      {"1E32767", overflow},
      {"1E99999999999999", overflow},
      {"1.79769313486231581E308", overflow},  // at least (2 - 2^-53) * 2^1023
      {"-1.79769313486231581E308", overflow},
      {"1E400%", overflow},  // the value is judged before the suffix
  };
  for (const ErrorCase& c : errors) expect_error(c);
}

// Digits after the 18th are dropped, never rounded; subnormals.
TEST(NumberValue, TruncationAndSubnormals) {
  const ValueCase cases[] = {
      {"123456789012345678999", 0x1.ac53a7e04bcdap+66},
      {"123456789012345678000", 0x1.ac53a7e04bcdap+66},
      // Exactly halfway between 2^53 and 2^53 + 2: to even. The tail
      // "0000000001" would tip a correctly rounded reading up to 2^53 + 2.
      {"9007199254740993", 0x1p+53},
      {"9007199254740993.0000000001", 0x1p+53},
      {"9007199254740995", 0x1.0000000000002p+53},
      {"4.9406564584124654E-324", 0x0.0000000000001p-1022},
      {"2.4703282292062327E-324", 0.0},
      {"2.4703282292062328E-324", 0x0.0000000000001p-1022},
      {"1e-323", 0x0.0000000000002p-1022},
      {"2.2250738585072011E-308", 0x0.fffffffffffffp-1022},
      {"2.2250738585072014E-308", 0x1p-1022},
      {"1E-40", 0x1.16c262777579cp-133},
  };
  for (const ValueCase& c : cases) expect_value(c);
}

TEST(NumberValue, RadixNumbers) {
  const ValueCase cases[] = {
      {"&H8000", -32768.0},
      {"&H7FFF", 32767.0},
      {"&H8000&", 32768.0},
      {"&H-8000", -32768.0},
      {"&HFFFFFFFF", -1.0},
      {"&HFFFFFFFF&", -1.0},
      {"&H80000000", -2147483648.0},
      {"&H7FFFFFFF", 2147483647.0},
      {"&O37777777777", -1.0},
      {"&o777", 511.0},
      {"&18", 1.0},  // 8 is no octal digit
      {"&H-", 0.0},
      {"&H--1", 0.0},
      {"&H+F", 15.0},
      {"&H0000000000000000000001", 1.0},  // leading zeros always fit
      // A digit that would take the value to 2^32 or more ends the number,
      // and the value is that of the digits before it (our choice).
      {"&H123456789", 305419896.0},
      {"&H123456789%", 305419896.0},  // "9" follows the number: no suffix
      {"&O40000000000", 536870912.0},
      {"&HFFFF%", -1.0},
      {"&H8000%", -32768.0},
      {"&H10000&", 65536.0},
      {"&H5#", 5.0},
  };
  for (const ValueCase& c : cases) expect_value(c);
  expect_error({"&H10000%", percent_mismatch});
  expect_value({"&HFFFF&%", 65535.0});  // the suffix is the one character after
}

TEST(NumberValue, Suffixes) {
  const ValueCase cases[] = {
      {"32767%", 32767.0},
      {"-32768%", -32768.0},
      {"-0%", 0.0},
      {"000%", 0.0},
      {"2147483647&", 2147483647.0},
      {"-2147483648&", -2147483648.0},
      {"#", 0.0},
      {"-!", 0.0},
      {"5 & 6", 5.0},
      {"5X", 5.0},
  };
  for (const ValueCase& c : cases) expect_value(c);
  const char* percent_mismatches[] = {"32768%", "-32769%", " %",  "\r%",  "-%",
                                      ".%",     "&%",      "&H%", "&O-%", "E5%"};
  for (const char* text : percent_mismatches) expect_error({text, percent_mismatch});
  const char* ampersand_mismatches[] = {"2147483648&", "-2147483649&", "-&", "&&", "1E2&"};
  for (const char* text : ampersand_mismatches) expect_error({text, ampersand_mismatch});
}

// Only the first 255 characters of a number belong to it, the suffix
// included; for a radix number they count after the prefix.
TEST(NumberValue, TwoHundredFiftyFiveCharacters) {
  const ValueCase cases[] = {
      {std::string(254, '\r') + "5", 5.0},
      {std::string(255, '\r') + "5", 0.0},
      {"1" + std::string(254, '0'), 0x1.b4781ead1989ep+843},
      {"1" + std::string(255, '0'), 0x1.b4781ead1989ep+843},
      {"1" + std::string(300, ' ') + "2", 1.0},
      {"40000" + std::string(250, '\r') + "%", 40000.0},  // "%" is the 256th character
      {"&H" + std::string(254, '0') + "F", 15.0},
      {"&H" + std::string(255, '0') + "F", 0.0},
      {"&H" + std::string(250, '0') + "10000%", 65536.0},  // "%" is the 256th after "&H"
  };
  for (const ValueCase& c : cases) expect_value(c);
  expect_error({"40000" + std::string(249, '\r') + "%", percent_mismatch});
  expect_error({"&H" + std::string(249, '0') + "10000%", percent_mismatch});
}

// The scan alone: the syntax, the digits, the scale and where the number ends.
TEST(NumberScan, FindsDigitsScaleAndEnd) {
  struct ScanCase {
    std::string text;
    std::uint64_t digits;
    int scale;
    char suffix;
    std::size_t end;
  };
  const ScanCase cases[] = {
      {"12.5 A", 125000000000000000, -16, 0, 4},
      {"  -7 % B", 700000000000000000, -17, '%', 6},
      {"0.001", 100000000000000000, -20, 0, 5},
      {"1234567890123456789", 123456789012345678, 1, 0, 19},
      {"1E-400", 100000000000000000, -346, 0, 6},
      {"1E400", 100000000000000000, 314, 0, 5},
      {"4.5.6", 450000000000000000, -17, 0, 3},
      {"..5", 0, 0, 0, 2},
      {"3 E C", 300000000000000000, -17, 0, 3},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(shown(c.text));
    const NumberScan scan = scan_number(c.text);
    EXPECT_FALSE(scan.radix);
    EXPECT_EQ(scan.digits, c.digits);
    EXPECT_EQ(scan.scale, c.scale);
    EXPECT_EQ(scan.suffix, c.suffix);
    EXPECT_EQ(scan.end, c.end);
  }
  const NumberScan radix = scan_number(" &H-1& Z");
  EXPECT_TRUE(radix.radix);
  EXPECT_EQ(radix.pattern, 0xFFFFFFFFu);
  EXPECT_EQ(radix.suffix, '&');
  EXPECT_EQ(radix.end, 6u);
}

}  // namespace
}  // namespace korvale
