/*
 * Prepares the game record for play and checks it for consistency. fill_fixed_tables has to run
 * before set_up_board, which places x_value and o_value on the grid, and both are 0 until the
 * tables are filled. The move code then keeps running counts beside the grid, and board_fault
 * recounts the pieces to see that the two still agree.
 */
#include "game/game_state.h"

#include <cstddef>
#include <stdexcept>

#include "services/numeric/reals.h"

namespace korvale {

namespace {

// The fixed table of the letters of columns 1..8.
constexpr std::array<const char*, 8> letters = {"A", "B", "C", "D", "E", "F", "G", "H"};

}  // namespace

void outside_grid() {
  throw std::out_of_range("square outside the bordered grid");
}

void fill_fixed_tables(GameState& state) {
  state.x_value = -1;
  state.o_value = 1;
  state.cell_symbols = {'X', '.', 'O'};
  for (std::size_t k = 1; k <= 8; ++k) {
    state.row_step[k] = static_cast<float>(direction_row_steps[k]);
    state.col_step[k] = static_cast<float>(direction_col_steps[k]);
    // The source table counts from 0, so column 1 takes letters[0], "A".
    state.column_letters[k] = letters[k - 1];
  }
}

void set_up_board(GameState& state) {
  for (auto& board_row : state.board) board_row.fill(0);
  cell(state, 4, 4) = state.o_value;
  cell(state, 4, 5) = state.x_value;
  cell(state, 5, 4) = state.x_value;
  cell(state, 5, 5) = state.o_value;
  state.computer_count = 2;
  state.human_count = 2;
  state.pieces_on_board = 4;
  state.forfeit_flag = 0;
}

void no_symbol() {
  throw std::out_of_range("cell value without a symbol");
}

const std::string& column_letter(const GameState& state, float c) {
  const int index = to_index(c);
  // Index 0 is refused too, because its entry exists but stays an empty string.
  if (index < 1 || index > 8) throw std::out_of_range("column without a letter");
  return state.column_letters[static_cast<std::size_t>(index)];
}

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
      if (value != -1 && value != 0 && value != 1) return BoardFault::bad_cell_value;
      if (value == 0) continue;
      all_pieces += 1;
      // Needs the sides to be chosen already: while computer_piece and human_piece are 0 no piece
      // matches either, and a fresh board reports counts_off_board.
      if (value == state.computer_piece) computer_pieces += 1;
      if (value == state.human_piece) human_pieces += 1;
    }
  }
  // Exact comparison works because small whole numbers are exact in single precision. On the
  // starting board, counts of 3 and 2 against 4 stop here, while 3, 2 and 5 add up and fail the
  // next test.
  if (state.computer_count + state.human_count != state.pieces_on_board) {
    return BoardFault::counts_do_not_add;
  }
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
