// The 80x25 screen model: what the terminal shows, cell by cell, and the
// output position. Ordinary output lives in the text window, rows 1..24,
// which scrolls; row 25 is written only by clearing.
#pragma once

#include <array>

namespace korvale {

inline constexpr int screen_width = 80;   // W
inline constexpr int screen_height = 25;  // H
inline constexpr int text_window_rows = screen_height - 1;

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

// Moves to column 1 of the next row; on the window's last row, scrolls rows
// 1..24 up instead (row 1 is lost, row 24 becomes blank). Returns true when it
// scrolled.
bool screen_line_end(Screen& screen);

// Blanks all 25 rows and puts the position at row 1, column 1.
void screen_clear(Screen& screen);

}  // namespace korvale
