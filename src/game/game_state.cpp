/*
 * Prepares a state in two steps, fixed tables first and starting position second, and holds the
 * throwing paths of the header's inline lookups. fill_fixed_tables has to run before set_up_board,
 * which copies the starting pieces from x_value and o_value; both are 0 until then.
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
    state.column_letters[k] = letters[k - 1];
  }
}

// Leaves the piece choices and strategy_bonus as they were.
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
  // Entry 0 exists but is unused, so column 0 is refused like 9 instead of giving an empty text.
  if (index < 1 || index > 8) throw std::out_of_range("column without a letter");
  return state.column_letters[static_cast<std::size_t>(index)];
}

}  // namespace korvale
