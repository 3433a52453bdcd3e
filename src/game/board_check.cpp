/*
 * Walks the whole grid once, tallying pieces while it looks for illegal cells, then compares the
 * tallies with the counts kept in the state. A count fault is therefore reported only when all
 * cells are legal.
 */
#include "game/board_check.h"

#include <cstddef>

namespace korvale {

BoardFault board_fault(const GameState& state) {
  float computer_pieces = 0;
  float human_pieces = 0;
  float all_pieces = 0;
  for (std::size_t r = 0; r < 10; ++r) {
    for (std::size_t c = 0; c < 10; ++c) {
      const float value = state.board[r][c];
      const bool border = r == 0 || r == 9 || c == 0 || c == 9;
      if (border) {
        if (value != 0) return BoardFault::border_not_empty;
        continue;
      }
      // A NaN differs from all three values, so it ends here too.
      if (value != -1 && value != 0 && value != 1) return BoardFault::bad_cell_value;
      if (value == 0) continue;
      all_pieces += 1;
      // Either side may hold -1 or +1, so cells are matched against the state's own piece values.
      if (value == state.computer_piece) computer_pieces += 1;
      if (value == state.human_piece) human_pieces += 1;
    }
  }
  if (state.computer_count + state.human_count != state.pieces_on_board) {
    return BoardFault::counts_do_not_add;
  }
  // Counts of 5 and 4 with 9 pieces pass the sum above, yet fail here if the board holds 6 and 3.
  if (state.pieces_on_board != all_pieces || state.computer_count != computer_pieces ||
      state.human_count != human_pieces) {
    return BoardFault::counts_off_board;
  }
  return BoardFault::none;
}

bool board_is_ok(const GameState& state) {
  return board_fault(state) == BoardFault::none;
}

std::string_view fault_name(BoardFault fault) {
  switch (fault) {
    case BoardFault::none:
      return "none";
    case BoardFault::border_not_empty:
      return "border not empty";
    case BoardFault::bad_cell_value:
      return "cell value not -1, 0 or +1";
    case BoardFault::counts_do_not_add:
      return "computer and human counts do not add up to the pieces on the board";
    case BoardFault::counts_off_board:
      return "counts differ from the pieces on the board";
  }
  return "unknown";
}

}  // namespace korvale
