// The 80x25 screen model: what the terminal is to show, cell by cell, the
// output position and the cursor. Ordinary output lives in the text window,
// rows 1..24, which scrolls; row 25 is written only by clearing.
#pragma once

#include <array>
#include <string_view>

namespace korvale {

inline constexpr int screen_width = 80;   // W
inline constexpr int screen_height = 25;  // H
inline constexpr int text_window_rows = screen_height - 1;

// The cursor's shape while an answer is edited, one for each editing mode.
enum class CursorShape { overwrite, insert };

struct Screen {
  // cells[r - 1][c - 1] is the code shown at row r, column c.
  std::array<std::array<unsigned char, screen_width>, screen_height> cells{};
  // The output position, counted from 1. col runs to screen_width + 1: the
  // full-row state ("at phantom"), in which the last column of the row has
  // just been written and the next printable character first ends the line.
  int row = 1;
  int col = 1;
  // How many times the text window has scrolled since the start, so that a
  // writer can follow its own text upwards.
  long scrolled_rows = 0;
  // The cursor: hidden, or shown at the output position (on the last column
  // in the full-row state) in this shape.
  bool cursor_shown = false;
  CursorShape cursor_shape = CursorShape::overwrite;
  // How many times the cursor was hidden since the start: a cursor hidden
  // and shown again between two presents is hidden while the second one
  // draws, so that the terminal too sees each answer end.
  long cursor_hides = 0;

  Screen();
};

inline bool at_phantom(const Screen& screen) {
  return screen.col == screen_width + 1;
}

// The column a terminal's cursor stands in for the output column `col`: in
// the full-row state, past the last column, it stays on the last.
constexpr int cursor_column(int col) {
  return col > screen_width ? screen_width : col;
}

// Puts `code` at the output position and moves right; from the full-row state
// it first ends the line. Returns true when that line end scrolled.
bool screen_put(Screen& screen, unsigned char code);
// Puts the codes of `run` one after another as screen_put does. Returns true
// when a line end among them scrolled.
bool screen_put_run(Screen& screen, std::string_view run);

// Moves to column 1 of the next row; on the window's last row, scrolls rows
// 1..24 up instead (row 1 is lost, row 24 becomes blank). Returns true when it
// scrolled.
bool screen_line_end(Screen& screen);

// The cursor hidden; shown at the output position in `shape`.
void screen_hide_cursor(Screen& screen);
void screen_show_cursor(Screen& screen, CursorShape shape);

// Blanks all 25 rows and puts the position at row 1, column 1.
void screen_clear(Screen& screen);

}  // namespace korvale
