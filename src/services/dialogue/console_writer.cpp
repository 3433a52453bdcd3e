#include "services/dialogue/console_writer.h"

#include <string_view>

#include "services/screen/control_sequences.h"
#include "services/terminal/terminal.h"

namespace korvale {

Console::Console(Terminal& t)
    : terminal(t),
      output_is_terminal(t.output_is_terminal()),
      input_is_terminal(t.input_is_terminal()),
      show_every_change(t.output_is_terminal() && t.shows_every_change()) {}

void write_char(Console& console, unsigned char code) {
  if (console.output_is_terminal) {
    screen_put(console.screen, code);
    screen_changed(console);
  } else {
    const char byte = static_cast<char>(code);
    console.terminal.append(byte);
    ++console.stream_column;
  }
}

// Kept out of line: inlined, it would make the printing routines too large
// to be inlined where the stream's path runs.
[[gnu::noinline]] void write_run_on_screen(Console& console, std::string_view text) {
  screen_put_run(console.screen, text);
  screen_changed(console);
}

void write_line_end(Console& console) {
  if (console.output_is_terminal) {
    screen_line_end(console.screen);
    screen_changed(console);
  } else {
    console.terminal.append('\r');
    console.terminal.append('\n');
    console.stream_column = 1;
  }
}

void write_beep(Console& console) {
  // The same byte for either sink; neither the screen nor the stream column
  // moves. At a terminal it sounds after what was drawn before it.
  show_screen(console);
  console.terminal.append(sequence::bell);
}

void show_screen(Console& console) {
  if (console.output_is_terminal) mirror_present(console.mirror, console.terminal, console.screen);
}

void show_screen_before_reading(Console& console) {
  if (!console.terminal.input_lent()) show_screen(console);
}

void screen_changed(Console& console) {
  if (console.show_every_change) show_screen(console);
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

// Changes the model alone; the next write_char hands the new row and column to the mirror.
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
    // Without the hold one pass is enough, even if the mirror is still stale. With it, each wait
    // is followed by another pass that takes the request and tests again.
    if (!console.mirror.stale || !hold_while_small) return;
    console.terminal.await_repaint_request(-1);
  }
}

}  // namespace korvale
