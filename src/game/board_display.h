// The board as the user sees it.
#pragma once

namespace korvale {

struct Console;
struct GameState;

// Prints, below whatever is on the screen: an empty line, the column letters
// with the COMPUTER and HUMAN headings, the eight rows (row number, then a
// blank and the symbol of each square), the computer's count from column 28
// and the human's from column 46 beside row 1 only, and an empty line.
// Changes nothing in the state but row and col, its loop positions.
void show_board(GameState& state, Console& console);

}  // namespace korvale
