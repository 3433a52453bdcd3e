/*
 * Draws the screen on a terminal with escape sequences, while ScreenMirror records where the
 * terminal's cursor stands and whether that record still holds. Characters and the shown cursor go
 * through place, which sends a move only when the record is stale or differs, so a run of adjacent
 * ASCII characters needs one move at most. mirror_start comes first to set the scrolling rows, and
 * mirror_finish comes last to reset them.
 */
#include "services/screen_mirror.h"

#include <string>

#include "services/screen.h"
#include "services/terminal.h"

namespace korvale {

namespace {

std::string cursor_to(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

void place(ScreenMirror& mirror, Terminal& terminal, int row, int col) {
  if (mirror.known && mirror.row == row && mirror.col == col) return;
  terminal.write(cursor_to(row, col > screen_width ? screen_width : col));
  // A column past the edge is clamped in the move, so the terminal's cursor is not where col says
  // and the next place must send a move again.
  mirror.known = col <= screen_width;
  mirror.row = row;
  mirror.col = col;
}

}  // namespace

void mirror_start(ScreenMirror& mirror, Terminal& terminal) {
  terminal.write("\x1b[1;24r\x1b[?25l");
  mirror.known = false;
  mirror.cursor_visible = false;
}

void mirror_put(ScreenMirror& mirror, Terminal& terminal, int row, int col, unsigned char code) {
  place(mirror, terminal, row, col);
  if (code >= 32 && code < 127) {
    const char byte = static_cast<char>(code);
    terminal.write(std::string_view(&byte, 1));
    mirror.col = col + 1;
  } else {
    terminal.write("?");
    mirror.known = false;
  }
}

void mirror_line_end(ScreenMirror& mirror, Terminal& terminal, int from_row, int to_row,
                     bool scrolled) {
  // Both endings below begin with a carriage return, so the column left behind does not matter,
  // only the row.
  if (!(mirror.known || mirror.col > screen_width) || mirror.row != from_row) {
    terminal.write(cursor_to(from_row, 1));
  }
  terminal.write(scrolled || to_row != from_row ? "\r\n" : "\r");
  mirror.known = true;
  mirror.row = to_row;
  mirror.col = 1;
}

void mirror_clear(ScreenMirror& mirror, Terminal& terminal) {
  terminal.write("\x1b[H\x1b[2J");
  mirror.known = true;
  mirror.row = 1;
  mirror.col = 1;
}

void mirror_bell(Terminal& terminal) {
  terminal.write("\a");
}

void mirror_show_cursor(ScreenMirror& mirror, Terminal& terminal, int row, int col,
                        CursorShape shape, bool) {
  place(mirror, terminal, row, col);
  // The shape goes out only as the cursor turns visible, so a different shape needs
  // mirror_hide_cursor first.
  if (!mirror.cursor_visible) {
    terminal.write(shape == CursorShape::insert ? "\x1b[2 q\x1b[?25h" : "\x1b[4 q\x1b[?25h");
    mirror.cursor_visible = true;
  }
}

void mirror_hide_cursor(ScreenMirror& mirror, Terminal& terminal) {
  if (mirror.cursor_visible) terminal.write("\x1b[?25l");
  mirror.cursor_visible = false;
}

void mirror_repaint(ScreenMirror& mirror, Terminal& terminal, const Screen& screen) {
  terminal.write("\x1b[1;24r\x1b[H\x1b[2J");
  for (int r = 1; r <= screen_height; ++r) {
    terminal.write(cursor_to(r, 1));
    const auto& cells = screen.cells[static_cast<std::size_t>(r - 1)];
    for (const unsigned char c : cells) {
      const char byte = (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
      terminal.write(std::string_view(&byte, 1));
    }
  }
  // The last cell leaves the cursor at the end of a row, a position not recorded here, so the next
  // place sends a move.
  mirror.known = false;
}

void mirror_finish(ScreenMirror& mirror, Terminal& terminal, int row, int col) {
  // Resetting the scrolling region also homes the cursor, so it has to come before the final move.
  terminal.write("\x1b[r");
  terminal.write(cursor_to(row, col > screen_width ? screen_width : col));
  terminal.write("\x1b[0 q\x1b[?25h");
  mirror.known = false;
}

}  // namespace korvale
