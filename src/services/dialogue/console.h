// What the game writes through: text items and numbers under the fit rule,
// blanks up to a column, clearing the screen (asking for an answer is
// ask_answer.h). The game sees only these operations on an opaque Console;
// which sink the characters reach (the screen or the stream) is the
// console's business.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvale {

struct Console;

enum class LineEnd { stay, end };

// Writes one text item under the fit rule, then a line end if asked.
void print_text(Console& console, std::string_view text, LineEnd line_end);
// Writes `value` in the number form (sign blank or minus, at most seven
// significant digits, one blank) under the fit rule; stays on the line.
void print_number(Console& console, float value);
// Pads with blanks up to column n (a line end first when already past it).
void tab_to(Console& console, std::int16_t n);
// Blanks the screen and puts the position at row 1, column 1.
void clear_screen(Console& console);

}  // namespace korvale
