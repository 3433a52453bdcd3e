// The Console record and its one character writer. Every character the
// console writes goes through write_char / write_line_end / write_beep, which
// feed one of two sinks, chosen at start-up from the terminal flags: the
// screen (the 80x25 model, which the mirror brings the real terminal to at
// show_screen, before every wait) when the standard output is a terminal,
// otherwise the stream (line ends as CR LF, the stream column in place of
// the screen column). The one exception: a text item or a run of blanks
// goes in as one piece (write_run in console.cpp): into the output buffer
// for a stream, keeping the stream column the same way, and into the
// model's row as one change for the screen (write_run_on_screen).
#pragma once

#include <string_view>

#include "services/input/key_reader.h"
#include "services/screen/screen.h"
#include "services/screen/screen_mirror.h"

namespace korvale {

class Terminal;

struct Console {
  Terminal& terminal;
  bool output_is_terminal = false;
  bool input_is_terminal = false;
  // The terminal is brought to the screen after every change
  // (Terminal::shows_every_change), not only before a wait.
  bool show_every_change = false;
  Screen screen;
  ScreenMirror mirror;
  // The column of a standard output that is not a terminal: 1 after a line
  // end, one more after every other character written (the beep excepted).
  int stream_column = 1;
  // The keys typed at a terminal, as they are decoded.
  KeyReader reader;

  // Ready to use: the two terminal flags are fixed from `t`, once for the
  // run.
  explicit Console(Terminal& t);
};

// The character writer: one printable character, a line end, the beep.
void write_char(Console& console, unsigned char code);
void write_line_end(Console& console);
void write_beep(Console& console);
// At a terminal: printable characters, no line end among them, put into the
// model one after another as write_char puts each, and shown as one change.
void write_run_on_screen(Console& console, std::string_view text);
// Writes each character of `text` through the character writer; a '\n' in it
// is a line end. No fit rule.
void write_plain(Console& console, std::string_view text);

// At a terminal: the terminal brought to the screen model (the mirror's
// present), before the program waits for input or time, before the beep and
// before the give-back. Nothing when the output is not a terminal.
void show_screen(Console& console);
// Before a byte is taken from the input: show_screen when the read will
// wait (nothing read in is left to hand out), so that keys typed ahead are
// answered by one present.
void show_screen_before_reading(Console& console);
// After a change of the screen: show_screen when every change is shown.
void screen_changed(Console& console);

// Moves the screen's output position to (row, col), col up to the full-row
// column; the line reader places it on the characters of its line this way.
void move_output_to(Console& console, int row, int col);

// Keeps the terminal showing the screen, before input is taken: after a
// resize or a continue the screen is drawn again from the model, or the size
// notice on a terminal too small for it. With hold_while_small, while the
// terminal is too small, it waits, reading no input, until the terminal is
// large enough and the screen is drawn again. Nothing when the output is
// not a terminal.
void follow_terminal(Console& console, bool hold_while_small);

}  // namespace korvale
