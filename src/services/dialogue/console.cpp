#include "services/dialogue/console.h"

#include <algorithm>
#include <string_view>

#include "services/dialogue/console_writer.h"
#include "services/dialogue/number_form.h"
#include "services/terminal/terminal.h"

namespace korvale {

Console::Console(Terminal& t) : terminal(t) {}

void fix_terminal_flags(Console& console) {
  console.output_is_terminal = console.terminal.output_is_terminal();
  console.input_is_terminal = console.terminal.input_is_terminal();
}

namespace {

// The screen sink's line end: the model moves down a row (scrolling the text
// window on its last row) and the terminal follows.
void screen_line_end_mirrored(Console& console) {
  const int from_row = console.screen.row;
  const bool scrolled = screen_line_end(console.screen);
  mirror_line_end(console.mirror, console.terminal, from_row, console.screen.row, scrolled);
}

// The column that the fit rule and tab_to work from.
int output_column(const Console& console) {
  return console.output_is_terminal ? console.screen.col : console.stream_column;
}

// An item of `length` characters that does not fit on the rest of the row
// starts on the next one; an empty item always fits.
void apply_fit_rule(Console& console, std::size_t length) {
  const int column = output_column(console);
  const int free_space = std::max(0, screen_width - column + 1);
  if (length > static_cast<std::size_t>(free_space) && column != 1) write_line_end(console);
}

// Printable characters, no line end among them: on the screen one at a
// time, to a stream as one piece.
void write_run(Console& console, std::string_view text) {
  if (console.output_is_terminal) {
    for (const char c : text) write_char(console, static_cast<unsigned char>(c));
  } else {
    console.terminal.append(text);
    console.stream_column += static_cast<int>(text.size());
  }
}

}  // namespace

void write_char(Console& console, unsigned char code) {
  if (console.output_is_terminal) {
    if (at_phantom(console.screen)) screen_line_end_mirrored(console);
    const int row = console.screen.row;
    const int col = console.screen.col;
    screen_put(console.screen, code);
    mirror_put(console.mirror, console.terminal, row, col, code);
  } else {
    const char byte = static_cast<char>(code);
    console.terminal.append(byte);
    ++console.stream_column;
  }
}

void write_line_end(Console& console) {
  if (console.output_is_terminal) {
    screen_line_end_mirrored(console);
  } else {
    console.terminal.append('\r');
    console.terminal.append('\n');
    console.stream_column = 1;
  }
}

void write_beep(Console& console) {
  if (console.output_is_terminal) {
    mirror_bell(console.terminal);
  } else {
    console.terminal.append("\a");
  }
}

void write_plain(Console& console, std::string_view text) {
  for (const char c : text) {
    if (c == '\n') {
      write_line_end(console);
    } else {
      write_char(console, static_cast<unsigned char>(c));
    }
  }
}

void move_output_to(Console& console, int row, int col) {
  console.screen.row = row;
  console.screen.col = col;
}

void follow_terminal(Console& console, bool hold_while_small) {
  if (!console.output_is_terminal) return;
  for (;;) {
    if (console.terminal.take_repaint_request()) {
      mirror_follow_size(console.mirror, console.terminal, console.screen);
    }
    if (!console.mirror.stale || !hold_while_small) return;
    console.terminal.await_repaint_request(-1);
  }
}

void print_text(Console& console, std::string_view text, LineEnd line_end) {
  apply_fit_rule(console, text.size());
  write_run(console, text);
  if (line_end == LineEnd::end) write_line_end(console);
}

void print_number(Console& console, float value) {
  char text[longest_number_text];
  const std::string_view number(text, write_number_text(value, text));
  apply_fit_rule(console, number.size());
  write_run(console, number);
}

void tab_to(Console& console, std::int16_t n) {
  const int target = n >= 1 ? (n - 1) % screen_width + 1 : 1;
  if (output_column(console) > target) write_line_end(console);
  static constexpr std::string_view blanks =
      "                                                                                ";
  static_assert(blanks.size() == screen_width);
  const int column = output_column(console);
  if (column < target)
    write_run(console, blanks.substr(0, static_cast<std::size_t>(target - column)));
}

void clear_screen(Console& console) {
  // A stream has no screen: nothing is written and its column stays.
  if (!console.output_is_terminal) return;
  screen_clear(console.screen);
  mirror_clear(console.mirror, console.terminal);
}

}  // namespace korvale
