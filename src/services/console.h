// The console dialogue: every character the game writes and every answer it
// reads go through here. One character writer feeds one of two sinks, chosen
// at start-up from the terminal flags: the screen (the 80x25 model, mirrored
// to the real terminal) when the standard output is a terminal, otherwise the
// stream (line ends as CR LF, the stream column in place of the screen
// column). The game never knows which.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/key_decoder.h"
#include "services/screen.h"
#include "services/screen_mirror.h"

namespace korvale {

class Terminal;

struct Console {
  Terminal& terminal;
  bool output_is_terminal = false;
  bool input_is_terminal = false;
  Screen screen;
  ScreenMirror mirror;
  // The column of a standard output that is not a terminal: 1 after a line
  // end, one more after every other character written (the beep excepted).
  int stream_column = 1;
  // Bytes of a terminal key sequence that is not complete yet.
  KeyDecoder decoder;

  explicit Console(Terminal& t);
};

// Fixes the two terminal flags from the platform (start-up step 4).
void fix_terminal_flags(Console& console);

// The character writer: one printable character, a line end, the beep.
void write_char(Console& console, unsigned char code);
void write_line_end(Console& console);
void write_beep(Console& console);
// Writes each character of `text` through the character writer; a '\n' in it
// is a line end. No fit rule.
void write_plain(Console& console, std::string_view text);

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
// Shows "? ", reads one answer line and returns its one text item; a line
// that holds more than one item gets "Redo from start" and is asked again.
std::string ask_answer(Console& console);

// The leftmost / rightmost min(n, length) characters; a negative n raises
// "Illegal function call".
std::string first_chars(std::string_view text, int n);
std::string last_chars(std::string_view text, int n);
// Exact, case-sensitive equality.
bool texts_equal(std::string_view a, std::string_view b);

}  // namespace korvale
