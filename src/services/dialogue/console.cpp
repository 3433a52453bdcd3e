#include "services/dialogue/console.h"

#include <algorithm>
#include <string_view>

#include "services/dialogue/console_writer.h"
#include "services/dialogue/number_form.h"
#include "services/terminal/terminal.h"

namespace korvale {

namespace {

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

// Printable characters, no line end among them, in one piece: into the
// screen as one change, or into a stream.
void write_run(Console& console, std::string_view text) {
  if (console.output_is_terminal) {
    write_run_on_screen(console, text);
  } else {
    console.terminal.append(text);
    console.stream_column += static_cast<int>(text.size());
  }
}

}  // namespace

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
  screen_changed(console);
}

}  // namespace korvale
