#include "services/dialogue/answer_line.h"

#include <algorithm>
#include <optional>

#include "services/dialogue/console_writer.h"
#include "services/editor/line_editor.h"
#include "services/ending/run_ending.h"
#include "services/input/key_reader.h"
#include "services/terminal/terminal.h"

namespace korvale {

namespace {

// Where the line stands on the screen: the position of its first character
// slot, followed upwards as the text window scrolls.
struct LineView {
  int row = 1;
  int col = 1;
  long scrolled_at_start = 0;
};

struct Position {
  int row;
  int col;
};

int current_row(const LineView& view, const Screen& screen) {
  return view.row - static_cast<int>(screen.scrolled_rows - view.scrolled_at_start);
}

// The output position after the first i characters of the line: the start
// for i = 0, otherwise just right of character i - 1 (column 81 being the
// full-row state). Writing character i from here puts it in its cell.
Position position_after(const LineView& view, const Screen& screen, std::size_t i) {
  const int row = current_row(view, screen);
  if (i == 0) return {row, view.col};
  const long slot = (view.col - 1) + static_cast<long>(i) - 1;
  return {row + static_cast<int>(slot / screen_width), static_cast<int>(slot % screen_width) + 2};
}

// Where the cursor stands for the edit position: on the character there, in
// column 1 of a continuation row when that is where it is; at the end of the
// line just right of the last character, which is the full-row state when
// that character is in column 80 (the cursor then stays on it, and the line
// end at Enter adds no empty row).
Position edit_position(const LineView& view, const Screen& screen, const LineEdit& edit) {
  if (edit.pos == edit.line.size()) return position_after(view, screen, edit.pos);
  const long slot = (view.col - 1) + static_cast<long>(edit.pos);
  return {current_row(view, screen) + static_cast<int>(slot / screen_width),
          static_cast<int>(slot % screen_width) + 1};
}

// Shows the line again from the first changed character to its end, blanks
// over characters that no longer belong to it, and leaves the output
// position at the edit position.
void show_line(Console& console, const LineView& view, const LineEdit& edit, const EditStep& step) {
  if (step.changed_from != std::string::npos) {
    std::size_t from = step.changed_from;
    // Characters on rows that have scrolled away cannot be shown again.
    while (from < edit.line.size() && position_after(view, console.screen, from).row < 1) ++from;
    const Position start = position_after(view, console.screen, from);
    if (start.row >= 1) {
      move_output_to(console, start.row, start.col);
      for (std::size_t i = from; i < edit.line.size(); ++i) {
        write_char(console, static_cast<unsigned char>(edit.line[i]));
      }
      for (std::size_t i = std::max(edit.line.size(), from); i < step.old_length; ++i) {
        write_char(console, ' ');
      }
    }
  }
  const Position cursor = edit_position(view, console.screen, edit);
  move_output_to(console, std::max(cursor.row, 1), cursor.col);
  screen_show_cursor(console.screen, edit.insert ? CursorShape::insert : CursorShape::overwrite);
  screen_changed(console);
}

Key next_key(Console& console) {
  std::optional<Key> k;
  // Keys wait in the input while the terminal is too small to show them.
  follow_terminal(console, console.input_is_terminal);
  // The screen goes out before the program waits, not for every key
  // already read in: typed-ahead keys are answered by one present.
  if (console.input_is_terminal) {
    const BeforeWait present{[](void* c) { show_screen_before_reading(*static_cast<Console*>(c)); },
                             &console};
    k = read_terminal_key(console.terminal, console.reader, present);
  } else {
    show_screen_before_reading(console);
    const int byte = console.terminal.read_byte(-1);
    if (byte != input_end) k = key_from_stream_byte(static_cast<unsigned char>(byte));
  }
  if (!k) raise_error(error::input_past_end_of_file, place::input_ended);
  return *k;
}

}  // namespace

std::string read_answer_line(Console& console) {
  LineEdit edit;
  const LineView view{console.screen.row, console.screen.col, console.screen.scrolled_rows};
  const bool shown = console.output_is_terminal;
  if (shown) show_line(console, view, edit, EditStep{});
  for (;;) {
    const EditStep step = apply_key(edit, next_key(console));
    if (step.beep) write_beep(console);
    if (shown) show_line(console, view, edit, step);
    if (step.break_program) {
      if (shown) {
        screen_hide_cursor(console.screen);
        screen_changed(console);
      }
      break_program();
    }
    if (step.complete) {
      if (shown) {
        screen_hide_cursor(console.screen);
        screen_changed(console);
      }
      return edit.line;
    }
  }
}

}  // namespace korvale
