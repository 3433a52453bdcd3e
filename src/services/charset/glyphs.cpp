/*
 * Converts between one-byte screen codes and Unicode in both directions, using tables built at
 * compile time. One table holds a code point for each code, and a second is derived from it with
 * the same glyphs already encoded as UTF-8, so going outward is a plain index. The way back
 * searches the first table, then a short list of alternates.
 */
#include "services/charset/glyphs.h"

#include <array>
#include <cstddef>

namespace korvale {

namespace {

// Code page 437, code by code. 0 is shown blank; 32..126 are ASCII.
constexpr std::array<char32_t, 256> code_page = [] {
  std::array<char32_t, 256> table{};
  constexpr char32_t controls[32] = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0..7
      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8..15
      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16..23
      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24..31
  };
  constexpr char32_t high[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
      0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
      0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
      0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
      0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
      0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
      0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
      0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
      0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
      0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
  };
  for (std::size_t i = 0; i < 32; ++i) table[i] = controls[i];
  for (std::size_t i = 32; i < 127; ++i) table[i] = static_cast<char32_t>(i);
  table[127] = 0x2302;
  // Entry 0 of the upper half is code 128, so code 225 comes from high[97], 0x00DF.
  for (std::size_t i = 0; i < 128; ++i) table[128 + i] = high[i];
  return table;
}();

// No terminator follows the bytes; length alone says how many of them count.
struct Utf8 {
  std::array<char, 4> bytes{};
  std::size_t length = 0;
};

// Three bytes reach up to 0xFFFF, and the largest code point in the table is 0x266B; a larger one
// would need a fourth branch.
constexpr Utf8 encode(char32_t c) {
  Utf8 out;
  if (c < 0x80) {
    out.bytes[0] = static_cast<char>(c);
    out.length = 1;
  } else if (c < 0x800) {
    out.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    out.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    out.length = 2;
  } else {
    // Splits the 16 bits 4, 6 and 6: 0x263A becomes E2 98 BA.
    out.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    out.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    out.length = 3;
  }
  return out;
}

constexpr std::array<Utf8, 256> encoded = [] {
  std::array<Utf8, 256> table{};
  for (std::size_t i = 0; i < 256; ++i) table[i] = encode(code_page[i]);
  return table;
}();

// Glyphs that terminals and fonts give under another code point.
struct LookAlike {
  char32_t code_point;
  unsigned char code;
};
constexpr LookAlike look_alikes[] = {
    {0x03B2, 225},  // Greek small beta for the sharp s
    {0x03BC, 230},  // Greek small mu for the micro sign
    {0x2126, 234},  // the ohm sign for capital omega
    {0x2211, 228},  // the n-ary summation for capital sigma
    {0x2208, 238},  // element-of for small epsilon
    {0x03D5, 237},  // the phi symbol for small phi
};

}  // namespace

// The view points into a table that lasts for the whole run, so callers may keep it, but it is not
// null-terminated.
std::string_view glyph_utf8(unsigned char code) {
  const Utf8& glyph = encoded[code];
  return {glyph.bytes.data(), glyph.length};
}

int code_of_glyph(char32_t code_point) {
  // Codes 0 and 32 both hold 0x0020; this return, and the search starting at 1, keep 0 from being
  // the answer.
  if (code_point == 0x0020) return 32;
  for (int code = 1; code < 256; ++code) {
    if (code_page[static_cast<std::size_t>(code)] == code_point) return code;
  }
  // Reached only when no code has the exact glyph: 0x03BC is not in the table, so it gives 230,
  // which is shown as 0x00B5.
  for (const LookAlike& alike : look_alikes) {
    if (alike.code_point == code_point) return alike.code;
  }
  return -1;
}

}  // namespace korvale
