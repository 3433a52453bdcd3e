// The character set of the screen: every code 0..255 has a glyph, code page
// 437's (a smiling face for 1, a house for 127, a small square for 254),
// shown on a terminal as UTF-8 and read back from typed UTF-8.
#pragma once

#include <string_view>

namespace korvale {

// The glyph of `code` as UTF-8 (one to three bytes).
std::string_view glyph_utf8(unsigned char code);

// The code whose glyph is `code_point`, or -1 when no code has it. A few
// look-alikes that terminals send for the same glyph (the Greek small beta
// for the sharp s, the micro sign's Greek twin) give the same code. The
// blank is 32, never 0.
int code_of_glyph(char32_t code_point);

}  // namespace korvale
